// The kernel commands of the rules that trap, drop or police protocol packets.
#include "bcm_dax/hwapi/rows.h"
#include "bcm_dax/protocol/protocol.h"

namespace dax {

namespace {

int dhcp6_snooping_set(net_device& dev, SnoopState state)
{
    const int status = bcm_lom_dhcp6_rule_set(dev, state);
    return status | bcm_dax_dhcp6sp_trust_acl_del(dev, state);
}

// The commands whose set and delete have one handler.
Answer two_way_rows(const Request& request, bool enable)
{
    const net_device* const dev = request.device.get();
    switch (request.command) {
    case Command::L2cp: return bcm_dax_l2cp_set(dev, request.optional_record(), enable);
    case Command::L2cpUserMac: return bcm_dax_l2cp_usrdef_mac_set(dev, request.optional_record(), enable);
    case Command::LoopDetectToCpu: return request.on_device(bcm_lom_lbd_to_cpu_set, enable);
    case Command::LoopDetectCar:
        return request.on_device(bcm_lom_lbd_to_cpu_car_set, request.optional_record(), enable);
    case Command::LoopDetectVlanExclude: return bcm_lom_lbd_vlan_no_cpu(request.record(), enable);
    case Command::VoiceVlan: return bcm_dax_voice_vlan_set(request.optional_record(), enable);
    case Command::VoiceVlanUntagged: return bcm_dax_voice_vlan_untag_set(request.record(), enable);
    // For these the record says which way.
    case Command::RaGuard: return bcm_lom_RA_rule_set(request.record());
    case Command::Loopback: return bcm_dax_loopback_set(request.optional_record());
    default: return not_mine;
    }
}

Answer security_set_rows(const Request& request)
{
    net_device* const dev = request.device.get();
    const OptionalRecord record = request.optional_record();
    switch (request.command) {
    case Command::DhcpSnooping: return bcm_lom_dhcp_rule_set(dev, SnoopState{request.value()});
    case Command::DhcpSnoopingVlan: return bcm_lom_dhcpsp_vlan_rule_set(dev, record);
    case Command::DhcpSnoopingDoubleVlan: return bcm_lom_2vlan_dhcpsp_vlan_rule_set(dev, record);
    case Command::Dhcp6Snooping: return request.on_device(dhcp6_snooping_set, SnoopState{request.value()});
    case Command::Dhcp6SnoopingVlan: return bcm_lom_dhcp6sp_vlan_rule_set(dev, record);
    case Command::Dhcp6SnoopingDoubleVlan: return bcm_lom_2vlan_dhcp6sp_vlan_rule_set(dev, record);
    case Command::Dhcp6TrustAcl: return request.on_device(bcm_dax_dhcp6sp_trust_acl_set, request.record());
    case Command::DhcpRelay: return bcm_lom_dhcp_relay_rule_set(dev, request.value());
    case Command::DhcpClient: return bcm_lom_dhcp_client_rule_set(dev, request.value());
    case Command::Dhcp6Relay: return bcm_lom_dhcp6_relay_rule_set(dev, request.value());
    case Command::Dhcp6ZeroConfig: return bcm_lom_dhcp6_zeroconfig_rule_set(request.value());
    case Command::NdSnoopingTrust: return bcm_lom_nd_snooping_trust(dev, Trust{request.value()});
    case Command::NdSnooping: return bcm_lom_nd_snooping_enable(dev, record);
    case Command::NdSnoopingGuard: return bcm_lom_nd_snooping_guard_add(record);
    case Command::DaiPort: return bcm_dax_dai_port_filter_set(dev, Trust{request.value()});
    case Command::DaiVlanAdd: return request.on_device(bcm_dax_dai_vlan_filter_set, request.record());
    case Command::DaiBindingAdd: return bcm_dax_dai_binding_rule_set(dev, record);
    case Command::ArpRateLimitAdd: return bcm_dax_arp_rate_limit_set(dev, record, true);
    case Command::IpSourceGuard: return bcm_lom_ip_source_guard_add(record);
    default: return two_way_rows(request, true);
    }
}

Answer set_rows(const Request& request)
{
    const OptionalRecord record = request.optional_record();
    const auto ptp = [&](Protocol protocol) {
        return request.on_device(bcm_dax_ptp_packet_set, protocol, request.value());
    };
    switch (request.command) {
    case Command::Rip: return bcm_rip_rule_set(request.value());
    case Command::Ripng: return bcm_ripng_rule_set(request.value());
    case Command::Ospf: return bcm_ospf_rule_set(request.record());
    case Command::Ospfv3: return bcm_ospfv3_rule_set(request.record());
    case Command::Isis: return bcm_isis_rule_set(request.record());
    case Command::Pim: return bcm_port_pim_policy_set(request.record());
    case Command::Pim6: return bcm_port_pimv6_policy_set(request.record());
    case Command::Vrrp: return bcm_vrrp_rule_set(record);
    case Command::VrrpVirtualMac: return request.on_device(bcm_vrrp_virtual_mac_set, request.record());
    case Command::ExpsFrameToCpu: return bcm_lom_exps_frame_to_cpu_set(record);
    case Command::ElpsFrameToCpu: return bcm_lom_elps_frame_to_cpu_set(record);
    case Command::Gvrp: return bcm_gvrp_rule_set(request.value());
    case Command::Gmrp: return bcm_gmrp_rule_set(request.value());
    case Command::LoopbackStatisticsReset: return request.on_record(bcm_dax_loopback_stats_reset);
    case Command::DlfForwarding: return bcm_lom_dlf_forwarding_enable_set(request.as<s32>());
    case Command::IpOptionsToCpu: return bcm_dax_option_to_cpu(request.value());
    case Command::Ipv6ExtensionToCpu: return bcm_dax_ipv6_extension_header_tocpu_set(request.value());
    case Command::IllegalAddressDrop: return bcm_lom_ipaddress_illegal_drop(request.value());
    case Command::IgmpCpuCar: return bcm_dax_igmp_cpu_car_set(record);
    case Command::PppoePolicy: return request.on_device(bcm_port_pppoe_policy_set, request.value());
    case Command::PtpOverUdp: return ptp(Protocol::PtpOverUdp);
    case Command::PtpOverEthernet: return ptp(Protocol::PtpOverEthernet);
    case Command::PtpToSwitch: return ptp(Protocol::PtpToSwitch);
    case Command::ManagementFrameToCpu:
        return bcm_lom_mgt_frame_to_cpu_set(&request.as<ManagementFrameRequest>().mac, request.value());
    case Command::RemoteCpu:
        return bcm_dax_remote_cpu_enable(request.value(), &request.as<RemoteCpuRequest>().stack_cpu_mac, true);
    case Command::StackCpuMac: bcm_dax_stack_cpu_mac_set(record); return 0;
    default: return security_set_rows(request);
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::ArpRateLimitGet: return request.on_device(bcm_dax_arp_rate_limit_get, request.record());
    case Command::LoopbackStatistics: return bcm_dax_loopback_stats_get(request.optional_record());
    case Command::VoiceVlanStatistics: return bcm_dax_voice_vlan_static_get(request.record());
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    const OptionalRecord record = request.optional_record();
    switch (request.command) {
    case Command::NdSnoopingGuard: return bcm_lom_nd_snooping_guard_del(request.record());
    case Command::DaiVlanDelete: return request.on_device(bcm_dax_dai_vlan_filter_del, request.record());
    case Command::DaiBindingDelete: return request.on_device(bcm_dax_dai_binding_rule_del, record);
    case Command::ArpRateLimitDelete: return bcm_dax_arp_rate_limit_set(request.device.get(), record, false);
    case Command::IpSourceGuard: return bcm_lom_ip_source_guard_del(request.record());
    case Command::VrrpVirtualMac: return request.on_device(bcm_vrrp_virtual_mac_del, request.record());
    case Command::ExpsFrameToCpu: return bcm_lom_exps_frame_to_cpu_del(record);
    case Command::ElpsFrameToCpu: return bcm_lom_elps_frame_to_cpu_del(record);
    case Command::ManagementFrameToCpu:
        return bcm_lom_mgt_frame_to_cpu_del(&request.as<ManagementFrameRequest>().mac, request.value());
    case Command::RemoteCpu: return bcm_dax_remote_cpu_enable(request.value(), nullptr, false);
    default: return two_way_rows(request, false);
    }
}

} // namespace

const FeatureRows protocol_rows = {set_rows, get_rows, del_rows};

} // namespace dax
