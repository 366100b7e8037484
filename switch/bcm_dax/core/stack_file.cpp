// The file that keeps the box's stack identity across reboots.
#include "bcm_dax/core/internal.h"
#include "common/config.h"
#include "common/format.h"
#include "common/memory.h"
#include "common/parse.h"
#include "common/text.h"
#include "kernel/file.h"
#include "kernel/string.h"
#include "wal/linux/wal.h"

namespace dax {
namespace {

constexpr char stack_file[] = "/config/config.dax";
constexpr u32 max_file_size = 4096;
constexpr int standalone_member_id = 1;

// A setting that the file lacks or, as an argument, one that is to stay as it is.
constexpr int unset = -1;

// The byte beyond the file's room stays zero and ends the last number.
using FileText = std::array<char, max_file_size + 1>;
using Buffer = Owned<FileText, kfree>;

struct StackSettings {
    int unit = unset;
    int mode = unset;
    int upgrade = unset;
};

int set_or(int value, int fallback)
{
    return value == unset ? fallback : value;
}

Buffer allocate_buffer()
{
    Buffer buffer = kernel_allocate<FileText>();
    if (!buffer)
        print("\r\n malloc error.\r\n");
    return buffer;
}

bool opened(const OpenFile& file)
{
    if (!file)
        print("\r\n file open error.\r\n");
    return static_cast<bool>(file);
}

int read_file(FileText& text)
{
    const OpenFile file(stack_file, open_read_write | open_create, settings_file_permissions);
    if (!opened(file))
        return -1;
    if (wal_read(*file, text.data(), max_file_size) < 0) {
        print("\r\n file read error.\r\n");
        return -1;
    }
    return 0;
}

int write_file(std::string_view text)
{
    OpenFile file(stack_file, open_read_write | open_create | open_truncate, settings_file_permissions);
    if (!opened(file))
        return -1;
    const int written = wal_write(*file, text.data(), text.size());
    if (written <= 0 || static_cast<size_t>(written) != text.size() || file.close() != 0) {
        print("\r\n file write error.\r\n");
        return -1;
    }
    return 0;
}

int number_after(const FileText& text, std::string_view key)
{
    const auto value = text_after_key(text_of(text), key);
    return value ? static_cast<int>(simple_strtoul(value->data(), nullptr, 0)) : unset;
}

StackSettings parse(const FileText& text)
{
    const auto mode = text_after_key(text_of(text), "stk_mode");
    return {
        .unit = number_after(text, "unit"),
        .mode = mode ? text_up_to(*mode, 4) == "true" : unset,
        .upgrade = number_after(text, "stk_upgrade"),
    };
}

// Leaves `mac` as it is unless the file has a good one.
void parse_mac(const FileText& text, MacAddress& mac)
{
    char digits[mac_digits + 1];
    copy_text(digits, text_after_key(text_of(text), "stk_mac").value_or(""));
    BCM_FmtStr2Mac(digits, mac.data());
}

std::string_view compose(std::span<char> room, const StackSettings& settings)
{
    size_t length = 0;
    if (settings.unit != unset)
        length += format_to(room.subspan(length), "unit=%d\n", settings.unit);
    if (settings.mode != unset)
        length += format_to(room.subspan(length), "stk_mode=%s\n", settings.mode == 1 ? "true" : "false");
    if (settings.upgrade != unset)
        length += format_to(room.subspan(length), "stk_upgrade=%d\n", settings.upgrade);
    if (set_or(settings.upgrade, 0) != 0)
        length += format_to(room.subspan(length), "stk_mac=%02x%02x%02x%02x%02x%02x\n", MAC_BYTES(sys_info.stk_mac));
    return {room.data(), length};
}

int stk_cfg(int unit, int mode, int upgrade)
{
    const Buffer buffer = allocate_buffer();
    if (!buffer)
        return -1;

    int status = read_file(*buffer);
    if (status == 0) {
        const StackSettings stored = parse(*buffer);
        const StackSettings wanted{set_or(unit, stored.unit), set_or(mode, stored.mode),
                                   set_or(upgrade, stored.upgrade)};
        status = write_file(compose(*buffer, wanted));
    }
    hal_sys_sync();
    return status;
}

} // namespace

int stk_unit_init()
{
    const Buffer buffer = allocate_buffer();
    if (!buffer)
        return -1;

    // A file that cannot be read leaves the buffer empty, which gives the defaults.
    const int status = read_file(*buffer);
    const StackSettings stored = parse(*buffer);

    sys_info.unit_number = set_or(stored.unit, standalone_member_id);
    sys_info.stk_mode = set_or(stored.mode, 0);
    sys_info.member_id = sys_info.stk_mode ? sys_info.unit_number : standalone_member_id;
    sys_info.master_member_id = sys_info.member_id;
    sys_info.stack_support = dax_get()->stack_support;
    sys_info.stk_upgrade = set_or(stored.upgrade, 0);
    if (sys_info.stk_upgrade != 0)
        parse_mac(*buffer, sys_info.stk_mac);
    if (sys_info.stk_mode)
        hal_mst_led_enable(dax_get()->bsp, 1);
    return status;
}

int stk_unit_set(int unit)
{
    return stk_cfg(unit, unset, unset);
}

int stk_mode_set(int mode)
{
    return stk_cfg(unset, mode, unset);
}

int stk_upgrade_start_set(const StackUpgradeRequest& request)
{
    if (request.upgrade != 0)
        sys_info.stk_mac = request.mac;
    return stk_cfg(unset, unset, request.upgrade);
}

} // namespace dax
