// The addresses of layer-3 interfaces: static entries that lead to the CPU. KEL makes an interface's routing side only
// once it has been told that the entry is there.
#include "bcm_dax/vlan/internal.h"
#include "kel/route.h"
#include "sdk/l2.h"
#include "sdk/soc.h"

namespace dax {

namespace {

bool is_port_interface(const net_device& dev)
{
    return is_routed(dev) || is_subinterface(dev);
}

int vlan_of(const net_device& dev, u32& vlan_id)
{
    TRY_SDK(bcm_ifm_vlan_get(dev, vlan_id), L3Packet, "call %s err code:%d.", "bcm_ifm_vlan_get(dev, &vlan_id)", rv);
    return 0;
}

// The entry may be gone already: with its VLAN, or in a set whose add then failed.
int delete_entry(const net_device& dev, u32 vlan)
{
    const int status = bcmx_l2_addr_delete(load_mac(dev.dev_addr), static_cast<u16>(vlan));
    FAIL_IF(status < 0 && status != BCM_E_NOT_FOUND, L3Packet, "Err rc:%d.", status);
    return 0;
}

// The frames for a VLAN interface go to the stack's master, all others to the chip's own CPU port.
int add_entry(const net_device& dev, const MacAddress& mac, u32 vlan)
{
    bcm_l2_addr_t entry;
    bcm_l2_addr_t_init(&entry, mac, static_cast<u16>(vlan));
    entry.flags = BCM_L2_ADDED_BY_HOST | BCM_L2_STATIC | BCM_L2_INTERFACE_ADDRESS;
    entry.port = soc_cpu_port(0);
    for (const int unit : units()) {
        entry.modid = static_cast<int>(is_vlan_interface(dev) ? sys_info.master_member_id : module_id(unit));
        const int status = bcm_l2_addr_add(unit, &entry);
        FAIL_IF(status < 0 && status != BCM_E_EXISTS, L3Packet, "l2 add error: %s", bcm_errmsg(status));
    }
    return 0;
}

void announce_interface(net_device& dev, u32 vlan)
{
    if (is_port_interface(dev))
        kel_route_l3port_intf_set(dev.ifindex, vlan);
    else
        kel_route_intf_set(&dev, vlan);
    dev.mac_in_hardware = 1;
}

void withdraw_interface(net_device& dev, u32 vlan)
{
    if (is_vlan_interface(dev) && !is_port_interface(dev))
        kel_route_intf_del(&dev);
    else
        kel_route_l3port_intf_del(&dev, vlan);
    dev.mac_in_hardware = 0;
}

int uninstall(net_device& dev, u32 vlan)
{
    if (dev.mac_in_hardware) {
        TRY(delete_entry(dev, vlan));
        withdraw_interface(dev, vlan);
    }
    return 0;
}

} // namespace

int bcm_ifm_vlan_get(const net_device& dev, u32& vlan)
{
    if (is_routed(dev)) {
        vlan = routed_port_vlan;
    } else if (is_vlan_interface(dev)) {
        vlan = static_cast<u32>(ifm_vlan_vid_get(&dev));
    } else if (is_subinterface(dev)) {
        vlan = static_cast<u32>(kel_subif_vid_get(&dev));
    } else {
        DAX_ERR(L3Packet, "unkown netdev %s", dev.name);
        return BCM_E_PARAM;
    }
    return 0;
}

int bcm_dax_ifm_mac_set(net_device& dev, const MacAddress& mac)
{
    if (!is_port_interface(dev) && !is_vlan_interface(dev)) {
        TRY(uninstall(dev, routed_port_vlan));
        store_mac(dev.dev_addr, mac);
        return 0;
    }

    u32 vlan = 0;
    TRY(vlan_of(dev, vlan));
    if (mac != load_mac(dev.dev_addr))
        TRY(uninstall(dev, vlan));
    else if (dev.mac_in_hardware)
        TRY(delete_entry(dev, vlan));

    TRY(add_entry(dev, mac, vlan));
    store_mac(dev.dev_addr, mac);
    if (!dev.mac_in_hardware)
        announce_interface(dev, vlan);
    return 0;
}

int bcm_dax_ifm_mac_del(net_device& dev, const MacAddress& named)
{
    DAX_NOTICE(L3Packet, "%s gives up %pM", dev.name, named.data());
    u32 vlan = 0;
    TRY(vlan_of(dev, vlan));
    return uninstall(dev, vlan);
}

int bcm_dax_ifm_def_mac_get(const net_device& /*dev*/, const dev_priv_t& port, MacAddress& mac)
{
    mac = port.port_mac;
    return 0;
}

} // namespace dax
