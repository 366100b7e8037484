#include "bcm_dax/workaround/workaround.h"
#include "common/config.h"
#include "common/lock.h"
#include "common/log.h"
#include "common/wire.h"

#include <algorithm>

namespace dax {
namespace {

constexpr char config_key[] = "mac_exclude_set";

u32 wa_mac_exlude_en;

// Filled from the front; a zero address is a free slot.
std::array<MacAddress, 30> smac_exclude_drop;
spinlock_t slots_lock; // guards the slots against the receive path

void restart(bool on)
{
    {
        const SpinLockGuard lock(slots_lock);
        smac_exclude_drop = {};
    }
    dax_config_set(dax_config_file, config_key, on ? "y" : "n");
}

bool wa_mac_russia_acl_enable()
{
    char value = 0;
    dax_config_get(dax_config_file, config_key, &value, sizeof(value));
    return value == 'y';
}

MacAddress* slot_holding(const MacAddress& mac)
{
    auto* const slot = std::find(smac_exclude_drop.begin(), smac_exclude_drop.end(), mac);
    return slot == smac_exclude_drop.end() ? nullptr : slot;
}

} // namespace

void wa_mac_russia_mac_exclude_init()
{
    restart(false);
}

int wa_mac_russia_mac_exclude_set(u32 enable)
{
    wa_mac_exlude_en = enable;
    restart(enable != 0);
    return 0;
}

void wa_mac_russia_acl_set(FpTemplate tmplt, AclActions& actions)
{
    using namespace acl_action;
    DAX_NOTICE(Mac, "template %d, actions 0x%x", tmplt, actions.flags);
    const bool is_mac_rule = tmplt == FP_TMPLT_IFP_MAC || tmplt == FP_TMPLT_IFP_MAC_TR;
    // The stored setting comes last, since it costs a file read.
    if (!wa_mac_exlude_en || !is_mac_rule || !actions.has_any(DROP) || actions.has_any(COPY_TO_CPU) ||
        !wa_mac_russia_acl_enable())
        return;
    actions.flags = (actions.flags | COPY_TO_CPU | CPU_COSQ) & ~DNSW_CPU;
    actions.cos = mac_exclusion_queue;
}

void wa_mac_russia_net_set(const u8* frame)
{
    if (!wa_mac_exlude_en)
        return;
    const MacAddress source = load_mac(frame + frame_offset::source);
    const SpinLockGuard lock(slots_lock);
    MacAddress* const slot = slot_holding(source) ? nullptr : slot_holding({});
    if (!slot)
        return;
    *slot = source;
    DAX_NOTICE(Mac, "new mac<jj> s%d MAC=%02x:%02x:%02x:%02x:%02x:%02x\r\n",
               static_cast<int>(slot - smac_exclude_drop.data()), MAC_BYTES(source));
}

bool wa_mac_russia_exlude_addr_find(const bcm_l2_addr_t& entry)
{
    if (!wa_mac_exlude_en)
        return false;
    const SpinLockGuard lock(slots_lock);
    return slot_holding(entry.mac) != nullptr;
}

} // namespace dax
