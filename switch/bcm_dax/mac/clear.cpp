// Clearing entries by port, group or VLAN. The results of a clear's SDK calls are ORed, so that every call is made.
#include "bcm_dax/mac/internal.h"
#include "bcm_dax/route/route.h"
#include "bcm_dax/vlan/vlan.h"

namespace dax {
namespace {

constexpr u32 every_vlan = 0;

constexpr u32 delete_flags_of(MacClearKind kind)
{
    return flag_of(kind) % 2 != 0 ? BCM_L2_DELETE_STATIC_TOO : BCM_L2_DELETE_DYNAMIC;
}

// A port's entries are on the port itself and on its N:1 virtual ports.
int clear_port_on_unit(int unit, const net_device& dev, u32 flags)
{
    const dev_priv_t& port = *priv_of(dev);
    const int status = bcm_l2_addr_delete_by_port(unit, static_cast<int>(port.swi_modid), port.swi_port, flags);
    return status | bcm_dax_mac_del_by_vlan_gport(unit, &dev, every_vlan, flags);
}

int clear_whole_port(const net_device& dev)
{
    return on_all_units([&](int unit) { return clear_port_on_unit(unit, dev, BCM_L2_DELETE_STATIC_TOO); });
}

int flush_port(const net_device& dev)
{
    const dev_priv_t& port = *priv_of(dev);
    return on_all_units([&](int unit) {
        const int status = clear_port_on_unit(unit, dev, BCM_L2_DELETE_DYNAMIC);
        return status | bcm_dax_vxlan_mac_clr(unit, port.swi_modid, port.swi_port, BCM_L2_DELETE_STATIC_TOO);
    });
}

int clear_vlan_on_port(const net_device& dev, u32 vlan, u32 flags)
{
    const dev_priv_t& port = *priv_of(dev);
    return on_all_units([&](int unit) {
        const int status = bcm_l2_addr_delete_by_vlan_port(unit, static_cast<u16>(vlan),
                                                           static_cast<int>(port.swi_modid), port.swi_port, flags);
        return status | bcm_dax_mac_del_by_vlan_gport(unit, &dev, vlan, flags);
    });
}

// Takes what no port or group accounts for.
int l2_addr_bh_del(int unit, bcm_l2_addr_t* entry, void* /*user_data*/)
{
    if (entry->mac != sys_info.system_mac && !(entry->flags & BCM_L2_STATIC))
        bcm_l2_addr_delete(unit, entry->mac, entry->vid);
    return 0;
}

int clear_everything(MacEntry& request, u32 flags)
{
    const bool static_too = flags == BCM_L2_DELETE_STATIC_TOO;
    int status = 0;
    for (const net_device& dev : all_devices()) {
        if (!is_port(dev))
            continue;
        request.ifindex = dev.ifindex;
        status |= static_too ? clear_whole_port(dev) : bcm_dax_mac_del_quick(request, MacQuickDelete::Port);
    }
    for (const net_device& dev : all_devices()) {
        if (is_group(dev))
            status |= bcmx_l2_addr_delete_by_trunk(static_cast<int>(priv_of(dev)->trunk_id), flags);
    }
    if (!static_too)
        return status;
    for (const int unit : units()) {
        if (bcm_l2_traverse(unit, l2_addr_bh_del, nullptr) < 0)
            DAX_ERR(Mac, "%s: ERROR: bcm_l2_traverse failed ", __func__);
    }
    return status;
}

int clear_on_port(const MacEntry& request, MacClearKind kind)
{
    const DeviceRef dev = device_by_index(request.ifindex);
    FAIL_IF(!dev || !priv_of(*dev), Mac, "func:%s  line:%d dev is null!", __func__, __LINE__);
    return kind == MacClearKind::Port ? clear_whole_port(*dev)
                                      : clear_vlan_on_port(*dev, request.vlan, delete_flags_of(kind));
}

int clear_by_kind(MacEntry& request)
{
    const MacClearKind kind{request.flag};
    const u32 flags = delete_flags_of(kind);
    const auto vlan = static_cast<u16>(request.vlan);
    switch (kind) {
    case MacClearKind::All:
    case MacClearKind::AllDynamic: return clear_everything(request, flags);
    case MacClearKind::Vlan:
    case MacClearKind::VlanDynamic: return bcmx_l2_addr_delete_by_vlan(vlan, flags);
    case MacClearKind::PortDynamic: return bcm_dax_mac_del_quick(request, MacQuickDelete::Port);
    case MacClearKind::Port:
    case MacClearKind::VlanOnPort:
    case MacClearKind::VlanOnPortDynamic: return clear_on_port(request, kind);
    case MacClearKind::Trunk:
    case MacClearKind::TrunkDynamic: return bcmx_l2_addr_delete_by_trunk(request.trunk_id, flags);
    case MacClearKind::VlanOnTrunk:
    case MacClearKind::VlanOnTrunkDynamic: return bcmx_l2_addr_delete_by_vlan_trunk(vlan, request.trunk_id, flags);
    }
    DAX_ERR(Mac, "func:%s, line:%d", __func__, __LINE__);
    return 0;
}

} // namespace

int bcm_dax_mac_clr(MacEntry& request)
{
    const int status = clear_by_kind(request);
    FAIL_IF(!is_gone(status), Mac, "mac_clr: ARL delete failed - flag=%d,return %d", request.flag, status);
    return status;
}

int bcm_dax_mac_clr(MacClearKind kind, u32 ifindex, u32 vlan)
{
    MacEntry request{.vlan = vlan, .ifindex = ifindex, .flag = flag_of(kind)};
    return bcm_dax_mac_clr(request);
}

int bcm_dax_mac_del_quick(const MacEntry& request, MacQuickDelete type)
{
    int status = 0;
    if (type == MacQuickDelete::Port) {
        const DeviceRef dev = device_by_index(request.ifindex);
        FAIL_IF(!dev || !priv_of(*dev), Mac, "dev is null ifindex 0x%lx", request.ifindex);
        status = flush_port(*dev);
    } else if (type == MacQuickDelete::Vlan) {
        status = bcmx_l2_addr_delete_by_vlan(static_cast<u16>(request.vlan), BCM_L2_DELETE_DYNAMIC);
    }
    if (status != 0)
        DAX_NOTICE(Mac, "quick delete of type %d returned %d", type, status);
    return 0;
}

} // namespace dax
