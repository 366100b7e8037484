// The allocator of multicast group ids.
#include "bcm_dax/mcast/group_id.h"

#include "common/lock.h"
#include "common/status.h"

namespace dax {

BitSet<mcast_gid_count> gid_free_bmp;

namespace {

sal_sem_t gid_mutex; // guards gid_free_bmp

int bcm_gid_free(int id)
{
    // The cast turns a negative id into a huge number, so one comparison refuses both ends: -1
    // becomes 4294967295.
    if (static_cast<u32>(id) >= mcast_gid_count) {
        DAX_ERR(Mcast, "invalid vidx %d", id);
        return BCM_E_PARAM;
    }
    gid_free_bmp.remove(static_cast<u32>(id));
    return 0;
}

} // namespace

int bcm_mcast_gid_init()
{
    // Starts at 1, that is free, so that the first guard can take it.
    gid_mutex = sal_sem_create("bcm_gid_sem", sal_sem_binary, 1);
    FAIL_IF(!gid_mutex, Mcast, "Create gid_mutex failed!");
    return 0;
}

int bcm_mcast_gid_alloc(u32& id)
{
    const SdkSemaphoreGuard lock(gid_mutex);
    const u32 lowest = gid_free_bmp.first_free();
    // first_free answers with the size of the set when every bit is taken.
    if (lowest == mcast_gid_count)
        return BCM_E_RESOURCE;
    gid_free_bmp.add(lowest);
    id = lowest;
    return 0;
}

void bcm_mcast_gid_free(int id)
{
    const SdkSemaphoreGuard lock(gid_mutex);
    // A bad id is logged there, but the caller is not told.
    bcm_gid_free(id);
}

} // namespace dax
