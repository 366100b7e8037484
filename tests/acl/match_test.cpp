// Every kind of match, against frames.
#include "sim/sdk/field_state.h"
#include "tests/acl/acl_fixture.h"
#include "tests/support/groups.h"
#include "tests/support/vlans.h"

namespace dax::test {
namespace {

using Bit = AclMatchBit;
using M = AclMatch;
using Matches = AclSwitch;

// The value's parameter type is taken from the member pointer alone, because
// `std::type_identity_t` keeps it out of deduction. That lets callers pass plain integers and
// brace lists, such as `{2, 0x12}` for a value with its mask or `{1000, 2000}` for two ports, and
// have them converted to the field's own type.
template<typename T>
AclRuleRec matching(Bit bit, T M::*field, const std::type_identity_t<T>& value, RuleType type = RuleType::MacIpv4)
{
    AclRuleRec made = rule(type);
    return made.matching(bit, made.match.*field, value);
}

// One byte, or `length` bytes that are all this one.
AclRuleRec user_field(UserFieldBase base, u32 offset, u8 value, u32 length = 1)
{
    // The base goes through `matching`, so the rule carries the UserFields bit along with it.
    // Entry 0 compares whole bytes, and its data is filled to the end so that the same record
    // suits whatever length is asked for.
    AclRuleRec made = matching(Bit::UserFields, &M::ulStrType, base, RuleType::UserFields);
    made.match.stAclUdf[0] = {.mask = all_ones<UserBytes>, .offset = offset, .length = length};
    made.match.stAclUdf[0].data.fill(value);
    return made;
}

FrameBuilder v4(IpOptions options = {})
{
    // The table cases rely on these addresses: a frame with the two swapped is the miss for the
    // address matches.
    return ethernet().ipv4("10.0.0.1", "10.0.0.2", options);
}

FrameBuilder v6(IpOptions options = {})
{
    return ethernet().ipv6("2001:db8::1", "2001:db8::2", options);
}

FrameBuilder arp(ArpOperation operation, std::string_view sender_ip, const Mac& sender = host_mac)
{
    return ethernet().tag(10).arp(operation, sender_ip, "10.0.0.9", sender);
}

// A miss is best built as a near miss, with the wanted value in a neighbouring field. A rule that
// reads the wrong place then counts the miss or fails to count the hit.
struct Case {
    const char* name;
    AclRuleRec rule;
    Frame hit;
    Frame miss;
};

// This must stay equal to the source address that `ethernet()` and `arp()` use by default, since
// the source and ARP sender cases take those default frames as their hits.
constexpr MacAddress host = {2, 0, 0, 0, 0, 0x0a};
// 0x88b5 is an EtherType set aside for local experiments, so the payload bytes behind it belong to
// no protocol and the cases can choose them freely.
constexpr u16 local_type = 0x88b5;

std::vector<Case> ethernet_cases()
{
    const auto plain = [](FrameBuilder frame) { return frame.type(local_type); };
    const auto system = [] { return rule(RuleType::System).match_ether_type(local_type); };
    const auto inspection = [] { return rule(RuleType::ArpInspection); };
    // Only its first byte counts, however long KEL makes the field.
    AclRuleRec subtype = system().match_subtype(3);
    // The hit's payload is 3, 1. A rule that also compared this second byte would want 7 there and
    // miss it.
    subtype.match.stAclUdf[0].length = 2;
    subtype.match.stAclUdf[0].data[1] = 7;
    using enum ArpOperation;
    // User field offsets are worked out from the headers. From the EtherType, 11 is two type bytes
    // plus nine into the IPv4 header, which is the protocol: 17 for UDP in the hit, 6 for TCP in
    // the miss. The hit has two tags, so the base must follow them. Behind the IPv4 header, byte 3
    // is the low byte of the destination port: ports 1, 9 give 9 and ports 9, 1 give 1.
    return {
        {"destination", rule().match_dst_mac({2, 0, 0, 0, 0, 0}, {255, 255, 255, 255, 255, 0}), plain(ethernet()),
         plain(ethernet("02:00:00:00:01:0b"))},
        {"source", rule().match_src_mac(host), plain(ethernet()), plain(ethernet(peer_mac, "02:00:00:00:00:0c"))},
        {"type", rule().match_ether_type(0x0800), v4().udp(1, 2), v6().udp(1, 2)},
        {"SNAP type", rule().match_ether_type(local_type), plain(ethernet().snap(0)), ethernet().llc(0x10)},
        {"outer VLAN", rule().match_outer_vlan(10, 0), plain(ethernet().tag(10)), plain(ethernet())},
        {"inner VLAN", rule().match_inner_vlan(7), plain(ethernet().tag(10).tag(7)), plain(ethernet().tag(10).tag(8))},
        {"outer CoS", matching(Bit::OuterCos, &M::ulOuterCos, 3), plain(ethernet().tag(10, 3)),
         plain(ethernet().tag(10, 2))},
        {"inner CoS", matching(Bit::InnerCos, &M::ulInnerCos, 3), plain(ethernet().tag(10).tag(7, 3)),
         plain(ethernet().tag(10, 3).tag(7))},
        {"subtype", subtype, plain(ethernet()).payload({3, 1}), plain(ethernet()).payload({1, 3})},
        {"opcode", system().match_opcode(3), plain(ethernet().tag(10)).payload({1, 3}),
         plain(ethernet()).payload({3, 1})},
        {"ARP operation", inspection().match_arp_operation(2), arp(Reply, "10.0.0.1"), arp(Request, "10.0.0.1")},
        {"ARP sender", inspection().match_arp_sender_mac(host), arp(Reply, "10.0.0.1"),
         arp(Reply, "10.0.0.1", peer_mac)},
        {"ARP address", inspection().match_arp_sender_ip(0x0a000100, 0xffffff00), arp(Reply, "10.0.1.5"),
         arp(Reply, "10.0.2.5")},
        {"user field from the frame", user_field(UserFieldBase::Frame, 5, 0x0b), plain(ethernet()),
         plain(ethernet("02:00:00:00:00:0d"))},
        {"user field from the type", user_field(UserFieldBase::EtherType, 11, 17),
         ethernet().tag(10).tag(7).ipv4().udp(1, 2), v4().tcp(1, 2)},
        {"user field from the ports", user_field(UserFieldBase::AfterIpv4Header, 3, 9), v4().udp(1, 9), v4().udp(9, 1)},
    };
}

std::vector<Case> ipv4_cases()
{
    // Takes the whole TOS byte, while the rules hold a part of it already shifted down.
    const auto tos = [](u8 byte) { return v4({.tos = byte}).udp(1, 2); };
    // Type 3 with code 1 is "host unreachable". The miss keeps type 3 and changes the code, so a
    // rule that lost its code would count it.
    AclRuleRec unreachable_host = matching(Bit::IcmpCode, &M::ulIcmpCode, 1).match_icmp_type(3);
    // DSCP is the byte's top six bits: 185 >> 2 is 46, while a byte of 46 gives 11. Precedence is
    // the top three: 0xbf gives 5, 0x9f gives 4. TOS is the four bits above the lowest: 0xf1 and
    // 0x11 both give 8, 0x08 gives 4 and 0xe1 gives 0. For TCP flags, value 2 under mask 0x12
    // accepts 0x0a, as the 8 is masked out, and refuses 0x12. Port ranges include both ends, and
    // the misses carry 15, a port inside the range, on the other side.
    return {
        {"DSCP", matching(Bit::Dscp, &M::ulIpPri, 46), tos(185), tos(46)},
        {"precedence", matching(Bit::Precedence, &M::ulIpPri, 5), tos(0xbf), tos(0x9f)},
        {"TOS", matching(Bit::Tos, &M::ulIpPri, 8), tos(0xf1), tos(0x08)},
        {"TOS, its highest bit", matching(Bit::Tos, &M::ulIpPri, 8), tos(0x11), tos(0xe1)},
        {"TTL", matching(Bit::Ttl, &M::ulIpTtl, 9), v4({.ttl = 9}).udp(1, 2), v4().udp(1, 2)},
        {"protocol", rule().match_ip_protocol(6), v4().tcp(1, 2), v4().udp(1, 2)},
        {"source", rule().match_src_ip(0x0a000000, 0xff000000), v4().udp(1, 2), ethernet().ipv4("11.0.0.1").udp(1, 2)},
        {"destination", rule().match_dst_ip(0x0a000002), v4().udp(1, 2),
         ethernet().ipv4("10.0.0.2", "10.0.0.1").udp(1, 2)},
        {"source port", rule().match_l4_src_port(80), v4().tcp(80, 2), v4().tcp(2, 80)},
        {"destination port", rule().match_l4_dst_port(80, 80), v4().tcp(2, 80), v4().tcp(80, 2)},
        {"source ports", rule().match_l4_src_port(10, 20), v4().udp(10, 2), v4().udp(9, 15)},
        {"destination ports", rule().match_l4_dst_port(10, 20), v4().udp(1, 20), v4().udp(15, 21)},
        {"TCP flags", matching(Bit::TcpFlags, &M::ulTcpFlagValue, {2, 0x12}), v4().tcp(1, 2, 0x0a),
         v4().tcp(1, 2, 0x12)},
        {"ICMP type", rule().match_icmp_type(8), v4().icmp(8, 5), v4().icmp(0, 8)},
        {"ICMP type and code", unreachable_host, v4().icmp(3, 1), v4().icmp(3, 0)},
        {"IGMP type", rule().match_igmp_type(0x16), v4().igmp(0x16, "239.0.0.1"), v4().igmp(0x17, "239.0.0.1")},
    };
}

std::vector<Case> ipv6_cases()
{
    constexpr auto type = RuleType::Ipv6;
    // The same address as the source in `v6()`, written out as bytes.
    const Ipv6Address first = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const Frame usual = v6().udp(1, 2);
    // With the ends swapped, the hit of the source case is the miss of the destination case and
    // the other way round.
    const Frame reversed = ethernet().ipv6("2001:db8::2", "2001:db8::1").udp(1, 2);
    // The class is compared as the upper six bits of the traffic class byte: 184 >> 2 is 46. The
    // extension case sends next header 60, destination options, whose own first byte 59 says that
    // nothing follows. `usual` has 2 as its destination port, so it also shows that the source
    // port rule does not look there. The ICMP code miss carries the wanted 4 as its type.
    return {
        {"class", matching(Bit::Ipv6TrafficClass, &M::ulIpv6TrafficClass, 46, type), v6({.tos = 184}).udp(1, 2), usual},
        {"flow", matching(Bit::Ipv6FlowLabel, &M::ulIpv6FlowLabel, 0x12345, type),
         v6({.flow_label = 0x12345}).udp(1, 2), usual},
        {"next header", rule(type).match_next_header(6), v6().tcp(1, 2), usual},
        {"extension", matching(Bit::Ipv6ExtensionHeader, &M::ulIpv6extfeader, 60, type),
         v6({.protocol = 60}).payload({59, 0}), usual},
        {"hop limit", matching(Bit::Ipv6HopLimit, &M::ulIPv6Ttl, 9, type), v6({.ttl = 9}).udp(1, 2), usual},
        {"source", rule(type).match_src_ipv6(first), usual, reversed},
        {"destination", rule(type).match_dst_ipv6(first), reversed, usual},
        {"source port", matching(Bit::Ipv6L4SrcPort, &M::ulIpv6L4Sport, {2, 0}, type), v6().udp(2, 1), usual},
        {"destination ports", matching(Bit::Ipv6L4DstPort, &M::ulIpv6L4Dport, {1000, 2000}, type), v6().udp(1, 1500),
         usual},
        {"TCP flags", matching(Bit::Ipv6TcpFlags, &M::ulIpv6TcpFlagValue, {4, 4}, type), v6().tcp(1, 2, 4),
         v6().tcp(1, 2)},
        {"ICMP type", rule(type).match_icmpv6_type(128), v6().icmp(128), v6().icmp(129)},
        {"ICMP code", matching(Bit::Icmpv6Code, &M::ulIcmpv6Code, 4, type), v6().icmp(1, 4), v6().icmp(4, 1)},
    };
}

// What the VLAN and egress stages can match: no range and no flow label, and only rules of the plain kinds.
bool fits_every_stage(const AclRuleRec& rule)
{
    const AclMatch& match = rule.match;
    // Both pairs of port fields are asked because a rule fills either the IPv4 or the IPv6 pair.
    const bool ranged = match.ulL4Sport.is_range() || match.ulL4Dport.is_range() || match.ulIpv6L4Sport.is_range() ||
                        match.ulIpv6L4Dport.is_range();
    const RuleType type = rule.ulAclType;
    return !ranged && !match.bits.has(Bit::Ipv6FlowLabel) &&
           (type == RuleType::Mac || type == RuleType::Ipv4 || type == RuleType::MacIpv4 || type == RuleType::Ipv6);
}

// The system rules' set checks no range and no TCP flags.
bool fits_system_set(const AclRuleRec& rule)
{
    // The IPv6 ports need no check here, as the caller asks this for joint MAC and IPv4 rules
    // alone.
    const AclMatch& match = rule.match;
    return !match.ulL4Sport.is_range() && !match.ulL4Dport.is_range() && !match.bits.has(Bit::TcpFlags);
}

// Each group's set holds what its kind of rule matches: a joint MAC and IPv4 rule's match is also one of a rule of the
// plainer type alone and of a system rule, a rule on an aggregation group takes the same matches in the set of its
// group's variant, and what the other stages can match is matched there too: at egress on the frames that leave the
// port, in the VLAN stage by a rule that drops what it assigns a VLAN.
TEST_F(Matches, EachKindTellsItsFramesFromOthers)
{
    create_vlan(10, {"eth1101", "eth1102"});
    // The group's member is the port that receives the frames, so the same hit and miss serve for
    // rules on the port and on the group.
    const u32 group = create_group(5, {"eth1101"}).ifindex;
    log_everything();
    // A group's rule is on both chips, and counts a frame on each chip that the frame crosses.
    const auto counts_hits = [](HostAcl acl, const Case& each, bool once = true) {
        // An ASSERT in here leaves just the lambda, and the loop goes on with the next case. The
        // checks on the counters are EXPECTs so that the ACL is still deleted after a mismatch;
        // otherwise its rules would meet the next case's frames.
        ASSERT_EQ(acl.set(), 0);
        // The miss goes first, while the counter is at zero. What is read after the hit is then
        // due to the hit alone.
        receive("eth1101", each.miss);
        EXPECT_EQ(acl_counters(acl.desc.acl_id).passed_packets.value(), 0U);
        receive("eth1101", each.hit);
        const u64 hits = acl_counters(acl.desc.acl_id).passed_packets.value();
        EXPECT_TRUE(once ? hits == 1 : hits != 0) << hits;
        ASSERT_EQ(acl.del(), 0);
    };
    const auto drops_hits_in_vlan_stage = [this](AclRuleRec rule, const Case& each) {
        rule.with(acl_action::SET_VLAN).drop().action.outer_vlan = 1;
        HostAcl acl("eth1101", {rule});
        ASSERT_EQ(acl.set(), 0);
        // Without this check, a rule placed in another stage could drop the same frames and the
        // test would still pass.
        EXPECT_EQ(new_rules().back().stage, sim::Stage::Vlan);
        EXPECT_TRUE(passes(each.miss));
        EXPECT_FALSE(passes(each.hit));
        ASSERT_EQ(acl.del(), 0);
    };
    const struct {
        std::vector<Case> cases;
        RuleType alone;
    } kinds[] = {{ethernet_cases(), RuleType::Mac}, {ipv4_cases(), RuleType::Ipv4}, {ipv6_cases(), RuleType::Ipv6}};
    for (const auto& [cases, alone] : kinds) {
        for (const Case& each : cases) {
            // A case with a joint rule runs up to three times. The TTL case, for instance, runs as
            // MacIpv4, Ipv4 and System, but the source port range runs as MacIpv4 and Ipv4, since
            // the system set takes no range. Cases of other types run once, as they are.
            std::vector<RuleType> types = {each.rule.ulAclType};
            if (each.rule.ulAclType == RuleType::MacIpv4)
                types.push_back(alone);
            if (each.rule.ulAclType == RuleType::MacIpv4 && fits_system_set(each.rule))
                types.push_back(RuleType::System);
            for (const RuleType type : types) {
                SCOPED_TRACE(testing::Message() << each.name << ", type " << static_cast<u32>(type));
                AclRuleRec typed = each.rule;
                typed.priority = 10000;
                typed.ulAclType = type;
                // `counted` gets its count action in the first call below, and the group and
                // egress rules reuse it with that action. `typed` stays without it for the VLAN
                // stage.
                AclRuleRec counted = typed;
                counts_hits(HostAcl("eth1101", {counted.count()}), each);
                // The user fields of a system rule's match are those of the port rules' group.
                const bool own_user_fields = type == RuleType::UserFields || counted.match.bits.has(Bit::Opcode) ||
                                             counted.match.bits.has(Bit::Subtype);
                if (!own_user_fields)
                    counts_hits(HostAcl(group, {counted}), each, false);
                if (!fits_every_stage(typed))
                    continue;
                // The frames still come in on eth1101, so this counter moves when the switch sends
                // them out of eth1102.
                counts_hits(HostAcl("eth1102", {counted}, AclDirection::Egress), each);
                drops_hits_in_vlan_stage(typed, each);
            }
        }
    }
}

TEST_F(Matches, TheSpanningTreeStateIsThatOfTheIngressPort)
{
    HostAcl acl(no_interface,
                {rule(RuleType::System).match_stp_state(BCM_FIELD_STP_FORWARDING, 0xff).copy_to_cpu(9).drop()});
    ASSERT_EQ(acl.set(), 0);
    ASSERT_EQ(map_instance(vlan_list({1})), 0);
    // Both ports are in VLAN 1 and get the same frame, so their spanning tree states are what
    // tells them apart. The forwarding port's frame matches and reaches the CPU; the blocking
    // port's frame is dropped without a copy.
    ASSERT_EQ(set_stp_state("eth1101", vlan_list({1}), stp_forwarding), 0);
    ASSERT_EQ(set_stp_state("eth1102", vlan_list({1}), stp_blocking), 0);
    EXPECT_EQ(receive("eth1101", udp_frame()), trapped_on(9));
    EXPECT_EQ(receive("eth1102", udp_frame()), dropped());
}

TEST_F(Matches, FragmentKindsAndTheSourceHitReachTheChip)
{
    // Indexed by the rule's fragment kind, giving the code expected on the chip. Kinds 0 and 2
    // share code 0.
    const u64 codes[] = {0, 4, 0, 1, 3, 2};
    for (u32 kind = 0; kind < std::size(codes); ++kind) {
        HostAcl acl("eth1101", {matching(Bit::Fragment, &M::ulFragmentType, kind),
                                matching(Bit::Ipv6Fragment, &M::ulIpv6FragmentType, kind, RuleType::Ipv6),
                                matching(Bit::Fragment, &M::ulFragmentType, kind, RuleType::Ipv4),
                                matching(Bit::Fragment, &M::ulFragmentType, kind, RuleType::System)});
        // Gives the later rules the keys 2, 3 and 4, so that the four rules of one ACL do not
        // share a key.
        for (u32 rule = 1; rule < acl.rules.size(); ++rule)
            acl.rules[rule].key[0] = rule + 1;
        ASSERT_EQ(acl.set(), 0);
        EXPECT_EQ(sim::rules_matching(1, Field::IpFrag, codes[kind]).size(), 4U);
        // The delete keeps the count at four: kind 2 looks for the same code as kind 0, and would
        // find the earlier rules as well.
        ASSERT_EQ(acl.del(), 0);
    }
    ASSERT_EQ(HostAcl("eth1101", {matching(Bit::L2SrcHit, &M::ulL2SrcHit, {1, 1}, RuleType::System)}).set(), 0);
    EXPECT_EQ(new_rules().at(0).matches.at(Field::L2SrcHit), (sim::FieldMatch{1, 1}));
}

TEST_F(Matches, UserFieldsAreAlignedSharedAndLimitedToEight)
{
    // The ACL object is a temporary, but its rules stay on the chip after the call. The checks
    // below depend on that: fields are shared with earlier rules and pile up to the limit.
    const auto set_field = [](u32 offset, u32 length) {
        return HostAcl("eth1101", {user_field(UserFieldBase::Frame, offset, 0x55, length)}).set();
    };
    // The longer request comes first. Bytes 23 and 24 become a field at 22 of three bytes; the
    // second request needs just 22 and 23, so it fits into that field and takes the same id.
    ASSERT_EQ(set_field(23, 2), 0);
    ASSERT_EQ(set_field(23, 1), 0);
    const auto [id, data] = *new_rules(1).at(1).user_data.begin();
    EXPECT_TRUE(new_rules(1).at(0).user_data.contains(id));
    EXPECT_EQ(sim::user_field(1, id).offset, 22U);
    EXPECT_EQ(sim::user_field(1, id).length, 3U);
    // Counted from the frame's start, the field stays where it is whatever tags the frame has.
    const sim::UserField* const made = sim::field_state.at(1).user_fields.find(id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->formats.size(), 3U);
    for (const bcm_field_data_packet_format_t& format : made->formats)
        EXPECT_EQ(format.relative_offset, 0) << format.tag_format;
    // The byte at 22 was not asked for and has mask 0, so it may hold anything. The requested byte
    // at 23 follows with a full mask.
    EXPECT_EQ(data, (sim::UserMatch{{0, 0x55}, {0, 0xff}}));
    EXPECT_EQ(new_rules(1).at(0).group_priority, 0);
    // A field longer than sixteen bytes ends the list.
    HostAcl ended("eth1101", {user_field(UserFieldBase::Frame, 23, 0x55)});
    // The overlong entry does not make the set fail: the rule is installed with the one field in
    // front of it, which is again the shared field at 22.
    ended.rules[0].match.stAclUdf[1] = {.offset = 40, .length = max_user_field_bytes + 1};
    ASSERT_EQ(ended.set(), 0);
    EXPECT_EQ(new_rules(1).at(2).user_data.size(), 1U);

    log_everything();
    // Alignment moves the start from 31 back to 30, so sixteen requested bytes need seventeen. At
    // 30 nothing is added, and the same length fits.
    EXPECT_EQ(set_field(31, 16), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("Udf data length 17 exceeds"));
    EXPECT_EQ(set_field(30, 16), 0) << "sixteen bytes fit";
    // Starts at 2 because two fields exist by now, at 22 and at 30. The offsets from 58 on are
    // four apart and already aligned, so each request needs a field of its own, and the one at 100
    // finds none left.
    for (u32 field = 2; field < max_user_fields; ++field)
        ASSERT_EQ(set_field(50 + 4 * field, 1), 0);
    EXPECT_EQ(set_field(100, 1), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("No udf resource."));
}

// The chip finds a field behind the MAC addresses further on by the tags of the frame, unless it counts from the
// frame's start. The field is the aligned one: a request at 9 is a field at 6. An offset counts from its base, and may
// reach back in front of it: 3 bytes before the EtherType is byte 9.
TEST_F(Matches, AUserFieldBehindTheAddressesMovesWithTheTags)
{
    // Tags go in behind the two addresses, at byte 12, four bytes each. An aligned field at 6 ends
    // at byte 9 and stays put; one at 10 reaches past byte 12 and moves by 0, 4 or 8. The IPv4
    // header without options ends at byte 34, so 25 back is byte 9, aligned to 6, and 24 back is
    // byte 10. The unsigned offsets wrap: `0U - 3` is 4294967293, and adding 12 gives 9 again.
    const struct {
        UserFieldBase base;
        u32 offset;
        std::vector<int> relative_offsets; // untagged, one tag, two
    } cases[] = {
        {UserFieldBase{0}, 9, {0, 0, 0}},
        {UserFieldBase{0}, 10, {0, 4, 8}},
        {UserFieldBase::Frame, 10, {0, 0, 0}},
        {UserFieldBase::EtherType, 0, {0, 4, 8}},
        {UserFieldBase::EtherType, 0U - 3, {0, 0, 0}},
        {UserFieldBase::AfterIpv4Header, 0U - 25, {0, 0, 0}},
        {UserFieldBase::AfterIpv4Header, 0U - 24, {0, 4, 8}},
    };
    for (const auto& [base, offset, relative_offsets] : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<u32>(base) << " " << offset);
        HostAcl acl("eth1101", {user_field(base, offset, 0x55)});
        ASSERT_EQ(acl.set(), 0);
        const int id = new_rules().at(0).user_data.begin()->first;
        std::vector<int> found;
        for (const bcm_field_data_packet_format_t& format : sim::field_state.at(0).user_fields.find(id)->formats)
            found.push_back(format.relative_offset);
        // Compares the order too: the chip's formats must come as untagged, one tag, two tags.
        EXPECT_EQ(found, relative_offsets);
        // Frees the field before the next case, so that each case gets a field made for its own
        // base and offset.
        ASSERT_EQ(acl.del(), 0);
    }
}

} // namespace
} // namespace dax::test
