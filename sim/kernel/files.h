// The box's file system: a private directory of the host. Paths are the box's, such as "/config/dax.conf".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Uses `directory` as the root and creates /config in it. Without this call the root is a temporary directory that goes
// with the process.
void set_file_root(const std::filesystem::path& directory);
const std::filesystem::path& file_root();

std::optional<std::string> read_file(std::string_view path);
void write_file(std::string_view path, std::string_view content);
void remove_file(std::string_view path);

// A switch holds until it is cleared.
struct FileFaults {
    bool open = false;
    bool open_for_truncation = false; // only opens that would empty the file
    bool read = false;
    bool write = false;
    bool short_write = false; // stores half of the bytes
    bool close = false;
    bool no_operations = false; // files lack read and write
};
FileFaults& file_faults();

size_t open_files();

// The argument lists that the usermode helper was asked to run.
const std::vector<std::vector<std::string>>& helper_runs();

} // namespace sim
