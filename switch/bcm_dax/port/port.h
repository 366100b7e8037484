// Ports: link state, transceivers, speed and duplex, the attributes of a chip port, and sub-cards.
//
// Unless it says otherwise, a function takes any device, acts on local ports and answers 0 for the others.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/port/diagnostics.h"
#include "bcm_dax/port/records.h"
#include "bcm_dax/port/transceiver.h"
#include "common/device.h"
#include "common/switch_drv.h"
#include "kel/board.h"

namespace dax {

// Start-up. Every port is left shut.
int bcm_dax_port_init();
int bcm_dax_timestmap_init();
void bcm_dax_pbm_link_init();

// Links.

// The once-a-second port timer.
void dax_timer_init();
void dax_timer_destroy();

// Called by the board layer.
int phy_inter_handler();
int com_los_inter_handler(int irq, const hal_los_info* lost);

// Brings the carrier of a device with a record into line with its link, and tells KEL of a change. May sleep.
void eth_check_link(net_device& dev, LinkCause cause);

int bcm_linkstatus_intr_enable(bool on);
int bcm_port_interrupt_enable(net_device& dev, bool on);
int phy_interrupt_enable(const ExternalPhy& phy, bool on);
int phy_interrupt_clear(const ExternalPhy& phy, int port_index);
int bcm_quick_linkscan_en(net_device& dev, u32 enable);
int bcm_dev_quickscan_num_check(int unit);
int bcm_port_link_stauts_get(net_device& dev, LinkCause cause, int& link);
int bcm_port_linkscan_update(net_device& dev);

// Speed and duplex. What the medium cannot do is refused with kel_error_speed_duplex.

int com_dax_port_speed_set(net_device& dev, SpeedCode code);
int com_dax_port_duplex_set(net_device& dev, DuplexCode code);
// Overrides what the module's EEPROM says, or for type 0 believes it again.
int com_dax_port_type_set(net_device& dev, u32 port_type);

int com_dax_port_mau_status_get(const net_device* dev, MauQuery<MauStatus>& query);
int com_dax_port_mau_connector_status_get(const net_device* dev, MauQuery<ConnectorStatus>& query);
int com_dax_port_mau_connector_type_get(const net_device* dev, MauQuery<ConnectorType>& query);

// The chip's side. All but the read-back need a device record.
int bcm_port_speed_duplex_set(net_device& dev, int speed_mbps, int duplex, int autoneg, u32 ability);
int bcm_port_speed_duplex_get(net_device& dev, SpeedCode& speed, DuplexCode& duplex);
int bcm_port_if_get(net_device& dev);
void bcm_port_mau_type_set(net_device& dev, int speed_mbps);

// Combo ports. All need a device record.

int bcm_dax_combo_port_medium_set(net_device& dev, ComboMedium mode);
int bcm_dax_combo_port_prio_set(net_device& dev, dev_priv_t& port, u32 preference);
int bcm_port_combo_media_get(net_device& dev, int phy_link, int& medium_changed);
int bcm_combo_speed_assist_set(net_device& dev, u32 medium, int before);

// Attributes. `on` is 1 or, for off, any other value.

enum class PauseDirection : u32 { Transmit, Receive };

int bcm_dax_port_fc_set(net_device& dev, u32 on, PauseDirection direction);
int bcm_dax_port_eee(net_device& dev, u32 on);
int bcm_dax_port_fefi_set(net_device& dev, u32 on);
int bcm_dax_port_frame_max_set(net_device& dev, u32 bytes);
int bcm_dax_stport_pre_set(net_device& dev);
int bcm_port_led_set(net_device& dev, int link);
int bcm_dax_port_dac_preemphasis_set(net_device& dev);

// These answer -1 unless the device is a local port with a cage and no other medium.
int bcm_dax_port_auto_power_down_enable_get(net_device& dev, u32& on);
int bcm_dax_port_auto_power_down_enable_set(net_device& dev, u32 on);
int bcm_dax_port_auto_power_down_update(net_device& dev);

// These need a device record.
int bcm_dax_port_shutdown(net_device& dev, u32 shut);
int bcm_dax_port_enable_set(net_device& dev, int enable);
int bcm_dax_port_mdix_set(net_device& dev, dev_priv_t& port, u32 mode);
int bcm_dax_mac_clr_by_per_port(net_device& dev);
int bcm_dax_port_unidirection_send_set(net_device& dev, dev_priv_t& port, u32 on);
// Link OAM's form of it, under which a loss of signal still switches the transmitter off. Ignores copper ports.
int oam_unidirection_send_set(net_device& dev, dev_priv_t& port, u32 on);

// Statistics.

int bcm_dax_port_stats_get(net_device& dev, net_device_stats& stats);
int bcm_dax_port_stats_sync_get(net_device& dev, net_device_stats& stats);
int bcm_dax_port_stats_clear(net_device& dev);

// Sub-cards. A slot index counts from the board's first sub-card slot.

// Brings the card table up to date with the card in a sub-card slot.
int com_dax_subcard_info_get(u32 slot, u32 card_type);
// `reply` has an entry for every slot number.
int com_scard_info_get(SubcardState* reply);
// Lets a card's port, which needs a device record, take part in link handling.
int com_dax_port_active(net_device& dev, dev_priv_t& port);
int com_scard_probe(u32 slot_index, u32 card_type);
int com_scard_remove(u32 slot_index);
// Announces the registered cards, and catches up with what was plugged and pulled during KEL's start-up.
int com_scard_init();

// Port numbers.

int bcm_port_cpu_port_get();
int bcm_port_logic_port_invalid(int port);
int bcm_port_nat_channel_support();
int bcm_swi_port_get_by_pbmp_index(u32 index, int& unit, int& port);

// Split 40G ports.

// Reads KEL's choice. Gives the count of the numbers that it understood, or -1 if the file cannot be read.
int bcm_fortygige_config_init();
// 0 if this port of the main card is a lane of a split port, else -1.
int bcm_dax_port_is_fortygige_changed(u32 slot, u32 port);

// These chips have nothing to do for any of these. The last two refuse.
int bcm_dax_port_divide_set(const net_device* dev, u32 mode);
int bcm_dax_40g_sfp_reset();
int bcm_dax_all_port_split();
int bcm_dax_unidirecitonal_enable(u32 on);

// Time stamping. The devices need a record; another stack member's ports are left to that member.

// Only kept: the chips need neither.
struct PtpSettings {
    u32 clock_mode;
    u32 step_mode;
};
inline PtpSettings ptp_tc;

int bcm_dax_ptp_mode_set(u32 mode);
int bcm_dax_ptp_step_set(u32 step);
// On for any value but 0.
int bcm_dax_port_ptp_enable(const net_device& dev, const dev_priv_t& port, u32 enable);
int bcm_dax_port_linkdelay_set(const net_device& dev, const dev_priv_t& port, u32 delay);
int bcm_dax_port_timestmap_get(const net_device& dev, const dev_priv_t& port, TimestampReply* reply);

} // namespace dax
