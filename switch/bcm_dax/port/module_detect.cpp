// Finding out what module a cage holds, and fitting the port to it.
//
// Offsets in the EEPROM are those of SFF-8472 for an SFP and of SFF-8636 for a QSFP.
#include "bcm_dax/port/internal.h"
#include "common/config.h"
#include "common/parse.h"
#include "common/wire.h"
#include "kel/event.h"
#include "kernel/time.h"

#include <numeric>
#include <optional>

namespace dax {

namespace {

constexpr u32 sfp_connector = 2;
constexpr u32 sfp_cable_technology = 8;
constexpr u32 sfp_bit_rate = 12;      // in 100 MBd
constexpr u32 sfp_copper_length = 18; // 0 on a fibre module
constexpr u32 sfp_extended_id = 64;
constexpr u32 sfp_enhanced_options = 93;
constexpr u32 sfp_check_code = 95; // the sum of the extended identification
constexpr u32 sfp_password_entry = 123;

constexpr u8 connector_copper_pigtail = 0x21;
constexpr u8 passive_cable = 4;
constexpr u8 active_cable = 8;
constexpr u8 bit_rate_1g = 10;
constexpr u8 bit_rate_2g = 20;
constexpr u8 bit_rate_10g = 100;
constexpr u8 bit_rate_10g_ethernet = 103;
constexpr u8 option_soft_tx_disable = 0x40;
constexpr u8 not_answering = 0xff;

constexpr u32 qsfp_module_masks = 100;
constexpr u32 qsfp_compliance = 131;
constexpr u32 qsfp_bit_rate = 140;
constexpr u32 qsfp_channel_masks = 242;
constexpr u8 qsfp_channel_page = 3;
constexpr u8 compliance_40gbase_cr4 = 8;

constexpr u32 eeprom_rest_ms = 8;
constexpr u32 eeprom_write_ms = 1;
constexpr u32 eeprom_close_ms = 3;
constexpr u32 copper_phy_start_ms = 300;

constexpr u32 type11_link_delay_s = 2;
constexpr u32 checks_per_speed_attempt = 30;

using Password = std::array<u8, 4>;

int speed_of_bit_rate(u8 rate)
{
    if (rate >= bit_rate_10g)
        return speed_10g;
    return rate == 0 || rate >= bit_rate_1g ? speed_1g : speed_100m;
}

std::optional<Password> configured_password(const char* key)
{
    std::array<char, sizeof("0x00000000") + 1> text{};
    u32 value = 0;
    if (dax_config_get(dax_config_file, key, text.data(), text.size() - 1) != 0 || text[0] == '\0' ||
        BCM_FmtStr2Hex(text.data(), &value) != 0)
        return std::nullopt;
    Password password;
    store_be32(password.data(), value);
    return password;
}

void write_and_wait(const dev_priv_t& port, u32 offset, std::span<const u8> bytes, u32 wait_ms)
{
    sfp_write(port, offset, bytes);
    msleep(wait_ms);
}

void clear_soft_tx_disable_option(const dev_priv_t& port)
{
    u8 options = sfp_byte(port, sfp_enhanced_options);
    if (!(options & option_soft_tx_disable))
        return;
    const std::optional<Password> opening = configured_password(sfp_open_password_key);
    const std::optional<Password> closing = configured_password(sfp_close_password_key);
    if (!opening || !closing)
        return;

    write_and_wait(port, sfp_password_entry, *opening, eeprom_write_ms);
    options &= ~option_soft_tx_disable;
    write_and_wait(port, sfp_enhanced_options, {&options, 1}, eeprom_write_ms);
    std::array<u8, sfp_check_code + 1 - sfp_extended_id> block;
    if (sfp_read(port, sfp_extended_id, block) == 0) {
        const u8 sum = std::accumulate(block.begin(), block.end() - 1, u8{0});
        write_and_wait(port, sfp_check_code, {&sum, 1}, eeprom_write_ms);
    }
    write_and_wait(port, sfp_password_entry, *closing, eeprom_close_ms);
}

void mask_qsfp_interrupts(const dev_priv_t& port)
{
    static constexpr u8 module_masks[] = {0xf0, 0xff, 0xff, 0xff, 0xff};
    static constexpr u8 channel_masks[] = {0xff, 0xff, 0xff, 0xff};
    sfp_write(port, qsfp_module_masks, module_masks);
    qsfp_select_page(port, qsfp_channel_page);
    sfp_write(port, qsfp_channel_masks, channel_masks);
    qsfp_select_page(port, 0);
}

bool is_direct_attach(const dev_priv_t& port)
{
    if (port.split_port) {
        qsfp_select_page(port, 0);
        return sfp_byte(port, qsfp_compliance) == compliance_40gbase_cr4;
    }
    const u8 connector = sfp_byte(port, sfp_connector);
    const u8 technology = sfp_byte(port, sfp_cable_technology);
    const u8 rate = sfp_byte(port, sfp_bit_rate);
    return connector == connector_copper_pigtail && (technology == passive_cable || technology == active_cable) &&
           rate == bit_rate_10g_ethernet;
}

void note_direct_attach(net_device& dev, bool plugged)
{
    dev_priv_t& port = *priv_of(dev);
    if (plugged || port.sfp.dac) {
        call_slot(switch_drv.swd_dac_preemphasis_set, dev);
        current_medium(port).IF_APPLY_PENDING = 1;
    }
    port.sfp.dac = plugged;
}

struct FirstReading {
    u8 bit_rate;
    u8 copper_length;
};

// A module that has only just been powered may miss the first read.
FirstReading read_basics(const dev_priv_t& port)
{
    u8 rate = sfp_byte(port, sfp_bit_rate);
    if (rate == 0 || rate == not_answering)
        rate = sfp_byte(port, sfp_bit_rate);
    u8 length = sfp_byte(port, sfp_copper_length);
    if (length == not_answering)
        length = sfp_byte(port, sfp_copper_length);
    u8 qsfp_rate = 0;
    if (port.split_port) {
        qsfp_select_page(port, 0);
        qsfp_rate = sfp_byte(port, qsfp_bit_rate);
    }
    msleep(eeprom_rest_ms);
    DAX_NOTICE(Port, "[%d] br=%d qsfp_br=%d iCopperLen=%d", port.usp_port, rate, qsfp_rate, length);
    return {rate, length};
}

// A copper module's PHY does not answer while the cage's transmitter is disabled.
void wake_copper_phy(net_device& dev)
{
    FibreWords& fibre = priv_of(dev)->fibre;
    if (!fibre.sfp_tx_disabled)
        return;
    com_dax_sfp_tx_disable_set(dev, false);
    msleep(copper_phy_start_ms);
    fibre.sfp_tx_disabled = 0;
}

bool goes_back_to_default(const net_device& dev)
{
    const dev_priv_t& port = *priv_of(dev);
    const if_media_t& medium = current_medium(port);
    if (is_stacking(dev) || port.sfp.dac)
        return false;
    return port.split_port ||
           (medium.IF_SPEED == medium.IF_SPEED_DEFAULT && medium.IF_DUPLEX == medium.IF_DUPLEX_DEFAULT &&
            medium.IF_SFP_type != SfpKind::CopperAuto);
}

void try_speed(net_device& dev, int speed_mbps)
{
    const int duplex = speed_mbps == speed_auto ? duplex_auto : duplex_full;
    DAX_NOTICE(Port, "%s, dax_speed %d, dax_duplex %d", dev.name, speed_mbps, duplex);
    com_port_speed_duplex_set(dev, speed_mbps, duplex);
    priv_of(dev)->sfp.AUTO_SPEED_SET = speed_mbps;
}

} // namespace

int sfp_info_get(net_device& dev, SfpKind& kind, int& max_speed_mbps)
{
    if (!is_local_port(dev))
        return 0;
    dev_priv_t& port = *priv_of(dev);
    const FirstReading basics = read_basics(port);
    int status = 0;
    kind = SfpKind::Fibre;
    max_speed_mbps = speed_of_bit_rate(basics.bit_rate);

    if (port.split_port) {
        mask_qsfp_interrupts(port);
        max_speed_mbps = port.split_mode == SplitMode::Lane ? speed_10g : speed_40g;
    } else if (basics.copper_length != 0) {
        wake_copper_phy(dev);
        status = copper_module_kind(port, kind);
    } else if (max_speed_mbps == speed_10g) {
        clear_soft_tx_disable_option(port);
    }

    const bool direct_attach = max_speed_mbps >= speed_10g && is_direct_attach(port);
    DAX_NOTICE(Port, "is_dac[%d]", direct_attach);
    note_direct_attach(dev, direct_attach);

    if (port.phy_type == PhyType::Type11 && max_speed_mbps == speed_10g) {
        port.link_delay.LINK_DELAY_CFG = type11_link_delay_s;
        port.link_delay.LINK_DELAY_TIME = type11_link_delay_s;
        port.link_delay.LINK_DELAY_RUN = 1;
    }
    call_slot(switch_drv.swd_port_if_get, dev);
    return status;
}

int identify_module(net_device& dev, u32 port_type)
{
    SfpKind kind = SfpKind::Fibre;
    int speed_mbps = speed_none;
    if (port_type != 0)
        sfp_port_type_trans(port_type, kind, speed_mbps);
    else
        sfp_info_get(dev, kind, speed_mbps);
    current_medium(*priv_of(dev)).IF_SFP_type = kind;
    return speed_mbps;
}

void report_medium(u32 event, const net_device& dev, bool back_to_default)
{
    const dev_priv_t& port = *priv_of(dev);
    const if_media_t& medium = current_medium(port);
    const PortMediaEvent payload = {
        dev.ifindex, port.media, medium.mau, medium.IF_SPEED_DEFAULT, medium.IF_DUPLEX_DEFAULT, back_to_default};
    KEL_hwEventInvoke(event, &payload, sizeof(payload));
}

void com_dax_sfp_detect(net_device& dev, SfpChange change)
{
    if (!is_local_port(dev) || !current_medium(*priv_of(dev)).IF_IS_SFP)
        return;
    dev_priv_t& port = *priv_of(dev);
    if_media_t& medium = current_medium(port);
    const bool inserted = change == SfpChange::Inserted;

    const int speed_mbps = inserted ? identify_module(dev, port.cfg_port_type) : speed_none;
    if (!inserted)
        medium.IF_SFP_type = SfpKind::Fibre;
    if (!inserted && port.sfp.dac) {
        note_direct_attach(dev, false);
        call_slot(switch_drv.swd_port_if_get, dev);
    }
    call_slot(switch_drv.swd_sfp_changed, dev, inserted);

    port.sfp.IF_SFP_SPEED = speed_mbps;
    com_port_mau_type_set(dev, speed_mbps);
    com_port_speed_duplex_default_set(dev, inserted ? speed_mbps : port.max_speed);
    DAX_NOTICE(Port, "%d port_max_speed:%d, max_speed: %d, sfp_media_type:%d, speed_def=%d, duplex_def=%d,mau=%d",
               port.usp_port, port.max_speed, speed_mbps, medium.IF_SFP_type, medium.IF_SPEED_DEFAULT,
               medium.IF_DUPLEX_DEFAULT, medium.mau);
    report_medium(KEL_HW_EVENT_PORT_MEDIA, dev, goes_back_to_default(dev));
}

int sfp_speed_revise(const net_device& dev, int& speed_mbps)
{
    const dev_priv_t& port = *priv_of(dev);
    const if_media_t& medium = current_medium(port);
    if (!medium.IF_IS_SFP || !medium.IF_SFP_EXIST ||
        !Range(bit_rate_1g, bit_rate_2g).contains(sfp_byte(port, sfp_bit_rate)))
        return -1;
    speed_mbps = speed_1g;
    return 0;
}

void com_port_sfp_auto_speed_set(net_device& dev, SfpSignal signal, bool phy_link)
{
    const if_media_t& medium = current_medium(*priv_of(dev));
    SfpWords& sfp = priv_of(dev)->sfp;
    DAX_DEBUG(Port, "%s, IF_SPEED %d, IF_SPEED_DEFAULT %d, IF_SFP_type %d, IF_SFP_SPEED %d ", dev.name, medium.IF_SPEED,
              medium.IF_SPEED_DEFAULT, medium.IF_SFP_type, sfp.IF_SFP_SPEED);
    if (!(medium.IF_CUR_FEATURE & ability::speed_100m) || medium.IF_SFP_type != SfpKind::Fibre ||
        sfp.IF_SFP_SPEED != speed_1g || medium.IF_SPEED != medium.IF_SPEED_DEFAULT)
        return;
    DAX_DEBUG(Port, "los_stat %ld, LOS_STATUS(dev) %d, AUTO_SPEED_SET(dev) %d,link_phy %d", signal, sfp.LOS_STATUS,
              sfp.AUTO_SPEED_SET, phy_link);

    if (signal == SfpSignal::Received && !phy_link) {
        if (sfp.checks_without_link >= checks_per_speed_attempt) {
            try_speed(dev, sfp.AUTO_SPEED_SET ? speed_auto : speed_100m);
            sfp.checks_without_link = 0;
        }
        ++sfp.checks_without_link;
        return;
    }
    sfp.checks_without_link = 0;
    if (signal == SfpSignal::Lost && SfpSignal{sfp.LOS_STATUS} == SfpSignal::Received && sfp.AUTO_SPEED_SET) {
        DAX_NOTICE(Port, "%s, set back to default", dev.name);
        com_port_speed_duplex_set(dev, speed_auto, duplex_auto);
        sfp.AUTO_SPEED_SET = 0;
    }
}

} // namespace dax
