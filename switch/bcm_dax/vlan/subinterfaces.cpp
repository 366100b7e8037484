// Sub-interfaces: their VLANs, in which the parent port or group is a tagged member, and the counting of their frames.
#include "bcm_dax/acl/acl.h"
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/vlan/internal.h"
#include "kel/route.h"
#include "sdk/soc.h"
#include "sdk/vlan.h"

namespace dax {

namespace {

// Turns requests for sub-interfaces into chip state. A request's VLANs are walked one at a time,
// and each is created with the parent's ports as tagged members, or loses those ports and is
// deleted once no other port needs it. Routed sub-interfaces also get a MAC entry and a route
// interface per VLAN. When a port joins or leaves a group, the group's sub-interface VLANs are
// applied to that port. Counting is separate: one ACL rule per direction, whose IDs are kept in
// the device and read back for the statistics.
constexpr Range<u32> chip_vlans{default_vlan, routed_port_vlan + 1};

// VLANs.

// Ports that are members already keep their tagging. Answers with the SDK's result.
int add_members(int unit, u32 vlan, const PortBitmap& ports)
{
    PortBitmap members;
    PortBitmap untagged;
    TRY(bcm_vlan_port_get(unit, vlan, &members, &untagged));
    // The untagged set goes back unchanged, so a port that is new to the VLAN becomes tagged. With
    // members {1, 2}, of which 2 is untagged, adding port 5 passes {1, 2, 5} and {2}.
    return bcm_vlan_port_add(unit, vlan, members | ports, untagged);
}

// None if the unit has nothing to do with this parent.
std::optional<PortBitmap> parent_ports_on(int unit, const net_device& parent)
{
    // A group answers for each unit, with an empty bitmap where it has no members.
    if (is_group(parent))
        return priv_of(parent)->group.member_pbmp[unit];
    if (is_local_port(parent) && priv_of(parent)->swi_unit == unit)
        return PortBitmap::of(priv_of(parent)->swi_port);
    return {};
}

// Holds references only, and is built anew for each VLAN step.
struct Subinterface {
    net_device& dev;
    const net_device& parent;
    u32 cpu_ifindex;

