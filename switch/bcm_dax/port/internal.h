// What the files of the port code share.
#pragma once

#include "bcm_dax/net/net.h"
#include "bcm_dax/port/port.h"
#include "common/status.h"
#include "sdk/link.h"

namespace dax {

inline constexpr int speed_auto = 0;

constexpr bool is_shut(const dev_priv_t& port)
{
    return port.admstat == 1;
}

constexpr bool is_copper(SfpKind kind)
{
    return kind == SfpKind::Copper || kind == SfpKind::CopperAuto;
}

constexpr bool has_fibre_module(const if_media_t& medium)
{
    return medium.IF_SFP_EXIST && medium.IF_SFP_type == SfpKind::Fibre;
}

// Such a module has a PHY of its own, which keeps the cable's link up unless it is powered down.
constexpr bool has_1g_copper_module(const if_media_t& medium)
{
    return medium.IF_SFP_EXIST && is_copper(medium.IF_SFP_type) && (medium.IF_CUR_FEATURE & ability::speed_1g);
}

// The link sources that the SDK calls.
void bcm_hw_link_changed(int unit);
void bcm_sw_port_link_changed(int unit, int port, const bcm_port_info_t* info);

// Bit i of the status stands for port i of the PHY.
int phy_interrupt_status_get(const ExternalPhy& phy, u32& status);

// Turns the carrier off and closes the port to the transmit thread. KEL is not told.
void take_carrier_down(net_device& dev);

// `speed_mbps` may be speed_auto and `duplex` duplex_auto.
int com_port_speed_duplex_set(net_device& dev, int speed_mbps, int duplex);

// These fit the current medium to a module of this speed, or to none for speed_none.
int com_port_speed_duplex_default_set(net_device& dev, int speed_mbps);
void com_port_mau_type_set(net_device& dev, int speed_mbps);

// Sets the current medium's kind of module from the port type, or for type 0 from the EEPROM, and gives its speed.
int identify_module(net_device& dev, u32 port_type);

// Asks the PHY of a copper module whether it negotiates. Gives the status of the read.
int copper_module_kind(const dev_priv_t& port, SfpKind& kind);

// Reports the current medium with its MAU type and defaults.
void report_medium(u32 event, const net_device& dev, bool back_to_default);

enum class FileAccess : u32 { Write = 0, Read = 1 };

// Reads or overwrites the start of a file, which a write creates if need be. May sleep.
int read_write_file(FileAccess access, const char* path, char* buffer, size_t length);

} // namespace dax
