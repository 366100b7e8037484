// Single entries of the address table, and its aging time.
#include "bcm_dax/mac/internal.h"
#include "bcm_dax/route/route.h"
#include "sdk/soc.h"

#include <optional>

namespace dax {
namespace {

constexpr std::optional<u32> sdk_flags_of(MacKind kind)
{
    switch (kind) {
    case MacKind::Dynamic:
    case MacKind::DynamicAlias: return 0;
    case MacKind::StaticHit: return BCM_L2_STATIC | BCM_L2_HIT;
    case MacKind::Static: return BCM_L2_STATIC;
    case MacKind::Interface: return BCM_L2_STATIC | BCM_L2_INTERFACE_ADDRESS;
    case MacKind::DynamicDiscardSource: return BCM_L2_DISCARD_SOURCE;
    case MacKind::StaticDiscardSource: return BCM_L2_STATIC | BCM_L2_DISCARD_SOURCE;
    case MacKind::BlackHole: return BCM_L2_STATIC | BCM_L2_DISCARD_SOURCE | BCM_L2_DISCARD_DESTINATION;
    default: return std::nullopt;
    }
}

int set_destination(bcm_l2_addr_t& address, const MacEntry& entry)
{
    if (entry.trunk_id != 0) {
        address.flags |= BCM_L2_TRUNK_MEMBER;
        address.tgid = entry.trunk_id;
    } else if (!point_at_port(address, entry.ifindex)) {
        printk("<6>func:%s  line:%d dev is null! \r\n", __func__, __LINE__);
        return -1;
    }
    return 0;
}

int add_while_frozen(int unit, const bcm_l2_addr_t& address)
{
    int status = bcm_l2_addr_freeze(unit);
    status |= bcm_l2_addr_add(unit, &address);
    return status | bcm_l2_addr_thaw(unit);
}

int find_on_any_unit(const MacEntry& entry, bcm_l2_addr_t& found)
{
    for (const int unit : units()) {
        const int status = bcm_l2_addr_get(unit, entry.mac, static_cast<u16>(entry.vlan), &found);
        if (status == BCM_E_NONE)
            return 0;
        FAIL_IF(status != BCM_E_NOT_FOUND, Mac, "mac find failed!");
    }
    DAX_WARN(Mac, "Do not find the entry! Entry: %pM, vlan=%d", entry.mac.data(), entry.vlan);
    return -1;
}

} // namespace

bool point_at_port(bcm_l2_addr_t& entry, u32 ifindex)
{
    const DeviceRef dev = device_by_index(ifindex);
    const dev_priv_t* const port = dev ? priv_of(*dev) : nullptr;
    if (!port)
        return false;
    entry.port = port->swi_port;
    entry.modid = static_cast<int>(port->swi_modid);
    return true;
}

int bcm_dax_mac_aging_set(u32 seconds)
{
    TRY_CALL(bcmx_l2_age_timer_set(static_cast<int>(seconds)), Mac);
    return 0;
}

int bcm_dax_mac_add(const MacEntry& entry)
{
    constexpr u16 vxlan_static = flag_of(MacKind::VxlanStatic);
    if ((entry.flag & vxlan_static) == vxlan_static) {
        DAX_NOTICE(Mac, "vxlan flag");
        return bcm_dax_vxlan_mac_add(entry);
    }

    const MacKind kind{entry.flag};
    const std::optional<u32> flags = sdk_flags_of(kind);
    if (!flags)
        return -1;
    bcm_l2_addr_t address = l2_entry_for(entry.mac, entry.vlan, *flags | BCM_L2_ADDED_BY_HOST);
    if (kind != MacKind::BlackHole)
        TRY(set_destination(address, entry));

    for (const int unit : units()) {
        // Each chip sends to its own CPU port.
        if (address.port == soc_cpu_port(unit))
            address.modid = static_cast<int>(module_id(unit));
        TRY_SDK(add_while_frozen(unit, address), Mac, "bcm_dax_mac_add: ARL insert failed! - unit=%d, rv=%d", unit, rv);
    }
    return 0;
}

int bcm_dax_mac_del(const MacEntry& entry)
{
    if (entry.flag & mac_flag::vxlan) {
        DAX_NOTICE(Mac, "vxlan flag");
        return bcm_dax_vxlan_mac_del(entry.mac, entry.vlan);
    }
    const int status = bcmx_l2_addr_delete(entry.mac, static_cast<u16>(entry.vlan));
    FAIL_IF(!is_gone(status), Mac, "mac_del: ARL delete failed return %d", status);
    return 0;
}

int bcm_dax_mac_get(MacEntry* entry)
{
    if (!entry) {
        DAX_BANNER("Invalid Parameter!");
        return -1;
    }
    bcm_l2_addr_t found{};
    TRY(find_on_any_unit(*entry, found));

    if (found.tgid != 0) {
        entry->trunk_id = static_cast<u16>(found.tgid);
    } else {
        FAIL_IF(!is_on_a_module_port(found), Mac, "mac modid error!");
        if (const DeviceRef dev = device_by_mod_port(found.modid, found.port))
            entry->ifindex = dev->ifindex;
    }
    entry->flag = found.flags & BCM_L2_STATIC ? mac_flag::is_static : mac_flag::lookup_dynamic;
    if (found.flags & (BCM_L2_HIT | BCM_L2_SECOND_HIT))
        entry->flag |= mac_flag::lookup_hit;
    return 0;
}

} // namespace dax
