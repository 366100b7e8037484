/*
 * Carries out the simulated kernel's file calls and helper programs on a host directory that
 * stands for the box's root. Paths pass through host_path, and open handles are kept in `files`,
 * so that a stale one is noticed. Tests steer failures through `faults` and read back the helper
 * runs. A test that wants its own root must call set_file_root before the first path is used;
 * otherwise file_root makes a temporary one.
 */
#include "sim/kernel/files.h"

#include "kernel/file.h"
#include "sim/base/faults.h"
#include "sim/base/stop.h"
#include "sim/kernel/cpu.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

struct file {
    int descriptor;
};

namespace {

constexpr u32 open_access_mask = 0x3;
constexpr int helper_not_started = 127;

struct Root {
    ~Root()
    {
        std::error_code ignored;
        // A forked copy of the process leaves the directory to its parent.
        if (temporary_owner == getpid())
            fs::remove_all(temporary, ignored);
    }

    fs::path directory;
    fs::path temporary;
    // Stays 0 for a root that the caller chose. No process has that number, so the destructor
    // leaves such a directory alone.
    pid_t temporary_owner = 0;
} root;

sim::FileFaults faults;
std::set<const file*> files;
std::vector<std::vector<std::string>> runs;

// As on the box, ".." leads no higher than the root, which is also the current directory.
fs::path host_path(std::string_view path)
{
    // "/../config/a" becomes "/config/a" and then ROOT/config/a. The leading slash has to go,
    // since joining an absolute path would replace the root.
    return sim::file_root() / (fs::path("/") / path).lexically_normal().relative_path();
}

int descriptor_of(const file* handle)
{
    sim::cpu::check_may_sleep("a file");
    // The handle is looked up by address and not read, so one that has been closed and deleted can
    // still be told apart.
    if (!files.contains(handle))
        sim::stop("a file that is not open is used");
    return handle->descriptor;
}

int host_open_flags(u32 flags)
{
    const u32 access = flags & open_access_mask;
    // A symbolic link as the last part of the path is refused, as it could lead out of the root.
    // Close-on-exec keeps the descriptor from the editor.
    int host = O_CLOEXEC | O_NOFOLLOW;
    if (access != open_read_only)
        host |= access == open_write_only ? O_WRONLY : O_RDWR;
    if ((flags & open_create) != 0)
        host |= O_CREAT;
    if ((flags & open_truncate) != 0)
        host |= O_TRUNC;
    if ((flags & open_append) != 0)
        host |= O_APPEND;
    return host;
}

// Why a read or write is refused, or 0.
int transfer_error(bool injected)
{
    if (faults.no_operations)
        return error_invalid;
    // The buffers are the kernel's own, so the task must have called set_fs(kernel_ds) before it
    // reads or writes.
    if (get_fs() != kernel_ds)
        return error_fault;
    return injected ? error_io : 0;
}

s64 result_of(s64 host_result)
{
    // Must directly follow the host call, before anything else can change errno.
    return host_result < 0 ? -errno : host_result;
}

std::vector<std::string> texts_of(const char* const* list)
{
    std::vector<std::string> texts;
    for (; *list; ++list)
        texts.emplace_back(*list);
    return texts;
}

// The sandbox option refuses the editor's commands that run programs or name other files.
int run_editor(const std::string& option, const std::string& script, const fs::path& target, const char* const* envp)
{
    const pid_t child = fork();
    if (child == 0) {
        execle("/bin/sed", "sed", "--sandbox", option.c_str(), "-e", script.c_str(), target.c_str(), nullptr, envp);
        // Ends the child without the exit handlers, which would flush the output buffers that it
        // copied from the parent.
        _exit(helper_not_started);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0 || WEXITSTATUS(status) == helper_not_started)
        sim::stop("the host cannot run /bin/sed");
    // This is the raw wait status, not the exit code: an exit with 1 is returned as 256.
    return status;
}

} // namespace

