// Static multicast addresses: a MAC address of one VLAN, and the ports that its frames leave by.
#include "bcm_dax/mcast/internal.h"
#include "common/list.h"
#include "sdk/soc.h"
#include "sdk/vlan.h"

namespace dax {

namespace {

using PortsByUnit = std::array<PortBitmap, max_units>;

// A request that is set again when one of its groups changes. Its interface indexes follow it in the same block.
struct L2McDestPortNode {
    ListLink<L2McDestPortNode> link;
    // This must stay the last member: room_behind writes the interface indexes from the end of the
    // request, so a field placed after it would be overwritten.
    L2McastPortListRequest request;
};

// No lock: KEL sends one command at a time.
constinit List<L2McDestPortNode> m_lstL2MacastDestPortInfo;

// The setter, the getter and both deletes start here, so the code after it may dereference the
// request and rely on a multicast MAC and a valid VLAN.
int validate(const L2McastPortListRequest* request)
{
    FAIL_IF(!request || !is_multicast(request->mac) || !VlanList::is_vlan(request->vlan), Mcast, "Invalid Parameter!");
    return 0;
}

// The offset counts in bytes from the start of the request itself. A request copied without its
// indexes must therefore get a new offset before this is called on the copy.
std::span<const u32> ifindexes_of(const L2McastPortListRequest& request)
{
    return words_behind(request, request.ports_offset, request.port_count);
}

// Points just past the fixed part, whatever ports_offset says. It matches the indexes only where
// ports_offset is sizeof(request), which store_copy and the getter both set.
u32* room_behind(L2McastPortListRequest& request)
{
    return reinterpret_cast<u32*>(&request + 1);
}

// Without memory the entry is set all the same, but will not follow its groups.
void store_copy(const L2McastPortListRequest& request)
{
    const std::span<const u32> ifindexes = ifindexes_of(request);
    // One block holds the node and its indexes, so one free releases both: with three indexes it
    // is sizeof(L2McDestPortNode) + 12 bytes.
    auto copy = adopt<L2McDestPortNode, KEL_Free>(
        KEL_Malloc(static_cast<u32>(Tag::Mcast), sizeof(L2McDestPortNode) + ifindexes.size_bytes()));
    if (!copy)
        return;
    copy->request = request;
    // The caller's indexes may lie at another distance from its request; in the copy they follow
    // directly.
    copy->request.ports_offset = sizeof(request);
    std::copy(ifindexes.begin(), ifindexes.end(), room_behind(copy->request));
    m_lstL2MacastDestPortInfo.push_back(*copy.release());
}

// Only MAC and VLAN decide, not the ports. The search goes on after a match, because requests that
// add ports can leave several copies for one address. The loop frees the node it stands on, so the
// list's iterator must not read that node again.
void drop_copies(const L2McastPortListRequest& request)
{
    for (L2McDestPortNode& copy : m_lstL2MacastDestPortInfo) {
        if (copy.request.mac == request.mac && copy.request.vlan == request.vlan) {
            m_lstL2MacastDestPortInfo.remove(copy);
            destroy(copy);
        }
    }
}

void add_local_port(PortsByUnit& ports, const net_device& dev)
{
    ports[priv_of(dev)->swi_unit].add(priv_of(dev)->swi_port);
}

// Tells whether a group was among the interfaces.
bool collect_ports(const L2McastPortListRequest& request, PortsByUnit& ports)
{
    // Groups are resolved to the members they have now, which is why a request that lists one has
    // to be set again when the membership changes. The flag is raised even for a group without
    // members, so that its first member is noticed later.
    bool lists_group = false;
    for (const u32 ifindex : ifindexes_of(request)) {
        const DeviceRef dev = device_by_index(ifindex);
        if (dev && is_local_port(*dev)) {
            add_local_port(ports, *dev);
        } else if (dev && is_group(*dev)) {
            lists_group = true;
            for (const int unit : units())
                ports[unit] |= priv_of(*dev)->group.member_pbmp[unit];
        } else {
            // An unknown index is logged and skipped; the other interfaces are still set.
            DAX_NOTICE(Mcast, "ifindex 0x%x is neither a local port nor a group", ifindex);
        }
    }
    return lists_group;
}

// The ports need not be in the VLAN. If that cannot be read, all of them count as untagged.
bcm_mcast_addr_t entry_for(int unit, const L2McastPortListRequest& request, const PortBitmap& ports)
{
    PortBitmap members;
    PortBitmap untagged;
    const bool is_known = bcm_vlan_port_get(unit, request.vlan, &members, &untagged) >= 0;
    // With ports {1, 2, 5} and untagged VLAN members {2, 3}, the entry gets ports {1, 2, 5} and
    // untagged {2}.
    return {request.mac, request.vlan, ports, is_known ? ports & untagged : ports};
}

// Answers with the OR of the SDK's results.
int change_entry(int unit, const bcm_mcast_addr_t& present, const bcm_mcast_addr_t& wanted, bool keep_others)
{
    // Both bitmaps leave out the ports already present, so those keep their tagging. With {1, 2}
    // present and {2, 3} wanted, port 3 is added here and port 1 is removed below, unless the
    // others are to be kept.
    const bcm_mcast_addr_t lacking{wanted.mac, wanted.vid, PortBitmap(wanted.ports) - present.ports,
                                   PortBitmap(wanted.untagged) - present.ports};
    const int status = bcm_mcast_port_add(unit, &lacking);
    if (keep_others)
        return status;
    const bcm_mcast_addr_t others{wanted.mac, wanted.vid, PortBitmap(present.ports) - wanted.ports,
                                  PortBitmap(present.untagged) - wanted.ports};
    return status | bcm_mcast_port_remove(unit, &others);
}

int set_on_unit(int unit, const L2McastPortListRequest& request, const PortBitmap& ports)
{
    // The stacking ports belong to every entry. Were they not in the wanted set, a request that
    // replaces the ports would take them out.
    const bcm_mcast_addr_t wanted = entry_for(unit, request, ports | soc_pbmp_stacking(unit));
    bcm_mcast_addr_t present{};
    const int found = bcm_mcast_port_get(unit, request.mac, request.vlan, &present);
    // A missing entry is no error here: it is the case in which the address is added as a whole
    // instead of being changed.
    if (unless_gone(found) < 0) {
        printk("bcm_mcast_port_get err\n");
        return -1;
    }
    const int status = found == BCM_E_NOT_FOUND ? bcm_mcast_addr_add(unit, &wanted)
                                                : change_entry(unit, present, wanted, request.add_ports != 0);
    if (status == BCM_E_FULL)
        printk("The count of the multicast addresses exceeded the maximum count supported by hardware!\n");
    FAIL_IF(status != 0, Mcast, "bcm_mcast_addr_add error:%d.", status);
    return 0;
}

} // namespace

int bcm_lom_l2_mcast_dest_portlist_set(const L2McastPortListRequest* request, L2McastSetType type)
{
    if (request)
        DAX_NOTICE(Mcast, "Entry: settype=%d,count=%d, vlan=%d,MAC=<%.2x:%.2x:%.2x:%.2x:%.2x:%.2x>,setflag:%d", type,
                   request->port_count, request->vlan, MAC_BYTES(request->mac), request->add_ports);
    TRY(validate(request));
    PortsByUnit ports;
    const bool lists_group = collect_ports(*request, ports);
    // The old copies go before the new one is stored, or it would be dropped with them. A replay
    // does neither, since the notification is walking this very list while it calls.
    if (type == L2McastSetType::Erps && request->add_ports == 0)
        drop_copies(*request);
    if (type == L2McastSetType::Erps && lists_group)
        store_copy(*request);

    // The first unit that fails ends the loop. Units before it keep the new ports, and the stored
    // copy stays for the next group change.
    for (const int unit : units())
        TRY(set_on_unit(unit, *request, ports[unit]));
    return log_exit(0);
}

// Writes its answer behind the request, so the caller must have room there for one index per port
// of the entry. A unit without the entry makes the whole call fail.
int bcm_lom_l2_mcast_dest_portlist_get(L2McastPortListRequest* request)
{
    TRY(validate(request));
    PortsByUnit ports;
    for (const int unit : units()) {
        bcm_mcast_addr_t entry{};
        TRY_SDK(bcm_mcast_port_get(unit, request->mac, request->vlan, &entry), Mcast, "bcm_mcast_port_get error:%d.",
                rv);
        // Takes off the stacking ports that set_on_unit put in, so the caller sees only ports that
        // a request could have named.
        ports[unit] = (PortBitmap(entry.ports) & soc_pbmp_ports(unit)) - soc_pbmp_stacking(unit);
    }

    u16 count = 0;
    for (const int unit : units()) {
        for (const int port : ports[unit]) {
            if (const DeviceRef dev = device_by_unit_port(unit, port))
                room_behind(*request)[count++] = dev->ifindex;
        }
    }
    // When no port is found, port_count and ports_offset keep what the caller put there.
    if (count != 0) {
        request->port_count = count;
        request->ports_offset = sizeof(*request);
    }
    return 0;
}

int bcm_lom_l2_mcast_entry_del(const L2McastPortListRequest* request)
{
    TRY(validate(request));
    for (const int unit : units())
        TRY_SDK(unless_gone(bcm_mcast_addr_remove(unit, request->mac, request->vlan)), Mcast,
                "bcm_mcast_addr_remove error:%d.", rv);
    // The copies go last, once every unit has let go of the entry. A copy left behind would bring
    // the address back at the next change of its group.
    drop_copies(*request);
    return 0;
}

int bcm_lom_l2_mcast_dest_portlist_del(const L2McastPortListRequest* request)
{
    TRY(validate(request));
    PortsByUnit ports;
    for (const u32 ifindex : ifindexes_of(*request)) {
        const DeviceRef dev = device_by_index(ifindex);
        // This check comes before any unit is touched, so an unknown index changes nothing in the
        // chip.
        FAIL_IF(!dev, Mcast, "NULL dev.");
        if (is_local_port(*dev))
            add_local_port(ports, *dev);
    }
    for (const int unit : units()) {
        // The stacking ports are not added here, so they stay in the entry.
        const bcm_mcast_addr_t change = entry_for(unit, *request, ports[unit]);
        TRY_SDK(unless_gone(bcm_mcast_port_remove(unit, &change)), Mcast, "bcm_mcast_port_remove error:%d.", rv);
    }
    return 0;
}

// A stored request that replaces ports follows its group both ways: if member 2 gives way to
// member 3, the replay adds 3 and removes 2. One that adds ports only gains the new member.
int bcm_lom_l2_mcast_ag_port_change_notify(u32 group_ifindex)
{
    int status = 0;
    for (const L2McDestPortNode& copy : m_lstL2MacastDestPortInfo) {
        if (is_listed(group_ifindex, ifindexes_of(copy.request)))
            status = bcm_lom_l2_mcast_dest_portlist_set(&copy.request, L2McastSetType::Replay);
    }
    return status;
}

} // namespace dax
