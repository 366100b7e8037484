// The translate entries that were made for KEL, and the return IDs that name them.
#include "bcm_dax/vlan/xlate.h"

namespace dax {

namespace {

constexpr u32 pool_size = 4096;
constexpr u32 pool_limit = 8;

// A pool lives from its first index in use to its last.
struct VlanMapIdPool {
    ListLink<VlanMapIdPool> link;
    u32 pool_id;
    u32 idx_use_cnt;
    BitSet<pool_size>* idx_bmp;

    u32 pool_idx_min() const { return pool_id * pool_size; }
    u32 pool_idx_max() const { return pool_idx_min() + pool_size - 1; }
};

struct EgressKey {
    u32 ifindex;
    int key_type;
    u32 svlan;
    u32 cvlan;

    bool operator==(const EgressKey&) const = default;
};

constexpr EgressKey egress_key_of(const VlanXlateEntry& entry)
{
    return {entry.ifindex, entry.rule.key_type, entry.rule.svlan, entry.rule.cvlan};
}

struct VlanXlateRegistry {
    Index<VlanXlateEntry, &VlanXlateEntry::place, 2048> entries;
    Index<VlanXlateEntry, egress_key_of, 2048, &VlanXlateEntry::egress_link> egress_entries;
    BitSet<pool_limit> pool_ids;
    List<VlanMapIdPool> pools; // oldest first
    sal_sem_t semaphore;       // guards all of the above
    bool valid;
};

constinit VlanXlateRegistry vlan_map{};

int create_pool()
{
    const u32 pool_id = vlan_map.pool_ids.first_free();
    FAIL_IF(pool_id >= pool_limit, Qinq, "Err: no pool available!");
    Owned<VlanMapIdPool> pool = allocate<VlanMapIdPool>(Tag::Vlan);
    FAIL_IF(!pool, Qinq, "Err: pool malloc failed!");
    pool->idx_bmp = allocate<BitSet<pool_size>>(Tag::Vlan).release();
    FAIL_IF(!pool->idx_bmp, Qinq, "Err: bmp malloc failed!");
    pool->pool_id = pool_id;
    vlan_map.pool_ids.add(pool_id);
    vlan_map.pools.push_back(*pool.release());
    return 0;
}

void destroy_pool(VlanMapIdPool& pool)
{
    DAX_NOTICE(Qinq, "Pool: free pool %d", pool.pool_id);
    vlan_map.pools.remove(pool);
    vlan_map.pool_ids.remove(pool.pool_id);
    destroy(*pool.idx_bmp);
    destroy(pool);
}

// The lowest free index of the oldest pool that has one.
int bcm_vlan_mapping_id_get(u32& index)
{
    FAIL_IF(!vlan_map.valid, Qinq, "Err: vlan_map invalid!");
    const SdkSemaphoreGuard lock(vlan_map.semaphore);
    VlanMapIdPool* pool = vlan_map.pools.find([](const VlanMapIdPool& each) { return each.idx_use_cnt < pool_size; });
    if (!pool) {
        TRY(create_pool());
        pool = vlan_map.pools.last();
    }
    const u32 bit = pool->idx_bmp->first_free();
    FAIL_IF(bit == pool_size, Qinq, "Err: no   idx  available!");
    pool->idx_bmp->add(bit);
    ++pool->idx_use_cnt;
    index = pool->pool_idx_min() + bit;
    return 0;
}

int bcm_vlan_mapping_id_put(u32 index)
{
    FAIL_IF(!vlan_map.valid, Qinq, "Err: vlan_map invalid!");
    const SdkSemaphoreGuard lock(vlan_map.semaphore);
    VlanMapIdPool* const pool = vlan_map.pools.find(
        [&](const VlanMapIdPool& each) { return each.pool_idx_min() <= index && index <= each.pool_idx_max(); });
    if (!pool || !pool->idx_bmp->has(index % pool_size))
        return 0;
    pool->idx_bmp->remove(index % pool_size);
    if (--pool->idx_use_cnt == 0)
        destroy_pool(*pool);
    return 0;
}

void forget_entry(VlanXlateEntry& entry)
{
    vlan_map.entries.remove(entry);
    if (entry.direction == XlateDirection::Egress)
        vlan_map.egress_entries.remove(entry);
    destroy(entry);
}

} // namespace

int xlate_registry_init()
{
    vlan_map.semaphore = sal_sem_create("bcm_vlantrans_sem", sal_sem_counting, 1);
    FAIL_IF(!vlan_map.semaphore, Qinq, "no semaphore for the translate entries");
    vlan_map.valid = true;
    return 0;
}

int bcm_vlan_mapping_id_create()
{
    u32 index = 0;
    return bcm_vlan_mapping_id_get(index) == 0 ? static_cast<int>(index + 1) : no_return_id;
}

int bcm_vlan_mapping_id_free(int return_id)
{
    return bcm_vlan_mapping_id_put(static_cast<u32>(return_id) - 1);
}

int take_return_id(s32& return_id)
{
    const int fresh = bcm_vlan_mapping_id_create();
    FAIL_IF(fresh == no_return_id, Qinq, "Error, invalid return id!");
    return_id = fresh;
    return 0;
}

void record_entry(Owned<VlanXlateEntry> entry)
{
    const SdkSemaphoreGuard lock(vlan_map.semaphore);
    if (entry->direction == XlateDirection::Egress)
        vlan_map.egress_entries.insert(*entry);
    vlan_map.entries.insert(*entry.release());
}

int delete_entries(const XlateTarget& target, XlateDirection direction, int return_id, Unprogram unprogram)
{
    SdkSemaphoreGuard lock(vlan_map.semaphore);
    for (XlatePlace place{return_id, 0}; vlan_map.entries.find(place); ++place.ordinal) {
        // A place has several entries if another kind's delete has released the ID, and it was given out again.
        while (VlanXlateEntry* const entry = vlan_map.entries.find(place)) {
            if (const int status = unprogram(target, direction, entry->rule); status < 0)
                DAX_ERR(Qinq, "Error, delete vlan dtag failed! rv %d", status);
            forget_entry(*entry);
        }
    }
    lock.unlock();
    return bcm_vlan_mapping_id_free(return_id);
}

int delete_single_entry(const XlateTarget& target, u32 ifindex, int return_id)
{
    SdkSemaphoreGuard lock(vlan_map.semaphore);
    VlanXlateEntry* entry = vlan_map.entries.find({return_id, 0});
    while (entry && entry->ifindex != ifindex)
        entry = vlan_map.entries.find_next(*entry);
    if (!entry)
        return 0;
    TRY_SDK(target.remove(XlateDirection::Ingress, entry->rule), Qinq, "Error, delete vlan_xlate failed! rv=%d", rv);
    forget_entry(*entry);
    lock.unlock();
    bcm_vlan_mapping_id_free(return_id);
    return 0;
}

bool bcm_qinq_priority_tagged_check(const net_device& dev, u32 svlan)
{
    const SdkSemaphoreGuard lock(vlan_map.semaphore);
    return vlan_map.egress_entries.find({dev.ifindex, bcmVlanTranslateKeyPortDouble, svlan, 0}) != nullptr;
}

std::optional<u16> vlan_egress_translation(u32 ifindex, u16 svlan)
{
    const SdkSemaphoreGuard lock(vlan_map.semaphore);
    const VlanXlateEntry* const entry = vlan_map.egress_entries.find({ifindex, bcmVlanTranslateKeyPortOuter, svlan, 0});
    if (!entry)
        return {};
    const XlateRule& rule = entry->rule;
    DAX_DEBUG(RxTx, "vlan translate %d cvlan %d", svlan, rule.cvlan);
    DAX_DEBUG(RxTx, "Qinq cvlan %d outer_vlan %d svlan %d inner_vlan %d", rule.cvlan, rule.outer_vlan, rule.svlan,
              rule.inner_vlan);
    return static_cast<u16>(rule.outer_vlan != 0 ? rule.outer_vlan : rule.inner_vlan);
}

} // namespace dax