namespace sim {

void set_file_root(const fs::path& directory)
{
    std::error_code error;
    fs::create_directories(directory / "config", error);
    if (error)
        stop("cannot use " + directory.string() + " as the root: " + error.message());
    // Made absolute, so that a later change of the working directory does not move the root.
    root.directory = fs::absolute(directory);
}

const fs::path& file_root()
{
    if (root.directory.empty()) {
        std::string name = fs::temp_directory_path() / "dax-root-XXXXXX";
        // Replaces the X's in `name` itself, which is the directory's real name from here on.
        if (!mkdtemp(name.data()))
            stop("cannot create " + name);
        root.temporary = name;
        root.temporary_owner = getpid();
        set_file_root(name);
    }
    return root.directory;
}

std::optional<std::string> read_file(std::string_view path)
{
    const std::ifstream in(host_path(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    // For an empty file this sets the stream's fail bit, but the result is still an empty string,
    // not nullopt.
    content << in.rdbuf();
    return content.str();
}

void write_file(std::string_view path, std::string_view content)
{
    const fs::path target = host_path(path);
    fs::create_directories(target.parent_path());
    // The flush is part of the test, so that an error in writing out the buffer is noticed too.
    if (!(std::ofstream(target, std::ios::binary) << content << std::flush))
        stop("cannot write " + target.string());
}

void remove_file(std::string_view path)
{
    fs::remove(host_path(path));
}

FileFaults& file_faults()
{
    return faults;
}

size_t open_files()
{
    return files.size();
}

const std::vector<std::vector<std::string>>& helper_runs()
{
    return runs;
}

} // namespace sim

mm_segment_t get_fs()
{
    return current_task()->address_limit;
}

void set_fs(mm_segment_t limit)
{
    current_task()->address_limit = limit;
}

file* filp_open(const char* path, u32 flags, u32 mode)
{
    sim::cpu::check_may_sleep("a file");
    // Injected and real failures look alike to the caller: a null handle, with no error number.
    if (faults.open || (faults.open_for_truncation && (flags & open_truncate) != 0))
        return nullptr;
    // The kernel may read and write a file of any mode; this process may not.
    const int descriptor = open(host_path(path).c_str(), host_open_flags(flags), mode | S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return nullptr;
    auto* handle = new file{descriptor};
    files.insert(handle);
    return handle;
}

int filp_close(file* handle)
{
    close(descriptor_of(handle));
    files.erase(handle);
    delete handle;
    // The handle is gone even when an error is reported, so the caller must not close it again.
    return faults.close ? error_io : 0;
}

bool file_has_read_and_write(const file*)
{
    return !faults.no_operations;
}

s32 vfs_read(file* handle, void* buffer, size_t size)
{
    const int descriptor = descriptor_of(handle);
    if (const int error = transfer_error(faults.read))
        return error;
    return static_cast<s32>(result_of(read(descriptor, buffer, size)));
}

s32 vfs_write(file* handle, const void* buffer, size_t size)
{
    const int descriptor = descriptor_of(handle);
    if (const int error = transfer_error(faults.write))
        return error;
    // A short write really stores the first half: of 9 bytes 4 are written and 4 is returned.
    return static_cast<s32>(result_of(write(descriptor, buffer, faults.short_write ? size / 2 : size)));
}

s64 vfs_llseek(file* handle, s64 offset, int origin)
{
    static_assert(seek_from_start == SEEK_SET && seek_from_current == SEEK_CUR && seek_from_end == SEEK_END);
    return result_of(lseek64(descriptor_of(handle), offset, origin));
}

int vfs_truncate(file* handle, s64 size)
{
    return static_cast<int>(result_of(ftruncate64(descriptor_of(handle), size)));
}

// The root holds only plain files.
int vfs_ioctl(file* handle, u32, void*)
{
    // Called for its checks alone: it stops the simulator if the handle is not open.
    descriptor_of(handle);
    return error_no_control;
}

// The box's only programs are "sync", "rm -f FILE" and "sed -i[SUFFIX] SCRIPT FILE". Each always runs to its end, so
// that runs repeat.
int call_usermodehelper(const char* path, const char* const* argv, const char* const* envp, umh_wait wait)
{
    sim::cpu::check_may_sleep("a helper program");
    // Comes before the run is recorded, so helper_runs does not show a program that failed to
    // start.
    if (sim::allocation_fails("call_usermodehelper"))
        return error_no_memory;
    const auto& arguments = runs.emplace_back(texts_of(argv));
    if (std::string_view(path) == "/bin/sync")
        return 0;
    if (std::string_view(path) == "/bin/rm" && arguments.size() == 3 && arguments[1] == "-f") {
        sim::remove_file(arguments[2]);
        return 0;
    }
    if (std::string_view(path) != "/bin/sed")
        return error_no_entry;
    // A slash in the suffix would make the editor put its backup in another directory.
    if (arguments.size() != 4 || !arguments[1].starts_with("-i") || arguments[1].find('/') != std::string::npos)
        sim::stop("/bin/sed is run with other arguments than -i, a script and a file");

    const fs::path target = host_path(arguments[3]);
    // The link itself is examined, not its target, so a symbolic link counts as missing. A caller
    // that does not wait for the program's end gets 0, since it could not learn of the failure.
    if (!fs::is_regular_file(fs::symlink_status(target)))
        return wait == umh_wait_proc ? error_no_entry : 0;
    const int status = run_editor(arguments[1], arguments[2], target, envp);
    return wait == umh_wait_proc ? status : 0;
}
