// The cages and the modules in them. Other features get this through port.h.
//
// The readers answer for any device, as for an empty cage where there is none. Nothing keeps a query from running
// between the steps of a link check's EEPROM sequence.
#pragma once

#include "bcm_dax/port/records.h"
#include "common/device.h"

#include <span>

namespace dax {

int com_dax_sfp_exist_get(const net_device& dev, SfpPresence& presence);
bool has_module(const net_device& dev);
int com_dax_sfp_los_get(const net_device& dev, SfpSignal& signal);
int com_dax_sfp_tx_fault_get(const net_device& dev, SfpTransmitter& transmitter);
// Leaves `form` as it is for a device that is no local port.
int com_dax_sfp_type_get(const net_device& dev, SfpForm& form);
int com_dax_sfp_port_support_ability_get(const net_device& dev, const dev_priv_t& port, u32& abilities);

int com_dax_sfp_tx_disable_set(const net_device& dev, bool disable);
// Allows the fibre transmitter to send, or forces it off.
int dev_fiber_down_set(net_device& dev, bool up);

// The PHY of a copper module: its speed (0 for automatic) and its power.
int com_dax_sfp_speed_set(net_device& dev, int speed_mbps);
int dev_csfp_enable(const net_device& dev, bool on);
int bcm_csfp_enable(const net_device& dev, bool on);

// The module's EEPROM, with the board layer's status. A read that fails gives zeros.
int sfp_read(const dev_priv_t& port, u32 offset, std::span<u8> bytes);
int sfp_write(const dev_priv_t& port, u32 offset, std::span<const u8> bytes);
u8 sfp_byte(const dev_priv_t& port, u32 offset);
int qsfp_select_page(const dev_priv_t& port, u8 page);

inline constexpr u32 sfp_identifier_offset = 0;
inline constexpr u32 sfp_diagnostics_offset = 256;
inline constexpr u32 qsfp_page_select = 127;
inline constexpr u32 qsfp_identifier_offset = 128; // on page 0
inline constexpr u8 sfp_identifier = 3;
inline constexpr u8 qsfp_identifier = 13;

// Learns from the EEPROM what the module is, and prepares module and port for each other.
int sfp_info_get(net_device& dev, SfpKind& kind, int& max_speed_mbps);
// Fits the medium's abilities and defaults to a module that was put in or taken out, and tells KEL.
void com_dax_sfp_detect(net_device& dev, SfpChange change);
// Gives 0 and the speed of 1G if the cage holds a 1G module, else -1.
int sfp_speed_revise(const net_device& dev, int& speed_mbps);
// Lets a 1G fibre module that gets light but no link try 100M and automatic in turn. To be called once a second.
void com_port_sfp_auto_speed_set(net_device& dev, SfpSignal signal, bool phy_link);

// Keys of dax_config_file: the two values, of eight hexadecimal digits, that open and close a 10G module's write
// protection. Unless both are set, no module is rewritten.
inline constexpr char sfp_open_password_key[] = "sfp_open_password";
inline constexpr char sfp_close_password_key[] = "sfp_close_password";

} // namespace dax
