// The QinQ switches of a port or group, its PVID, and QinQ by EtherType.
#include "bcm_dax/vlan/xlate.h"
#include "sdk/vlan.h"
#include "sdk/vlan_classify.h"

namespace dax {

namespace {

// Answers with the SDK's result.
int set_control(const dev_priv_t& port, int control, bool on)
{
    return bcm_vlan_control_port_set(port.swi_unit, port.swi_port, control, on);
}

// A setting that a group has one replay record for while it has the recorded value, and none otherwise.
struct GroupSwitch {
    ReplayType type;
    u32 recorded_value;
    u32 VlanWords::*word;
};

constexpr GroupSwitch qinq_switch{ReplayType::QinqEnable, kel_enabled, &VlanWords::qinq_enable};
constexpr GroupSwitch trust_switch{ReplayType::Trust, qinq_trust_special, &VlanWords::qinq_trust_mode};
constexpr GroupSwitch miss_drop_switch{ReplayType::MissDrop, kel_enabled, &VlanWords::vt_miss_drop};

int set_on_port_or_group(net_device& dev, dev_priv_t& record_of_dev, const GroupSwitch& setting, u32 value,
                         int (*set_on_port)(net_device&, u32))
{
    if (!is_group(dev))
        return set_on_port(dev, value);

    const SdkSemaphoreGuard lock(vlan_map_ag.semaphore);
    VlanAgReplayRecord* const known = find_replay_record(dev, setting.type);
    Owned<VlanAgReplayRecord> fresh;
    if (value == setting.recorded_value && !known) {
        fresh = new_replay_record(dev, setting.type);
        if (!fresh)
            return -1;
        fresh->value = value;
    }
    TRY(apply_to_members(dev, [&](net_device& member) { return set_on_port(member, value); }));
    if (fresh)
        vlan_map_ag.records.push_back(*fresh.release());
    else if (value != setting.recorded_value)
        remove_replay_record(known);
    record_of_dev.vlan.*setting.word = value;
    return 0;
}

int keep_trust_mode(net_device& dev, u32 mode)
{
    priv_of(dev)->vlan.qinq_trust_mode = mode;
    return 0;
}

int program_trust_mode(net_device& dev, u32 mode)
{
    if (!is_local_port(dev))
        return 0;
    keep_trust_mode(dev, mode);
    return set_control(*priv_of(dev), BCM_VLAN_PORT_QINQ_TRUST, mode != qinq_trust_special);
}

// QinQ by EtherType.

DeviceRef device_of(const QinqEthertypeRequest* request, const char* handler = __builtin_FUNCTION())
{
    if (!request)
        DAX_ERR(Qinq, "qinq_ethertype = NULL");
    else if (request->ifindex == 0)
        DAX_ERR(Qinq, "Entry: ifindex invalid =%lu", request->ifindex);
    else
        return device_or_complaint(request->ifindex, Complaint::Plain, handler);
    return {};
}

int apply_ethertype_to_members(const net_device& group, QinqEthertypeRequest request,
                               int (*apply)(const QinqEthertypeRequest*))
{
    return for_each_member(group, [&](const net_device& member) {
        request.ifindex = member.ifindex;
        TRY_SDK_AS(rv, apply(&request), Qinq, "rv %d unit %d port %d", rv, priv_of(member)->swi_unit,
                   priv_of(member)->swi_port);
        return 0;
    });
}

} // namespace

int bcm_dax_qinq_ap_enable(net_device& dev, u32 state)
{
    dev_priv_t& port = *priv_of(dev);
    if (!is_local_port(dev)) {
        port.vlan.qinq_enable = state;
        return 0;
    }
    FAIL_IF(state != kel_enabled && state != kel_disabled, Qinq, "Error, invalid para!");

    const bool on = state == kel_enabled;
    const int status =
        bcm_port_dtag_mode_set(port.swi_unit, port.swi_port, on ? BCM_PORT_DTAG_CUSTOMER : BCM_PORT_DTAG_OFF);
    if (!on || port.vlan.qinq_trust_mode != qinq_trust_special)
        TRY_SDK(status | set_control(port, BCM_VLAN_PORT_QINQ_TRUST, on), Qinq,
                "Error, set port qinq enable failed! rv = %d", rv);
    if (!on && port.vlan.vlan_outer_tpid != 0)
        TRY_SDK(bcm_port_tpid_set(port.swi_unit, port.swi_port, static_cast<u16>(port.vlan.vlan_outer_tpid)), Qinq,
                "Error, set tag TPID failed!");
    port.vlan.qinq_enable = state;
    return status;
}

int bcm_dax_qinq_enable(net_device& dev, dev_priv_t& port, u32 state)
{
    return set_on_port_or_group(dev, port, qinq_switch, state, bcm_dax_qinq_ap_enable);
}

int bcm_dax_qinq_trust_mode(net_device& dev, u32 mode)
{
    // Also called for the members of a group, from outside the dispatch.
    dev_priv_t* const port = priv_of(dev);
    if (!port)
        return -1;
    if (mode == qinq_trust_special || port->vlan.qinq_enable != kel_disabled)
        return set_on_port_or_group(dev, *port, trust_switch, mode, program_trust_mode);

    // Switching QinQ on will set the control.
    const int status = set_on_port_or_group(dev, *port, trust_switch, mode, keep_trust_mode);
    DAX_NOTICE(Qinq, "exit qinq has been disabled first. rv %d trust_mode %lu", status, mode);
    return status;
}

int bcm_dax_port_vt_miss_ap_drop(net_device& dev, u32 state)
{
    dev_priv_t& port = *priv_of(dev);
    if (is_local_port(dev)) {
        const int status = set_control(port, BCM_VLAN_PORT_INGRESS_MISS_DROP, state == kel_enabled);
        TRY_SDK(status | set_control(port, BCM_VLAN_PORT_EGRESS_MISS_DROP, state == kel_enabled), Qinq,
                "Set VT_MISS_DROP failed! ifindex = %d, return:%d", dev.ifindex, rv);
    }
    port.vlan.vt_miss_drop = state;
    return 0;
}

int bcm_dax_port_vt_miss_drop(net_device& dev, dev_priv_t& port, u32 state)
{
    return set_on_port_or_group(dev, port, miss_drop_switch, state, bcm_dax_port_vt_miss_ap_drop);
}

int bcm_dax_pvid_set(const net_device& dev, dev_priv_t& port, u32 vlan)
{
    if (is_local_port(dev) && !is_routed(dev) && port.vlan.qinq_untag_outer == 0)
        TRY_SDK(bcm_port_untagged_vlan_set(port.swi_unit, port.swi_port, vlan), Vlan,
                "Set pvid failed! ifindex = %d, return:%d", dev.ifindex, rv);
    port.vlan.pvid = vlan;
    return 0;
}

int bcm_dax_port_qinq_ether_ap_set(const QinqEthertypeRequest* request)
{
    const DeviceRef dev = device_of(request);
    if (!dev)
        return -1;
    if (!is_local_port(*dev))
        return 0;
    const int status = add_protocol_vlan(*priv_of(*dev), {request->outer_vid, request->ether_type, request->ifindex});
    if (status >= 0)
        return 0;
    DAX_ERR(Qinq, "bcm_dax_port_qinq_ether_set failed! ifindex = %lu, return:%d", request->ifindex, status);
    // After a conflict the entry that is there is somebody else's.
    if (status != BCM_E_EXISTS)
        bcm_dax_port_qinq_ether_ap_del(request);
    return -1;
}

int bcm_dax_port_qinq_ether_ap_del(const QinqEthertypeRequest* request)
{
    if (!device_of(request))
        return -1;
    const ProtocolVlanRequest protocol{.ether_type = request->ether_type, .ifindex = request->ifindex};
    TRY_SDK(bcm_dax_vlan_protocol_del(&protocol), Qinq, "bcm_dax_port_qinq_ether_set failed! ifindex = %lu, rc %d",
            request->ifindex, rv);
    return 0;
}

int bcm_dax_port_qinq_ether_set(const QinqEthertypeRequest* request)
{
    const DeviceRef dev = device_of(request);
    if (!dev)
        return -1;
    if (!is_group(*dev))
        return bcm_dax_port_qinq_ether_ap_set(request);

    const SdkSemaphoreGuard lock(vlan_map_ag.semaphore);
    Owned<VlanAgReplayRecord> record = new_replay_record(*dev, ReplayType::Ethertype);
    if (!record)
        return -1;
    record->ethertype = *request;
    TRY(apply_ethertype_to_members(*dev, *request, bcm_dax_port_qinq_ether_ap_set));
    vlan_map_ag.records.push_back(*record.release());
    return 0;
}

int bcm_dax_port_qinq_ether_del(const QinqEthertypeRequest* request)
{
    const DeviceRef dev = device_of(request);
    if (!dev)
        return -1;
    if (!is_group(*dev))
        return bcm_dax_port_qinq_ether_ap_del(request);

    TRY(apply_ethertype_to_members(*dev, *request, bcm_dax_port_qinq_ether_ap_del));
    const SdkSemaphoreGuard lock(vlan_map_ag.semaphore);
    remove_replay_record(vlan_map_ag.records.find([&](const VlanAgReplayRecord& record) {
        return record.ifindex == dev->ifindex && record.type == ReplayType::Ethertype &&
               record.ethertype.ether_type == request->ether_type;
    }));
    DAX_NOTICE(Qinq, "free memory success ");
    return 0;
}

} // namespace dax
