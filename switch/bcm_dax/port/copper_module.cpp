// The PHY inside a copper SFP module.
#include "bcm_dax/port/internal.h"
#include "common/wire.h"
#include "kel/cage.h"

namespace dax {

namespace {

enum class PhyRegister : u32 { Control = 0, Status = 1, Advertisement = 4, GigabitControl = 9, Mode = 27 };

constexpr u16 control_power_down = 0x0800;
constexpr u16 control_reset_and_negotiate = 0x9140;
constexpr u16 advertise_10m = 0x0060;
constexpr u16 advertise_100m = 0x0180;
constexpr u16 advertise_1g = 0x0300; // in GigabitControl
constexpr u16 mode_before_speed_change = 0x9084;

// A PHY whose status has no bit above these can do no speed but its highest.
constexpr u16 status_without_lower_speeds = 0x01ff;

struct Offer {
    int speed_mbps;
    u16 advertisement;
    u16 gigabit_control;
};

constexpr Offer offers[] = {
    {speed_auto, advertise_10m | advertise_100m, advertise_1g},
    {speed_10m, advertise_10m, 0},
    {speed_100m, advertise_100m, 0},
    {speed_1g, 0, advertise_1g},
};

const Offer* offer_of(int speed_mbps)
{
    for (const Offer& offer : offers) {
        if (offer.speed_mbps == speed_mbps)
            return &offer;
    }
    return nullptr;
}

int read_phy(const dev_priv_t& port, PhyRegister reg, u16& value)
{
    u8 bytes[2] = {};
    TRY(hal_port_copper_phy_read(port.usp_slot, port.usp_port, static_cast<u32>(reg), bytes, sizeof(bytes)));
    value = load_be16(bytes);
    return 0;
}

void write_phy(const dev_priv_t& port, PhyRegister reg, u16 value)
{
    u8 bytes[2];
    store_be16(bytes, value);
    hal_port_copper_phy_write(port.usp_slot, port.usp_port, static_cast<u32>(reg), bytes, sizeof(bytes));
}

// A register that cannot be read is left alone, or its other bits would be lost.
void modify_phy(const dev_priv_t& port, PhyRegister reg, u16 mask, u16 bits)
{
    u16 value = 0;
    if (read_phy(port, reg, value) == 0)
        write_phy(port, reg, (value & ~mask) | bits);
}

} // namespace

int copper_module_kind(const dev_priv_t& port, SfpKind& kind)
{
    u16 phy_status = 0;
    const int status = read_phy(port, PhyRegister::Status, phy_status);
    kind = phy_status > status_without_lower_speeds ? SfpKind::CopperAuto : SfpKind::Copper;
    DAX_NOTICE(Port, "media_type[%d] (1:COPPER, 3:COPPER_AUTO) phydata[%#x] rc[%d] ", kind, phy_status, status);
    return status;
}

int com_dax_sfp_speed_set(net_device& dev, int speed_mbps)
{
    if (!is_local_port(dev))
        return 0;
    const dev_priv_t& port = *priv_of(dev);
    write_phy(port, PhyRegister::Mode, mode_before_speed_change);
    u16 gigabit_control = 0;
    u16 advertisement = 0;
    const bool gigabit_read = read_phy(port, PhyRegister::GigabitControl, gigabit_control) == 0;
    const bool advertisement_read = read_phy(port, PhyRegister::Advertisement, advertisement) == 0;
    // A speed without an offer, or a register that could not be read, is not written back.
    if (const Offer* const offer = offer_of(speed_mbps)) {
        if (gigabit_read)
            write_phy(port, PhyRegister::GigabitControl, (gigabit_control & ~advertise_1g) | offer->gigabit_control);
        if (advertisement_read)
            write_phy(port, PhyRegister::Advertisement,
                      (advertisement & ~(advertise_10m | advertise_100m)) | offer->advertisement);
    }
    write_phy(port, PhyRegister::Control, control_reset_and_negotiate);

    // The reset has powered the PHY up.
    if (has_1g_copper_module(current_medium(port)) && is_shut(port))
        dev_csfp_enable(dev, false);
    return 0;
}

int dev_csfp_enable(const net_device& dev, bool on)
{
    modify_phy(*priv_of(dev), PhyRegister::Control, control_power_down, on ? 0 : control_power_down);
    return 0;
}

int bcm_csfp_enable(const net_device& dev, bool on)
{
    return dev_csfp_enable(dev, on);
}

} // namespace dax
