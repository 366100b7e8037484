// Multicast routes: their table, and their input side in the chips.
#include "bcm_dax/mcast/mroute.h"

#include "bcm_dax/route/route.h"
#include "common/undo.h"
#include "common/wire.h"
#include "kel/route.h"

namespace dax {

constinit MrtTable mrt_ctrl{};

namespace {

struct MrtKey {
    Ipv6Address source;
    std::array<u8, 4> source_padding;
    Ipv6Address group;
    std::array<u8, 4> group_padding;
    std::array<u8, 2> vlan;
};
static_assert(sizeof(MrtKey) == 42);

auto& bucket_of(const Flow& flow, u32 vlan)
{
    MrtKey key{.source = std::bit_cast<Ipv6Address>(flow.source), .group = std::bit_cast<Ipv6Address>(flow.group)};
    store_be16(key.vlan.data(), static_cast<u16>(vlan));
    return mrt_ctrl.buckets[common_fnv_hash(std::bit_cast<std::array<u8, sizeof(key)>>(key), mrt_bucket_count)];
}

auto& bucket_of(const MrtEntry& entry)
{
    return bucket_of(entry.flow, entry.input_vlan);
}

void insert_entry(MrtEntry& entry)
{
    bucket_of(entry).push_front(entry);
    mrt_ctrl.entries.push_back(entry);
    mrt_ctrl.by_flow.insert(entry);
}

void free_entry(MrtEntry& entry)
{
    release_all_uses(entry);
    bucket_of(entry).remove(entry);
    mrt_ctrl.entries.remove(entry);
    mrt_ctrl.by_flow.remove(entry);
    destroy(entry);
}

constexpr bool is_ip_type(McastIpType type)
{
    return type == McastIpType::Ipv4 || type == McastIpType::Ipv6;
}

MrtEntry* find_entry(const McastMrtAddresses& addresses, u32 input_vlan)
{
    if (is_ip_type(addresses.group_type))
        return bcm_dax_mcast_mrt_get(lenient_flow_of(addresses), input_vlan);
    DAX_ERR(Mcast, "bad param,not v4 or v6 addr!");
    return nullptr;
}

u32 ingress_if_of(const net_device& input, u32 vlan)
{
    if (const u32 intf = kel_route_l3num_get(&input, is_vlan_interface(input) ? 0 : vlan); intf != 0)
        return intf % l3_interface_modulus;
    return is_port(input) || is_group(input) ? routed_port_vlan : 0;
}

bcm_ipmc_addr_t ipmc_entry_of(const MrtEntry& entry)
{
    return ipmc_entry_for(entry.flow, entry.ingress_if, entry.groupid);
}

bool shares_group(const MrtEntry& entry)
{
    for (const MrtEntry* other = mrt_ctrl.by_flow.find(entry.flow); other; other = mrt_ctrl.by_flow.find_next(*other)) {
        if (other != &entry && other->groupid == entry.groupid)
            return true;
    }
    return false;
}

// Puts the entry into the chips, and its group if it is the first to have that; all or nothing.
int _bcm_mcast_mrt_iif_update(MrtEntry& entry, bool owns_group)
{
    if (owns_group)
        TRY_MRT(bcmx_multicast_create(ipmc_group_flags, &entry.groupid));
    Undo creation([&] {
        if (owns_group)
            bcmx_multicast_destroy(entry.groupid);
    });
    TRY_MRT(add_ipmc_entry(ipmc_entry_of(entry)));
    creation.cancel();
    DAX_DEBUG(Mcast, "MVlan id %lu, l3_intf %lu, sdk_gid %d", entry.input_vlan, entry.ingress_if, entry.groupid);
    return 0;
}

// Takes the entry out of the chips, but not out of the table. After a failure a second call does the rest.
int bcm_dax_mrt_iif_del(MrtEntry& entry)
{
    bcm_multicast_t group = entry.groupid;
    for (const int unit : units()) {
        bcm_ipmc_addr_t ipmc = ipmc_entry_of(entry);
        const int rc = bcm_ipmc_find(unit, &ipmc);
        if (rc == BCM_E_NOT_FOUND)
            continue;
        FAIL_IF(rc < 0, Mcast, "call %s err code:%d.", "bcm_ipmc_find(unit,&ipmc)", rc);
        TRY_MRT(bcm_ipmc_remove(unit, &ipmc));
        group = ipmc.group;
    }
    if (!shares_group(entry))
        TRY_MRT(unless_gone(bcmx_multicast_destroy(group)));
    return release_all_uses(entry);
}

// The entries that were made before a failure stay.
int _bcm_lom_mcast_mrt_iif_add(const McastMrtRecord& record, const VlanSet& vlans)
{
    DeviceRef input = device_by_index(record.ulInIf);
    if (!input)
        input = device_by_index(record.ulInIfNEW);
    FAIL_IF(!input, Mcast, "dev NULL!");

    const SdkSemaphoreGuard lock(m_semMrt);
    bool is_first = true;
    for (const u32 bit : vlans) {
        auto entry = allocate<MrtEntry>(Tag::Mcast);
        FAIL_IF(!entry, Mcast, "dax_malloc err!");
        entry->flow = lenient_flow_of(record.addresses);
        entry->input_vlan = vlan_of_bit(bit);
        entry->ingress_if = ingress_if_of(*input, entry->input_vlan);
        entry->groupid = static_cast<bcm_multicast_t>(record.group_id);
        TRY(_bcm_mcast_mrt_iif_update(*entry, std::exchange(is_first, false)));
        insert_entry(*entry.release());
    }
    return 0;
}

int move_entry(MrtEntry& entry, u32 input_vlan, u32 ingress_if)
{
    TRY_MRT(bcm_dax_mrt_iif_del(entry));
    bucket_of(entry).remove(entry);
    if (MrtEntry* const displaced = bcm_dax_mcast_mrt_get(entry.flow, input_vlan)) {
        DAX_ERR(Mcast, "the mrt entry has already exist!");
        bcm_dax_mrt_iif_del(*displaced);
        free_entry(*displaced);
    }
    entry.input_vlan = input_vlan;
    entry.ingress_if = ingress_if;
    bucket_of(entry).push_front(entry);

    TRY(_bcm_mcast_mrt_iif_update(entry, !shares_group(entry)));
    return restore_oifs(entry);
}

int bcm_dax_ipmc_iif_update(MrtEntry& entry, u32 ingress_if)
{
    const bcm_ipmc_addr_t before = ipmc_entry_of(entry);
    for (const int unit : units()) {
        if (unit_has_entry(unit, before))
            TRY_MRT(bcm_ipmc_remove(unit, &before));
    }
    TRY_MRT(add_ipmc_entry(ipmc_entry_for(entry.flow, ingress_if, entry.groupid)));
    entry.ingress_if = ingress_if;
    return 0;
}

int read_hit(const bcm_ipmc_addr_t& query, u32& answer)
{
    bool hit = false;
    for (const int unit : units()) {
        bcm_ipmc_addr_t ipmc = query;
        ipmc.flags |= BCM_IPMC_HIT | BCM_IPMC_HIT_QUERY;
        TRY_SDK(bcm_ipmc_find(unit, &ipmc), Mcast, "call %s err code:%d.", "bcm_ipmc_find(unit,&ipmc)", rv);
        if (ipmc.flags & BCM_IPMC_HIT) {
            DAX_DEBUG(Mcast, "unit :%d bhit", unit);
            hit = true;
        }
    }
    answer = hit;
    return 0;
}

} // namespace

MrtEntry* bcm_dax_mcast_mrt_get(const Flow& flow, u32 input_vlan)
{
    MrtEntry* const found = bucket_of(flow, input_vlan).find([&](const MrtEntry& entry) {
        return entry.flow == flow && entry.input_vlan == input_vlan;
    });
    if (!found)
        DAX_ERR(Mcast, "return null");
    return found;
}

int bcm_lom_mcast_mrt_iif_add(const McastMrtRecord* record)
{
    FAIL_IF(!record, Mcast, "NULL PARAM!");
    const McastIpType type = record->addresses.group_type;
    FAIL_IF(!is_ip_type(type) || record->addresses.source_type != type, Mcast, "bad ip type not v4 or v6 !");
    const auto vlans = allocate<VlanSet>(Tag::Mcast);
    FAIL_IF(!vlans, Mcast, "dax_malloc err!");
    // KEL is not told of an input interface that the chips cannot serve.
    TRY_SDK_AS(0, common_dax_vlan_id_get(record->ulInIf, *vlans), Mcast, "vlan get err!");
    return _bcm_lom_mcast_mrt_iif_add(*record, *vlans);
}

int bcm_lom_mcast_mrt_iif_del(const McastMrtRecord& record)
{
    const SdkSemaphoreGuard lock(m_semMrt);
    while (MrtEntry* const entry = mrt_ctrl.by_flow.find(lenient_flow_of(record.addresses))) {
        TRY_MRT(bcm_dax_mrt_iif_del(*entry));
        free_entry(*entry);
    }
    return 0;
}

int bcm_lom_mcast_mrt_iif_update(const McastMrtRecord* record)
{
    FAIL_IF(!record, Mcast, "NULL PARAM!");
    const DeviceRef new_input = device_by_index(record->ulInIfNEW);
    if (!new_input) {
        DAX_ERR(Mcast, "NULL dev");
        return 0;
    }
    const DeviceRef old_input = device_by_index(record->ulInIf);
    if (!old_input)
        return -1;
    u32 new_vlan = 0;
    FAIL_IF(common_dax_single_vlan_id_get(record->ulInIfNEW, new_vlan) != 0, Mcast, "vlan get err!");
    if (is_subinterface(*old_input))
        return 0;
    u32 old_vlan = 0; // no entry has this one
    common_dax_single_vlan_id_get(record->ulInIf, old_vlan);

    const SdkSemaphoreGuard lock(m_semMrt);
    MrtEntry* const entry = find_entry(record->addresses, old_vlan);
    if (!entry) {
        DAX_ERR(Mcast, "the mrt entry does not exist!");
        return 0;
    }
    const u32 ingress_if = ingress_if_of(*new_input, new_vlan);
    return ingress_if == entry->ingress_if ? 0 : move_entry(*entry, new_vlan, ingress_if);
}

int bcm_lom_mcast_hit_get(McastMrtHitRecord& record)
{
    const DeviceRef input = device_by_index(record.input_ifindex);
    FAIL_IF(!input, Mcast, "dev null !");
    if (is_loopback(*input)) {
        DAX_DEBUG(Mcast, "loopback port!");
        return 0;
    }
    u32 vlan = 0;
    common_dax_single_vlan_id_get(record.input_ifindex, vlan);

    const McastMrtAddresses& addresses = record.addresses;
    const SdkSemaphoreGuard lock(m_semMrt);
    if (!find_entry(addresses, vlan)) {
        DAX_ERR(Mcast, "the mrt entry does not exist:%ld!", vlan);
        return 0;
    }
    const Flow flow = Flow::of(addresses.source_type, addresses.source, addresses.group);
    return read_hit(ipmc_entry_for(flow, ingress_if_of(*input, vlan)), record.hit);
}

int bcm_dax_mrt_intf_change_notify(u32 vlan, u32 ingress_if)
{
    const SdkSemaphoreGuard lock(m_semMrt);
    for (MrtEntry& entry : mrt_ctrl.entries) {
        if (entry.input_vlan == vlan && entry.ingress_if != ingress_if)
            TRY(bcm_dax_ipmc_iif_update(entry, ingress_if));
    }
    return 0;
}

} // namespace dax
