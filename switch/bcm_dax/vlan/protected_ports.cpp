// Protected-port groups. On each chip one rule masks the group's ports for what comes in by one of them. A frame from
// another chip comes in by a stacking port, so there each source has a rule of its own.
#include "bcm_dax/acl/acl.h"
#include "bcm_dax/vlan/internal.h"
#include "common/list.h"
#include "common/undo.h"
#include "sdk/soc.h"

namespace dax {

namespace {

using UnitRules = std::array<u32, max_units>; // ACL ids; 0: none

struct ProtectedGroup {
    ListLink<ProtectedGroup> link;
    UnitRules rules;
    PortProtectGroup request;
};

struct StackSource {
    ListLink<StackSource> link;
    UnitRules rules;
    u32 group_id;
    u32 vlan;
    u32 ifindex;
    UnitPorts targets;
};

constinit List<ProtectedGroup> m_lstPortProVlanInfo{};
constinit List<StackSource> m_lstPortProVlanStackInfo{};

int check_request(const PortProtectGroup* request)
{
    FAIL_IF(!request || !VlanList::is_vlan(request->vlan), Vlan, "Invalid Param! pvlanProtect == NULL!");
    return 0;
}

template<typename Visit>
int for_each_listed_port(const PortProtectGroup& request, Visit visit)
{
    for (const u32 ifindex : request.ifindexes) {
        if (ifindex == 0)
            continue;
        const DeviceRef dev = device_by_index(ifindex);
        FAIL_IF(!dev, Vlan, "ifindex %lu dev NULL", ifindex);
        TRY(visit(*dev));
    }
    return 0;
}

// With a source, the ports on the source's own chip are left out.
int collect_local_ports(const PortProtectGroup& request, UnitPorts& ports, const dev_priv_t* source = nullptr)
{
    return for_each_listed_port(request, [&](const net_device& dev) {
        if (!is_local_port(dev))
            return 0;
        const dev_priv_t& port = *priv_of(dev);
        if (port.swi_unit >= max_units)
            DAX_ERR(Vlan, "portdev is error ifindex %lu unit %d", dev.ifindex, port.swi_unit);
        else if (!source || source->swi_modid != port.swi_modid)
            ports[port.swi_unit].add(port.swi_port);
        return 0;
    });
}

// Without a source the rule is for what the targets themselves receive.
int install_rule(int unit, u32 vlan, const PortBitmap& targets, const dev_priv_t* source, UnitRules& rules)
{
    const auto rule = new_fp_rule(Tag::Vlan, FpStage::Ingress, RuleType::MacIpv4);
    if (!rule)
        return -1;
    rule->match_outer_vlan(vlan).block_egress(targets);
    if (source)
        rule->match_in_ports(unit, soc_pbmp_stacking(unit)).match_src_gport(gport_of(*source));
    else
        rule->match_in_ports(unit, targets);
    TRY(bcm_dax_acl_rule_set(*rule));
    rules[unit] = rule->acl_id;
    return 0;
}

int delete_rules(UnitRules& rules)
{
    for (u32& acl_id : rules)
        FAIL_IF(acl_id != 0 && bcm_dax_acl_rule_delete(acl_id) != 0, Vlan, "bcm_dax_acl_rule delete error.");
    return 0;
}

int add_stack_source(const PortProtectGroup& request, const net_device& dev)
{
    const dev_priv_t* const source = priv_of(dev);
    if (!source)
        return -1;
    UnitPorts targets;
    TRY(collect_local_ports(request, targets, source));
    if (targets == UnitPorts{})
        return 0;

    Owned<StackSource> record = allocate<StackSource>(Tag::Vlan);
    FAIL_IF(!record, Vlan, "pstPortProVlanStackNode malloc fail");
    *record = {.group_id = request.group_id, .vlan = request.vlan, .ifindex = dev.ifindex, .targets = targets};
    Undo take_rules_back([&] { delete_rules(record->rules); });
    for (const int unit : units()) {
        if (!targets[unit].empty())
            TRY_SDK(install_rule(unit, request.vlan, targets[unit], source, record->rules), Vlan,
                    "bcm_dax_acl_rule create error. rc %d", rv);
    }
    take_rules_back.cancel();
    m_lstPortProVlanStackInfo.push_back(*record.release());
    return 0;
}

int bcm_dax_vlan_port_protected_stack_add(const PortProtectGroup& request)
{
    return for_each_listed_port(request, [&](const net_device& dev) { return add_stack_source(request, dev); });
}

int bcm_dax_vlan_port_protected_stack_del(const PortProtectGroup& request)
{
    for (StackSource& record : m_lstPortProVlanStackInfo) {
        if (record.group_id != request.group_id || record.vlan != request.vlan)
            continue;
        TRY(delete_rules(record.rules));
        m_lstPortProVlanStackInfo.remove(record);
        destroy(record);
    }
    return 0;
}

int bcm_dax_vlan_port_protected_add(const PortProtectGroup& request)
{
    Owned<ProtectedGroup> group = allocate<ProtectedGroup>(Tag::Vlan);
    FAIL_IF(!group, Vlan, "p_stPortProVlanInfo malloc fail");
    UnitPorts ports;
    TRY(collect_local_ports(request, ports));

    Undo take_rules_back([&] { delete_rules(group->rules); });
    for (const int unit : units())
        TRY_SDK(install_rule(unit, request.vlan, ports[unit], nullptr, group->rules), Vlan,
                "bcm_dax_acl_rule create error.");
    take_rules_back.cancel();
    group->request = request;
    m_lstPortProVlanInfo.push_back(*group.release());
    return 0;
}

// Refused while one of the group's ports has no device.
int remove_group(ProtectedGroup& group)
{
    TRY(for_each_listed_port(group.request, [](const net_device&) { return 0; }));
    TRY(delete_rules(group.rules));
    m_lstPortProVlanInfo.remove(group);
    destroy(group);
    return 0;
}

ProtectedGroup* find_group(const PortProtectGroup& request)
{
    return m_lstPortProVlanInfo.find([&](const ProtectedGroup& group) {
        return group.request.group_id == request.group_id && group.request.vlan == request.vlan;
    });
}

} // namespace

int bcm_dax_vlan_port_protected_set(const PortProtectGroup* request)
{
    TRY(check_request(request));
    if (ProtectedGroup* const old = find_group(*request)) {
        if (old->request == *request) {
            DAX_NOTICE(Vlan, "*****The group has been set!!*****");
            return 0;
        }
        TRY(remove_group(*old));
    }
    FAIL_IF(bcm_dax_vlan_port_protected_stack_del(*request) != 0, Vlan, "delete stack error.");
    TRY(bcm_dax_vlan_port_protected_add(*request));

    // A group that stayed without its stack rules would make a retry look like a repetition.
    Undo remove_again([&] { bcm_dax_vlan_port_protected_del(request); });
    FAIL_IF(bcm_dax_vlan_port_protected_stack_add(*request) != 0, Vlan, "add protected port error.");
    remove_again.cancel();
    return 0;
}

int bcm_dax_vlan_port_protected_del(const PortProtectGroup* request)
{
    TRY(check_request(request));
    if (ProtectedGroup* const group = find_group(*request); group && group->request == *request)
        TRY(remove_group(*group));
    if (bcm_dax_vlan_port_protected_stack_del(*request) != 0)
        DAX_ERR(Vlan, "delete stack error.");
    return 0;
}

void bcm_dax_vlan_port_protected_stack_del_callback()
{
    for (const ProtectedGroup& group : m_lstPortProVlanInfo)
        bcm_dax_vlan_port_protected_stack_del(group.request);
}

void bcm_dax_vlan_port_protected_stack_add_callback()
{
    for (const ProtectedGroup& group : m_lstPortProVlanInfo)
        bcm_dax_vlan_port_protected_stack_add(group.request);
}

} // namespace dax
