// Remote mirroring: the VLAN in which a monitor sends its copies, and the reflector, a monitor that loops them back.
#include "bcm_dax/net/net.h"
#include "bcm_dax/port/port.h"
#include "bcm_dax/qos/mirror_groups.h"
#include "bcm_dax/trunk/trunk.h"
#include "common/bit_list.h"
#include "common/undo.h"
#include "sdk/link.h"
#include "sdk/mirror.h"
#include "sdk/port.h"
#include "sdk/port_mode.h"

namespace dax {

constinit std::array<RemoteVlanInfo, mirror_group_count> m_stRemoteVlanInfo{};

namespace {

int tag_copies(int unit, int port, u16 tpid, u32 vlan)
{
    TRY_SDK(bcm_mirror_vlan_set(unit, port, tpid, static_cast<u16>(vlan)), Mirror,
            "Remote vlan set err: unit %d port %d, rc %d", unit, port, rv);
    return 0;
}

int set_monitor(net_device& dev, u16 group, MonitorMode mode)
{
    const MirrorMtpCfg request = {group, dev.ifindex, mode};
    return bcm_lom_mirror_monitor_port_set(&dev, &request);
}

int set_remote_vlan(u16 group, u32 vlan)
{
    const RspanVlanCfg request = {group, vlan};
    return bcm_lom_mirror_rspan_vlan_set(&request);
}

int restore_speed_and_duplex(net_device& dev)
{
    const if_media_t& medium = current_medium(*priv_of(dev));
    const int status = com_dax_port_speed_set(dev, medium.IF_SPEED);
    return status | com_dax_port_duplex_set(dev, medium.IF_DUPLEX);
}

int end_loopback(const dev_priv_t& port)
{
    return bcm_port_loopback_set(port.swi_unit, port.swi_port, BCM_PORT_LOOPBACK_NONE);
}

int start_loopback(net_device& dev, u32 link)
{
    const dev_priv_t& port = *priv_of(dev);
    // Not every PHY takes these two, and it loops all the same.
    bcm_port_speed_set(port.swi_unit, port.swi_port, 0);
    bcm_port_duplex_set(port.swi_unit, port.swi_port, duplex_auto);
    Undo restore_mode([&] { restore_speed_and_duplex(dev); });

    TRY_SDK(bcm_port_loopback_set(port.swi_unit, port.swi_port, BCM_PORT_LOOPBACK_PHY), Mirror,
            "Error: Port loopback set failed");
    Undo stop_looping([&] { end_loopback(port); });
    TRY_SDK(bcm_port_update(port.swi_unit, port.swi_port, link), Mirror, "Error: Update port failed");
    stop_looping.cancel();
    restore_mode.cancel();
    return 0;
}

int add_reflector(net_device& dev, const RspanReflectorCfg& request)
{
    const u16 group = request.GroupId;
    TRY_SDK(set_monitor(dev, group, MonitorMode{request.Add}), Mirror, "Error: Monitor port set failed");
    Undo clear_monitor([&] { set_monitor(dev, group, MonitorMode::Clear); });
    TRY_SDK(set_remote_vlan(group, request.RemoteVlan), Mirror, "Error: Remote vlan set failed");
    Undo clear_vlan([&] { set_remote_vlan(group, 0); });
    if (is_local_port(dev))
        TRY(start_loopback(dev, request.Add));
    clear_vlan.cancel();
    clear_monitor.cancel();
    return 0;
}

int remove_reflector(net_device& dev, u16 group)
{
    int status = 0;
    if (is_local_port(dev)) {
        status |= end_loopback(*priv_of(dev));
        status |= restore_speed_and_duplex(dev);
    }
    status |= set_remote_vlan(group, 0);
    return status | set_monitor(dev, group, MonitorMode::Clear);
}

} // namespace

int bcm_lom_mirror_rspan_vlan_port_set(const net_device* dev, u32 vlan)
{
    FAIL_IF(!dev || vlan > VlanList::last_vlan, Mirror, "Error: parameters is invalid, dev %p, RemoteVlan %lu", dev,
            vlan);
    const u16 tpid = vlan != 0 ? tpid_8021q : 0;
    DAX_NOTICE(Mirror, "Parameters: Monitor port %s, vlanid %lu, tpid 0x%x", dev->name, vlan, tpid);
    if (const dev_priv_t* const port = local_port_of(*dev))
        return tag_copies(port->swi_unit, port->swi_port, tpid, vlan);
    if (!is_group(*dev))
        return 0;
    return for_each_member_port(*dev, [&](int unit, int member) { return tag_copies(unit, member, tpid, vlan); });
}

int bcm_lom_mirror_rspan_vlan_set(const RspanVlanCfg* request)
{
    FAIL_IF(!request, Mirror, "Error: parameter is NULL.");
    const auto [group, vlan] = *request;
    FAIL_IF(vlan > VlanList::last_vlan || !mirror_groups.contains(group), Mirror,
            "Error: parameters is invalid, GroupId=%u, RemoteVlan=%lu", group, vlan);
    DAX_NOTICE(Mirror, "Parameters: GroupId=%u, RemoteVlan=%lu", group, vlan);
    const net_device* const monitor = bcm_lom_mirror_monitor_port_get(group);
    FAIL_IF(!monitor, Mirror, "Error: dest_dev is NULL");
    DAX_NOTICE(Mirror, "Monitor port is %s", monitor->name);

    RemoteVlanInfo& remote = remote_vlan_of(group);
    if (const int status = bcm_lom_mirror_rspan_vlan_port_set(monitor, vlan); status != 0) {
        DAX_ERR(Mirror, "Remote vlan set err, rc=%d", status);
        bcm_lom_mirror_rspan_vlan_port_set(monitor, remote.vlan);
        DAX_NOTICE(Mirror, "Remote vlan info: valid %d, vlanid %lu", remote.valid, remote.vlan);
        return -1;
    }
    remote = {vlan != 0, vlan};
    DAX_NOTICE(Mirror, "Remote vlan set succeed: valid %d, vlanid %lu", remote.valid, remote.vlan);
    return 0;
}

int bcm_dax_mirror_rspan_vlan_ag_memb_chg_set(u32 agindex, u32 apindex, bool added)
{
    const DeviceRef member = device_by_index(apindex);
    FAIL_IF(!member, Mirror, "Can't find ap device for ifindex 0x%08x", apindex);
    if (!is_local_port(*member))
        return 0;
    const DeviceRef ag = device_by_index(agindex);
    FAIL_IF(!ag, Mirror, "Can't find ag device for ifindex 0x%08x", agindex);
    const dev_priv_t* const record = priv_of(*ag);
    if (!record)
        return -1;

    const u32 group = first_mirror_group(record->mirror_info);
    if ((record->mirror_info & mirror_monitor) == 0 || group == 0 || !remote_vlan_of(group).valid)
        return 0;
    DAX_NOTICE(Mirror, "Ag dev %s, Ap dev %s, Groupid %d, Mode %d", ag->name, member->name, group, added);
    return bcm_lom_mirror_rspan_vlan_port_set(member.get(), added ? remote_vlan_of(group).vlan : 0);
}

int bcm_lom_mirror_rspan_reflector_set(net_device* dev, const RspanReflectorCfg* request)
{
    FAIL_IF(!dev || !request, Mirror, "Error: parameters is NULL, dev %p, pRspanmirr %p", dev, request);
    FAIL_IF(!is_port(*dev), Mirror, "Error: dev isn't ap port, dev %s", dev->name);
    const auto [group, ifindex, vlan, add] = *request;
    FAIL_IF(!mirror_groups.contains(group) || (add && !VlanList::is_vlan(vlan)), Mirror,
            "Error: parameters is invalid, GroupId=%u, Add=%d, RemoteVlan=%lu", group, add, vlan);
    DAX_NOTICE(Mirror, "Parameters: Dev %s, GroupId %u, Ifindex %lu, Add %d, RemoteVlan %lu", dev->name, group, ifindex,
               add, vlan);

    const int status = add ? add_reflector(*dev, *request) : remove_reflector(*dev, group);
    u32& word = priv_of(*dev)->mirror_info;
    word = add && status == 0 ? word | mirror_reflector : word & ~mirror_reflector;
    return mirror_exit(status);
}

} // namespace dax
