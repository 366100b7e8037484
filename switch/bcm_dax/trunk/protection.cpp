// Protected ports and groups. Each unit has an egress mask for every source, port or trunk: the ports by which the
// source's frames may leave that unit. A protected source's masks leave out the other protected ports.
#include "bcm_dax/trunk/internal.h"
#include "sdk/port_mask.h"

namespace dax {

namespace {

// Protection keeps protected ports and groups from sending to one another, by reading an egress
// mask, taking ports out or putting them back, and writing it again. Each change has two
// directions: from the source to the other protected ones, and from those to the source. The peers
// are found by walking all devices for protect_en, which is therefore shared state and is written
// only after the SDK steps whose results are checked. Single ports enter through
// bcm_dax_port_protect_set, groups through bcm_dax_ag_port_protect_set, and a changed member of a
// protected group through bcm_dax_ag_port_protect_memb_chg_set.
constexpr Reach reach_for(u32 enable)
{
    return enable == kel_enabled ? Reach::Cut : Reach::Restore;
}

// With a mask of ports 1, 2 and 3 and the ports 2 and 5, Cut gives 1 and 3, while Restore gives 1,
// 2, 3 and 5. Restore adds whatever it is given, whether or not the mask held it before.
constexpr PortBitmap changed(const PortBitmap& mask, const PortBitmap& ports, Reach reach)
{
    return reach == Reach::Cut ? mask - ports : mask | ports;
}

bool is_protected_port(const net_device& dev)
{
    // The kind is tested first because some devices, such as VLAN interfaces, have no record to
    // read.
    return is_port(dev) && is_protected(*priv_of(dev));
}

// A stack trunk has no trunk of its tgid, and so no mask.
bool is_protected_group_but(const net_device& dev, u32 tgid)
{
    return is_ordinary_group(dev) && is_protected(*priv_of(dev)) && priv_of(dev)->group.tgid != tgid;
}

// Takes local ports alone, since the bitmap's port numbers mean something only on their own unit.
PortBitmap protected_ports_on(int unit)
{
    PortBitmap ports;
    for (const net_device& dev : all_devices()) {
        if (is_local_port(dev) && is_protected_port(dev) && priv_of(dev)->swi_unit == unit)
            ports.add(priv_of(dev)->swi_port);
    }
    return ports;
}

// Changes the way from every protected port and other group to members of the group `tgid`. A failure does not end the
// walk, and only the SDK's last result counts.
int change_way_to_members(int unit, u32 tgid, const PortBitmap& members, Reach reach)
{
    int status = 0;
    for (const net_device& dev : all_devices()) {
        if (is_protected_port(dev))
            status = change_port_mask(unit, *priv_of(dev), members, reach);
        else if (is_protected_group_but(dev, tgid))
            status = change_trunk_mask(unit, *priv_of(dev), members, reach);
    }
    return status;
}

int change_way_from_group(int unit, const dev_priv_t& group, Reach reach)
{
    // Collects what the group must not reach on this unit: the protected ports, and the local
    // members of the other protected groups. The group itself is left out by its tgid.
    PortBitmap others = protected_ports_on(unit);
    for (const net_device& dev : all_devices()) {
        if (is_protected_group_but(dev, group.group.tgid))
            others |= priv_of(dev)->group.member_pbmp[unit];
    }
    const int tgid = static_cast<int>(group.group.tgid);
    PortBitmap mask;
    TRY_SDK(bcm_trunk_egress_get(unit, tgid, &mask), Port, "egress get Err rv=%d. ", rv);
    TRY_SDK(bcm_trunk_egress_set(unit, tgid, changed(mask, others, reach)), Port, "egress set Err rv=%d. ", rv);
    return 0;
}

int protect_local_port(const net_device& self, Reach reach)
{
    const dev_priv_t& port = *priv_of(self);
    // The port must be excluded by address, not by its state: protect_en changes only after this
    // function, so while protection is being lifted the port still counts as protected.
    const auto is_peer = [&](const net_device& dev) { return &dev != &self && is_protected_port(dev); };

    bcmx_lplist_t reachable{};
    TRY_CALL(bcmx_port_egress_get(port.bcmx_lport, &reachable), Oam);
    for (const net_device& dev : all_devices()) {
        // Remote peers are skipped in the port's own list. Below they do count as sources, because
        // their frames can leave through this port.
        if (is_peer(dev) && is_local_port(dev))
            (reach == Reach::Cut ? bcmx_lplist_remove : bcmx_lplist_add)(&reachable, priv_of(dev)->bcmx_lport);
    }
    TRY_CALL(bcmx_port_egress_set(port.bcmx_lport, &reachable), Oam);

    for (const net_device& dev : all_devices()) {
        // Only the masks of the port's own unit are changed, as that is the unit where frames
        // leave through it.
        if (is_peer(dev))
            TRY_PORT(change_port_mask(port.swi_unit, *priv_of(dev), PortBitmap::of(port.swi_port), reach));
    }
    return 0;
}

// The way to such a port is cut by its own box.
int protect_remote_port(const dev_priv_t& port, Reach reach)
{
    for (const int unit : units())
        TRY_PORT(change_port_mask(unit, port, protected_ports_on(unit), reach));
    return 0;
}

} // namespace

// The source is named by port and module id, so it may belong to another box; `unit` is where the
// frames would leave. If the mask cannot be read, nothing is written.
int change_port_mask(int unit, const dev_priv_t& source, const PortBitmap& ports, Reach reach)
{
    PortBitmap mask;
    TRY(bcm_port_egress_get(unit, source.swi_port, source.swi_modid, &mask));
    return bcm_port_egress_set(unit, source.swi_port, source.swi_modid, changed(mask, ports, reach));
}

// Needs an SDK trunk with the group's tgid on the unit, so it suits ordinary groups and not stack
// trunks.
int change_trunk_mask(int unit, const dev_priv_t& source, const PortBitmap& ports, Reach reach)
{
    const int tgid = static_cast<int>(source.group.tgid);
    PortBitmap mask;
    TRY(bcm_trunk_egress_get(unit, tgid, &mask));
    return bcm_trunk_egress_set(unit, tgid, changed(mask, ports, reach));
}

int bcm_dax_port_protect_set(net_device& dev, dev_priv_t& port, u32 enable)
{
    DAX_NOTICE(Port, "entry dev: %s enable: %lu protect_en: %d. ", dev.name, enable, port.protect.protect_en);
    if (port.protect.protect_en == enable)
        return 0;
    if (is_ordinary_group(dev))
        return bcm_dax_ag_port_protect_set(&dev, enable);

    const Reach reach = reach_for(enable);
    TRY(is_local_port(dev) ? protect_local_port(dev, reach) : protect_remote_port(port, reach));
    // Recorded last, so that after a failure the old state stands and the same request is not
    // dismissed by the comparison above.
    port.protect.protect_en = enable;
    return 0;
}

int bcm_dax_ag_port_protect_set(net_device* dev, u32 enable)
{
    FAIL_IF(!dev || !is_group(*dev), Port, "param is invalid, dev=%p. ", dev);
    dev_priv_t& group = *priv_of(*dev);
    DAX_NOTICE(Port, "entry dev: %s enable: %lu protect_en: %d. ", dev->name, enable, group.protect.protect_en);

    // Unlike the port function, this does not stop when the state is unchanged. restore_protection
    // relies on that to apply the masks again.
    for (const int unit : units()) {
        TRY(change_way_from_group(unit, group, reach_for(enable)));
        change_way_to_members(unit, group.group.tgid, group.group.member_pbmp[unit], reach_for(enable));
    }
    group.protect.protect_en = enable;
    return 0;
}

int bcm_dax_ag_port_protect_memb_chg_set(u32 group_ifindex, u32 tgid, u32 member_ifindex, bool added)
{
    DAX_NOTICE(Port, "AgIfindex:0x%08x, Tgid:%d, ApIfindex:0x%08x, Add:%d. ", group_ifindex, tgid, member_ifindex,
               added);
    const DeviceRef group = device_by_index(group_ifindex);
    FAIL_IF(!group || !priv_of(*group), Port, "Can't find ag device for ifindex 0x%08x. ", group_ifindex);
    const DeviceRef member = device_by_index(member_ifindex);
    FAIL_IF(!member, Port, "Can't find ap device for ifindex 0x%08x. ", member_ifindex);

    if (!is_protected(*priv_of(*group))) {
        DAX_NOTICE(Port, "Nothing to do. ");
        return 0;
    }
    // On this box, frames do not leave through a remote member, so there is no way to cut.
    if (!is_local_port(*member))
        return 0;
    const dev_priv_t& port = *priv_of(*member);
    // Only the way to the member needs changing. The group's own mask belongs to the trunk as a
    // whole and does not depend on which ports are in it.
    return change_way_to_members(port.swi_unit, tgid, PortBitmap::of(port.swi_port),
                                 added ? Reach::Cut : Reach::Restore);
}

} // namespace dax
