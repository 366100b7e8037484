// Field-processor groups: one for each template in use, made by its first entry and destroyed with its last.
#include "bcm_dax/acl/engine.h"
#include "common/lock.h"
#include "common/undo.h"

namespace dax {

List<FpGroupNode> fp_ctrl;

namespace {

void _bcm_fp_group_init(FpTemplate tmplt)
{
    if (_bcm_fp_group_create(tmplt, true, nullptr) != 0)
        DAX_BANNER("group create err, template:%d.", tmplt);
}

int create_in_hardware(FpGroupNode& group, const bcm_field_qset_t& qset)
{
    const int priority = group_priority_of(group.tmplt);
    int gid = 0;
    {
        const InterruptsOff quiet;
        TRY_SDK_AS(rv, bcm_field_group_create(0, qset, priority, &gid), Fp, "err, field new_g create error.rv:%d.", rv);
    }
    group.gid = gid;
    for (const int unit : Range(1, dax_switch_num_get())) {
        TRY_SDK_AS(rv, bcm_field_group_create_id(unit, qset, priority, gid), Acl,
                   "Error bcm_field_group_create_id unit: %d rv= %d group: %d\n", unit, rv, gid);
    }
    return 0;
}

} // namespace

// The system's own rules must find their groups whatever KEL's ACLs have taken.
int bcm_fp_init()
{
    _bcm_fp_group_init(FP_TMPLT_IFP_SYS);
    _bcm_fp_group_init(FP_TMPLT_IPSG);
    return 0;
}

FpGroupNode* _bcm_fp_group_get(FpTemplate tmplt)
{
    DAX_NOTICE(Fp, "tmplt:%d.", tmplt);
    return fp_ctrl.find([&](const FpGroupNode& group) { return group.tmplt == tmplt; });
}

int _bcm_fp_group_create(FpTemplate tmplt, bool permanent, FpGroupNode** created)
{
    DAX_NOTICE(Fp, "entry, template:%d.", tmplt);
    FAIL_IF(tmplt >= FP_TMPLT_COUNT, Fp, "err, tmplt is larger than FP_TMPLT_COUNT.");

    FpGroupNode* const group = allocate<FpGroupNode>(Tag::Acl).release();
    FAIL_IF(!group, Fp, "err, malloc error.");
    group->tmplt = tmplt;
    group->permanent = permanent;
    fp_ctrl.push_back(*group);
    Undo delete_group([&] { _bcm_fp_group_delete(*group); });

    bcm_field_qset_t qset;
    TRY_SDK(_bcm_fp_qset_create(*group, qset), Fp, "error code: %d, %s.", rv, bcm_errmsg(rv));
    TRY(create_in_hardware(*group, qset));
    delete_group.cancel();
    if (created)
        *created = group;
    return 0;
}

int _bcm_fp_group_delete(FpGroupNode& group)
{
    int status = 0;
    if (group.gid != 0) {
        for (const int unit : units()) {
            status = bcm_field_group_destroy(unit, group.gid);
            DAX_NOTICE(Fp, "gnode->gid:%d, rc:%d.", group.gid, status);
        }
    }
    for (int& id : group.udf_id)
        discard_on_units(id, bcm_field_data_qualifier_destroy);
    fp_ctrl.remove(group);
    destroy(group);
    return status == BCM_E_NOT_FOUND ? 0 : status;
}

} // namespace dax
