// Settings that outlive a reboot and that KEL does not own: "key=value" lines in a file of at most 2048 bytes.
//
// A key is matched where its text first occurs, even inside another key or a value. Every call reads the file
// anew and takes no lock.
#pragma once

#include "kernel/types.h"

#include <optional>
#include <string_view>

namespace dax {

inline constexpr char dax_config_file[] = "/config/dax.conf";
inline constexpr u32 settings_file_permissions = 0644;

// Copies at most `size` characters and no terminator. An absent key copies nothing and still gives 0.
int dax_config_get(const char* file, const char* key, char* value, u32 size);

// Reads the first 7 characters, in the base that their prefix gives. -1, and `value` as it was, for an absent key.
int dax_config_get_ulong(const char* file, const char* key, u32* value);

// A number of dax_config_file; 0 if it is absent or cannot be read.
u32 config_number(const char* key);
int dax_config_set(const char* file, const char* key, const char* value);
int dax_config_set_ulong(const char* file, const char* key, u32 value);

// Starts an editor that removes every line containing the key, and does not wait for it. A key with anything but
// letters, digits, '_' and '-' is refused.
int dax_config_del(const char* file, const char* key);

// An on/off key of dax_config_file behind a cache word, which starts as config_mode_unread.
inline constexpr u32 config_mode_unread = 0xffffffff;
u32 dax_config_mode_get(const char* key, u32& cache);
int dax_config_mode_set(const char* key, u32 value, u32& cache);

// What follows the first '=' after the first occurrence of the key, up to the end of the text.
std::optional<std::string_view> text_after_key(std::string_view text, std::string_view key);

} // namespace dax