    // Set-up and take-down both build the entry here from the device's current address, so a
    // delete names the address that the device has at that moment. The entry points at the CPU
    // port.
    MacEntry mac_entry(u32 vlan) const
    {
        return {
            .mac = load_mac(dev.dev_addr), .vlan = vlan, .ifindex = cpu_ifindex, .flag = flag_of(MacKind::Interface)};
    }
};

// The VLAN must exist before ports can join it, and creating one that exists already fails. A
// failure part-way leaves the earlier steps in place.
int set_up_vlan(const Subinterface& subinterface, u32 vlan)
{
    TRY_SDK(bcm_dax_vlan_create(vlan), L3Packet, "Err rc:%d.", rv);
    // This mark makes bcm_dax_vlan_delete leave the VLAN alone until delete_vlan_if_unused clears
    // it.
    subvlan_bmp.add_atomically(vlan);
    for (const int unit : units()) {
        if (const auto ports = parent_ports_on(unit, subinterface.parent))
            TRY_SDK(add_members(unit, vlan, *ports), L3Packet, "Err rc:%d.", rv);
    }
    if (is_l2_subinterface(subinterface.dev))
        return 0;

    TRY_SDK(bcm_dax_mac_add(subinterface.mac_entry(vlan)), L3Packet, "Err rc:%d.", rv);
    kel_route_l3port_intf_set(subinterface.dev.ifindex, vlan);
    subinterface.dev.mac_in_hardware = 1;
    return 0;
}

// The CPU port and the stacking ports are in every VLAN, and so keep none alive.
int delete_vlan_if_unused(u32 vlan)
{
    bool used = false;
    for (const int unit : units()) {
        PortBitmap members;
        PortBitmap untagged;
        TRY_SDK(bcm_vlan_port_get(unit, vlan, &members, &untagged), L3Packet, "Err rc:%d.", rv);
        // One remaining port on one unit is enough to keep the VLAN.
        used |= !(members.remove(soc_cpu_port(unit)) - soc_pbmp_stacking(unit)).empty();
    }
    if (used)
        return 0;
    // The mark has to go first: while it is set, bcm_dax_vlan_delete answers 0 without destroying
    // anything.
    subvlan_bmp.remove_atomically(vlan);
    TRY_SDK(bcm_dax_vlan_delete(vlan), L3Packet, "Err rc:%d.", rv);
    return 0;
}

// The parent's ports leave before the check for use, which would otherwise find them and keep the
// VLAN.
int take_down_vlan(const Subinterface& subinterface, u32 vlan)
{
    const int status = on_all_units([&](int unit) {
        const auto ports = parent_ports_on(unit, subinterface.parent);
        return ports ? bcm_vlan_port_remove(unit, vlan, *ports) : 0;
    });
    TRY_SDK(status, L3Packet, "Err rc:%d.", rv);
    TRY(delete_vlan_if_unused(vlan));
    TRY_SDK(bcm_dax_mac_del(subinterface.mac_entry(vlan)), L3Packet, "Err rc:%d.", rv);
    if (!is_l2_subinterface(subinterface.dev)) {
        kel_route_l3port_intf_del(&subinterface.dev, vlan);
        subinterface.dev.mac_in_hardware = 0;
    }
    return 0;
}

int for_each_vlan(net_device& dev, const SubinterfaceVlanRequest& request, int (*step)(const Subinterface&, u32))
{
    const net_device* const parent = ifm_vlan_realdev_get(&dev);
    FAIL_IF(!parent, L3Packet, "%s has no parent", dev.name);
    const DeviceRef cpu = device_by_name("cpu0");
    FAIL_IF(!cpu, L3Packet, "there is no CPU port for %s", dev.name);
    // A reversed range, such as 5 to 4, is an empty request and succeeds.
    if (request.first_vlan > request.last_vlan)
        return 0;
    // Checking both ends also keeps last_vlan + 1 below from wrapping to 0.
    FAIL_IF(!chip_vlans.contains(request.first_vlan) || !chip_vlans.contains(request.last_vlan), L3Packet,
            "%lu to %lu is no range of VLANs", request.first_vlan, request.last_vlan);

    // Stops at the first VLAN that fails; those before it stay as the step left them.
    for (const u32 vlan : Range(request.first_vlan, request.last_vlan + 1))
        TRY(step({dev, *parent, cpu->ifindex}, vlan));
    return 0;
}

// Counting.

// Null unless the device is a sub-interface of a local port.
const dev_priv_t* countable_parent(const net_device& dev)
{
    const net_device* const parent = is_subinterface(dev) ? ifm_vlan_realdev_get(&dev) : nullptr;
    return parent && is_local_port(*parent) ? priv_of(*parent) : nullptr;
}

int install_counter(const net_device& dev, const dev_priv_t& parent, FpStage stage, u32& acl_id)
{
    // A nonzero ID means that the rule is in place, so enabling twice adds no second one.
    if (acl_id != 0)
        return 0;
    const auto rule = new_fp_rule(Tag::Vlan, stage, RuleType::SecondRateLimit);
    if (!rule)
        return -1;
    // The egress stage has no range check, so of what is sent only the first VLAN is counted.
    if (stage == FpStage::Ingress)
        rule->match_in_ports(parent).match_outer_vlans(dev.subif_first_vlan, dev.subif_last_vlan);
    else
        rule->match_out_port(parent).match_outer_vlan(dev.subif_first_vlan);
    FAIL_IF(bcm_dax_acl_rule_set(rule->count()) != 0, L3Packet, "create error.");
    // Stored only after the rule is set, so a failed attempt can be repeated.
    acl_id = rule->acl_id;
    return 0;
}

// Each ID is cleared only once its rule is gone. If the first delete fails, both IDs stay for
// another try.
int remove_counters(net_device& dev)
{
    FAIL_IF(bcm_dax_acl_rule_delete(dev.rx_stat_acl_id) != 0, L3Packet, "subap in stat ACl delete error.");
    dev.rx_stat_acl_id = 0;
    FAIL_IF(bcm_dax_acl_rule_delete(dev.tx_stat_acl_id) != 0, L3Packet, "subap out stat ACl delete error.");
    dev.tx_stat_acl_id = 0;
    return 0;
}

// The offsets in KEL's statistics block of the bytes; the packets follow them.
constexpr u32 received_bytes_offset = 216;
constexpr u32 sent_bytes_offset = 272;

int read_counter(u32 acl_id, net_device_stats& stats, u32 bytes_offset)
{
    AclStatRequest request{acl_id};
    FAIL_IF(bcm_dax_acl_stat_get(&request) != 0, L3Packet, "bcm_dax_acl_stat_get error.");
    // Turns a byte offset into an index of 64-bit counters. The sent bytes lie (272 - 216) / 8 = 7
    // places behind the received ones.
    const size_t index = (bytes_offset - offsetof(net_device_stats, chip_counters)) / sizeof(u64);
    stats.chip_counters[index] = request.counters.passed_bytes.value();
    stats.chip_counters[index + 1] = request.counters.passed_packets.value();
    return 0;
}

} // namespace

int bcm_dax_sub_ifm_vlan_set(net_device& dev, const SubinterfaceVlanRequest& request)
{
    return for_each_vlan(dev, request, set_up_vlan);
}

int bcm_dax_sub_ifm_vlan_del(net_device& dev, const SubinterfaceVlanRequest& request)
{
    return for_each_vlan(dev, request, take_down_vlan);
}

// Changes only the membership of the one port; the VLANs themselves are neither created nor
// deleted. A VLAN that fails is logged and the loop goes on.
int bcm_dax_ag_subif_vlan_port(const net_device& group, const net_device& member, bool added)
{
    if (!is_routed(group) || !group.subif_table_used)
        return 0;
    const int unit = priv_of(member)->swi_unit;
    const PortBitmap port = PortBitmap::of(priv_of(member)->swi_port);
    int status = 0;
    for (const u32 vlan : chip_vlans) {
        // The table starts at VLAN 1, so VLAN 100 is entry 99.
        if (group.subif_table[vlan - 1] == 0)
            continue;
        status = added ? add_members(unit, vlan, port) : bcm_vlan_port_remove(unit, vlan, port);
        if (status < 0)
            DAX_ERR(L3Packet, "Err rv:%d.", status);
    }
    return status;
}

int bcm_dax_sub_ifm_vlan_statistic_set(net_device& dev, u32 state)
{
    const dev_priv_t* const parent = countable_parent(dev);
    if (!parent)
        return 0;
    // A state that is neither enabled nor disabled changes nothing and answers 0.
    if (state != kel_enabled)
        return state == kel_disabled ? remove_counters(dev) : 0;
    // If the egress rule then fails, this one stays, and the next enabling adds just the missing
    // one.
    TRY(install_counter(dev, *parent, FpStage::Ingress, dev.rx_stat_acl_id));
    return install_counter(dev, *parent, FpStage::Egress, dev.tx_stat_acl_id);
}

int bcm_dax_ifm_stat_get(const net_device& dev, net_device_stats& stats)
{
    // Unless both rules exist, the statistics are left untouched and the answer is still 0.
    if (dev.rx_stat_acl_id == 0 || dev.tx_stat_acl_id == 0 || !countable_parent(dev))
        return 0;
    TRY(read_counter(dev.rx_stat_acl_id, stats, received_bytes_offset));
    return read_counter(dev.tx_stat_acl_id, stats, sent_bytes_offset);
}

} // namespace dax
