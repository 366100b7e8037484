// CPU CAR of one port: egress rules that meter and count what the port sends to the CPU, one protocol each.
#include "bcm_dax/qos/cpu_car.h"
#include "common/wire_ids.h"

namespace dax {
namespace {

using Rule = fp_rule_param_t;

// One row says what is special about a protocol. Here match adds just the protocol's own fields;
// fill_port_rule adds the ports, the meter and the counter, which are the same for all rows.
struct PortRule {
    CpuCarType type;
    RuleType rule_type;
    void (*match)(Rule& rule);
};

// Compares the first three bytes only. Bpdu therefore takes any destination that shares them with
// group_mac::bridges, while Stp, without this mask, takes that one address.
constexpr MacAddress oui_mask = {0xff, 0xff, 0xff, 0, 0, 0};

// A template, so that each protocol number yields a plain function that fits the pointer in
// PortRule. A lambda that captured the number would not convert to it.
template<u8 IpProtocol>
void match_ipv4(Rule& rule)
{
    rule.match_ether_type(ethertype::ipv4).match_ip_protocol(IpProtocol);
}

// The destination address has to be an IPv6 group, so ICMPv6 sent to a single station is not
// metered as Mld.
void match_icmpv6_multicast(Rule& rule)
{
    rule.match_dst_mac(any_ipv6_group.value, any_ipv6_group.mask)
        .match_ether_type(ethertype::ipv6)
        .match_next_header(ip_proto::icmpv6);
}

// Both the address and the EtherType must fit; a frame with just one of them is left to other
// rules.
void match_lldp(Rule& rule)
{
    rule.match_dst_mac(group_mac::nearest_bridge).match_ether_type(ethertype::lldp);
}

// DHCP takes two rules of its kind, one for each source port.
constexpr PortRule dhcp_rule = {CpuCarType::Dhcp, RuleType::MacIpv4, match_ipv4<ip_proto::udp>};

// In the order of the types. The other types have no rule.
constexpr PortRule port_rules[] = {
    {CpuCarType::Arp, RuleType::MacIpv4, [](Rule& rule) { rule.match_ether_type(ethertype::arp); }},
    dhcp_rule,
    {CpuCarType::Icmp, RuleType::MacIpv4, match_ipv4<ip_proto::icmp>},
    {CpuCarType::Igmp, RuleType::MacIpv4, match_ipv4<ip_proto::igmp>},
    {CpuCarType::Bpdu, RuleType::MacIpv4, [](Rule& rule) { rule.match_dst_mac(group_mac::bridges, oui_mask); }},
    {CpuCarType::Mld, RuleType::System, match_icmpv6_multicast},
    {CpuCarType::Stp, RuleType::MacIpv4, [](Rule& rule) { rule.match_dst_mac(group_mac::bridges); }},
    {CpuCarType::Lldp, RuleType::MacIpv4, match_lldp},
};

// All fits every row of port_rules. A type without a row, such as Lacp, or ByQueue fits none, so
// enable, disable and reset then change nothing and return 0.
constexpr bool is_meant(const PortRule& kind, const CpcarHw& request)
{
    return request.ulType == kind.type || request.ulType == CpuCarType::All;
}

// Slots start at Arp: Arp is 0, Dhcp is 1, and Lldp, type 11, is slot 9. ByQueue and All lie below
// Arp and would wrap round to a huge index, so they must not get here.
constexpr u32 slot_of(CpuCarType type)
{
    return static_cast<u32>(type) - static_cast<u32>(CpuCarType::Arp);
}

// For DHCP, that of the first rule, whose counter both share.
u32& acl_id_of(dev_priv_t& port, CpuCarType type)
{
    return port.cpu_car.cpu_car_acl_id[slot_of(type)];
}

// Walks types 2 to 13, also those that have no rule, so the port's array needs a slot for each of
// these twelve.
void log_rules(dev_priv_t& port)
{
    for (const u32 type : protocol_car_types)
        DAX_DEBUG(CpuPro, "acl rule: type=%d, acl_id=%lu", type, acl_id_of(port, CpuCarType{type}));
}

// The rules match the CPU port as their way out, and that port has to be the one on the same chip
// as the metered port. Null if the unit has none among the devices.
const dev_priv_t* cpu_port_of(int unit)
{
    for (const net_device& dev : all_devices()) {
        if (is_cpu_port(dev) && priv_of(dev)->swi_unit == unit) {
            DAX_NOTICE(CpuPro, "find the cpu port: %d, unit: %d", priv_of(dev)->swi_port, unit);
            return priv_of(dev);
        }
    }
    return nullptr;
}

// May come back empty, which each caller tests. The rule type given here is only a start: filling
// and deleting both rebuild the record with the type of the protocol at hand.
Owned<Rule> new_record()
{
    return new_fp_rule(Tag::CpuProtect, FpStage::Egress, RuleType::MacIpv4);
}

// Clears the record first: one serves every type of a request.
Rule& fill_port_rule(Rule& rule, const PortRule& kind, const dev_priv_t& port, const dev_priv_t& cpu,
                     const CpcarHw& request)
{
    // Builds a fresh value over the old one, so no match, ACL id or counter of the previous type
    // leaks into this rule. The old value's destructor does not run, so Rule must not come to own
    // anything.
    new (&rule) Rule{.stage = FpStage::Egress, .type = kind.rule_type};
    // With both ports matched, the meter sees only what this port sends to the CPU, not what it
    // forwards elsewhere.
    kind.match(rule.match_in_port(port).match_out_port(cpu));
    // The request gives the burst in kilobytes and the meter takes kilobits, so a ulCbs of 64
    // becomes 512. Packets over the rate are dropped, and the counter records both kinds.
    return rule.meter(committed_rate(request.ulCir, request.ulCbs * kbit_per_kbyte)).drop_red().count();
}

// For DHCP, whose two rules must exist side by side; the other types make do with the one record
// of the request.
Owned<Rule> new_port_rule(const PortRule& kind, const dev_priv_t& port, const dev_priv_t& cpu, const CpcarHw& request)
{
    Owned<Rule> rule = new_record();
    if (rule)
        fill_port_rule(*rule, kind, port, cpu, request);
    return rule;
}

// A record that names no port takes the whole rule.
int delete_port_rule(Rule& record, RuleType type, u32& acl_id)
{
    new (&record) Rule{.acl_id = acl_id, .stage = FpStage::Egress, .type = type};
    TRY(bcm_dax_acl_rule_delete(record));
    // Reached only when the rule is gone. After a failure the id stays, so the port still knows
    // its rule and a later call can try again; 0 stands for no rule.
    acl_id = 0;
    return 0;
}

// Gets both records before it programs anything, so a lack of memory leaves the chip untouched.
// Either both rules end up installed or the call fails.
int bcm_lom_cpu_protect_car_dhcp_port_enable(dev_priv_t& port, const dev_priv_t& cpu, const CpcarHw& request)
{
    const auto server = new_port_rule(dhcp_rule, port, cpu, request);
    FAIL_IF(!server, CpuPro, "Error, pAcl_s memory malloc failed");
    const auto client = new_port_rule(dhcp_rule, port, cpu, request);
    FAIL_IF(!client, CpuPro, "Error, pAcl_c memory malloc failed");

    TRY_SDK(bcm_dax_acl_rule_set(server->match_l4_src_port(l4_port::dhcp_server)), CpuPro, "Error, add pAcl_s failed");
    DAX_NOTICE(CpuPro, "acl rule: acl_id: %lu, pol_id: %d, sid: %d.", server->acl_id, server->policer_id[first_level],
               server->stat_id);

    // The ids exist only once the server rule has been set, so the order of the two rules matters.
    // Sharing them puts both directions on one meter and one counter: a rate of 1000 holds for the
    // two together, not for each.
    client->stat_id = server->stat_id;
    client->policer_id = server->policer_id;
    if (bcm_dax_acl_rule_set(client->match_l4_src_port(l4_port::dhcp_client)) != 0) {
        // Takes the first rule back, as half a pair would not be recorded anywhere. The port's ids
        // are written further down and so have not changed yet.
        bcm_dax_acl_rule_delete(server->acl_id);
        DAX_ERR(CpuPro, "Error, add pAcl_c failed");
        return -1;
    }
    // Server first, client last. The disable path deletes in this order and relies on the client's
    // id being the last one.
    port.cpu_car.cpu_car_dhcp_acl_id = {server->acl_id, client->acl_id};
    acl_id_of(port, CpuCarType::Dhcp) = server->acl_id;
    DAX_NOTICE(CpuPro, "Success, cpu_car_acl_id[%d]=%lu", slot_of(CpuCarType::Dhcp), server->acl_id);
    return 0;
}

// Deletes through references into the port, so each id becomes 0 as its rule goes. A failure stops
// the loop and leaves the remaining ids in place.
int bcm_lom_cpu_protect_car_dhcp_port_disable(dev_priv_t& port)
{
    const auto record = new_record();
    FAIL_IF(!record, CpuPro, "Error, pAcl_s memory malloc failed");
    auto& ids = port.cpu_car.cpu_car_dhcp_acl_id;
    u32& counted = acl_id_of(port, CpuCarType::Dhcp);
    for (const u32 index : Range<u32>(0, ids.size())) {
        TRY_SDK(delete_port_rule(*record, dhcp_rule.rule_type, ids[index]), CpuPro, "Error, delete acl(id=%lu) failed",
                ids[index]);
        DAX_NOTICE(CpuPro, "Success, cpu_car_dhcp_acl_id[%d]=%lu", index, ids[index]);
        // With ids 21 and 22, the first pass leaves {0, 22} and sets the slot to 22; the second
        // leaves {0, 0} and sets it to 0. If the second deletion fails, the slot still shows that
        // a rule is left.
        counted = ids.back(); // never the id of a rule that is gone
    }
    DAX_NOTICE(CpuPro, "Success, cpu_car_acl_id[%d]=%lu", slot_of(CpuCarType::Dhcp), counted);
    return 0;
}

int install(Rule& rule, const PortRule& kind, dev_priv_t& port, const dev_priv_t& cpu, const CpcarHw& request)
{
    // DHCP needs two records at once, so it makes its own and leaves the shared one alone.
    if (kind.type == CpuCarType::Dhcp)
        return bcm_lom_cpu_protect_car_dhcp_port_enable(port, cpu, request);
    TRY_SDK(bcm_dax_acl_rule_set(fill_port_rule(rule, kind, port, cpu, request)), CpuPro,
            "Error, create acl failed, type=%u, acl_type=%lu, acl_id=%lu", kind.type, kind.rule_type, rule.acl_id);
    // Stored only after the chip took the rule. The other functions read a nonzero id as a rule
    // that exists.
    acl_id_of(port, kind.type) = rule.acl_id;
    DAX_NOTICE(CpuPro, "Port: create acl succeed, type=%u, acl_type=%lu, acl_id=%lu", kind.type, kind.rule_type,
               rule.acl_id);
    return 0;
}

int remove(Rule& record, const PortRule& kind, dev_priv_t& port)
{
    if (kind.type == CpuCarType::Dhcp)
        return bcm_lom_cpu_protect_car_dhcp_port_disable(port);
    // A reference, so that delete_port_rule clears the port's own slot and not a copy.
    u32& id = acl_id_of(port, kind.type);
    TRY_SDK(delete_port_rule(record, kind.rule_type, id), CpuPro,
            "Error, delete acl failed: type=%u, acl_type=%lu, acl_id=%lu", kind.type, kind.rule_type, id);
    DAX_NOTICE(CpuPro, "Success, delete acl succeed: type=%u, acl_type=%lu, acl_id=%lu", kind.type, kind.rule_type, id);
    return 0;
}

// The port disable, for the types that the request means.
int remove_rules(dev_priv_t& port, const CpcarHw& request)
{
    const auto record = new_record();
    FAIL_IF(!record, CpuPro, "Error, acl is NULL, dax_malloc failed");
    for (const PortRule& kind : port_rules) {
        // The first failure ends the walk: types earlier in the table are already gone, later ones
        // keep their rules.
        if (is_meant(kind, request))
            TRY(remove(*record, kind, port));
    }
    log_rules(port);
    return 0;
}

// A meter cannot be changed, so a new rate takes a new rule. A type whose old rule will not go keeps it.
int replace_rules(Rule& rule, dev_priv_t& port, const dev_priv_t& cpu, const CpcarHw& request)
{
    // Collects the types whose old rule would not go. These do not stop the walk, whereas a failed
    // install returns at once.
    int status = 0;
    for (const PortRule& kind : port_rules) {
        if (!is_meant(kind, request))
            continue;
        // Passes a request for this one type and not the caller's. If that were All, each round
        // would remove every rule, including those installed in the rounds before.
        if (acl_id_of(port, kind.type) != 0 && remove_rules(port, CpcarHw{kind.type}) != 0) {
            DAX_ERR(CpuPro, "Port: update acl failed, type=%u", kind.type);
            status = -1;
            continue;
        }
        // The old rule is already gone here, so if this fails the type is left without a rule.
        // Types further down keep their old ones.
        TRY(install(rule, kind, port, cpu, request));
    }
    return status;
}

} // namespace

// The record and the CPU port are both secured before any rule is touched, so these two errors
// leave the port as it was.
int bcm_lom_cpu_protect_car_port_enable(net_device* dev, const CpcarHw* request)
{
    FAIL_IF(!dev || !request, CpuPro, "Error, invalid parameters: dev=%p, pstCphw=%p", dev, request);
    dev_priv_t* const port = local_port_of(*dev);
    if (!port)
        return 0;
    DAX_NOTICE(CpuPro, "Port: unit=%u, bcmport=%u, type=%u, mode=%lu, cir=%lu, cbs=%lu", port->swi_unit, port->swi_port,
               request->ulType, request->ulMode, request->ulCir, request->ulCbs);
    const auto rule = new_record();
    FAIL_IF(!rule, CpuPro, "Error, acl is NULL, dax_malloc failed");
    const dev_priv_t* const cpu = cpu_port_of(port->swi_unit);
    FAIL_IF(!cpu, CpuPro, "Error, unit %d has no cpu port", port->swi_unit);
    const int status = replace_rules(*rule, *port, *cpu, *request);
    // Logged on failure too, since some types may have changed by then.
    log_rules(*port);
    return status;
}

int bcm_lom_cpu_protect_car_port_disable(net_device* dev, const CpcarHw* request)
{
    FAIL_IF(!dev || !request, CpuPro, "Error, invalid parameters: dev=%p, pstCphw=%p", dev, request);
    dev_priv_t* const port = local_port_of(*dev);
    // Needs no CPU port, unlike enabling: a rule is deleted by its id and its type alone.
    return port ? remove_rules(*port, *request) : 0;
}

int bcm_lom_cpu_protect_car_stats_port_get(const net_device* dev, CarStatics* request)
{
    FAIL_IF(!dev || !request, CpuPro, "Error, invalid parameters: dev=%p, pstCarStatics=%p", dev, request);
    dev_priv_t* const port = local_port_of(*dev);
    if (!port)
        return 0;
    const CpuCarType type = request->ulType;
    const auto is_its_rule = [&](const PortRule& kind) { return kind.type == type; };
    // Must come before acl_id_of, which does not check its index. It also refuses All, as the
    // request has room for the counters of one type.
    FAIL_IF(std::none_of(std::begin(port_rules), std::end(port_rules), is_its_rule), CpuPro,
            "Error, type=%u is not supported", type);

    AclStatRequest statistics = {.acl_id = acl_id_of(*port, type)};
    TRY_SDK(bcm_dax_acl_stat_get(&statistics), CpuPro, "Port: bcm_dax_acl_stat_get() failed");
    // Copied only after a successful read, so a failed one leaves the caller's counters as they
    // were.
    request->counters = statistics.counters;
    request->ulProLst = 0;
    DAX_NOTICE(CpuPro,
               "Stats: passPkt_h: %lu, passPkt_l: %lu,\r\n dropPkt_h: %lu, dropPkt_l: %lu,\r\n"
               " passByte_h: %lu, passByte_l: %lu,\r\n dropByte_h: %lu, dropByte_l: %lu\r\n",
               COUNTER_WORDS(request->counters));
    return 0;
}

// Takes All, unlike the read. DHCP is cleared once for both of its rules, because they share the
// counter behind the recorded id.
int bcm_lom_cpu_protect_car_stats_port_reset(const net_device* dev, const CpcarHw* request)
{
    FAIL_IF(!dev || !request, CpuPro, "Error, invalid parameters: dev=%p, pstCphw=%p", dev, request);
    dev_priv_t* const port = local_port_of(*dev);
    if (!port)
        return 0;
    for (const PortRule& kind : port_rules) {
        if (!is_meant(kind, *request))
            continue;
        const AclStatRequest rule = {.acl_id = acl_id_of(*port, kind.type)};
        // A type without a rule is passed over and does not count as an error. With All on a port
        // that has just an ARP rule, that rule is cleared, the others give warnings, and the
        // result is 0.
        if (rule.acl_id == 0) {
            DAX_WARN(CpuPro, "Warning, acl id invalid, type=%u, acl_id=%lu", kind.type, rule.acl_id);
            continue;
        }
        // A failure here does end the walk, so types further down the table keep their counts.
        TRY_SDK(bcm_dax_acl_stat_clr(&rule), CpuPro, "Error, reset acl failed, type=%u, acl_id=%lu", kind.type,
                rule.acl_id);
        DAX_NOTICE(CpuPro, "Port: reset acl succeed, type=%u, acl_id=%lu", kind.type, rule.acl_id);
    }
    return 0;
}

} // namespace dax
