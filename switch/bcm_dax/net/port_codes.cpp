// What a port can do at its speed, and conversions of KEL's codes for speed, duplex and port type.
#include "bcm_dax/net/net.h"
#include "bcm_dax/net/port_device.h"
#include "common/bit_list.h"
#include "common/format.h"

namespace dax {

namespace {

struct Abilities {
    MauType mau;
    u32 features;
};

// The cages of a sub-card run at their own speed only; those of the main board also at the next lower one.
Abilities fibre_abilities(int max_speed, bool on_subcard)
{
    constexpr u32 full = ability::valid | ability::full_duplex;
    constexpr u32 negotiated = full | ability::autoneg;
    switch (max_speed) {
    case speed_100m: return {MauType::Base100FxFull, full | ability::speed_100m};
    case speed_1g:
        return {MauType::Base1000XFull, negotiated | ability::speed_1g | (on_subcard ? 0 : ability::speed_100m)};
    case speed_10g: return {MauType::Base10GX, negotiated | ability::speed_10g | (on_subcard ? 0 : ability::speed_1g)};
    case speed_40g: return {MauType::Base40G, full | ability::speed_40g};
    default: return {};
    }
}

Abilities copper_abilities(int max_speed)
{
    constexpr u32 up_to_10m =
        ability::valid | ability::autoneg | ability::full_duplex | ability::half_duplex | ability::speed_10m;
    constexpr u32 up_to_100m = up_to_10m | ability::speed_100m;
    switch (max_speed) {
    case speed_10m: return {MauType::Base10T, up_to_10m};
    case speed_100m: return {MauType::Base100TxFull, up_to_100m};
    case speed_1g: return {MauType::Base1000TFull, up_to_100m | ability::speed_1g};
    default: return {};
    }
}

struct SpeedRow {
    SpeedCode code;
    int mbps;
    u32 phy_type_code;
};

constexpr SpeedRow speeds[] = {
    {SpeedCode::M10, speed_10m, 1}, {SpeedCode::M100, speed_100m, 2}, {SpeedCode::G1, speed_1g, 3},
    {SpeedCode::G10, speed_10g, 4}, {SpeedCode::G40, speed_40g, 5},
};

struct PortTypeRow {
    u32 port_type;
    SfpKind kind;
    int mbps;
};

// KEL's port types are MAU type numbers, and two of its own for 1G copper modules.
constexpr PortTypeRow port_types[] = {
    {0, SfpKind::Fibre, speed_none},      {16, SfpKind::Copper, speed_100m}, {18, SfpKind::Fibre, speed_100m},
    {22, SfpKind::Fibre, speed_1g},       {33, SfpKind::Fibre, speed_10g},   {38, SfpKind::Fibre, speed_40g},
    {100, SfpKind::CopperAuto, speed_1g}, {101, SfpKind::Copper, speed_1g},
};

constexpr u32 layer3_feature_bits[] = {87, 88, 89, 90, 79, 91, 92, 68, 100};

} // namespace

void com_port_feature_set(net_device& dev)
{
    dev_priv_t& port = *priv_of(dev);
    if_media_t& medium = current_medium(port);
    const bool is_fibre = port.media == media_fibre;
    const Abilities abilities =
        is_fibre ? fibre_abilities(port.max_speed, is_subcard_slot(port.usp_slot)) : copper_abilities(port.max_speed);

    // A cage gets its MAU type from the module that is put in.
    medium.mau = is_fibre && medium.IF_IS_SFP ? MauType::None : abilities.mau;
    medium.IF_FEATURE = abilities.features;
    medium.IF_CUR_FEATURE = abilities.features;
}

int com_port_speed_xform(SpeedCode code)
{
    for (const SpeedRow& row : speeds) {
        if (row.code == code)
            return row.mbps;
    }
    return 0;
}

int com_port_duplex_xform(DuplexCode code)
{
    switch (code) {
    case DuplexCode::Auto: return duplex_auto;
    case DuplexCode::Full: return duplex_full;
    default: return duplex_half;
    }
}

u32 com_phy_type_get(int speed_mbps)
{
    for (const SpeedRow& row : speeds) {
        if (row.mbps == speed_mbps)
            return row.phy_type_code;
    }
    return 0;
}

int sfp_port_type_trans(u32 port_type, SfpKind& kind, int& speed_mbps)
{
    for (const PortTypeRow& row : port_types) {
        if (row.port_type == port_type) {
            kind = row.kind;
            speed_mbps = row.mbps;
            return 0;
        }
    }
    printk("port type err!\r\n");
    return -1;
}

void dev_l3_feature_clear(std::span<u8> features)
{
    for (const u32 bit : layer3_feature_bits)
        KEL_BitLClr(features.data(), bit);
}

} // namespace dax
