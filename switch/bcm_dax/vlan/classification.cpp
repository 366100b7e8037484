// Protocol, MAC and subnet VLANs, and a port's filters and TPIDs.
#include "bcm_dax/vlan/internal.h"
#include "sdk/vlan.h"
#include "sdk/vlan_classify.h"

namespace dax {

namespace {

int delete_protocol_vlan(const dev_priv_t& port, const ProtocolVlanRequest& request)
{
    TRY_SDK(bcm_vlan_port_protocol_action_delete(port.swi_unit, port.swi_port, BCM_PORT_FRAMETYPE_ALL,
                                                 static_cast<u16>(request.ether_type)),
            Qinq, "bcm_vlan_etype_del failed rv=%d", rv);
    return 0;
}

int change_protocol_vlan(const ProtocolVlanRequest* request, decltype(add_protocol_vlan) change,
                         const char* handler = __builtin_FUNCTION())
{
    FAIL_IF(!request, Qinq, "stVlanEtypeInfo = NULL");
    const DeviceRef dev = device_or_complaint(request->ifindex, Complaint::Plain, handler);
    if (!dev)
        return -1;
    return is_local_port(*dev) && change(*priv_of(*dev), *request) < 0 ? -1 : 0;
}

int check_subnet(const SubnetVlanRequest* request)
{
    FAIL_IF(!request, Vlan, "no subnet is given");
    FAIL_IF(request->address_type != SubnetVlanRequest::ipv4, Vlan, "invalid IpType = %d", request->address_type);
    return 0;
}

// Only a local port is programmed, but every device keeps the value. Answers with what `program` does.
template<typename Program>
int set_kept_value(const net_device& dev, dev_priv_t& port, u32 VlanWords::*kept, u32 value, Program program)
{
    if (port.vlan.*kept == value)
        return 0;
    if (is_local_port(dev))
        TRY(program());
    port.vlan.*kept = value;
    return 0;
}

int set_port_switch(const net_device& dev, dev_priv_t& port, u32 VlanWords::*kept, int control, u32 state,
                    const char* complaint)
{
    return set_kept_value(dev, port, kept, state, [&] {
        TRY_SDK(bcm_vlan_control_port_set(port.swi_unit, port.swi_port, control, state == kel_enabled), Vlan, "%s",
                complaint);
        return 0;
    });
}

int set_double_tagging(const dev_priv_t& port, int mode)
{
    if (port.vlan.qinq_enable == kel_enabled)
        TRY_SDK(bcm_port_dtag_mode_set(port.swi_unit, port.swi_port, mode), Qinq,
                "Error, set port qinq enable failed!");
    return 0;
}

// Double tagging is off while a TPID changes.
int set_tpid(const net_device& dev, dev_priv_t& port, u32 VlanWords::*kept, decltype(bcm_port_tpid_set) set, u32 tpid,
             const char* complaint)
{
    FAIL_IF(tpid > UINT16_MAX, Qinq, "Error, invalid para ");
    return set_kept_value(dev, port, kept, tpid, [&] {
        TRY(set_double_tagging(port, BCM_PORT_DTAG_OFF));
        const int status = set(port.swi_unit, port.swi_port, static_cast<u16>(tpid));
        const int resumed = set_double_tagging(port, BCM_PORT_DTAG_CUSTOMER);
        FAIL_IF(status < 0, Qinq, "%s", complaint);
        return resumed;
    });
}

constexpr std::optional<int> discard_mode_for(AcceptedFrames accepted)
{
    switch (accepted) {
    case AcceptedFrames::All: return BCM_PORT_DISCARD_NONE;
    case AcceptedFrames::Untagged: return BCM_PORT_DISCARD_TAGGED;
    case AcceptedFrames::Tagged: return BCM_PORT_DISCARD_UNTAGGED;
    }
    return {};
}

} // namespace

int add_protocol_vlan(const dev_priv_t& port, const ProtocolVlanRequest& request)
{
    const bcm_vlan_action_set_t action{
        .new_outer_vlan = static_cast<u16>(request.vlan), .it_outer = bcmVlanActionAdd, .ut_outer = bcmVlanActionAdd};
    const int status = bcm_vlan_port_protocol_action_add(port.swi_unit, port.swi_port, BCM_PORT_FRAMETYPE_ALL,
                                                         static_cast<u16>(request.ether_type), &action);
    if (status < 0)
        DAX_ERR(Qinq, "bcm_vlan_etype_add failed rv=%d", status);
    if (status == BCM_E_EXISTS)
        printk("<6>\r\nconfiguration is conflicting! \r\n");
    return status;
}

int bcm_dax_vlan_protocol_set(const ProtocolVlanRequest* request)
{
    return change_protocol_vlan(request, add_protocol_vlan);
}

int bcm_dax_vlan_protocol_del(const ProtocolVlanRequest* request)
{
    return change_protocol_vlan(request, delete_protocol_vlan);
}

int bcm_dax_vlan_mac_set(const MacVlanRequest* request)
{
    FAIL_IF(!request, Vlan, "stVlanMacInfo = NULL");
    TRY_SDK(bcmx_vlan_mac_add(request->source, request->vlan, request->priority), Vlan, "bcm_vlan_mac_add failed ");
    return 0;
}

int bcm_dax_vlan_mac_del(const MacVlanRequest* request)
{
    FAIL_IF(!request, Vlan, "stVlanMacInfo = NULL");
    TRY_SDK(bcmx_vlan_mac_delete(request->source), Vlan, "bcm_vlan_mac_delete failed. ");
    return 0;
}

int bcm_dax_vlan_ip_set(const SubnetVlanRequest* request)
{
    TRY(check_subnet(request));
    const bcm_vlan_ip_t subnet{
        .ip4 = request->address, .mask = request->mask, .vid = request->vlan, .prio = request->priority};
    TRY_SDK(bcmx_vlan_ip_add(&subnet), Vlan, "bcm_vlan_ip_add failed.");
    return 0;
}

int bcm_dax_vlan_ip_del(const SubnetVlanRequest* request)
{
    TRY(check_subnet(request));
    const bcm_vlan_ip_t subnet{.ip4 = request->address, .mask = request->mask};
    TRY_SDK(bcmx_vlan_ip_delete(&subnet), Vlan, "bcm_dax_vlan_ip_del failed, rv=%d", rv);
    return 0;
}

int bcm_dax_vlan_mac_enable(net_device& dev, dev_priv_t& port, u32 state)
{
    return set_port_switch(dev, port, &VlanWords::vlan_mac_enable, BCM_VLAN_PORT_LOOKUP_MAC, state,
                           "set mac-vlan enable failed!");
}

int bcm_dax_vlan_ip_enable(net_device& dev, dev_priv_t& port, u32 state)
{
    return set_port_switch(dev, port, &VlanWords::vlan_ip_enable, BCM_VLAN_PORT_LOOKUP_SUBNET, state,
                           "set ip-vlan enable failed!");
}

int bcm_dax_vlan_precedence_set(net_device& dev, dev_priv_t& port, u32 state)
{
    return set_port_switch(dev, port, &VlanWords::vlan_precedence, BCM_VLAN_PORT_LOOKUP_PRECEDENCE, state,
                           " set vlan preference failed!");
}

int bcm_dax_port_reject_frame_set(const net_device& dev, AcceptedFrames accepted)
{
    if (!is_local_port(dev))
        return 0;
    const std::optional<int> mode = discard_mode_for(accepted);
    if (!mode)
        return -1;
    TRY_SDK(bcm_port_discard_set(priv_of(dev)->swi_unit, priv_of(dev)->swi_port, *mode), Vlan,
            "bcm_port_discard_set failed rv %s.", bcm_errmsg(rv));
    return 0;
}

int bcm_dax_port_infilter_set(net_device& dev, dev_priv_t& port, u32 state)
{
    return set_kept_value(dev, port, &VlanWords::vlan_ingress_filter, state, [&] {
        TRY_SDK(bcm_port_ifilter_set(port.swi_unit, port.swi_port, state == kel_enabled), Vlan,
                "the ingress filter of %s was not set: %d", dev.name, rv);
        return 0;
    });
}

int bcm_dax_port_tpid_set(net_device& dev, dev_priv_t& port, u32 tpid)
{
    return set_tpid(dev, port, &VlanWords::vlan_outer_tpid, bcm_port_tpid_set, tpid, "Error, set tag TPID failed!");
}

int bcm_dax_port_inner_tpid_set(net_device& dev, dev_priv_t& port, u32 tpid)
{
    return set_tpid(dev, port, &VlanWords::vlan_inner_tpid, bcm_port_inner_tpid_set, tpid,
                    "Error, set inner tag TPID failed!");
}

} // namespace dax
