// The chips' VLAN table: creating and destroying VLANs, and their MAC learning.
#include "bcm_dax/core/core.h"
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/vlan/stg.h"
#include "common/memory.h"
#include "common/status.h"
#include "kernel/memory.h"
#include "kernel/workqueue.h"
#include "sdk/soc.h"
#include "sdk/vlan.h"

namespace dax {

namespace {

// A flush walks the whole MAC table, so those of a deleted list are spread out in time.
constexpr u32 flush_spacing_jiffies = 20;
// After a list of a multiple of this many VLANs more are likely to follow, and their flushes queue up behind.
constexpr u32 full_batch_vlans = 500;

// The place in that queue of the next flush.
u32 cnt_vid;

struct vlan_mac_flush_work_t {
    delayed_work work;
    u32 vlan;
};
static_assert(offsetof(vlan_mac_flush_work_t, work) == 0);

void flush_dynamic_macs(u32 vlan)
{
    bcm_dax_mac_del_quick({.vlan = vlan}, MacQuickDelete::Vlan);
}

void bcm_dax_vlan_mac_delete(work_struct* work)
{
    const Owned<vlan_mac_flush_work_t, kfree> flush(reinterpret_cast<vlan_mac_flush_work_t*>(work));
    flush_dynamic_macs(flush->vlan);
}

// Without memory there is no flush, and the entries are left to age out.
void schedule_mac_flush(u32 vlan)
{
    auto flush = adopt<vlan_mac_flush_work_t, kfree>(kmalloc(sizeof(vlan_mac_flush_work_t), gfp_kernel));
    if (!flush)
        return;
    flush->vlan = vlan;
    init_delayed_work(&flush->work, bcm_dax_vlan_mac_delete);
    schedule_delayed_work(&flush.release()->work, cnt_vid++ * flush_spacing_jiffies);
}

int add_cpu_and_stacking_ports(u32 vlan)
{
    for (const int unit : units()) {
        const PortBitmap stacking = soc_pbmp_stacking(unit);
        TRY_CALL(bcm_vlan_port_add(unit, vlan, stacking | PortBitmap::of(soc_cpu_port(unit)), stacking), Vlan);
    }
    return 0;
}

int init_control_record(u32 vlan)
{
    bcm_vlan_control_vlan_t control{};
    TRY_CALL(bcmx_vlan_control_vlan_get(vlan, &control), Vlan);
    control.forwarding_vlan = static_cast<u16>(vlan);
    control.ingress_if = vlan;
    TRY_CALL(bcmx_vlan_control_vlan_set(vlan, control), Vlan);
    return 0;
}

// Answers with the SDK's result.
int set_learning(u32 vlan, bool on)
{
    bcm_vlan_control_vlan_t control{};
    TRY(bcm_vlan_control_vlan_get(0, vlan, &control));
    control.flags = on ? control.flags & ~BCM_VLAN_LEARN_DISABLE : control.flags | BCM_VLAN_LEARN_DISABLE;
    return bcmx_vlan_control_vlan_set(vlan, control);
}

} // namespace

int bcm_dax_vlan_create(u32 vlan)
{
    TRY_SDK(bcmx_vlan_create(vlan), Vlan, "create vlan: %lu failed, return: %d", vlan, rv);
    TRY(add_cpu_and_stacking_ports(vlan));
    TRY(init_control_record(vlan));
    vlanbmp.add_atomically(vlan);
    FAIL_IF(stgSetStgVlan(vlan) != 0, Vlan, "vlan %lu could not join its STG", vlan);
    return 0;
}

int bcm_dax_vlan_delete(u32 vlan)
{
    if (subvlan_bmp.has(vlan))
        return 0;
    TRY_CALL(bcmx_vlan_destroy(vlan), Vlan);
    flush_dynamic_macs(vlan);
    vlanbmp.remove_atomically(vlan);
    return 0;
}

int bcm_dax_vlanlst_create(const VlanList& vlans)
{
    for (const u32 vlan : vlans)
        FAIL_IF(bcm_dax_vlan_create(vlan) != 0, Vlan, "create vlan [%lu] err.", vlan);
    return 0;
}

int bcm_dax_vlanlst_delete(const VlanList& vlans)
{
    for (const u32 vlan : vlans) {
        TRY_CALL(bcmx_vlan_destroy(vlan), Vlan);
        vlanbmp.remove_atomically(vlan);
        schedule_mac_flush(vlan);
    }
    if (cnt_vid % full_batch_vlans != 0)
        cnt_vid = 0;
    return 0;
}

int bcm_dax_vlan_learn_enable(const VlanLearnRequest& request)
{
    const bool on = request.mode != kel_disabled;
    TRY_SDK(set_learning(request.vlan, on), Vlan, "set vlan %d learn enable %d error! return:%d", request.vlan,
            request.mode, rv);
    if (!on)
        flush_dynamic_macs(request.vlan);
    return 0;
}

} // namespace dax
