// The life of an entry in the field processor.
#include "bcm_dax/acl/engine.h"

namespace dax {
namespace {

// A rule that names no port is for all of them, which the VLAN stage can only say as "not from a HiGig port".
void _bcm_fp_qualify_adjust(fp_rule_param_t& fp)
{
    DAX_NOTICE(Fp, "Entry, pstFpRule:0x%p.", &fp);
    const auto& used = fp.stMatch.qualifiers;
    if (fp.stage == FpStage::Ingress && !used.has(FpQualifier::InPorts)) {
        fp.match_all_in_ports();
        DAX_NOTICE(Fp, "Port bitmap: all ports.");
    } else if (fp.stage == FpStage::Vlan && !used.has(FpQualifier::InPort) && !used.has(FpQualifier::HiGig)) {
        fp.match_higig(false);
        DAX_NOTICE(Fp, "Port bitmap: all ports.");
    }
    DAX_NOTICE(Fp, "Exit, OK.");
}

void _bcm_fp_counter_meter_calc_enable(const AceNode& ace, const FpActions& action)
{
    const FpStage stage = _bcm_fp_stage_get(ace.tmplt);
    const auto& has = action.actions;
    const bool counter =
        stage == FpStage::Ingress && (has.has(FpAction::UpdateCounter) || has.has(FpAction::ReserveCounter));
    const bool meter =
        stage == FpStage::Egress && ((has.has(FpAction::Meter) && ace.meter[first_level].bcm_pol == 0) ||
                                     (has.has(FpAction::MeterLinking) && ace.meter[second_level].bcm_pol == 0));
    bcm_esw_field_free_counter_calc(counter);
    DAX_NOTICE(Fp, "%s", counter ? "enable counter calc." : "disable counter calc.");
    bcm_esw_field_free_meter_calc(meter);
    DAX_NOTICE(Fp, "%s", meter ? "enable meter calc." : "disable meter calc.");
}

int find_group_with_room(const AceNode& ace, FpGroupNode*& group)
{
    group = _bcm_fp_group_get(ace.tmplt);
    if (!group) {
        DAX_NOTICE(Fp, "create new group.");
        if (const int status = _bcm_fp_group_create(ace.tmplt, false, &group); status != 0) {
            DAX_ERR(Fp, "err, group create fail.");
            if (status == BCM_E_RESOURCE)
                DAX_ERR(Fp, "err, ulErrFlag %d.", AclError::NoResources);
            return status;
        }
    }
    FpResource resource{};
    bcm_fp_resrc_get(_bcm_fp_stage_get(ace.tmplt), ace.tmplt, resource);
    if (resource.free == 0) {
        DAX_ERR(Fp, "err, the resource has been exhausted.");
        return BCM_E_RESOURCE;
    }
    return 0;
}

int create_on_unit(int unit, int gid, int& id)
{
    if (unit == 0) {
        TRY_SDK(bcm_field_entry_create(unit, gid, &id), Fp, "Error: bcm_field_entry_create unit:%d, group: %d\n", unit,
                gid);
        return 0;
    }
    TRY_SDK(bcm_field_entry_create_id(unit, gid, id), Fp,
            "Error: bcm_field_entry_create_id unit:%d, group: %d, entry: %d.", unit, gid, id);
    return 0;
}

int create_entry(AceNode& ace, FpGroupNode& group)
{
    int& id = ace.entry_id;
    TRY(create_on_units(id, bcm_field_entry_destroy, [&](int unit) { return create_on_unit(unit, group.gid, id); }));
    DAX_NOTICE(Fp, "entry id:%d.", id);
    ace.group = &group;
    ++group.entry_count;
    return 0;
}

int qualify(AceNode& ace, FpMatch& match)
{
    const FpGroupNode* const group = group_of(ace);
    if (!group)
        return -1;
    if (match.user.id[0] == 0)
        match.user.id[0] = group->udf_id[0];
    return _bcm_fp_match_qualify(ace, match);
}

template<typename... Arguments>
int on_installed_units(const AceNode& ace, int (*call)(int unit, int entry, Arguments...), Arguments... arguments)
{
    return on_units([&](int unit) { return ace.skipped[unit] ? 0 : call(unit, ace.entry_id, arguments...); });
}

int program_entry(AceNode& ace, fp_rule_param_t& fp)
{
    TRY(on_units([&](int unit) { return bcm_field_entry_prio_set(unit, ace.entry_id, fp.priority); }));
    TRY(qualify(ace, fp.stMatch));
    TRY(_bcm_fp_action_set(ace, fp));
    return on_installed_units(ace, bcm_field_entry_install);
}

// A unit that lacks the object is fine, so that a delete that failed halfway can be repeated.
int destroy_on_units(int& id, int (*destroy)(int unit, int id))
{
    if (id == 0)
        return 0;
    for (const int unit : units()) {
        const int status = destroy(unit, id);
        TRY_FIELD(status == BCM_E_NOT_FOUND ? 0 : status);
    }
    id = 0;
    return 0;
}

// Frees the ranges that the match no longer checks, or checks with other bounds; the qualification makes them anew.
int release_unused_ranges(AceNode& ace, const FpMatch& match)
{
    for (const u32 type : Range(0U, fp_range_types)) {
        if (std::find(match.rng_chk.begin(), match.rng_chk.end(), ace.range[type]) == match.rng_chk.end())
            TRY(destroy_on_units(ace.range_id[type], bcm_field_range_destroy));
    }
    return 0;
}

} // namespace

FpGroupNode* group_of(const AceNode& ace)
{
    if (!ace.group)
        DAX_ERR(Fp, "Assertion : %s.", "NULL != ace->group");
    return ace.group;
}

int bcm_fp_rule_create(AceNode& ace, fp_rule_param_t& fp)
{
    _bcm_fp_qualify_adjust(fp);
    FpGroupNode* group = nullptr;
    TRY(find_group_with_room(ace, group));
    _bcm_fp_counter_meter_calc_enable(ace, fp.stAction);
    TRY(create_entry(ace, *group));

    if (const int status = program_entry(ace, fp); status != 0) {
        DAX_ERR(Fp, "error code: %d, %s.", status, bcm_errmsg(status));
        bcm_fp_rule_delete(ace);
        return -1;
    }
    DAX_NOTICE(Fp, "Exit, OK.");
    return 0;
}

int bcm_fp_rule_update(AceNode& ace, fp_rule_param_t& fp, u32 valid)
{
    DAX_NOTICE(Fp, "entry:%d, bValid:%d.\n\n", ace.entry_id, valid);
    TRY_STEP(qualify(ace, fp.stMatch), Fp, "_bcm_fp_match_qualify(ace, &(ace->fp_param->stMatch))");
    TRY_FIELD(on_installed_units(ace, bcm_field_entry_reinstall));
    TRY_FIELD(on_installed_units(ace, bcm_field_entry_enable_set, static_cast<int>(valid)));
    DAX_NOTICE(Fp, "Exit, OK.");
    return 0;
}

// For a rule that is set again: what it no longer names must not stay in the entry's match. The qualifiers are
// cleared before the ranges go, so that what is staged for the entry names no range that is gone.
int bcm_fp_rule_rematch(AceNode& ace, fp_rule_param_t& fp, u32 valid)
{
    _bcm_fp_qualify_adjust(fp);
    TRY_FIELD(on_units([&](int unit) { return bcm_field_qualify_clear(unit, ace.entry_id); }));
    TRY(release_unused_ranges(ace, fp.stMatch));
    return bcm_fp_rule_update(ace, fp, valid);
}

int bcm_fp_rule_delete(AceNode& ace)
{
    DAX_NOTICE(Fp, "entry:%d.", ace.entry_id);
    FpGroupNode* const group = group_of(ace);
    if (!group)
        return -1;
    for (int& range : ace.range_id)
        TRY(destroy_on_units(range, bcm_field_range_destroy));
    TRY(destroy_on_units(ace.entry_id, bcm_field_entry_destroy));
    discard_on_units(ace.sid, bcm_field_stat_destroy);

    ace.group = nullptr;
    if (--group->entry_count == 0 && !group->permanent)
        _bcm_fp_group_delete(*group);
    return 0;
}

} // namespace dax
