// Mirror groups: their sources and their monitors.
#include "sdk/mirror.h"

#include "bcm_dax/qos/mirror_groups.h"
#include "common/lock.h"
#include "sdk/switch.h"

namespace dax {
namespace {

constexpr int switch_control_directed_mirroring = 125;

constexpr u32 both_directions = mirror_ingress_source | mirror_egress_source;
static_assert(mirror_ingress_source == BCM_MIRROR_PORT_INGRESS && mirror_egress_source == BCM_MIRROR_PORT_EGRESS,
              "a mirror word's directions go to the SDK as they are");

constexpr u32 all_group_bits = mirror_group_bit(mirror_group_count + 1) - mirror_group_bit(1);

constexpr u32 directions_of(MirrorRule rule)
{
    switch (rule) {
    case MirrorRule::Egress: return mirror_egress_source;
    case MirrorRule::Ingress: return mirror_ingress_source;
    case MirrorRule::Both: return both_directions;
    }
    return 0;
}

int describe_monitor(const net_device& monitor, bcm_mirror_destination_t& destination)
{
    FAIL_IF(!is_port(monitor) && !is_group(monitor), Mirror, "Interface type error!");
    const dev_priv_t& port = *priv_of(monitor);
    destination = {};
    destination.gport = is_port(monitor) ? gport_of(port) : bcm_gport_trunk(port.group.tgid);
    return 0;
}

int look_up(bcm_mirror_destination_t& destination)
{
    TRY_SDK_AS(rv, bcmx_mirror_destination_get(BCM_MIRROR_BY_GPORT, &destination), Mirror,
               "Error, Lookup mirror destination failed! error[%d] ", rv);
    DAX_NOTICE(Mirror, "Lookup mirror destination(id=%d) success! ", destination.id);
    return 0;
}

int change_attachment(const dev_priv_t& source, const net_device& monitor, u32 directions, bool add)
{
    bcm_mirror_destination_t destination;
    if (describe_monitor(monitor, destination) != 0 || look_up(destination) != 0)
        return -1;
    const u32 flags = directions == 0 && is_group(monitor) ? BCM_MIRROR_PORT_TO_TRUNK : directions;
    const auto change = add ? bcmx_mirror_port_dest_add : bcmx_mirror_port_dest_delete;
    TRY_SDK_AS(rv == BCM_E_RESOURCE ? rv : -1, change(source.bcmx_lport, flags, destination.id), Mirror,
               "Error, set mirror port failed! error[%d]--%s ", rv, bcm_errmsg(rv));
    return 0;
}

// The directions are not kept by group. So only in a device of one group is a remaining direction known to be its.
constexpr u32 without_source(u32 word, u32 group, u32 directions)
{
    word &= ~directions;
    const bool stays = (word & both_directions) != 0 && (word & all_group_bits) == mirror_group_bit(group);
    return stays ? word : word & ~mirror_group_bit(group);
}

int _bcm_lom_mirror_source_port_set(net_device& dev, u32 group, u32 directions, u32 add)
{
    DAX_NOTICE(Mirror, "Entry: mirror_src_port = %s mode = %d", dev.name, add);
    FAIL_IF(!mirror_groups.contains(group), Mirror, "Error: GroupId is invalid, GroupId=%u", group);
    dev_priv_t& source = *priv_of(dev);
    u32& word = source.mirror_info;
    if ((word & directions) == add)
        return 0;
    const net_device* const monitor = bcm_lom_mirror_monitor_port_get(group);
    const int status = monitor ? change_attachment(source, *monitor, directions, add != 0) : 0;
    if (status == 0)
        word = add ? word | mirror_group_bit(group) | directions : without_source(word, group, directions);
    return mirror_exit(status);
}

// The sources of a group, and the destination that they are attached to or detached from.
struct Attachments {
    using Change = int (*)(bcm_gport_t lport, u32 flags, int destination_id);

    u32 group;
    int destination_id;

    // 0 for a device that is no source of the group.
    int change(Change call, const net_device& dev) const
    {
        if (!is_any_of(dev, IFF_KIND_AP | IFF_KIND_AG | IFF_KIND_CPU))
            return 0;
        const dev_priv_t& source = *priv_of(dev);
        const u32 directions = source.mirror_info & both_directions;
        if (directions == 0 || (source.mirror_info & mirror_group_bit(group)) == 0)
            return 0;
        return call(source.bcmx_lport, directions, destination_id);
    }

