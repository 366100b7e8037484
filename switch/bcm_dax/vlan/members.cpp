// The member ports of VLANs. Ports of other stack members are programmed by their own box.
#include "bcm_dax/core/core.h"
#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/route/route.h"
#include "bcm_dax/vlan/vlan.h"
#include "common/memory.h"
#include "common/status.h"
#include "sdk/vlan.h"

namespace dax {

namespace {

// Also changes the tagging of a port that is a member already. Answers with the SDK's result.
int add_port(const dev_priv_t& port, u32 vlan, Tagging tagging)
{
    const PortBitmap ports = PortBitmap::of(port.swi_port);
    return bcm_vlan_port_add(port.swi_unit, vlan, ports, tagging == Tagging::Untagged ? ports : PortBitmap());
}

int make_tagged(const dev_priv_t& port, u32 vlan)
{
    TRY_CALL(add_port(port, vlan, Tagging::Tagged), Vlan);
    return 0;
}

int make_untagged(const dev_priv_t& port, u32 vlan)
{
    TRY_CALL(add_port(port, vlan, Tagging::Untagged), Vlan);
    return 0;
}

int announce_change(const dev_priv_t& port, u32 vlan, bool added)
{
    FAIL_IF(bcm_dax_vlan_member_change_callback(port.swi_unit, vlan, port.swi_port, added) != 0, Vlan,
            "bcm_dax_vlan_member_change_callback fail %d %d", vlan, port.swi_port);
    return 0;
}

int join(const dev_priv_t& port, u32 vlan)
{
    TRY(make_tagged(port, vlan));
    return announce_change(port, vlan, true);
}

int leave(const dev_priv_t& port, u32 vlan)
{
    TRY_CALL(bcm_vlan_port_remove(port.swi_unit, vlan, PortBitmap::of(port.swi_port)), Vlan);
    return announce_change(port, vlan, false);
}

// What a request does to one of its two sets of VLANs and ports.
struct Pass {
    const VlanList& vlans;
    VlanPortRequest::Ports ports;
    int (*change)(const dev_priv_t& port, u32 vlan);
};

std::span<const u32> ifindexes_of(const VlanPortRequest& request, VlanPortRequest::Ports ports)
{
    return words_behind(request, ports.offset, ports.count);
}

// Each VLAN goes through all passes before the next is touched.
int run_passes(const VlanPortRequest& request, std::initializer_list<Pass> passes,
               const char* handler = __builtin_FUNCTION())
{
    for (const u32 vlan : all_vlan_ids) {
        for (const Pass& pass : passes) {
            if (!pass.vlans.has(vlan))
                continue;
            for (const u32 ifindex : ifindexes_of(request, pass.ports)) {
                const DeviceRef dev = device_or_complaint(ifindex, Complaint::Exclaimed, handler);
                if (!dev)
                    return -1;
                if (is_local_port(*dev))
                    TRY(pass.change(*priv_of(*dev), vlan));
            }
        }
    }
    return 0;
}

int change_egress_membership(const net_device& dev, u32 vlan, decltype(bcm_vlan_table_port_add) change)
{
    if (!is_local_port(dev))
        return 0;
    const dev_priv_t& port = *priv_of(dev);
    TRY_SDK_AS(rv, change(port.swi_unit, vlan, PortBitmap::of(port.swi_port), BCM_VLAN_TABLE_EGRESS), Qinq,
               "egress membership of %s in vlan %lu: %s", dev.name, vlan, bcm_errmsg(rv));
    return 0;
}

} // namespace

int bcm_dax_vlan_port_add(const VlanPortRequest& request)
{
    return run_passes(request, {{request.member_vlans, request.member_ports, join},
                                {request.untagged_vlans, request.untagged_ports, make_untagged}});
}

int bcm_dax_vlan_port_remove(const VlanPortRequest& request)
{
    return run_passes(request, {{request.untagged_vlans, request.untagged_ports, make_tagged},
                                {request.member_vlans, request.member_ports, leave}});
}

int bcm_dax_vlan_member_change_callback(int unit, u32 vlan, int port, bool added)
{
    FAIL_IF(bcm_dax_mrt_vlan_change_notify(unit, vlan, port, added) != 0, Vlan,
            "multicast routes did not follow port %d/%d in vlan %lu", unit, port, vlan);
    FAIL_IF(bcm_dax_urpf_vlan_memeber_change_notify(unit, vlan, port, added) != 0, L3Packet,
            "uRPF did not follow port %d/%d in vlan %lu", unit, port, vlan);
    return 0;
}

int bcm_dax_all_vlan_port_add(const net_device& dev, Tagging tagging)
{
    const dev_priv_t* const port = priv_of(dev);
    if (!port)
        return -1;
    for (const u32 vlan : vlanbmp)
        TRY_SDK(add_port(*port, vlan, tagging), Lacp, "Hg port add vlan %d err", vlan);
    return 0;
}

int bcm_dax_vlan_port_egress_add(const net_device& dev, u32 vlan)
{
    return change_egress_membership(dev, vlan, bcm_vlan_table_port_add);
}

int bcm_dax_vlan_port_egress_del(const net_device& dev, u32 vlan)
{
    return change_egress_membership(dev, vlan, bcm_vlan_table_port_remove);
}

int bcm_dax_mad_vlan_stk_set(const MadVlanRequest& request)
{
    const u32 vlan = request.vlan;
    const bool detecting = request.mode == kel_enabled;
    std::array<PortBitmap, max_units> members;
    std::array<PortBitmap, max_units> untagged;
    for (const int unit : units())
        bcm_vlan_port_get(unit, vlan, &members[unit], &untagged[unit]);

    for (const net_device& dev : all_devices()) {
        if (!is_local_port(dev) || !is_stacking(dev))
            continue;
        const int unit = priv_of(dev)->swi_unit;
        const int port = priv_of(dev)->swi_port;
        const bool is_member = members[unit].has(port);
        if (detecting && is_member)
            TRY_SDK(bcm_vlan_port_remove(unit, vlan, PortBitmap::of(port)), Vlan,
                    "vlan: %lu remove port failed, return: %d", vlan, rv);
        else if (!detecting && !is_member)
            bcm_vlan_port_add(unit, vlan, members[unit].add(port), untagged[unit]);
    }
    return 0;
}

} // namespace dax
