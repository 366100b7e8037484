// Which 40G ports run as four 10G ports. KEL writes its choice to a file, which is read once, at load.
#include "bcm_dax/port/internal.h"
#include "common/config.h"
#include "common/lock.h"
#include "common/text.h"

namespace dax {

namespace {

constexpr char split_file[] = "/config/fortygige2tengige.conf";
constexpr size_t split_file_size = 84;
constexpr size_t split_file_heading = 28;

constexpr s32 split_gbps = 10;
constexpr s32 whole_gbps = 40;

// The 40G ports are the last 16 of the main card, but for the one card on which they are 24.
constexpr u32 usual_lane_count = 16;
constexpr u32 large_card_ports = 72;
constexpr u32 large_card_first_lane = 49;

// A group is known by its place in the table, not by its number.
struct SplitChoice {
    s32 group;
    s32 speed_gbps;
};

constinit std::array<SplitChoice, 6> g_Fortygige2TengigeCfg = {
    {{1, whole_gbps}, {2, whole_gbps}, {3, whole_gbps}, {4, whole_gbps}, {5, whole_gbps}, {6, whole_gbps}}};

// As "%Nd" does: takes blanks, and then a number of at most `width` characters, off the text.
bool take_number(std::string_view& text, size_t width, s32& number)
{
    while (!text.empty() && is_one_of(text.front(), " \t\r\n\v\f"))
        text.remove_prefix(1);
    const size_t sign = text.starts_with('-') ? 1 : 0;
    size_t end = sign;
    s32 value = 0;
    for (; end < std::min(width, text.size()) && is_decimal_digit(text[end]); ++end)
        value = value * 10 + (text[end] - '0');
    if (end == sign)
        return false;
    number = sign ? -value : value;
    text.remove_prefix(end);
    return true;
}

// Reads "%1d:%2d %1d:%2d %1d:%2d %1d:%2d %1d:%2d %1d:%2d" up to the first mismatch, and counts the numbers.
int parse_choices(std::string_view text)
{
    int converted = 0;
    for (SplitChoice& choice : g_Fortygige2TengigeCfg) {
        if (!take_number(text, 1, choice.group))
            break;
        ++converted;
        if (!text.starts_with(':'))
            break;
        text.remove_prefix(1);
        if (!take_number(text, 2, choice.speed_gbps))
            break;
        ++converted;
    }
    return converted;
}

// A file may be shorter than the buffer, but all of the buffer must be written.
int transfer(file* handle, FileAccess access, const char* path, char* buffer, size_t length)
{
    if (!file_has_read_and_write(handle)) {
        printk("file %s cann't readable or writable\n", path);
        return -1;
    }
    if (access == FileAccess::Read && vfs_read(handle, buffer, length) < 0) {
        printk("read file %s error\n", path);
        return -1;
    }
    if (access == FileAccess::Write && vfs_write(handle, buffer, length) != static_cast<s32>(length)) {
        printk("write file %s error\n", path);
        return -1;
    }
    return 0;
}

} // namespace

int read_write_file(FileAccess access, const char* path, char* buffer, size_t length)
{
    if (!path || !buffer) {
        printk("input parameter ERR\n");
        return -1;
    }
    const KernelBuffersAllowed kernel_buffers;
    file* const handle = access == FileAccess::Read
                             ? filp_open(path, open_read_only, 0)
                             : filp_open(path, open_read_write | open_create, settings_file_permissions);
    if (!handle)
        return -1;
    const int status = transfer(handle, access, path, buffer, length);
    if (filp_close(handle) != 0)
        printk("close file %s fail\n", path);
    hal_sys_sync();
    return status;
}

int bcm_fortygige_config_init()
{
    std::array<char, split_file_size> content{};
    TRY(read_write_file(FileAccess::Read, split_file, content.data(), content.size()));
    return parse_choices(text_of(std::span(content).subspan(split_file_heading)));
}

int bcm_dax_port_is_fortygige_changed(u32 /*slot*/, u32 port)
{
    const CardDesc* const card = card_of_slot(main_slot);
    FAIL_IF(!card, Port, "the board has no slot %d", main_slot);
    const u32 port_count = card->port_count;
    const u32 first_lane = port_count == large_card_ports ? large_card_first_lane : port_count - usual_lane_count + 1;
    if (port < first_lane)
        return -1;
    const u32 group = (port - first_lane) / qsfp_lanes;
    if (group >= dax_get()->split_group_count || group >= g_Fortygige2TengigeCfg.size())
        return -1;
    return g_Fortygige2TengigeCfg[group].speed_gbps == split_gbps ? 0 : -1;
}

int bcm_dax_port_divide_set(const net_device* /*dev*/, u32 /*mode*/)
{
    return 0;
}

int bcm_dax_all_port_split()
{
    return -1;
}

int bcm_dax_40g_sfp_reset()
{
    return 0;
}

} // namespace dax
