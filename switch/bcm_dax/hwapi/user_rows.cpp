// The commands of user space. Several numbers mean something else here than in the kernel's tables.
#include "bcm_dax/hwapi/user_rows.h"

#include "bcm_dax/core/core.h"
#include "bcm_dax/diag/diag.h"
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/oam/oam.h"
#include "bcm_dax/port/port.h"
#include "bcm_dax/protocol/protocol.h"
#include "bcm_dax/route/route.h"
#include "bcm_dax/trunk/trunk.h"
#include "bcm_dax/vlan/vlan.h"
#include "common/log.h"

namespace dax {

namespace {

int refuse_unknown(const Request& request, const char* dispatcher = __builtin_FUNCTION())
{
    printk("<6>%s:Unknown HWAPI CMD: %#x \n", dispatcher, request.command);
    return -1;
}

void verify_device(const Request& request, const char* dispatcher = __builtin_FUNCTION(), int line = __builtin_LINE())
{
    if (request.device)
        netdev_verify(*request.device, dispatcher, line);
}

// The entry has terminated the record.
const char* text_in(const Request& request)
{
    return static_cast<const char*>(request.data);
}

int shut_switch_down()
{
    bcm_sdk_destroy();
    hal_switch_shutdown(1);
    return 0;
}

} // namespace

int dax_misc_ioctl(const Request& request)
{
    verify_device(request);
    switch (request.command) {
    case Command::SystemInfo: return request.reply(sys_info);
    case Command::SdkDetach: return shut_switch_down();

    // Factory tests and debugging
    case Command::FactoryTest: return bcm_do_test_items(dax_get(), TestItem{request.value()});
    case Command::SubcardTest: return bcm_do_test_scard(request.record());
    case Command::LoopbackTestSetup: return equip_loopback_cfg(request.record());
    case Command::LoopbackTest: return equip_loopback_test(request.record());
    case Command::LoopbackTestRestore: return equip_loopback_cfg_restore(request.record());
    case Command::AgingTest: return equip_aging_test(request.record());
    case Command::Ipv6PrefixLength: return equip_ipv6_length_set(text_in(request));
    case Command::BufferModeSet: return buffer_mode_set(text_in(request));
    case Command::BufferModeGet: return buffer_mode_get(request.record());
    case Command::Debug: drv_dbg(request.device.get(), text_in(request)); return 0;
    case Command::DebugShow: drv_dbg_show(request.device.get(), request.record()); return 0;
    case Command::DebugCommand: dax_debug_cmd_proc(request.device.get(), request.record()); return 0;
    case Command::CpuRateLimitEnable: cpu_rate_limit_enable(request.value()); return 0;
    case Command::CpuRateLimit: cpu_rate_limit_set(request.record()); return 0;
    case Command::RouteShow: return bcm_dax_route_dest_show();
    case Command::MiscNop2D15: return 0;

    // Link OAM
    case Command::OamDyingGasp: return request.on_device(bcm_dax_oam_port_dyinggasp_set, request.value());
    case Command::OamLoopback: return request.on_device(bcm_dax_oam_port_loopback_set, request.value());
    case Command::OamDiscard: return request.on_device(bcm_dax_oam_port_discard_set, OamDiscardMode{request.value()});
    case Command::OamTlv: return request.on_device(bcm_dax_oam_port_tlv_set, request.record());
    case Command::OamErrorFrames: return request.on_device(bcm_dax_oam_port_error_frame_get, request.record());
    case Command::OamSymbolErrors: return request.on_device(bcm_dax_oam_port_symbol_errors_get, request.record());
    case Command::OamUnidirectional: return request.on_record(oam_unidirection_send_set, request.value());
    case Command::Fefi: return request.on_device(bcm_dax_port_fefi_set, request.value());

    // Protocol rules
    case Command::DhcpSnooping: return bcm_lom_dhcp_rule_set(request.device.get(), SnoopState{request.value()});
    case Command::Dhcp6Snooping: return request.on_device(bcm_lom_dhcp6_rule_set, SnoopState{request.value()});
    case Command::LoopDetectToCpu: request.on_device(bcm_lom_lbd_to_cpu_set, request.value() != 0); return 0;
    case Command::ManagementNopB304:
    case Command::ManagementNopB305:
    case Command::ExpsNopC101:
    case Command::ExpsNopC102:
    case Command::ExpsNopC103:
    case Command::MiscNopD700:
    case Command::MiscNopD702: return 0;

    default: return refuse_unknown(request);
    }
}

int dax_mcast_ioctl(const Request& request)
{
    return refuse_unknown(request);
}

int dax_vlan_ioctl(const Request& request)
{
    if (!request.device) {
        printk("<6>%s, net dev is NULL, cmd=0x%x\n", __func__, request.command);
        return -1;
    }
    switch (request.command) {
    case Command::IngressFilter: return request.on_record(bcm_dax_port_infilter_set, request.value());
    case Command::VlanNop800A:
    case Command::VlanNop8012:
    case Command::VlanNop8013: return 0;
    default: return refuse_unknown(request);
    }
}

int dax_port_ioctl(Request& request)
{
    if (request.device && has_priv(*request.device))
        DAX_NOTICE(Port, "net dev: %s\r\n ", priv_of(*request.device)->long_name.data());
    switch (request.command) {
    // Ports
    case Command::UserRxPause:
        return request.on_device(bcm_dax_port_fc_set, request.setting(), PauseDirection::Receive);
    case Command::UserTxPause:
        return request.on_device(bcm_dax_port_fc_set, request.setting(), PauseDirection::Transmit);
    case Command::UserMdix: return request.on_record(bcm_dax_port_mdix_set, request.setting());
    case Command::UserFefi: return request.on_device(bcm_dax_port_fefi_set, request.value());
    case Command::UserFrameMax: return request.on_device(bcm_dax_port_frame_max_set, request.value());
    case Command::PortStpState: return request.on_device(bcm_dax_port_stp_set, request.value());
    case Command::PppoePolicy: return request.on_device(bcm_port_pppoe_policy_set, request.value());
    case Command::PortNop8113:
    case Command::PortNop8115: return 0;

    // Aggregation groups
    case Command::GroupCreate: return ag_create(text_in(request));
    case Command::GroupDestroy: return ag_destory(std::move(request.device));
    case Command::GroupNop8303:
    case Command::GroupNop8304:
    case Command::GroupNop8306:
    case Command::GroupNop8307:
    case Command::GroupNop8308:
    case Command::GroupNop8309:
    case Command::GroupNop830D: return 0;
    case Command::GroupRefused830A: return -1;

    default: return refuse_unknown(request);
    }
}

int dax_mac_ioctl(const Request& request)
{
    verify_device(request);
    switch (request.command) {
    case Command::UserMacSecurity: return request.on_record(bcm_dax_macsec_cml_set, MacSecurityMode{request.value()});
    case Command::MacNop8206:
    case Command::MacSecurityNopBA04: return 0;
    default: return refuse_unknown(request);
    }
}

int dax_dai_ioctl(const Request& request)
{
    switch (request.command) {
    case Command::DaiPort: return bcm_dax_dai_port_filter_set(request.device.get(), Trust{request.value()});
    case Command::DaiVlanAdd: return request.on_device(bcm_dax_dai_vlan_filter_set, request.record());
    case Command::DaiVlanDelete: return request.on_device(bcm_dax_dai_vlan_filter_del, request.record());
    case Command::DaiBindingAdd: return bcm_dax_dai_binding_rule_set(request.device.get(), request.optional_record());
    case Command::DaiBindingDelete: return request.on_device(bcm_dax_dai_binding_rule_del, request.optional_record());
    case Command::ArpPacketCountOn: return request.on_device(bcm_dax_arp_rate_limit_packet_set, true);
    case Command::ArpPacketCountOff: return request.on_device(bcm_dax_arp_rate_limit_packet_set, false);
    case Command::ArpPacketStatistics:
        return request.on_device(bcm_dax_arp_rate_limit_packet_stat_get, request.record());
    default: return refuse_unknown(request);
    }
}

int dax_ifm_ioctl(const Request& request)
{
    verify_device(request);
    switch (request.command) {
    case Command::UserShutdown: return request.on_device(dev_shut, request.value());
    case Command::AllPortsSplit: return bcm_dax_all_port_split();
    case Command::InterfaceFrameMax: return request.on_device(bcm_dax_port_frame_max_set, request.value());
    default: return 0;
    }
}

} // namespace dax
