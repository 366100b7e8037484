#include "common/config.h"

#include "common/format.h"
#include "common/memory.h"
#include "common/text.h"
#include "kel/board.h"
#include "kernel/file.h"
#include "kernel/string.h"
#include "wal/linux/wal.h"

#include <algorithm>
#include <array>

namespace dax {
namespace {

constexpr u32 max_file_size = 2048;

using FileText = std::array<char, max_file_size>;

// One access to a file.
struct ConfigContext {
    WalFile file = WalFile::Invalid;
    FileText bytes;
    u32 length;

    // A zero byte in a damaged file ends its text.
    std::string_view text() const { return text_of({bytes.data(), length}); }
};

int _dax_config_close(ConfigContext& context)
{
    const WalFile file = std::exchange(context.file, WalFile::Invalid);
    return file == WalFile::Invalid ? 0 : wal_close(file);
}

int _dax_config_open(const char* file, ConfigContext& context)
{
    if (context.file == WalFile::Invalid)
        context.file = wal_open(file, open_read_write | open_create, settings_file_permissions);
    if (context.file == WalFile::Invalid) {
        printk("<6>open dax config file error: %s", file);
        return -1;
    }
    wal_lseek(context.file, 0, seek_from_start);
    const int length = wal_read(context.file, context.bytes.data(), max_file_size);
    if (length < 0) {
        printk("<6>read dax config file error: %s", file);
        return -1;
    }
    context.length = length;
    return 0;
}

void close_and_free(ConfigContext* context)
{
    _dax_config_close(*context);
    destroy(*context);
}

using OpenConfig = Owned<ConfigContext, close_and_free>;

OpenConfig read_config(const char* file)
{
    OpenConfig config(allocate<ConfigContext>(Tag::Debug).release());
    if (!config) {
        printk("<6>cfg data: malloc error");
        return {};
    }
    if (_dax_config_open(file, *config) != 0)
        return {};
    return config;
}

// The text's length when `part` does not occur.
size_t position_of(std::string_view text, std::string_view part)
{
    return std::search(text.begin(), text.end(), part.begin(), part.end()) - text.begin();
}

// Empty when the pieces do not fit.
std::string_view join(FileText& room, std::initializer_list<std::string_view> pieces)
{
    size_t length = 0;
    for (const std::string_view piece : pieces) {
        if (piece.size() > room.size() - length)
            return {};
        std::copy(piece.begin(), piece.end(), room.begin() + length);
        length += piece.size();
    }
    return {room.data(), length};
}

// The file is cut only after the write, so that a write that fails does not take the old settings with it.
bool replace_content(WalFile file, std::string_view text)
{
    const int length = static_cast<int>(text.size());
    return wal_lseek(file, 0, seek_from_start) == 0 && wal_write(file, text.data(), length) == length &&
           wal_truncate(file, length) == 0;
}

// None of these means anything to the editor.
constexpr bool is_plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_decimal_digit(c) || c == '_' || c == '-';
}

} // namespace

std::optional<std::string_view> text_after_key(std::string_view text, std::string_view key)
{
    const std::string_view from_key = text_after(text, position_of(text, key));
    const size_t equals = position_of(from_key, "=");
    if (equals == from_key.size())
        return std::nullopt;
    return text_after(from_key, equals + 1);
}

int dax_config_get(const char* file, const char* key, char* value, u32 size)
{
    if (!file || !key || !value || size == 0) {
        printk("<6>dax config get: input param error");
        return -1;
    }
    const OpenConfig config = read_config(file);
    if (!config)
        return -1;

    const std::string_view rest = text_after_key(config->text(), key).value_or("");
    const size_t line_end = position_of(rest, "\n");
    if (line_end < rest.size())
        std::copy_n(rest.begin(), std::min<size_t>(line_end, size), value);
    return 0;
}

int dax_config_get_ulong(const char* file, const char* key, u32* value)
{
    std::array<char, 8> digits{};
    if (dax_config_get(file, key, digits.data(), digits.size() - 1) != 0 || digits[0] == '\0')
        return -1;
    *value = simple_strtoul(digits.data(), nullptr, 0);
    return 0;
}

u32 config_number(const char* key)
{
    u32 value = 0;
    dax_config_get_ulong(dax_config_file, key, &value);
    return value;
}

int dax_config_set(const char* file, const char* key, const char* value)
{
    if (!file || !key || !value) {
        printk("<6>dax config set: input param error");
        return -1;
    }
    const OpenConfig config = read_config(file);
    if (!config)
        return -1;
    const Owned<FileText> room = allocate<FileText>(Tag::Debug);
    if (!room) {
        printk("<6>src buff: malloc error");
        return -1;
    }

    // An absent key is "found" at the end, which appends its line.
    const std::string_view before = text_up_to(config->text(), position_of(config->text(), key));
    const std::string_view from_key = text_after(config->text(), before.size());
    const std::string_view after = text_after(from_key, position_of(from_key, "\n") + 1);
    const std::string_view text = join(*room, {before, key, "=", value, "\n", after});
    if (text.empty()) {
        printk("<6>dax config file is full: %s", file);
        return -1;
    }

    const bool written = replace_content(config->file, text);
    hal_sys_sync();
    if (!written) {
        printk("<6>write dax config file error: %s", file);
        return -1;
    }
    return _dax_config_close(*config);
}

int dax_config_set_ulong(const char* file, const char* key, u32 value)
{
    char digits[sizeof("-2147483648")];
    format_to(digits, "%ld", value);
    return dax_config_set(file, key, digits);
}

int dax_config_del(const char* file, const char* key)
{
    const std::string_view name = key ? key : "";
    char expression[128];
    if (!file || name.empty() || !std::all_of(name.begin(), name.end(), is_plain) ||
        format_to(expression, "/%s/d", key) >= static_cast<int>(sizeof(expression))) {
        printk("<6>dax config del: input param error");
        return -1;
    }

    const char* const argv[] = {"/bin/sed", "-ie", expression, file, nullptr};
    const char* const envp[] = {"HOME=/", "PATH=/sbin:/bin:/usr/sbin:/usr/bin", nullptr};
    return call_usermodehelper(argv[0], argv, envp, umh_wait_exec);
}

u32 dax_config_mode_get(const char* key, u32& cache)
{
    if (cache == config_mode_unread)
        cache = config_number(key) == 1;
    return cache;
}

int dax_config_mode_set(const char* key, u32 value, u32& cache)
{
    const int status = dax_config_set_ulong(dax_config_file, key, value);
    if (status == 0)
        cache = value;
    return status;
}

} // namespace dax
