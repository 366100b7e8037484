/*
 * Translates an interface index or a device into VLANs, either one number or bits added to a
 * caller's set. The two lookups by index share ask_device, which finds the device, answers 0 for a
 * loopback one and hands any other to the query. A sub-interface is resolved through its parent's
 * table and may give several VLANs or none; other devices go through single_vlan_of.
 */
#include "bcm_dax/mcast/commcast.h"

#include "common/status.h"

namespace dax {

namespace {

int single_vlan_of(const net_device& dev, u32& vlan)
{
    const bool is_routed_port = is_port(dev) || is_group(dev);
    FAIL_IF(!is_routed_port && !is_vlan_interface(dev), Mcast, "bad type");
    vlan = is_routed_port ? routed_port_vlan : static_cast<u32>(ifm_vlan_vid_get(&dev));
    return 0;
}

void add_mapped_vlans(const net_device& subinterface, VlanSet& vlans)
{
    // Without a parent or a table in use the set stays as it is, and the caller still answers 0.
    const net_device* const parent = ifm_vlan_realdev_get(&subinterface);
    if (!parent || !parent->subif_table_used)
        return;
    for (const u32 bit : Range(0U, VlanList::last_vlan)) {
        if (parent->subif_table[bit] == subinterface.ifindex) {
            DAX_DEBUG(Mcast, "sub ifindex %d encap vlan id %lu", subinterface.ifindex, vlan_of_bit(bit));
            vlans.add(bit);
        }
    }
}

template<typename Result>
int ask_device(u32 ifindex, int (*ask)(const net_device&, Result&), Result& result)
{
    DAX_DEBUG(Mcast, "ifindex:%lu", ifindex);
    const DeviceRef dev = device_by_index(ifindex);
    FAIL_IF(!dev, Mcast, "dev null !");
    if (!is_loopback(*dev))
        return ask(*dev, result);
    DAX_DEBUG(Mcast, "loopback port!");
    return 0;
}

} // namespace

int common_dax_single_vlan_id_get(u32 ifindex, u32& vlan)
{
    return ask_device(ifindex, single_vlan_of, vlan);
}

int common_dax_vlan_id_get(u32 ifindex, VlanSet& vlans)
{
    return ask_device(ifindex, internal_common_dax_vlan_id_get, vlans);
}

int internal_common_dax_vlan_id_get(const net_device& dev, VlanSet& vlans)
{
    if (is_subinterface(dev)) {
        add_mapped_vlans(dev, vlans);
        return 0;
    }
    u32 vlan = 0;
    TRY(single_vlan_of(dev, vlan));
    // A routed port gives routed_port_vlan, which lands on the last bit of the set.
    vlans.add(vlan - 1);
    return 0;
}

} // namespace dax
