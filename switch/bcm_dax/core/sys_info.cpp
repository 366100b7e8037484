// Fills the system information record from KEL's board descriptor.
#include "bcm_dax/core/board_data.h"
#include "bcm_dax/core/internal.h"
#include "bcm_dax/net/net.h"
#include "common/format.h"
#include "common/parse.h"
#include "common/text.h"
#include "kernel/string.h"

namespace dax {
namespace {

// For a board whose own address cannot be read. Locally administered.
constexpr MacAddress default_system_mac = {0x02, 0xda, 0x00, 0x00, 0x00, 0x00};

// KEL reads these, so they do not follow the build.
constexpr int version_major = 3;
constexpr int version_minor = 62;
constexpr int version_patch = 161;
constexpr char release_date[] = "May 26 2021";
constexpr char release_time[] = "15:15:48";

constexpr int sysinfo_hook_argument = 16;

// The descriptor's texts come from an EEPROM and may fill their fields.
template<size_t Size>
std::array<char, Size + 1> terminated(const char (&field)[Size])
{
    std::array<char, Size + 1> text{};
    copy_text(text, text_of(field));
    return text;
}

u32 decimal_number(const char (&field)[64])
{
    return simple_strtoul(terminated(field).data(), nullptr, 10);
}

void set_addresses(SysInfo& sys, DaxInfo& info)
{
    MacAddress mac = default_system_mac;
    BCM_FmtStr2Mac(terminated(info.bsp->sysinfo.mac).data(), mac.data());
    sys.system_mac = mac;
    sys.stack_cpu_mac = mac;

    const auto take_next = [&](u32 bit, MacAddress& derived) {
        if (info.mac_alloc_bits & bit)
            derived = mac = mac_plus(mac, 1);
    };
    take_next(mac_alloc_first, sys.first_mac);
    take_next(mac_alloc_second, sys.second_mac);
    take_next(mac_alloc_remote_cpu, sys.remote_cpu_mac);
    take_next(mac_alloc_ports, sys.port_base_mac);
    info.remote_cpu_mac = sys.remote_cpu_mac;
    sys.has_first_mac = (info.mac_alloc_bits & mac_alloc_first) != 0;
}

void copy_board_record(SysInfo& sys, const bsp_t& bsp)
{
    const bsp_sysinfo& board = bsp.sysinfo;
    copy_text(sys.product_name, text_of(board.product_name));
    copy_text(sys.board_name, text_of(board.board_name));
    copy_text(sys.text_544, text_of(board.text_196));
    std::copy_n(board.words_472, 2, sys.words_392);
    std::copy_n(board.words_480, 2, sys.words_456);
    std::copy_n(board.words_492, 2, sys.words_764);
    std::copy_n(bsp.cpld.halves_524, 2, sys.words_520);
    sys.word_684 = decimal_number(board.number_260) == 2 ? 2 : 1;

    // KEL expects two words and a text in the same place: what the text does not cover of the words stays.
    const u32 covered_words[] = {board.halves_488[0], board.halves_488[1]};
    const std::string_view text = text_up_to(text_of(board.text_388), sizeof(sys.text_528) - 1);
    memcpy(sys.text_528, covered_words, sizeof(covered_words));
    std::copy(text.begin(), text.end(), sys.text_528);
}

void set_product_arc(OidTable* oid, const bsp_t& bsp)
{
    if (hal_bsp_no_pie_oid() != 0 || !oid || oid->arc_count == 0)
        return;
    if (const u32 arc = decimal_number(bsp.sysinfo.oid))
        oid->arcs[oid->arc_count - 1] = arc;
}

void set_versions(SysInfo& sys)
{
    format_to(sys.software_version, "%s %d.%d.%d", sys.product_name, version_major, version_minor, version_patch);
    format_to(sys.driver_version, "%d.%02d.%d(Compiled %s %s)", version_major, version_minor, version_patch,
              release_date, release_time);
    format_to(sys.version_328, "%d.%d.%d", 0, 0, 0);
}

// The bare numbers are KEL's; the driver only places them.
void set_constants(SysInfo& sys)
{
    sys.max_frame_size = default_frame_size;
    sys.mac_aging_seconds = default_mac_aging_seconds;
    sys.word_196 = 256;
    sys.word_656 = 1522;
    sys.word_660 = default_frame_size;
    sys.words_688[0] = 4;
    sys.words_688[1] = 80;
    sys.words_688[2] = -20;
    sys.word_756 = 2;
}

void set_abilities(SysInfo& sys, const DaxInfo& info)
{
    sys.stack_support = info.stack_support;
    sys.uplink_speed = info.uplink_speed;
    sys.uplink_count = info.uplink_count;
    sys.temperature_sensor = hal_temp_support_get() ? 0 : -1;
    sys.image_count = hal_sysimage_num_get();

    hal_sys_enterprise_oid_get(&sys.enterprise);
    hal_erase_configs_enable(sys.enterprise != default_enterprise);

    std::fill(std::begin(sys.l3_features), std::end(sys.l3_features), 0xff);
    if (!hal_bsp_support_l3())
        dev_l3_feature_clear(sys.l3_features);
}

void copy_poe_figures(SysInfo& sys, const poe_client* client)
{
    if (!client || !client->record || client->record->ready == 0)
        return;
    const poe_record& poe = *client->record;
    sys.poe_figures = {poe.word_10, poe.word_11, poe.word_12, poe.word_3, poe.word_4,
                       poe.word_9,  poe.word_5,  poe.word_7,  poe.word_8};
}

} // namespace

SysInfo sys_info;

int dev_sysinfo_init(SysInfo& sys)
{
    DaxInfo& info = *dax_get();
    const poe_client* poe = poe_client_get();
    memset(&sys, 0, sizeof(sys));
    hal_sysinfo_get(info.bsp);

    set_addresses(sys, info);
    copy_board_record(sys, *info.bsp);
    set_product_arc(info.oid_table, *info.bsp);
    set_versions(sys);
    set_constants(sys);
    set_abilities(sys, info);
    copy_poe_figures(sys, poe);
    if (info.sysinfo_hook)
        info.sysinfo_hook(sysinfo_hook_argument);
    return 0;
}

} // namespace dax
