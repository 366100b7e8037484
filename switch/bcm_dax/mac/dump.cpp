// The address table for KEL: walked once into a snapshot, which is then served in chunks.
#include "bcm_dax/mac/internal.h"
#include "bcm_dax/route/route.h"
#include "bcm_dax/workaround/workaround.h"
#include "common/wire.h"
#include "kernel/memory.h"
#include "sdk/vlan_port.h"

namespace dax {
namespace {

constexpr u32 snapshot_capacity = 65536;
// Above this, an entry's VLAN is the VPN id of a VXLAN.
constexpr u16 last_plain_vid = 0x6fff;

// The buffer lives from the first chunk to the last. There is one for all readers, and KEL has one at a time.
struct MacTableBuffer {
    u32 count;
    MacEntry* entries;
} g_stMacTableBuff;

// Replaces an N:1 virtual port by the port behind it.
void resolve_vlan_port(int unit, bcm_l2_addr_t& address)
{
    if (bcm_gport_kind(address.port) != BCM_GPORT_VLAN_PORT)
        return;
    bcm_vlan_port_t vlan_port{.vlan_port_id = address.port};
    bcm_vlan_port_find(unit, &vlan_port);
    const bool is_module_port = bcm_gport_kind(vlan_port.port) == BCM_GPORT_MODPORT;
    address.port = is_module_port ? static_cast<int>(bcm_gport_port(vlan_port.port)) : -1;
    address.modid = static_cast<int>(bcm_gport_modid(vlan_port.port));
}

// KEL keeps its own list of the static entries that it put on ports.
bool is_left_out(const bcm_l2_addr_t& address)
{
    return ((address.flags & BCM_L2_STATIC) && address.port != 0) || (address.flags & BCM_L2_PENDING) ||
           wa_mac_russia_exlude_addr_find(address);
}

int describe_destination(const bcm_l2_addr_t& address, MacEntry& entry)
{
    if (address.port != 0 && address.vid <= vlan_id_mask) {
        FAIL_IF(!is_on_a_module_port(address), Mac, "port get err: mod[%d], port[0x%x] ", address.modid, address.port);
        const DeviceRef dev = device_by_mod_port(address.modid, address.port);
        FAIL_IF(!dev, Mac, "NULL DEV");
        entry.ifindex = dev->ifindex;
        entry.member_id = static_cast<u16>(priv_of(*dev)->swi_modid % module_ids_per_unit);
    } else if (address.flags & BCM_L2_TRUNK_MEMBER) {
        entry.flag |= mac_flag::dump_trunk;
        entry.trunk_id = static_cast<u16>(address.tgid);
        entry.member_id = static_cast<u16>(address.flags & BCM_L2_REMOTE_TRUNK ? 0 : local_member_id());
    }
    return 0;
}

void describe_kind(const bcm_l2_addr_t& address, MacEntry& entry)
{
    if (address.flags & BCM_L2_STATIC)
        entry.flag |= mac_flag::is_static | mac_flag::dump_no_port;
    else
        entry.flag |= mac_flag::dump_dynamic;
    if (address.vid > last_plain_vid) {
        bcm_dax_vxlan_mac_trans(address.vid, address.port, entry.vlan, entry.ifindex);
        entry.flag |= mac_flag::vxlan;
    }
}

int l2_addr_trans(int unit, bcm_l2_addr_t* address, void* user_data)
{
    FAIL_IF(!address || !user_data, Mac, "invalid input parameter!");
    MacTableBuffer& snapshot = *static_cast<MacTableBuffer*>(user_data);
    resolve_vlan_port(unit, *address);
    if (snapshot.count == snapshot_capacity || is_left_out(*address))
        return 0;

    // An entry whose port has gone must not end the walk.
    MacEntry entry{.mac = address->mac, .vlan = address->vid};
    if (describe_destination(*address, entry) != 0)
        return 0;
    describe_kind(*address, entry);
    snapshot.entries[snapshot.count++] = entry;
    return 0;
}

// Slots are written whole and read only below the count, so the buffer needs no clearing.
int take_snapshot(MacTableBuffer& snapshot)
{
    if (!snapshot.entries)
        snapshot.entries = static_cast<MacEntry*>(vmalloc(snapshot_capacity * sizeof(MacEntry)));
    FAIL_IF(!snapshot.entries, Mac, "malloc fail");
    snapshot.count = 0;
    for (const int unit : units()) {
        if (bcm_l2_traverse(unit, l2_addr_trans, &snapshot) < 0)
            printk("%s: ERROR: bcm_l2_traverse failed \n", __func__);
    }
    return 0;
}

} // namespace

int bcm_dax_mactbl_map(MacTableDumpReq* request)
{
    FAIL_IF(!request, Mac, "param is null");
    MacTableBuffer& snapshot = g_stMacTableBuff;
    if (request->startid == 0)
        TRY(take_snapshot(snapshot));
    FAIL_IF(!snapshot.entries, Mac, "\r\n MAC buffer is NULL");
    FAIL_IF(request->startid > snapshot.count, Mac, "mac count=%d, startid=%d", snapshot.count, request->startid);

    const u32 remaining = snapshot.count - request->startid;
    request->count = std::min(remaining, MAC_COUNT_PER_PKT);
    request->flag = request->count == remaining;
    std::copy_n(snapshot.entries + request->startid, request->count, request->entries.begin());
    if (request->flag) {
        vfree(snapshot.entries);
        snapshot = {};
    }
    return 0;
}

} // namespace dax