    // For the sources in front of `end`, or for all.
    void roll_back(Change call, const net_device* end = nullptr) const
    {
        for (const net_device& dev : all_devices()) {
            if (&dev == end)
                break;
            change(call, dev);
        }
    }
};

int attach_monitor(bcm_mirror_destination_t& destination, u32 group)
{
    TRY_SDK_AS(rv, bcmx_mirror_destination_create(&destination), Mirror,
               "Error, Create mirror destination failed! error[%d]--%s ", rv, bcm_errmsg(rv));
    DAX_NOTICE(Mirror, "success, mirror destinationm(id=%d) created! ", destination.id);
    const Attachments sources = {group, destination.id};
    for (const net_device& dev : all_devices()) {
        if (const int status = sources.change(bcmx_mirror_port_dest_add, dev); status < 0) {
            DAX_ERR(Mirror, "Error, add src port[%s] failed! error[%d]--%s ", dev.name, status, bcm_errmsg(status));
            sources.roll_back(bcmx_mirror_port_dest_delete, &dev);
            bcmx_mirror_destination_destroy(destination.id);
            return status;
        }
    }
    return 0;
}

int detach_monitor(bcm_mirror_destination_t& destination, u32 group)
{
    TRY(look_up(destination));
    const Attachments sources = {group, destination.id};
    for (const net_device& dev : all_devices()) {
        if (const int status = sources.change(bcmx_mirror_port_dest_delete, dev); status < 0) {
            DAX_ERR(Mirror, "Error, delete src port[%s] failed! error[%d] ", dev.name, status);
            sources.roll_back(bcmx_mirror_port_dest_add, &dev);
            return status;
        }
    }
    const int status = bcmx_mirror_destination_destroy(destination.id);
    if (status < 0) {
        DAX_ERR(Mirror, "Error, Destroy mirror destination failed! error[%d] ", status);
        sources.roll_back(bcmx_mirror_port_dest_add);
    }
    return status;
}

// The sources keep their words, and so are attached again to the group's next monitor.
int _bcm_lom_mirror_monitor_port_set(net_device& dev, u32 group, MonitorMode mode)
{
    bcm_mirror_destination_t destination;
    TRY(describe_monitor(dev, destination));
    DAX_NOTICE(Mirror, "dev=%s group=%d mode=%d gport=0x%x ", dev.name, group, mode, destination.gport);
    const u32 monitor_bits = mirror_monitor | mirror_group_bit(group);
    if (mode == MonitorMode::Clear) {
        TRY(detach_monitor(destination, group));
        priv_of(dev)->mirror_info &= ~monitor_bits;
        return 0;
    }
    if (mode == MonitorMode::Set)
        TRY(attach_monitor(destination, group));
    priv_of(dev)->mirror_info |= monitor_bits;
    return 0;
}

// Also called by the transmit thread, which has no other hold on the device list.
net_device* find_monitor(u32 group)
{
    if (!mirror_groups.contains(group))
        return nullptr;
    const u32 monitor_bits = mirror_monitor | mirror_group_bit(group);
    const DeviceListGuard list_stands_still;
    for (net_device& dev : all_devices()) {
        if ((is_port(dev) || is_group(dev)) && (priv_of(dev)->mirror_info & monitor_bits) == monitor_bits) {
            DAX_NOTICE(Mirror, "found mtp %s ", dev.name);
            return &dev;
        }
    }
    return nullptr;
}

} // namespace

int bcm_lom_mirror_init()
{
    m_stRemoteVlanInfo = {};
    if (const int status = bcmx_mirror_mode_set(BCM_MIRROR_MODE_ON); status < 0) {
        DAX_BANNER("Error, set mirror mode failed,rc:%d", status);
        return -1;
    }
    if (const int status = bcmx_switch_control_set(switch_control_directed_mirroring, 1); status < 0) {
        DAX_BANNER("Error, DirectedMirroring failed,rc:%d", status);
        return -1;
    }
    return 0;
}

net_device* bcm_lom_mirror_monitor_port_get(u32 group)
{
    DAX_NOTICE(Mirror, "Entry: group_id = %d ", group);
    return find_monitor(group);
}

net_device* bcm_lom_mtp_get_by_src_port(const net_device& source)
{
    DAX_NOTICE(Mirror, "Entry: mirror_src_port = %s ", source.name);
    return has_priv(source) ? find_monitor(first_mirror_group(priv_of(source)->mirror_info)) : nullptr;
}

int bcm_lom_mirror_source_port_set(net_device& dev, const MirrorSrcCfg& request)
{
    if (!is_local_port(dev))
        return 0;
    DAX_NOTICE(Mirror, "Entry: dev=%s usGroupId=%d usRuleFlag=%d bAddPort=%d ", dev.name, request.usGroupId,
               request.usRuleFlag, request.bAddPort);
    return _bcm_lom_mirror_source_port_set(dev, request.usGroupId, directions_of(request.usRuleFlag), request.bAddPort);
}

int bcm_lom_mirror_source_cpu_set(const MirrorSrcCfg& request)
{
    DAX_NOTICE(Mirror, "Entry: usGroupId=%d usRuleFlag=%d bAddPort=%d ", request.usGroupId, request.usRuleFlag,
               request.bAddPort);
    const u32 directions = directions_of(request.usRuleFlag);
    for (net_device& dev : all_devices()) {
        if (is_cpu_port(dev)) {
            TRY_SDK_AS(rv, _bcm_lom_mirror_source_port_set(dev, request.usGroupId, directions, request.bAddPort),
                       Mirror, "Error: Can't set %s as mirror source port! ", dev.name);
        }
    }
    return 0;
}

int bcm_lom_mirror_monitor_port_set(net_device* dev, const MirrorMtpCfg* request)
{
    FAIL_IF(!dev || !request, Mirror, "Error: parameters is null, dev %p mtp %p", dev, request);
    const u32 group = request->group;
    FAIL_IF(!mirror_groups.contains(group), Mirror, "Error: GroupId is invalid, GroupId=%u", group);
    DAX_NOTICE(Mirror, "Parameters: dev %s, group %d, mode %d", dev->name, group, request->mode);

    const net_device* const monitor = bcm_lom_mirror_monitor_port_get(group);
    if (request->mode == MonitorMode::Clear) {
        FAIL_IF(!monitor, Mirror, "Error: Monitor port is NULL");
        FAIL_IF(remote_vlan_of(group).valid, Mirror, "Error: Remote vlan in use, vlan id %lu",
                remote_vlan_of(group).vlan);
    } else {
        FAIL_IF(monitor, Mirror, "Error: Monitor port repetitively set, prev dev is %s", monitor->name);
    }
    return mirror_exit(_bcm_lom_mirror_monitor_port_set(*dev, group, request->mode));
}

} // namespace dax
