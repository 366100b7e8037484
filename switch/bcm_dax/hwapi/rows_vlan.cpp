// The kernel commands of VLANs, spanning tree and interface modes.
#include "bcm_dax/hwapi/rows.h"
#include "bcm_dax/vlan/vlan.h"

namespace dax {

namespace {

// The highest VLAN that KEL may offer to the operator.
constexpr u32 last_operator_vlan = 4093;

Answer set_rows(const Request& request)
{
    switch (request.command) {
    case Command::StgState: return dax_stg_set(request.record());
    case Command::StgMap: return dax_stg_map(request.record());
    case Command::StgUnmap: return dax_stg_del(request.record());
    case Command::Vlans: return bcm_dax_vlanlst_create(request.record());
    case Command::VlanMembers: return bcm_dax_vlan_port_add(request.record());
    case Command::VlanLearn: return bcm_dax_vlan_learn_enable(request.record());
    case Command::VlanEgressExclude: return request.on_device(bcm_dax_vlan_port_egress_del, request.value());
    case Command::MadVlan: bcm_dax_mad_vlan_stk_set(request.record()); return 0;
    case Command::Pvid: return request.on_record(bcm_dax_pvid_set, request.value());
    case Command::RejectFrames:
        return request.on_device(bcm_dax_port_reject_frame_set, AcceptedFrames{request.value()});
    case Command::MacVlanEnable: return request.on_record(bcm_dax_vlan_mac_enable, request.value());
    case Command::SubnetVlanEnable: return request.on_record(bcm_dax_vlan_ip_enable, request.value());
    case Command::VlanPrecedence: return request.on_record(bcm_dax_vlan_precedence_set, request.value());
    case Command::MacVlan: return bcm_dax_vlan_mac_set(request.optional_record());
    case Command::SubnetVlan: return bcm_dax_vlan_ip_set(request.optional_record());
    case Command::ProtocolVlan: return bcm_dax_vlan_protocol_set(request.optional_record());
    case Command::OuterTpid: return request.on_record(bcm_dax_port_tpid_set, request.value());
    case Command::InnerTpid: return request.on_record(bcm_dax_port_inner_tpid_set, request.value());
    case Command::PrivateVlanPort:
        return request.on_record(bcm_dax_pvlan_vlan_port_set, request.optional_record(), kel_enabled);
    case Command::VlanProtectedPorts: return bcm_dax_vlan_port_protected_set(request.optional_record());
    case Command::InterfaceMode: return request.on_device(bcm_dax_ifm_mode_set, request.value());
    case Command::InterfaceMac: return request.on_device(bcm_dax_ifm_mac_set, request.record());
    case Command::SubinterfaceVlans: return request.on_device(bcm_dax_sub_ifm_vlan_set, request.record());
    case Command::SubinterfaceCounting: return request.on_device(bcm_dax_sub_ifm_vlan_statistic_set, request.value());
    case Command::VlanNop8000:
    case Command::VlanNop8003:
    case Command::InterfaceNop12F05: return 0;
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::VlanIdFirst: return request.reply(VlanList::first_vlan);
    case Command::VlanIdLast: return request.reply(last_operator_vlan);
    case Command::StgState: return dax_stg_get(request.record());
    case Command::StgUnused: return dax_stg_get_unused(request.record());
    case Command::StgBlockedVlans: return dax_vlanlist_stg_get(request.record());
    case Command::VlanNop8003:
    case Command::VlanLearn: return 0;
    case Command::DefaultMac: return request.on_record(bcm_dax_ifm_def_mac_get, request.record());
    case Command::Pvid: return request.on_record(vlan_word_get<&VlanWords::pvid>, request.record());
    case Command::OuterTpid: return request.on_record(vlan_word_get<&VlanWords::vlan_outer_tpid>, request.record());
    case Command::InnerTpid: return request.on_record(vlan_word_get<&VlanWords::vlan_inner_tpid>, request.record());
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    switch (request.command) {
    case Command::Vlans: return bcm_dax_vlanlst_delete(request.record());
    case Command::VlanMembers: return bcm_dax_vlan_port_remove(request.record());
    case Command::VlanEgressExclude: return request.on_device(bcm_dax_vlan_port_egress_add, request.value());
    case Command::MacVlan: return bcm_dax_vlan_mac_del(request.optional_record());
    case Command::SubnetVlan: return bcm_dax_vlan_ip_del(request.optional_record());
    case Command::ProtocolVlan: return bcm_dax_vlan_protocol_del(request.optional_record());
    case Command::PrivateVlanPort:
        return request.on_record(bcm_dax_pvlan_vlan_port_set, request.optional_record(), kel_disabled);
    case Command::VlanProtectedPorts: return bcm_dax_vlan_port_protected_del(request.optional_record());
    case Command::InterfaceMac: return request.on_device(bcm_dax_ifm_mac_del, request.record());
    case Command::SubinterfaceVlans: return request.on_device(bcm_dax_sub_ifm_vlan_del, request.record());
    case Command::InterfaceNop12F05: return 0;
    default: return not_mine;
    }
}

} // namespace

const FeatureRows vlan_rows = {set_rows, get_rows, del_rows};

} // namespace dax
