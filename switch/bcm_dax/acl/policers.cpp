// KEL's numbered policers, and the SDK policers that entries are metered by.
#include "bcm_dax/acl/engine.h"
#include "bcm_dax/qos/qos.h"
#include "common/device.h"

namespace dax {
namespace {

constexpr u32 first_self_defined_id = 129;
constexpr u32 policer_kind_2 = 2;

// The ids that the engine has given out.
struct SelfDefinedId {
    ListLink<SelfDefinedId> link;
    u32 ulPolicerID;
};
List<SelfDefinedId> lstpolicers;

// Above max_policer_id when all are taken.
u32 lowest_free_id()
{
    BitSet<max_policer_id + 1> taken{};
    for (const SelfDefinedId& node : lstpolicers) {
        DAX_NOTICE(Acl, "policerid_tmp->ulPolicerID: %ld", node.ulPolicerID);
        taken.add(node.ulPolicerID);
    }
    return taken.first_free(first_self_defined_id);
}

int store_config(u32 id, AclPolicerCfg& config)
{
    AclPolicerCfg*& stored = acl_control.policers[id].config;
    if (!stored)
        stored = allocate<AclPolicerCfg>(Tag::Acl).release();
    FAIL_IF(!stored, Acl, "malloc  fail.");
    config.id = id;
    *stored = config;
    return 0;
}

int store_under_new_id(AclPolicerCfg& config)
{
    const u32 id = lowest_free_id();
    FAIL_IF(id > max_policer_id, Acl, "policer id error.");
    Owned<SelfDefinedId> node = allocate<SelfDefinedId>(Tag::Acl);
    if (!node)
        return -1;
    DAX_NOTICE(Acl, "self define policer id: %ld", id);
    TRY(store_config(id, config));
    node->ulPolicerID = id;
    lstpolicers.push_back(*node.release());
    return 0;
}

// An SDK policer that entries still use goes with the last of them.
void delete_config(u32 id)
{
    PolicerSlot& slot = acl_control.policers[id];
    if (!slot.config)
        return;
    destroy(*slot.config);
    slot = {};
    if (SelfDefinedId* const node =
            lstpolicers.find([&](const SelfDefinedId& each) { return each.ulPolicerID == id; })) {
        lstpolicers.remove(*node);
        destroy(*node);
    }
}

void print_config(const AclPolicerCfg& config)
{
    printk("<6>policer id\t:%ld.\r\n", config.id);
    printk("<6>type\t:%ld.\r\n", config.type);
    printk("<6>mode\t:%ld.\r\n", config.mode);
    printk("<6>blind\t:%s.\r\n", config.blind ? "YES" : "NO");
    printk("<6>cir\t:%ld.\r\n", config.cir);
    printk("<6>cbs\t:%ld.\r\n", config.cbs);
    printk("<6>eir\t:%ld.\r\n", config.eir);
    printk("<6>ebs\t:%ld.\r\n", config.ebs);
    printk("<6>pir\t:%ld.\r\n", config.pir);
    printk("<6>pbs\t:%ld.\r\n", config.pbs);
}

// Lowers the stored rates, and so those of every later rule too.
int fit_to_interface(AclPolicerCfg& config, u32 ifindex)
{
    const DeviceRef dev = device_by_index(ifindex);
    FAIL_IF(!dev, Acl, "net dev is NULL.");
    if (log_enabled(LogModule::Fp, LogLevel::Debug))
        print_config(config);
    if (is_port(*dev)) {
        const u32 limit_kbps = port_bandwidth_limit_kbps(*priv_of(*dev));
        for (u32* const rate : {&config.cir, &config.eir, &config.pir})
            *rate = std::min(*rate, limit_kbps);
    }
    return 0;
}

int translate_config(const AclPolicerCfg& config, bcm_policer_config_t& meter)
{
    meter = committed_rate(config.cir, config.cbs * kbit_per_kbyte, config.blind ? BCM_POLICER_COLOR_BLIND : 0);
    const auto second_bucket = [&](bcm_policer_mode_t mode, u32 rate_kbps, u32 burst_kbyte) {
        meter.mode = mode;
        meter.peak_kbps = rate_kbps;
        meter.peak_burst_kbit = burst_kbyte * kbit_per_kbyte;
        return 0;
    };
    switch (config.mode) {
    case AclPolicerMode::Flow: return 0;
    case AclPolicerMode::SingleRate: return second_bucket(BCM_POLICER_SINGLE_RATE, 0, config.ebs);
    case AclPolicerMode::PeakRate: return second_bucket(BCM_POLICER_PEAK_RATE, config.pir, config.pbs);
    case AclPolicerMode::ExcessRate: return second_bucket(BCM_POLICER_EXCESS_RATE, config.eir, config.ebs);
    case AclPolicerMode::Coupled: return second_bucket(BCM_POLICER_COUPLED, config.eir, config.ebs);
    }
    DAX_ERR(Acl, "err, unknown policer mode: %ld.", config.mode);
    return -1;
}

} // namespace

AclPolicerCfg* policer_config_of(u32 policer_id)
{
    return policer_id <= max_policer_id ? acl_control.policers[policer_id].config : nullptr;
}

int bcm_dax_acl_policer_set(AclPolicerCfg* config, bool set)
{
    FAIL_IF(!config, Acl, "para null.");
    DAX_NOTICE(Acl, "entry: kel policer id: %ld. setflag: %d", config->id, set);
    FAIL_IF(config->id > max_policer_id, Acl, "policer id error.");
    if (set)
        return config->id == 0 ? store_under_new_id(*config) : store_config(config->id, *config);
    delete_config(config->id);
    return 0;
}

int _bcm_acl_act_police(Translation& t, u32 action)
{
    const AclActions& actions = t.rule.action;
    const std::array<u32, meter_levels> ids = {actions.policer_id, actions.hierarchical_policer_id};
    const u32 level = action == acl_action::CAR ? first_level : second_level;
    DAX_NOTICE(Acl, "kel_policer_id: %ld", ids[level]);
    AclPolicerCfg* const config = policer_config_of(ids[level]);
    FAIL_IF(!config, Acl, " policer be null!!!");
    if (t.acl.ulIfIndex != 0)
        TRY(fit_to_interface(*config, t.acl.ulIfIndex));
    FAIL_IF(level == first_level && actions.has_any(acl_action::CAR_HIERARCHY) && config->mode != AclPolicerMode::Flow,
            Acl, "Microflow policer mode error, must be flow!!!");
    TRY(translate_config(*config, t.fp.policer[level]));

    const bool shared = config->type != AclPolicerType::PerFlow;
    const int existing = shared ? acl_control.policers[ids[level]].bcm_pol : 0;
    if (shared && existing == 0 && actions.policer_kind == policer_kind_2)
        t.fp.policer[level].flags |= BCM_POLICER_SHARED_KIND_2;
    DAX_NOTICE(Acl, "bcm_policer id:%d.", existing);

    // The policer's type, not the action, says at which level it is kept. An update does not change an entry's meters.
    const u32 kept_at = config->type == AclPolicerType::SecondLevel ? second_level : first_level;
    if (!t.ace.in_hardware())
        t.ace.meter[kept_at] = {.kel_pol = ids[kept_at], .bcm_pol = existing};
    return 0;
}

int _bcm_fp_police_create(AceNode& ace, fp_rule_param_t& fp, u32 level)
{
    DAX_NOTICE(Fp, "Entry, bcm_pol_id: %d, bcm_hpol_id: %d", ace.meter[first_level].bcm_pol,
               ace.meter[second_level].bcm_pol);
    int& id = ace.meter[level].bcm_pol;
    if (id == 0) {
        bcm_policer_config_t config = fp.policer[level];
        const auto create = [&](int unit) {
            if (unit != 0)
                config.flags |= BCM_POLICER_WITH_ID;
            return bcm_policer_create(unit, &config, &id);
        };
        TRY_SDK(create_on_units(id, bcm_policer_destroy, create), Fp, "err, bcm policer create: %d.", rv);
    }
    for (const int unit : units()) {
        TRY_SDK(bcm_field_entry_policer_attach(unit, ace.entry_id, static_cast<int>(level), id), Fp,
                "err, bcm policer atach: %d.", rv);
    }
    fp.policer_id[level] = id;
    DAX_NOTICE(Fp, "Exit, ace->bcm_pol: %d, ace->bcm_hpol: %d", ace.meter[first_level].bcm_pol,
               ace.meter[second_level].bcm_pol);
    return 0;
}

// For the meter of a new entry: takes a reference on its slot, which the first user fills.
void share_policer(AceMeter& meter)
{
    const AclPolicerCfg* const config = policer_config_of(meter.kel_pol);
    if (meter.bcm_pol == 0 || !config || config->type == AclPolicerType::PerFlow)
        return;
    PolicerSlot& slot = acl_control.policers[meter.kel_pol];
    if (slot.references == 0)
        slot.bcm_pol = meter.bcm_pol;
    meter.counted = slot.bcm_pol == meter.bcm_pol;
    slot.references += meter.counted;
}

int _bcm_acl_policer_del(AceMeter& meter)
{
    AceMeter gone = std::exchange(meter, {});
    if (gone.bcm_pol == 0)
        return 0;
    FAIL_IF(gone.kel_pol > max_policer_id, Acl, "unit:%d, policer id %ld .", 0, gone.kel_pol);
    PolicerSlot& slot = acl_control.policers[gone.kel_pol];
    if (slot.bcm_pol == gone.bcm_pol) {
        if (!gone.counted || --slot.references != 0)
            return 0;
        slot.bcm_pol = 0;
    }
    discard_on_units(gone.bcm_pol, bcm_policer_destroy);
    return 0;
}

} // namespace dax
