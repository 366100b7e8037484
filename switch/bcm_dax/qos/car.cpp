// CAR, which polices an interface with a two-rate meter, and hierarchical CAR, whose children share a parent meter.
#include "bcm_dax/qos/internal.h"
#include "common/list.h"
#include "common/lock.h"
#include "common/undo.h"

namespace dax {
namespace {

// Turns KEL's rate limits into filter rules with meters. Plain CAR makes one rule for each request
// and returns its ACL id in ulDaxContext, which deletion takes back. Hierarchical CAR makes one
// rule for each child, with the child's own meter linked to a parent meter that all children of
// the request share. The list in hiecar_map ties each child's ACL id to its parent's policer id,
// so config.context is enough to find the children again. init_hiecar_map has to create the list's
// lock before that list is used.
constexpr u32 coupled = 1;

// One node stands for one child rule in the chip. The list owns it from list_child until
// bcm_dax_bandwidth_hiecar_del has deleted the rule.
struct HieCarNode {
    ListLink<HieCarNode> link;
    u32 policer_id; // the parent's
    u32 acl_id;
};

struct HieCarMap {
    List<HieCarNode> nodes;
    sal_sem_t lock = nullptr; // guards the list
};
constinit HieCarMap hiecar_map;

enum class ChildKey { Svlan, Cos };

// None, after saying why, unless it is an interface that can be policed.
DeviceRef policed_device(u32 ifindex, const char* caller = __builtin_FUNCTION())
{
    DeviceRef dev = device_by_index(ifindex, caller);
    if (dev && is_any_of(*dev, IFF_KIND_AP | IFF_KIND_AG | IFF_KIND_VLANIF | IFF_KIND_SUBIF))
        return dev;
    DAX_ERR(Qos, "interface 0x%lx cannot be policed.", ifindex);
    return {};
}

// CAR names the port of a sub-interface too, and in both directions.
int match_car_port(fp_rule_param_t& rule, const net_device& dev)
{
    // Other kinds pass with no port matched. For a group, bcm_dax_bandwidth_car_set adds the match
    // itself, while a VLAN interface is told by its VLAN alone.
    if (!is_port(dev) && !is_subinterface(dev))
        return 0;
    const dev_priv_t* const port = rule_port_of(is_port(dev) ? &dev : ifm_vlan_realdev_get(&dev));
    if (!port)
        return -1;
    match_port(rule, *port);
    return 0;
}

// A VLAN interface matches its own VLAN and ignores the range. A sub-interface always matches the
// range, but for other interfaces a first VLAN of 0 means no VLAN match: 10 to 20 on a port limits
// the rule to those VLANs, 0 leaves it to all.
void match_vlans(fp_rule_param_t& rule, const net_device& dev, u32 first, u32 last)
{
    if (is_vlan_interface(dev))
        rule.match_outer_vlan(ifm_vlan_vid_get(&dev));
    else if (is_subinterface(dev) || first != 0)
        rule.match_outer_vlans(first, last);
}

// The rates are lowered in the caller's own meter, so this has to run before the policer's
// configuration is built from it.
void fit_to_port(const net_device& dev, CarMeter& meter)
{
    if (!is_port(dev))
        return;
    lower_to_port_limit(*priv_of(dev), meter.Cir);
    lower_to_port_limit(*priv_of(dev), meter.Eir);
}

constexpr bcm_policer_config_t one_rate(const CarMeter& meter, bool blind)
{
    return committed_rate(meter.Cir, meter.Cbs * kbit_per_kbyte, blind ? BCM_POLICER_COLOR_BLIND : 0);
}

// Starts from the committed rate and adds the peak. Rates stay in kbit/s, but both bursts arrive
// in kbytes, so an Ebs of 64 becomes 512 kbit.
constexpr bcm_policer_config_t two_rates(const CarMeter& meter)
{
    bcm_policer_config_t config = one_rate(meter, meter.ColorMode == 0);
    config.mode = meter.Couple == coupled ? BCM_POLICER_COUPLED : BCM_POLICER_EXCESS_RATE;
    config.peak_kbps = meter.Eir;
    config.peak_burst_kbit = meter.Ebs * kbit_per_kbyte;
    return config;
}

void act_by_color(fp_rule_param_t& rule)
{
    rule.drop_red();
    // Only ingress rules mark the colours that pass. At another stage the rule does no more than
    // drop red.
    if (rule.stage == FpStage::Ingress)
        rule.mark_green(BCM_FIELD_COLOR_GREEN).mark_yellow(BCM_FIELD_COLOR_YELLOW);
}

// Runs the step with a rule that names the interface's port, unless that port is another stack member's.
template<typename Step>
int with_car_rule(const CarRequest& request, Step step)
{
    const DeviceRef dev = policed_device(request.ulIfIndex);
    if (!dev)
        return -1;
    // The step does not run here, so ulDaxContext keeps its value although the call succeeds.
    if (is_remote_port(*dev))
        return 0;
    const auto rule = new_fp_rule(Tag::TemporaryRule, stage_of(request.uldirection), RuleType::RateLimit);
    FAIL_IF(!rule, Qos, "MALLOC FAIL.");
    TRY(match_car_port(*rule, *dev));
    return step(*dev, *rule);
}

// The children lie in the same buffer as the configuration, at a byte offset counted from its
// start. A copy of the HieCarCfg alone would leave them behind, which is why it is passed by
// reference throughout, and SubHieCarNum must not exceed the entries that follow.
std::span<HieCarChild> children_of(HieCarCfg& config, ChildKey key)
{
    const u32 offset = key == ChildKey::Svlan ? config.HieVlanCarInfo : config.HieCosCarInfo;
    return {reinterpret_cast<HieCarChild*>(reinterpret_cast<u8*>(&config) + offset), config.SubHieCarNum};
}

void _bcm_qos_bandwidth_hcar_debug(HieCarCfg& config, ChildKey key)
{
    // Asked once up front, so that the walk over all children is spared when nothing would be
    // printed.
    if (!log_enabled(LogModule::Qos, LogLevel::Notice))
        return;
    DAX_NOTICE(Qos, "\tFlag: 0x%lx \r\n", config.Flag);
    DAX_NOTICE(Qos, "\tIfIndex: 0x%lx \r\n", config.IfIndex);
    DAX_NOTICE(Qos, "\tSubHieCarNum: %ld \r\n", config.SubHieCarNum);
    DAX_NOTICE(Qos, "\tSvlanStart: %ld \r\n", config.SvlanStart);
    DAX_NOTICE(Qos, "\tSvlanEnd: %ld \r\n", config.SvlanEnd);

    struct Word {
        const char* name;
        u32 value;
    };
    const CarMeter& parent = config.HieCarInfo;
    for (const Word word : {Word{"Mode", parent.Mode},
                            {"Cir", parent.Cir},
                            {"Cbs", parent.Cbs},
                            {"Eir", parent.Eir},
                            {"Ebs", parent.Ebs},
                            {"ColorMode", parent.ColorMode},
                            {"Couple", parent.Couple}})
        DAX_NOTICE(Qos, "\tHieCarInfo->%s: %ld \r\n", word.name, word.value);

    const char* const array = key == ChildKey::Svlan ? "HieVlanCarInfo" : "HieCosCarInfo";
    const char* const key_name = key == ChildKey::Svlan ? "Svlan" : "Scos";
    int index = 0;
    for (const auto& [value, meter] : children_of(config, key)) {
        for (const Word word : {Word{"Mode", meter.Mode},
                                {"Cir", meter.Cir},
                                {"Cbs", meter.Cbs},
                                {"Eir", meter.Eir},
                                {"Ebs", meter.Ebs},
                                {key_name, value},
                                {"ColorMode", meter.ColorMode},
                                {"Couple", meter.Couple}})
            DAX_NOTICE(Qos, "\t%s[%d].%s: %ld \r\n", array, index, word.name, word.value);
        ++index;
    }
}

int list_child(u32 policer_id, u32 acl_id)
{
    Owned<HieCarNode> node = allocate<HieCarNode>(Tag::Qos);
    FAIL_IF(!node, Qos, "MALLOC FAIL.");
    *node = {{}, policer_id, acl_id};
    DAX_NOTICE(Qos, "return_id=%ld car_acl_id=%ld", policer_id, acl_id);
    const SdkSemaphoreGuard guard(hiecar_map.lock);
    if (!guard)
        return -1;
    // The list takes ownership only once the lock is held. On the earlier returns the node is
    // still owned here and is freed.
    hiecar_map.nodes.push_back(*node.release());
    return 0;
}

// The first child brings the parent meter into being, and `parent_id` takes it to the others.
int install_child(const net_device& dev, HieCarCfg& config, ChildKey key, HieCarChild& child, int& parent_id)
{
    const Tag tag = key == ChildKey::Svlan ? Tag::TemporaryRule : Tag::Qos;
    const auto rule = new_fp_rule(tag, FpStage::Ingress, RuleType::RateLimit);
    FAIL_IF(!rule, Qos, "MALLOC FAIL.");
    match_port_or_group(*rule, dev);
    // A VLAN child is told by its outer VLAN alone. A priority child is told by its outer priority
    // within the interface's VLANs, and its rates are first lowered to the port's limit.
    if (key == ChildKey::Svlan) {
        rule->match_outer_vlan(child.key);
    } else {
        fit_to_port(dev, child.meter);
        match_vlans(rule->match_outer_priority(child.key), dev, config.SvlanStart, config.SvlanEnd);
    }
    FAIL_IF(child.meter.Mode != hiecar_child_mode, Acl, "a child's meter cannot have mode %ld.", child.meter.Mode);

    // KEL's colour mode has the opposite sense for the parent.
    rule->meter(one_rate(child.meter, child.meter.ColorMode == 0));
    // With ColorMode 0 in both meters, the child is colour-blind and the parent is not.
    rule->link_meter(one_rate(config.HieCarInfo, config.HieCarInfo.ColorMode != 0));
    // The first child passes 0 and reads the new parent's id back after the rule is set. If that
    // is 7, the second child passes 7 and joins the same meter.
    rule->policer_id[second_level] = parent_id;
    act_by_color(*rule);
    TRY_QOS(bcm_dax_acl_rule_set(*rule));

    // Until the child is listed nothing could find its rule again, so a failure of list_child
    // deletes the rule on the way out.
    Undo delete_child([&] { bcm_dax_acl_rule_delete(*rule); });
    parent_id = rule->policer_id[second_level];
    TRY(list_child(parent_id, rule->acl_id));
    delete_child.cancel();
    config.context = parent_id;
    return 0;
}

int install_children(const DeviceRef& dev, HieCarCfg& config, ChildKey key)
{
    _bcm_qos_bandwidth_hcar_debug(config, key);
    if (!dev)
        return -1;
    // Starts at 0 in each call, so two requests never share a parent meter.
    int parent_id = 0;
    // The first failure ends the loop. Children installed before it stay in the chip and in the
    // list, and config.context already holds their parent's id for a later deletion.
    for (HieCarChild& child : children_of(config, key))
        TRY(install_child(*dev, config, key, child, parent_id));
    return 0;
}

} // namespace

int init_hiecar_map()
{
    hiecar_map.lock = sal_sem_create("bcm_hiecar_sem", sal_sem_binary, 1);
    return hiecar_map.lock ? 0 : -1;
}

int bcm_dax_bandwidth_car_set(CarRequest& request)
{
    return with_car_rule(request, [&](const net_device& dev, fp_rule_param_t& rule) {
        fit_to_port(dev, request.meter);
        // match_car_port has passed over a group, so its match is added here.
        if (is_group(dev))
            match_port_or_group(rule, dev);
        match_vlans(rule, dev, request.first_vlan, request.last_vlan);
        if (request.ulCos != any_cos)
            rule.match_outer_priority(request.ulCos);
        act_by_color(rule.meter(two_rates(request.meter)));
        TRY_QOS(bcm_dax_acl_rule_set(rule));
        request.ulDaxContext = rule.acl_id;
        DAX_NOTICE(Qos, "Exit, acl_id: %lu", rule.acl_id);
        return 0;
    });
}

int bcm_dax_bandwidth_car_del(CarRequest& request)
{
    return with_car_rule(request, [&](const net_device&, fp_rule_param_t& rule) {
        // The context is cleared only after the deletion has succeeded, so that a failed call can
        // be repeated with the same id.
        TRY_QOS(bcm_dax_acl_rule_delete(rule.with_acl_id(request.ulDaxContext)));
        request.ulDaxContext = 0;
        return 0;
    });
}

int bcm_dax_bandwidth_vlan_hiecar_set(HieCarCfg& config)
{
    const DeviceRef dev = device_by_index(config.IfIndex);
    FAIL_IF(!dev, Qos, "net device Null.");
    return install_children(dev, config, ChildKey::Svlan);
}

int bcm_dax_bandwidth_cos_hiecar_set(HieCarCfg& config)
{
    return install_children(policed_device(config.IfIndex), config, ChildKey::Cos);
}

int bcm_dax_bandwidth_hiecar_del(HieCarCfg& config)
{
    const DeviceRef dev = policed_device(config.IfIndex);
    if (!dev)
        return -1;
    const SdkSemaphoreGuard guard(hiecar_map.lock);
    if (!guard)
        return -1;
    for (HieCarNode& node : hiecar_map.nodes) {
        if (node.policer_id != config.context)
            continue;
        const auto rule = new_fp_rule(Tag::Qos, FpStage::Ingress, RuleType::RateLimit);
        FAIL_IF(!rule, Qos, "MALLOC FAIL.");
        match_port_or_group(rule->with_acl_id(node.acl_id), *dev);
        TRY_QOS(bcm_dax_acl_rule_delete(*rule));
        // The node goes after its rule. If a deletion fails, the remaining children are still
        // listed and config.context is unchanged, so another call takes up where this one stopped.
        hiecar_map.nodes.remove(node);
        destroy(node);
    }
    config.context = 0;
    return 0;
}

} // namespace dax
