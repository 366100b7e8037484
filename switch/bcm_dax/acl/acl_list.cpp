// The engine's start-up, and its lists of ACLs and entries.
#include "bcm_dax/acl/engine.h"
#include "sdk/port.h"
#include "sdk/soc.h"
#include "sdk/switch.h"

namespace dax {

constinit AclControl acl_control{};

namespace {

// Their meaning is not known; the engine sets them once, at start-up.
constexpr int switch_control_acl_start = 481;
constexpr int port_control_acl_start = 18;

// Lets the search for a free id pass over those in use a word at a time. Higher ids are looked up one by one.
constinit BitSet<16384> low_ids_in_use{};

u32 _bcm_acl_id_create()
{
    const u32 first = acl_control.last_acl_id + 1;
    u32 id = std::max(first, low_ids_in_use.first_free(first));
    while (_bcm_acl_find(id))
        ++id;
    return acl_control.last_acl_id = id;
}

int _bcm_acl_ace_delete(AceNode& ace)
{
    if (ace.in_hardware())
        TRY_STEP(bcm_fp_rule_delete(ace), Acl, "bcm_fp_rule_delete(ace)");
    TRY_STEP(_bcm_acl_policer_del(ace.meter[first_level]), Acl, "_bcm_acl_policer_del(ace->kel_pol, ace->bcm_pol)");
    TRY_STEP(_bcm_acl_policer_del(ace.meter[second_level]), Acl, "_bcm_acl_policer_del(ace->kel_hpol, ace->bcm_hpol)");
    return 0;
}

} // namespace

int bcm_acl_init()
{
    bcm_fp_init();
    bcmx_switch_control_set(switch_control_acl_start, 1);
    for (const int unit : units()) {
        for (const int port : PortBitmap(soc_pbmp_ports(unit)) & soc_pbmp_ethernet(unit))
            bcm_port_control_set(unit, port, port_control_acl_start, 0);
    }
    acl_control.lock = sal_mutex_create("bcm_acl_sem");
    FAIL_IF(!acl_control.lock, Acl, "create acl sem fail.");
    return 0;
}

AclNode* _bcm_acl_find(u32 acl_id)
{
    return acl_control.by_id.find(acl_id);
}

AclNode* _bcm_dax_acl_find(const AclDaxContext_t& context)
{
    return acl_control.by_context.find(context);
}

AceNode* _bcm_dax_ace_find(const AclNode& acl, const AclRuleKey& key)
{
    AceNode* const ace = acl_control.aces.find({acl.acl_id, key});
    if (ace)
        DAX_NOTICE(Acl, "find  ace");
    return ace;
}

AclNode* add_acl(const AclDaxContext_t& context)
{
    AclNode* const acl = allocate<AclNode>(Tag::Acl).release();
    if (!acl) {
        DAX_ERR(Acl, "err: acl node malloc fail.");
        return nullptr;
    }
    acl->acl_id = _bcm_acl_id_create();
    low_ids_in_use.add(acl->acl_id);
    acl->context = context;
    acl_control.acls.push_back(*acl);
    acl_control.by_id.insert(*acl);
    if (context.is_given())
        acl_control.by_context.insert(*acl);
    return acl;
}

AceNode* add_ace(AclNode& acl, u32 ace_id, const AclRuleKey& key)
{
    AceNode* const ace = allocate<AceNode>(Tag::Acl).release();
    if (!ace) {
        DAX_ERR(Acl, "err: ace node malloc fail.");
        return nullptr;
    }
    ace->ace_id = ace_id;
    ace->key = {acl.acl_id, key};
    acl.aces.push_back(*ace);
    acl_control.aces.insert(*ace);
    return ace;
}

int remove_ace(AclNode& acl, AceNode& ace)
{
    TRY(_bcm_acl_ace_delete(ace));
    acl_control.aces.remove(ace);
    acl.aces.remove(ace);
    destroy(ace);
    return 0;
}

bool remove_acl_if_empty(AclNode& acl)
{
    if (!acl.aces.empty())
        return false;
    // The freed id is the next one given out.
    if (acl.acl_id <= acl_control.last_acl_id)
        acl_control.last_acl_id = acl.acl_id - 1;
    low_ids_in_use.remove(acl.acl_id);
    acl_control.by_context.remove(acl);
    acl_control.by_id.remove(acl);
    acl_control.acls.remove(acl);
    destroy(acl);
    return true;
}

} // namespace dax
