// Where each rule of the protocol and CFM code stands among KEL's own ACLs: a rule of KEL's in the same group and one
// step above it wins, and an equal one made later does not. A rule a step too high or too low lets a user's ACL undo a
// protocol's trap, or a protocol's rule undo a user's ACL.
#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/oam/cfm.h"
#include "sim/sdk/oam.h"
#include "tests/protocol/protocol_fixture.h"
#include "tests/support/macs.h"

#include <functional>
#include <memory>

namespace dax::test {
namespace {

using P = Protocol;
using enum RuleType;

// The stage at which KEL's rule meets the rule under test.
enum class Stage { Ingress, Vlan, Egress };

// The interface of KEL's rule: the port under test, the group "ag1" that it is then the member of, the port that the
// frame leaves by, or the third port as a stacking port, on which the frame comes from another member.
enum class Where { Port, Group, Exit, StackingPort };

// Both return a status, with 0 for success, which expect_ranked() asserts. Rows are copied when a
// table is built from a braced list, and one OnOff can serve several rows. What `on` leaves for
// `off` must therefore live in the chip or behind a shared pointer, not in a lambda's own copy.
struct OnOff {
    std::function<int()> on;
    std::function<int()> off;
};

// The set and the delete of a command, with one record that keeps what the set wrote into it.
template<typename Record>
OnOff by_command(Command command, Interface interface, const Record& record)
{
    // Both lambdas copy the pointer and not the record, so what the set writes into it reaches the
    // delete, even though each std::function is copied on its own.
    const auto kept = std::make_shared<Record>(record);
    return {[=] { return set(command, interface, *kept); }, [=] { return del(command, interface, *kept); }};
}

// For calls that take the new state as an argument. Many features are undone by the same call with
// other values rather than by a delete, and by_command() does not suit those.
OnOff by_switch(std::function<int(bool)> switching)
{
    return {[switching] { return switching(true); }, [switching] { return switching(false); }};
}

// One rule under test, with what expect_ranked() needs to meet it with a rule of KEL's. Several
// helpers fill the first fields by position and others by name in order of declaration, so a new
// field belongs at the end and needs a default.
struct Ranked {
    std::string rule;
    RuleType group;
    s32 priority;
    Frame frame; // sent on the port under test
    OnOff making;
    // Start-up rules that would decide the frame in the same group and priority. They are taken away while the row
    // runs, where they are installed.
    std::vector<Protocol> without{};
    // By default KEL's rule is an ingress rule on the port where the frame arrives.
    // at_vlan_stage(), for_group(), group_rule(), template_rule() and stacking_rules() change one
    // or both of these fields.
    Stage stage = Stage::Ingress;
    Where where = Where::Port;
    // A rule that no command takes away, so that KEL's rule is not tried without it.
    bool kept = false;
    // What the row is tried in: made before anything else, undone last.
    std::optional<OnOff> around{};
};

// The helpers turn a protocol, template or feature into a Ranked row, the tables collect the rows,
// and expect_ranked() runs one row from start to end. Making a row installs nothing: its rule
// exists only between making.on() and making.off().
class Ranking : public ProtocolRules {
protected:
    // The member number that stands as the source in the stack header of frames that arrive on the
    // stacking port.
    static constexpr int other_member = 2;

    // KEL's rule of the rule's priority, on its own, decides the frame. Beside the rule, the same rule of KEL's made
    // later gives way to it, and one a step above decides the frame again. KEL's rule drops the frame, unless that is
    // what the rule under test does.
    void expect_ranked(const Ranked& row)
    {
        // This comes before the first measurement, so that `untouched` is taken with the
        // surroundings in place and can be compared again while they still are.
        if (row.around) {
            ASSERT_EQ(row.around->on(), 0);
        }
        // Measured with the start-up rules present and the port outside any group made here. The
        // clean-up has to restore both before the last comparison.
        const Outcome untouched = arrival(row);
        // Only rules that really were installed are noted here. An ACL id of 0 means that there is
        // none, so a protocol that start-up left off on this board is not switched on at the end.
        std::vector<Protocol> taken_away;
        for (const Protocol protocol : row.without) {
            if (_bcm_dax_sys_aclid_get(nullptr, protocol) != 0) {
                ASSERT_EQ(bcm_lom_protocol_enable_set(protocol, whole_switch, false), 0);
                taken_away.push_back(protocol);
            }
        }
        // The group exists only while the row runs. It is made before making.on(), because the
        // rules for a group look up "ag1" at that moment.
        if (row.where == Where::Group)
            join_group(create_group(1), port);

        // Indexed by whether KEL's rule drops. Both kinds are tried at the rule's own priority
        // before the rule exists. A start-up rule of equal rank still in place would decide the
        // frame here instead of KEL's, so `without` has to name it. A kept rule cannot be absent,
        // so its row leaves both entries empty.
        std::optional<Outcome> kels_alone[2];
        if (!row.kept) {
            for (const bool drops : {false, true})
                kels_alone[drops] = with_kels(row, row.priority, drops);
        }
        // From here on the rule under test is older than any rule with_kels() makes, since that
        // sets a new ACL at each call. The equal-priority check depends on this order.
        ASSERT_EQ(row.making.on(), 0);
        const Outcome alone = arrival(row);
        // KEL's rule must do something other than the rule under test. If the latter traps, a drop
        // differs and is used; if it drops, the passing kind is used. The comparison is with what
        // KEL's drop really gave, not with dropped(), because a drop on the exit port may stop
        // only one of several copies.
        const bool drops = kels_alone[true] ? kels_alone[true] != alone : alone != dropped();
        // For a kept rule there is no measurement without it, so KEL's outcome is taken one step
        // above, where KEL's rule is expected to win. The EXPECT_NE below then proves that it did
        // win.
        const Outcome kels = kels_alone[drops] ? *kels_alone[drops] : with_kels(row, row.priority + 1, drops);
        // Without a visible difference the next two checks could pass whichever rule won. For a
        // trap at 100, the trap and KEL's drop must differ; then KEL's drop at 100 must still give
        // the trap, and at 101 the drop.
        EXPECT_NE(kels, alone) << "KEL's rule has to show";
        EXPECT_EQ(with_kels(row, row.priority, drops), alone) << "KEL's equal rule, made later";
        EXPECT_EQ(with_kels(row, row.priority + 1, drops), kels) << "KEL's rule a step above";

        // Undone in reverse: the rule, then the group it may be bound to, then the start-up rules.
        // The surroundings stay until after the comparison with `untouched`, which was measured in
        // them.
        ASSERT_EQ(row.making.off(), 0);
        if (row.where == Where::Group) {
            ASSERT_EQ(destroy_group("ag1"), 0);
        }
        // Switched on again for the whole switch, as they were found, and not for the port alone.
        for (const Protocol protocol : taken_away)
            ASSERT_EQ(bcm_lom_protocol_enable_set(protocol, whole_switch, true), 0);
        EXPECT_EQ(arrival(row), untouched) << "the row leaves nothing behind";
        if (row.around) {
            ASSERT_EQ(row.around->off(), 0);
        }
    }

    // Looked up at each call, because "ag1" has an interface index only while expect_ranked() has
    // the group in place.
    u32 kels_interface(Where where) const
    {
        // There is no default case, so that a compiler that checks enum switches can point out a
        // new place that is not handled here. The return below it serves a value outside the enum.
        switch (where) {
        case Where::Port: return ifindex_of(port);
        case Where::Group: return ifindex_of("ag1");
        case Where::Exit: return ifindex_of(other);
        case Where::StackingPort: return ifindex_of(third);
        }
        return whole_switch;
    }

    // Sends the row's frame once and tells what became of it. The measurements of a row all go
    // through here, so they differ only in the rules installed at the time.
    Outcome arrival(const Ranked& row) const
    {
        if (row.where != Where::StackingPort)
            return receive(port, row.frame);
        // A frame from another member carries a stack header, which receive() on a port name has
        // no argument for, so it is handed to the chip port directly.
        const sim::ChipPort at = chip_port(third);
        // VLAN 30 has to be the one that the test creates without the third port. If the port were
        // a member, the frame would get in without the bypass rule, and the row would show
        // nothing.
        const sim::StackHeader header = {.source = {other_member, 1}, .vlan = 30};
        const sim::Fate fate = sim::receive(at.unit, at.port, row.frame, header);
        sim::settle();
        return sim::outcome_of(fate);
    }

    // Makes KEL's rule, sends the frame and takes the rule away again, so that each call starts
    // without a rule of KEL's from the call before. The rule has no match fields: its interface
    // and direction alone choose the frames, and it need not know the protocol.
    Outcome with_kels(const Ranked& row, s32 priority, bool drops)
    {
        AclRuleRec rule = AclRuleRec::of(row.group, priority);
        // This action is what puts KEL's rule into the VLAN stage. Without it the rule would be
        // placed at the ingress stage and would not compete with the rule under test.
        if (row.stage == Stage::Vlan)
            rule.do_not_learn();
        // Without the drop the rule asks for nothing that stops or redirects the frame. Where it
        // wins, it shows by keeping the other rule from acting.
        if (drops)
            rule.drop();
        // The egress direction goes with Where::Exit: the ACL is then bound to the port that the
        // frame leaves by.
        HostAcl kels(kels_interface(row.where), {rule},
                     row.stage == Stage::Egress ? AclDirection::Egress : AclDirection::Ingress);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. It also means that the delete is reached when the set fails.
        EXPECT_EQ(kels.set(), 0);
        const Outcome outcome = arrival(row);
        EXPECT_EQ(kels.del(), 0);
        return outcome;
    }

    static std::string number(Protocol protocol) { return std::to_string(static_cast<u32>(protocol)); }

    // The protocol's rule of the main table, for the port alone. Where start-up has made it for every port, that one is
    // taken away while the row runs.
    Ranked main_rule(P protocol, RuleType group, s32 priority, Frame frame, std::vector<Protocol> without = {})
    {
        // The protocol itself always joins the list, as its start-up rule for the whole switch
        // would be of the same rank as the one made here. VtppBroadcast, given {Vtpp}, ends up
        // with {Vtpp, VtppBroadcast}.
        without.push_back(protocol);
        // The interface is the port and not the whole switch, so the rule under test and KEL's are
        // bound to the same place and only group and priority can decide between them.
        const auto set = [this, protocol](bool enable) {
            return bcm_lom_protocol_enable_set(protocol, ifindex_of(port), enable);
        };
        return {"protocol " + number(protocol), group, priority, std::move(frame), by_switch(set), std::move(without)};
    }

    // Protocols 139 to 143, queue rules of every port from start-up on.
    static Ranked queue_rule(P protocol, Frame frame)
    {
        // The switch does nothing in either direction, as the rule is there already. `kept` tells
        // expect_ranked() not to look for KEL's outcome without it. With priority 0, KEL's rule at
        // 0 has to give way and the one at 1 has to win.
        return {.rule = "queue rule " + number(protocol),
                .group = System,
                .priority = 0,
                .frame = std::move(frame),
                .making = by_switch([](bool /*on*/) { return 0; }),
                .kept = true};
    }

    static Ranked per_vlan_rule(P protocol, RuleType group, s32 priority, u8 nd_type)
    {
        // The VLAN here and the tag of the frame below must be the same 10. KEL's rule is still
        // bound to the port, which is a tagged member of that VLAN.
        const auto set = [protocol](bool enable) { return bcm_lom_protocol_vlanid_enable_set(protocol, 10, enable); };
        return {"protocol " + number(protocol) + " of VLAN 10", group, priority, nd_message(nd_type, 10),
                by_switch(set)};
    }

    // The protocol's rule for the group of the port under test.
    static Ranked group_rule(P protocol, RuleType group, s32 priority, Frame frame)
    {
        // "ag1" is looked up inside the lambda on purpose. The tables are built before any row
        // runs, when the group does not exist yet.
        const auto set = [protocol](bool enable) {
            return bcm_lom_protocol_ag_vlan_enable_set(protocol, ifindex_of("ag1"), enable);
        };
        return {.rule = "protocol " + number(protocol) + " of a group",
                .group = group,
                .priority = priority,
                .frame = std::move(frame),
                .making = by_switch(set),
                .where = Where::Group};
    }

    // The protocol's template, completed with an interface only.
    Ranked template_rule(P protocol, RuleType group, s32 priority, Frame frame, std::vector<Protocol> without = {})
    {
        // `make` fills the optional and the delete reads it through the same pointer, so the ACL
        // outlives the call that made it. The delete may only run after a successful `make`, since
        // before that the optional is empty.
        const auto acl = std::make_shared<std::optional<HostAcl>>();
        const u32 at = ifindex_of(port);
        const u32 exit = ifindex_of(other);
        const auto make = [acl, protocol, at, exit] {
            // The template supplies the description and the rule, and the interface is all that is
            // added. TRY hands a failing status back before the ACL is built, so making.on() fails
            // in the row's own assertion.
            AclGroupDesc desc{};
            AclRuleRec rule{};
            TRY(bcm_lom_protocol_acl_info_get(protocol, &desc, rule));
            // The template's own direction decides which port the ACL is bound to: an egress
            // template can only meet the frame where it leaves.
            acl->emplace(desc.direction == AclDirection::Egress ? exit : at, std::vector{rule}, desc.direction);
            return (*acl)->set();
        };
        // This chooses the place of KEL's rule, whereas `make` goes by the direction in the
        // template. The two must agree, so another egress template has to be added here as well.
        const bool egress = protocol == P::CountEgress;
        return {.rule = "template " + number(protocol),
                .group = group,
                .priority = priority,
                .frame = std::move(frame),
                .making = {make, [acl] { return (*acl)->del(); }},
                .without = std::move(without),
                .stage = egress ? Stage::Egress : Stage::Ingress,
                .where = egress ? Where::Exit : Where::Port};
    }

    // A rule that something else makes and takes away.
    static Ranked made_by(std::string rule, RuleType group, s32 priority, Frame frame, OnOff making)
    {
        // The remaining fields keep their defaults, so KEL's rule is tried at ingress on the port
        // under test until a wrapper such as at_vlan_stage(), for_group(), without() or within()
        // says otherwise.
        return {std::move(rule), group, priority, std::move(frame), std::move(making)};
    }

    std::vector<Ranked> main_table();
    static std::vector<Ranked> per_vlan_and_queue_rules();
    std::vector<Ranked> group_rules() const;
    std::vector<Ranked> templates();
    std::vector<Ranked> feature_rules();
    std::vector<Ranked> cfm_rules();
    std::vector<Ranked> stacking_rules();
};

// Not learning is work of the VLAN stage.
Ranked at_vlan_stage(Ranked row)
{
    // with_kels() reads this and makes KEL's rule one that does not learn, so that both rules are
    // in the same stage.
    row.stage = Stage::Vlan;
    return row;
}

// Replaces the list instead of adding to it. It is meant for rows from made_by(), whose list is
// empty; on a row from main_rule() it would lose the protocol's own entry.
Ranked without(Ranked row, std::vector<Protocol> rules)
{
    row.without = std::move(rules);
    return row;
}

// What `around` makes is there for every measurement of the row, the first and the last included.
// Use it for conditions that the frame needs, and `making` for the rule itself.
Ranked within(Ranked row, OnOff around)
{
    row.around = std::move(around);
    return row;
}

// The first payload byte is the subtype that tells the slow protocols apart, since they share
// address and EtherType: 1 for LACP, 2 for the marker protocol, 3 for link OAM and 10 for ESMC.
// The second byte is the version.
Frame slow_protocol(u8 subtype)
{
    return ethernet("01:80:c2:00:00:02").type(0x8809).payload({subtype, 1});
}

// In a SNAP header the organisation code, here 0x0c, gives the 16-bit protocol id its meaning. The
// id stands where other frames have their EtherType.
Frame snap_frame(const char* destination, u16 id)
{
    return ethernet(destination).snap(0x0c).type(id);
}

// One number gives both the MAC and the IP address, so the two cannot disagree: group 13 with
// protocol 103 is a PIM frame to 224.0.0.13. Nothing follows the IP header, so a rule has to
// recognise the frame by its addresses and protocol number.
Frame to_ipv4_group(u8 group, u8 protocol)
{
    return ethernet(group_mac::ipv4_local(group))
        .ipv4("10.0.0.1", "224.0.0." + std::to_string(group), {.protocol = protocol});
}

// The caller gives the MAC and the group and must keep them in step: the MAC is 33:33 followed by
// the last 32 bits of the group, so ff02::d goes with 33:33:00:00:00:0d.
Frame to_ipv6_group(const char* mac, const char* group, u8 next_header)
{
    return ethernet(mac).ipv6("fe80::a", group, {.protocol = next_header});
}

Frame dhcp_request()
{
    return ethernet(broadcast).ipv4("0.0.0.0", "255.255.255.255").udp(68, 67);
}

Frame dhcp_reply()
{
    return ethernet(broadcast).ipv4("10.0.0.254", "255.255.255.255").udp(67, 68);
}

// DHCPv6 clients use port 546 and servers 547. The destination ff02::1:2 is the group of all relay
// agents and servers, hence the MAC ending in 00:01:00:02.
Frame dhcp6_request()
{
    return ethernet("33:33:00:01:00:02").ipv6("fe80::a", "ff02::1:2").udp(546, 547);
}

Frame dhcp6_reply()
{
    return ethernet("33:33:00:00:00:01").ipv6("fe80::1", "ff02::1").udp(547, 546);
}

// `port` is the UDP destination: 3784 for single-hop BFD and 4784 for multihop. The source port
// 49152 is the lowest of the range that BFD senders use.
Frame bfd(u16 port, const char* destination)
{
    return ethernet().ipv4("10.0.0.1", destination).udp(49152, port);
}

// For rules that match on nothing but their interface. 0x88b5 is an EtherType set aside for local
// experiments, so the frame belongs to none of the protocols under test.
Frame any_frame()
{
    return ethernet().type(0x88b5);
}

// 01:80:c2:00:00:3L for level L, and 01:80:c2:00:00:38 + L for a linktrace.
constexpr MacAddress cfm_address(u8 last_byte)
{
    return {0x01, 0x80, 0xc2, 0, 0, last_byte};
}

// The CPU reads 80 bytes of a CCM. None of these has the MAID of an MA.
Frame cfm_message(const MacAddress& destination, u8 opcode, u16 vlan = 10)
{
    // The first payload byte holds level and version and the second the opcode. The level in the
    // payload stays 0 in each message, so in these rows the level is told by the destination
    // address alone.
    return in_vlan(vlan, destination).type(0x8902).payload({0, opcode}).pad_to(97);
}

// Setting the place is enough to have expect_ranked() create "ag1" and make the port its member.
// The row's own rule must find the group by name when it is made, as group_cfm does in
// cfm_rules().
Ranked for_group(Ranked row)
{
    row.where = Where::Group;
    return row;
}

std::vector<Ranked> Ranking::main_table()
{
    // Most of these frames serve two or three rows, one for each thing that can be done with the
    // protocol. The rows of such a set then differ in rule and priority but not in what is sent.
    const Frame bpdu = ethernet("01:80:c2:00:00:00").llc(0x42);
    // It has the address of an ordinary BPDU but an EtherType instead of an LLC header.
    // PrivateBpduDiscard and BpduDiscard are both System rules of priority 10, so the row of the
    // first has the second taken away.
    const Frame private_bpdu = ethernet("01:80:c2:00:00:00").type(0x1a77);
    const Frame lldp = ethernet("01:80:c2:00:00:0e").type(0x88cc);
    const Frame eapol = ethernet("01:80:c2:00:00:03").type(0x888e);
    const Frame pvst = snap_frame("01:00:0c:cc:cc:cd", 0x010b);
    // CDP, VTP, UDLD and PAgP share one destination address, and only the protocol id separates
    // them. PVST above has an address of its own, ending in cd.
    const Frame cdp = snap_frame("01:00:0c:cc:cc:cc", 0x2000);
    const Frame vtp = snap_frame("01:00:0c:cc:cc:cc", 0x2003);
    const Frame udld = snap_frame("01:00:0c:cc:cc:cc", 0x0111);
    const Frame pagp = snap_frame("01:00:0c:cc:cc:cc", 0x0104);
    const Frame elmi = ethernet("01:80:c2:00:00:07").type(0x88ee);
    // GVRP and GMRP have the same LLC value as a BPDU, 0x42, so the last byte of the address makes
    // the difference: 21, 20 and 00.
    const Frame gvrp = ethernet("01:80:c2:00:00:21").llc(0x42);
    const Frame gmrp = ethernet("01:80:c2:00:00:20").llc(0x42);
    // The address is read from sys_info when the table is built, so this has to come after the
    // switch has started. Opcode 55 is the synthetic loss message; its reply, 54, is built in the
    // row itself.
    const Frame to_switch = ethernet(sys_info.system_mac).type(0x8902).payload({0, 55});
    // Group and priority are the expected rank, so a change of rank in the protocol code has to be
    // repeated here. Bpdu at 100 outranks BpduDiscard at 10, whereas Eapol and EapolDiscard share
    // 100 and the number does not order them. One frame may also meet rules of different groups:
    // the ARP request serves Arp in System and ArpDeny in ArpInspection.
    return {
        at_vlan_stage(
            main_rule(P::Erps, System, 200, in_vlan(10, "01:19:a7:00:00:03").type(0x8902).payload({0xa0, 40}))),
        main_rule(P::Goose, System, 100, ethernet().type(0x88b8)),
        main_rule(P::SampledValues, System, 100, ethernet().type(0x88ba)),
        main_rule(P::RipV1, System, 100, ethernet(broadcast).ipv4("10.0.0.1", "255.255.255.255").udp(520, 520)),
        main_rule(P::Vtpp, System, 100, ethernet().type(0x1a78)),
        main_rule(P::VtppBroadcast, System, 100, ethernet(broadcast).type(0x1a78), {P::Vtpp}),
        main_rule(P::OwnSource, Ipv4SourceGuard, 300, ethernet(peer_mac, sys_info.system_mac).ipv4()),
        main_rule(P::GroupSource, Ipv4SourceGuard, 200, ethernet(peer_mac, "01:00:5e:00:00:01").ipv4()),
        main_rule(P::LldpCopy, System, 100, ethernet().type(0x88cc)),
        main_rule(P::Ering, System, 100, ethernet().type(0x8895)),
        main_rule(P::Vcgp, System, 100, ethernet().type(0x0897)),
        main_rule(P::VcgpSecond, System, 100, ethernet().type(0x0899)),
        main_rule(P::Icmp, System, 100, ethernet().ipv4().icmp(8)),
        main_rule(P::Snmp, System, 100, ethernet().ipv4().udp(1024, 161)),
        main_rule(P::Ssh, System, 100, ethernet().ipv4().tcp(1024, 22)),
        main_rule(P::TelnetToSwitch, System, 100, ethernet().ipv4().tcp(1024, 23)),
        main_rule(P::TelnetFromSwitch, System, 100, ethernet().ipv4().tcp(23, 1024)),
        main_rule(P::Pim, System, 100, to_ipv4_group(13, 103)),
        main_rule(P::Pim6, System, 100, to_ipv6_group("33:33:00:00:00:0d", "ff02::d", 103)),
        main_rule(P::Ntp, System, 100, ethernet().ipv4().udp(1024, 123)),
        main_rule(P::Http, System, 100, ethernet().ipv4().tcp(1024, 80)),
        main_rule(P::Https, System, 100, ethernet().ipv4().tcp(1024, 443)),
        main_rule(P::LinkOamAnyDestination, System, 300, ethernet().type(0x8809).payload({3, 1})),
        main_rule(P::DhcpRelay, System, 100, dhcp_request()),
        main_rule(P::DhcpRequest, System, 100, dhcp_request()),
        main_rule(P::DhcpReply, System, 100, dhcp_reply()),
        main_rule(P::DhcpReplyCopy, System, 100, dhcp_reply()),
        main_rule(P::DhcpReplyDiscard, System, 100, dhcp_reply()),
        main_rule(P::Dhcp6Request, Ipv6SourceGuard, 200, dhcp6_request()),
        main_rule(P::Dhcp6Reply, Ipv6SourceGuard, 200, dhcp6_reply()),
        main_rule(P::Dhcp6ReplyDiscard, Ipv6SourceGuard, 200, dhcp6_reply()),
        main_rule(P::LoopDetection, System, 100, ethernet(broadcast).type(0x0898)),
        main_rule(P::PppoeDiscovery, System, 100, ethernet(broadcast).type(0x8863)),
        main_rule(P::OspfDesignated, System, 100, to_ipv4_group(6, 89)),
        main_rule(P::OspfAllRouters, System, 100, to_ipv4_group(5, 89)),
        main_rule(P::IsisLevel1, System, 100, ethernet("01:80:c2:00:00:14").llc(0xfe)),
        main_rule(P::IsisLevel2, System, 100, ethernet("01:80:c2:00:00:15").llc(0xfe)),
        main_rule(P::IsisAll, System, 100, ethernet("09:00:2b:00:00:05").llc(0xfe)),
        main_rule(P::BgpToSwitch, System, 100, ethernet().ipv4().tcp(1024, 179)),
        main_rule(P::BgpFromSwitch, System, 100, ethernet().ipv4().tcp(179, 1024)),
        main_rule(P::Ospfv3AllRouters, Ipv6, 100, to_ipv6_group("33:33:00:00:00:05", "ff02::5", 17)),
        main_rule(P::Ospfv3Designated, Ipv6, 100, to_ipv6_group("33:33:00:00:00:06", "ff02::6", 17)),
        main_rule(P::RipV2, System, 100, to_ipv4_group(9, 17)),
        main_rule(P::Ripng, Ipv6, 100, to_ipv6_group("33:33:00:00:00:09", "ff02::9", 17)),
        main_rule(P::PppoeSession, System, 100, ethernet(broadcast).type(0x8864)),
        main_rule(P::NaQueue, Ipv6SourceGuard, 10, nd_message(136)),
        main_rule(P::NsQueue, Ipv6SourceGuard, 10, nd_message(135)),
        main_rule(P::NaTrusted, Ipv6SourceGuard, 200, nd_message(136)),
        main_rule(P::NsTrusted, Ipv6SourceGuard, 200, nd_message(135)),
        main_rule(P::RsTrusted, Ipv6SourceGuard, 200, nd_message(133)),
        main_rule(P::RaTrusted, Ipv6SourceGuard, 100, nd_message(134)),
        main_rule(P::RedirectTrusted, Ipv6SourceGuard, 100, nd_message(137)),
        main_rule(P::NaSnooped, Ipv6SourceGuard, 100, nd_message(136)),
        main_rule(P::NaForwarded, Ipv6SourceGuard, 100, nd_message(136)),
        main_rule(P::NsSnooped, Ipv6SourceGuard, 100, nd_message(135)),
        main_rule(P::NsForwarded, Ipv6SourceGuard, 100, nd_message(135)),
        main_rule(P::RsSnooped, Ipv6SourceGuard, 100, nd_message(133)),
        main_rule(P::RsForwarded, Ipv6SourceGuard, 100, nd_message(133)),
        main_rule(P::RaSnooped, Ipv6SourceGuard, 10, nd_message(134)),
        main_rule(P::RedirectSnooped, Ipv6SourceGuard, 10, nd_message(137)),
        main_rule(P::Ipv4Deny, Ipv4SourceGuard, 10, ethernet().ipv4().udp(1, 2)),
        main_rule(P::DenyAll, Ipv6SourceGuard, 0, ethernet().ipv6().udp(1, 2)),
        main_rule(P::ArpDeny, ArpInspection, 0, arp_request()),
        main_rule(P::ArpRequestDeny, ArpInspection, 10, arp_request()),
        main_rule(P::Bpdu, System, 100, bpdu),
        main_rule(P::BpduDiscard, System, 10, bpdu),
        main_rule(P::PrivateBpdu, System, 200, private_bpdu),
        main_rule(P::PrivateBpduDiscard, System, 10, private_bpdu, {P::BpduDiscard}),
        main_rule(P::Lacp, System, 100, slow_protocol(1)),
        main_rule(P::LacpDiscard, System, 10, slow_protocol(1)),
        main_rule(P::Lldp, System, 100, lldp),
        main_rule(P::LldpDiscard, System, 10, lldp),
        main_rule(P::Eapol, System, 100, eapol),
        main_rule(P::EapolDiscard, System, 100, eapol),
        main_rule(P::Pvst, System, 100, pvst),
        main_rule(P::PvstDiscard, System, 100, pvst),
        main_rule(P::PvstPass, System, 200, pvst),
        main_rule(P::Cdp, System, 100, cdp),
        main_rule(P::CdpDiscard, System, 100, cdp),
        main_rule(P::Vtp, System, 100, vtp),
        main_rule(P::VtpDiscard, System, 100, vtp),
        main_rule(P::LinkOam, System, 300, slow_protocol(3)),
        main_rule(P::LinkOamDiscard, System, 10, slow_protocol(3)),
        main_rule(P::Udld, System, 100, udld),
        main_rule(P::UdldDiscard, System, 100, udld),
        main_rule(P::Elmi, System, 100, elmi),
        main_rule(P::ElmiDiscard, System, 100, elmi),
        main_rule(P::Pagp, System, 100, pagp),
        main_rule(P::PagpDiscard, System, 100, pagp),
        main_rule(P::PagpPass, System, 200, pagp),
        main_rule(P::Gvrp, System, 100, gvrp),
        main_rule(P::GvrpDiscard, System, 10, gvrp),
        main_rule(P::Gmrp, System, 100, gmrp),
        main_rule(P::GmrpDiscard, System, 10, gmrp),
        main_rule(P::Marker, System, 100, slow_protocol(2)),
        main_rule(P::MarkerDiscard, System, 10, slow_protocol(2)),
        main_rule(P::Esmc, System, 100, slow_protocol(10)),
        main_rule(P::EsmcDiscard, System, 10, slow_protocol(10)),
        main_rule(P::Tcp, System, 100, ethernet().ipv4().tcp(1024, 5000)),
        main_rule(P::BfdSingleHop, System, 200, bfd(3784, "224.0.0.184")),
        main_rule(P::BfdMultiHop, System, 200, bfd(4784, "224.0.0.184")),
        main_rule(P::BfdSingleHopQueue, System, 100, bfd(3784, "10.0.0.2")),
        main_rule(P::BfdMultiHopQueue, System, 100, bfd(4784, "10.0.0.2")),
        main_rule(P::CfmSlm, System, 100, to_switch),
        main_rule(P::CfmSlr, System, 100, ethernet(sys_info.system_mac).type(0x8902).payload({0, 54})),
        main_rule(P::RaGuard, Ipv6, 10, nd_message(134)),
        main_rule(P::StackScra, System, 100, ethernet().type(0x8849)),
        main_rule(P::StackIbc, System, 100, ethernet().type(0x8850)),
        main_rule(P::Stack, System, 100, ethernet().type(0x8846)),
        main_rule(P::Ospfv3Queue, System, 100, ethernet().ipv6("fe80::a", "fe80::b", {.protocol = 89})),
        main_rule(P::Arp, System, 300, arp_request()),
        main_rule(P::ArpBroadcast, System, 0, arp_request()),
        main_rule(P::DhcpFromClients, System, 0, dhcp_request()),
        main_rule(P::DhcpFromServers, System, 0, dhcp_reply()),
        main_rule(P::Igmp, System, 0,
                  ethernet("01:00:5e:01:01:01").ipv4("10.0.0.1", "225.1.1.1").igmp(0x16, "225.1.1.1")),
        main_rule(P::Mld, System, 0, nd_message(133)),
        main_rule(P::NsZeroConfig, System, 200, nd_message(135)),
        main_rule(P::Dhcp6ZeroConfig, System, 100, dhcp6_reply()),
        main_rule(P::PtpOverEthernet, System, 100, ethernet("01:80:c2:00:00:0e").type(0x88f7)),
        main_rule(P::PtpOverUdp, System, 100, to_ipv4_group(107, 17)),
        main_rule(P::PtpToSwitch, System, 100, ethernet(sys_info.system_mac).type(0x88f7)),
    };
}

std::vector<Ranked> Ranking::per_vlan_and_queue_rules()
{
    // The same protocol can have another rank when it is enabled in another way. NaForwarded is
    // Ipv6SourceGuard 100 for a port but System 200 for a VLAN, and RaSnooped rises from 10 to
    // 300. StackScra, StackIbc and Stack stand at 100 in main_table() and at 0 as queue rules.
    return {
        per_vlan_rule(P::NaSnooped, Ipv6SourceGuard, 100, 136),
        per_vlan_rule(P::NaForwarded, System, 200, 136),
        per_vlan_rule(P::NsSnooped, Ipv6SourceGuard, 100, 135),
        per_vlan_rule(P::NsForwarded, System, 200, 135),
        per_vlan_rule(P::RsSnooped, Ipv6SourceGuard, 100, 133),
        per_vlan_rule(P::RsForwarded, System, 200, 133),
        per_vlan_rule(P::RaSnooped, Ipv6SourceGuard, 300, 134),
        per_vlan_rule(P::RedirectSnooped, Ipv6SourceGuard, 300, 137),
        queue_rule(P::StackScra, ethernet().type(0x8849)),
        queue_rule(P::StackIbc, ethernet().type(0x8850)),
        queue_rule(P::Stack, ethernet().type(0x8846)),
        queue_rule(P::StackScraSecond, ethernet().type(0x8851)),
        queue_rule(P::OspfQueue, ethernet().ipv4("10.0.0.1", "10.0.0.2", {.protocol = 89})),
    };
}

std::vector<Ranked> Ranking::group_rules() const
{
    // Only the BCM56334 ranks a group's PIM rule with the system rules.
    const RuleType pim_group = std::string_view(GetParam().board) == family1_board ? System : MacIpv4;
    // These ranks are not simply those of the port rules. Dhcp6Request moves from Ipv6SourceGuard
    // to System at the same 200, and NaQueue from Ipv6SourceGuard 10 to System 100, while
    // Ipv4Deny, DenyAll, the ARP rules and RaGuard stay where they are for a port.
    return {
        group_rule(P::Pim, pim_group, 100, to_ipv4_group(13, 103)),
        group_rule(P::Pim6, System, 100, to_ipv6_group("33:33:00:00:00:0d", "ff02::d", 103)),
        group_rule(P::DhcpRelay, System, 100, dhcp_request()),
        group_rule(P::DhcpRequest, System, 100, dhcp_request()),
        group_rule(P::DhcpReply, System, 100, dhcp_reply()),
        group_rule(P::DhcpReplyCopy, System, 100, dhcp_reply()),
        group_rule(P::DhcpReplyDiscard, System, 100, dhcp_reply()),
        group_rule(P::Dhcp6Request, System, 200, dhcp6_request()),
        group_rule(P::Dhcp6Reply, System, 200, dhcp6_reply()),
        group_rule(P::Dhcp6ReplyDiscard, System, 200, dhcp6_reply()),
        group_rule(P::NaQueue, System, 100, nd_message(136)),
        group_rule(P::NsQueue, System, 100, nd_message(135)),
        group_rule(P::Ipv4Deny, Ipv4SourceGuard, 10, ethernet().ipv4().udp(1, 2)),
        group_rule(P::DenyAll, Ipv6SourceGuard, 0, ethernet().ipv6().udp(1, 2)),
        group_rule(P::ArpDeny, ArpInspection, 0, arp_request()),
        group_rule(P::ArpRequestDeny, ArpInspection, 10, arp_request()),
        group_rule(P::RaGuard, Ipv6, 10, nd_message(134)),
    };
}

std::vector<Ranked> Ranking::templates()
{
    // The DHCP templates are in DhcpServerProtection, while the port rules of the same protocols
    // are in System or Ipv6SourceGuard. NaQueue and NsQueue name themselves in `without`, because
    // their start-up rules have the template's own group and priority 10 and would decide the
    // frame first.
    return {
        template_rule(P::CfmLoopback, System, 200, any_frame()),
        template_rule(P::DhcpRequest, DhcpServerProtection, 100, dhcp_request()),
        template_rule(P::DhcpReply, DhcpServerProtection, 100, dhcp_reply()),
        template_rule(P::DhcpReplyDiscard, DhcpServerProtection, 100, dhcp_reply()),
        template_rule(P::Dhcp6Request, DhcpServerProtection, 200, dhcp6_request()),
        template_rule(P::Dhcp6Reply, DhcpServerProtection, 200, dhcp6_reply()),
        template_rule(P::Dhcp6ReplyDiscard, DhcpServerProtection, 200, dhcp6_reply()),
        template_rule(P::Vrrp, System, 100, any_frame()),
        template_rule(P::CountIngress, SecondRateLimit, 100, any_frame()),
        template_rule(P::CountEgress, SecondRateLimit, 100, any_frame()),
        template_rule(P::NaQueue, Ipv6SourceGuard, 10, nd_message(136), {P::NaQueue}),
        template_rule(P::NsQueue, Ipv6SourceGuard, 10, nd_message(135), {P::NsQueue}),
        template_rule(P::CountedTrap, System, 200, any_frame()),
        template_rule(P::Ipv4Permit, Ipv4SourceGuard, 100, ethernet().ipv4().udp(1, 2)),
        template_rule(P::PermitAll, Ipv6SourceGuard, 100, any_frame()),
        template_rule(P::ArpPermit, ArpInspection, 100, arp_request()),
        template_rule(P::ArpDeny, ArpInspection, 0, arp_request()),
        template_rule(P::ArpRequestDeny, ArpInspection, 10, arp_request()),
        template_rule(P::ArpCount, Ipv4SourceGuard, 10, arp_request()),
    };
}

std::vector<Ranked> Ranking::feature_rules()
{
    // Captured by value in the lambdas below, which run long after this function has returned.
    const u32 at = ifindex_of(port);
    // The first three bytes are the 02:11:22 of the voice request, and oui_mask compares only
    // those three. So 02:11:22:00:00:01 counts as a phone, while `host`, which begins 02:00:00,
    // does not.
    constexpr MacAddress phone = {0x02, 0x11, 0x22, 0, 0, 1};
    constexpr MacAddress oui_mask = {0xff, 0xff, 0xff};
    const auto voice = [at, oui_mask](u32 flags) {
        return VoiceVlanRequest{at, {0x02, 0x11, 0x22}, oui_mask, 10, flags, 46, 6, 0, 0};
    };
    using Voice = VoiceVlanRequest;
    // This rule acts only on sources that the switch has not learnt, so it needs the port setting
    // below to show at all.
    const OnOff unknown_phones =
        by_command(Command::VoiceVlan, no_interface, voice(Voice::copy_unknown_sources | Voice::match_oui));
    // With learning on, the first frame of the row would make the phone a known source, and the
    // later measurements would miss the rule. The `|` makes both calls whatever either returns,
    // and the result is nonzero if one of them fails.
    const OnOff unlearnt_phones = {[=] { return set(Command::PortLearn, at, kel_disabled) | unknown_phones.on(); },
                                   [=] { return unknown_phones.off() | set(Command::PortLearn, at, kel_enabled); }};

    // The frame of the first loopback row comes from `host`, the source to match, and the ARP
    // request of the second from `stranger`, the new source.
    LoopbackRequest loopback{};
    loopback.ifindex = at;
    loopback.mode = LoopbackMode::On;
    loopback.match = LoopbackRequest::match_source;
    loopback.source = host;
    loopback.new_source = stranger;
    // One record for the set and the delete, as in by_command(). That helper does not fit, because
    // the mode in the record has to change between the two calls, and each lambda therefore writes
    // it first.
    const auto looping = std::make_shared<LoopbackRequest>(loopback);
    const OnOff loopback_test = {[looping] {
                                     looping->mode = LoopbackMode::On;
                                     return set(Command::Loopback, no_interface, *looping);
                                 },
                                 [looping] {
                                     looping->mode = LoopbackMode::Off;
                                     return del(Command::Loopback, no_interface, *looping);
                                 }};

    // A request of variable length: the head, then the list of ports. The head gives its own size
    // as the place where the list begins, so the two must lie one behind the other in one object.
    const struct {
        ErpsRequest head;
        u32 ports[1];
    } ring = {{3, 10, 1, sizeof(ErpsRequest)}, {at}};
    // Adding and deleting the limit are two commands, and by_command() takes only one, so the
    // record is shared by hand.
    const auto rate = std::make_shared<ArpRateLimit>(ArpRateLimit{0, 1000});
    const Dhcp6TrustRecord trust = dhcp6_trust_record();
    L2cpUserMacRequest user_mac = {
        at, {0x01, 0x02, 0x03, 0, 0, 0x07}, full_mac_mask, L2cpMatchKind::Llc, 0, 0x42, 0x42, 1, 0};

    // The first payload byte 0xa0 of the ERPS and ELPS frames is level 5 in the top three bits and
    // version 0; the opcode follows, 40 for ring and 39 for linear protection. An interface's OSPF
    // rule at 200 stands above OspfAllRouters at 100 for the same frame, and a VLAN's loop probe
    // block at 200 above its trap at 10.
    return {
        made_by("an interface's OSPF rule", System, 200, to_ipv4_group(5, 89), by_switch([at](bool on) {
                    // Switching off is a set as well, with the flag cleared in the request, so
                    // this goes through by_switch() and not by_command().
                    return set(Command::Ospf, no_interface, OspfRequest{on, at});
                })),
        at_vlan_stage(made_by("a ring's ERPS rule", System, 0,
                              in_vlan(10, "01:19:a7:00:00:03").type(0x8902).payload({0xa0, 40}),
                              by_command(Command::ExpsFrameToCpu, no_interface, ring))),
        made_by("a line's ELPS rule", System, 200, in_vlan(20, "01:80:c2:00:00:32").type(0x8902).payload({0xa0, 39}),
                by_command(Command::ElpsFrameToCpu, no_interface, ElpsRequest{5, 20, at, 0})),
        made_by("the loopback test's rule", System, 0, ethernet(peer_mac, host).ipv4(), loopback_test),
        made_by("the loopback test's ARP rule", System, 0, arp_request("10.0.0.1", 0, stranger), loopback_test),
        without(made_by("the loopback test's echo rule", System, 0, ethernet().ipv4().icmp(8), by_switch([at](bool on) {
                            return _bcm_dax_lb_echo_acl_set(at, on ? LoopbackMode::On : LoopbackMode::Off);
                        })),
                {P::Icmp}),
        made_by("a VLAN's loop probe trap", System, 10, in_vlan(10).type(0x0898),
                by_command(Command::LoopDetectCar, at, LbdVlanRequest{0, vlan_list({10})})),
        made_by("a VLAN's loop probe block", System, 200, in_vlan(10).type(0x0898),
                by_command(Command::LoopDetectVlanExclude, no_interface, LbdBlockRequest{at, 10, 0})),
        made_by("the voice rule", System, 10, ethernet(peer_mac, phone).ipv4(),
                by_command(Command::VoiceVlan, no_interface, voice(Voice::match_oui | Voice::set_priority))),
        made_by("the voice rule for unknown phones", System, 100, ethernet(peer_mac, phone).ipv4(), unlearnt_phones),
        made_by("the voice VLAN's drop rule", System, 0, in_vlan(10).ipv4(),
                by_command(Command::VoiceVlan, no_interface, voice(Voice::match_oui | Voice::drop_others))),
        at_vlan_stage(made_by("the untagged voice rule", System, 10, ethernet(peer_mac, phone).ipv4(),
                              by_command(Command::VoiceVlanUntagged, no_interface,
                                         UntaggedVoiceRequest{at, phone, oui_mask, 10, {}, 0}))),
        made_by("an IPv4 source binding", Ipv4SourceGuard, 100, from_host(SourceIpType::Ipv4, 1),
                by_command(Command::IpSourceGuard, no_interface, source_guard(at, SourceIpType::Ipv4, 1))),
        made_by("an IPv6 source binding", Ipv6SourceGuard, 100, from_host(SourceIpType::Ipv6, 1),
                by_command(Command::IpSourceGuard, no_interface, source_guard(at, SourceIpType::Ipv6, 1))),
        made_by("a learnt host's neighbour discovery", Ipv6SourceGuard, 300, nd_message(135, 10),
                {[this] { return set(Command::NdSnoopingGuard, no_interface, nd_host(port)); },
                 [this] { return del(Command::NdSnoopingGuard, no_interface, nd_host(port).key); }}),
        made_by("the ARP rate limit", System, 0, arp_request(),
                {[at, rate] { return set(Command::ArpRateLimitAdd, at, *rate); },
                 [at, rate] { return del(Command::ArpRateLimitDelete, at, *rate); }}),
        made_by("KEL's DHCPv6 trust rule", Ipv6SourceGuard, 200, dhcp6_reply(),
                {[at, trust] { return set(Command::Dhcp6TrustAcl, at, trust); },
                 [this] { return bcm_dax_dhcp6sp_trust_acl_del(device(port), SnoopState::Untrusted); }}),
        made_by("a remote CPU's queue rule", ArpInspection, 0,
                ethernet().type(0x8874).payload(hex("000000000000 000000000005")),
                by_switch(_bcm_dax_remote_cpu_queue_set)),
        made_by("a level's CCM drop", System, 300, ethernet("01:80:c2:00:00:32").type(0x8902).payload({0, 1}),
                by_switch([](bool on) { return bcm_cfm_ccm_n2cpu_set(2, 10, on); })),
        made_by("the hop-by-hop copy", Ipv6SourceGuard, 100, to_ipv6_group("33:33:00:00:00:16", "ff02::16", 0),
                by_switch([at](bool on) { return set(Command::Ipv6ExtensionToCpu, at, u32{on}); })),
        made_by("the trap of illegal destinations", System, 0, ethernet().ipv4("10.0.0.1", "10.1.1.0"),
                by_switch([at](bool on) { return set(Command::IllegalAddressDrop, at, u32{on}); })),
        made_by("the drop of illegal sources", System, 0, ethernet().ipv4("240.0.0.1"),
                by_switch([](bool on) { return bcm_lom_source_ipaddress_illegal_drop(on); })),
        made_by("the IGMP report policer", System, 100,
                ethernet("01:00:5e:01:01:01").ipv4("10.0.0.1", "225.1.1.1").igmp(0x16, "225.1.1.1"),
                by_switch([](bool on) {
                    // No delete belongs to this command. Both limits at 0 take the policer away,
                    // and the check that the row leaves nothing behind relies on it.
                    const u32 limit = on ? 100 : 0;
                    return set(Command::IgmpCpuCar, no_interface, IgmpCpuCarRequest{limit, limit});
                })),
        made_by("the unknown multicast drop", ReservedMulticast, 10,
                in_vlan(10, "01:00:5e:01:01:01").ipv4("10.0.0.1", "225.1.1.1").udp(1, 2), by_switch([](bool on) {
                    // Here too the rule is removed by a set: the mode goes back to Forward for
                    // VLAN 10, the VLAN of the row's frame.
                    const UnknownMcastMode mode = on ? UnknownMcastMode::Drop : UnknownMcastMode::Forward;
                    return set(Command::McastVlanFlood, no_interface, VlanFloodRequest{10, mode});
                })),
        made_by("a reserved IPv6 group's pass", ReservedMulticast, 200,
                to_ipv6_group("33:33:00:00:00:01", "ff02::1", 17),
                by_switch(bcm_dax_Ipv6_soft_reserve_multicast_pass_set)),
        made_by("a user's control MAC", System, 100, ethernet(user_mac.mac).ipv4(),
                by_command(Command::L2cpUserMac, no_interface, user_mac)),
    };
}

// The rules of the CFM code. Its MAs are of level 5 and, but for one, in VLAN 10.
std::vector<Ranked> Ranking::cfm_rules()
{
    // Being static constexpr, these can be used in the lambdas below without a capture, also in
    // those that capture nothing.
    static constexpr u8 level = 5;
    static constexpr u16 vlan = 10;
    static constexpr MacAddress stack_cpu = {0x02, 0, 0, 0, 0, 0x5c};
    static constexpr MacAddress far_station = {0x02, 0, 0, 0, 0, 0x5d};
    const u32 at = ifindex_of(port);
    const u32 beside = ifindex_of(other);

    // The global and the port switch are both undone by a set to kel_disabled, not by a delete.
    const auto cfm = [](bool on) { return set(Command::CfmEnable, no_interface, on ? kel_enabled : kel_disabled); };
    const auto port_cfm = [](u32 interface, bool on) {
        return set(Command::CfmPortEnable, interface, on ? kel_enabled : kel_disabled);
    };
    // A Y.1731 MAID begins with 00 00 00 01.
    const auto ma_of = [](bool itu = false) {
        MaInfo ma{.key = {7, 1}, .level = level, .interval = 4, .vlan = vlan, .priority = 3};
        // Only faulty_peer asks for the Y.1731 form. The key is the same in both, so ma_of().key
        // finds the MA whichever form it was made with, and no two rows may have their MA in place
        // at once.
        ma.maid = itu ? Maid{0, 0, 0, 1, 1} : Maid{4, 2, 'm', 'd', 2, 1, 1};
        return ma;
    };
    // The local MEP has id 1 and the remote one below has id 2, as the two ends of an MA need
    // different ids. Both take key and interval from the MA they are given, so a changed copy such
    // as blocked_ma carries through.
    const auto local_mep = [](const MaInfo& ma, u32 interface, bool measured = false) {
        LocalMepInfo mep{.ma = ma.key, .mep_id = 1, .ifindex = interface, .interval = ma.interval};
        mep.performance_monitoring = measured ? kel_enabled : 0;
        return mep;
    };
    const auto remote_mep = [](const MaInfo& ma, u32 interface) {
        return RemoteMepInfo{.ma = ma.key,
                             .mep_id = 2,
                             .interval = ma.interval,
                             .ifindex = interface,
                             .vlan = ma.vlan,
                             .level = ma.level};
    };
    // The MA with a MEP, made and taken away with it.
    const auto with_mep = [](const MaInfo& ma, const auto& mep, Command command) {
        return OnOff{[=] { return set(Command::CfmMa, no_interface, ma) | set(command, no_interface, mep); },
                     [=] { return del(Command::CfmMa, no_interface, ma); }};
    };

    // CFM's global enable makes all seven global rules.
    const OnOff global = by_switch(cfm);
    // The capture on the next lines reads the present address while the rows are being built,
    // before any row has changed it, so `off` puts back the one from start-up.
    const OnOff kept_stack_cpu_mac = {
        [] { return set(Command::StackCpuMac, no_interface, stack_cpu); },
        [kept = sys_info.stack_cpu_mac] { return set(Command::StackCpuMac, no_interface, kept); }};
    // The static entries that send a VLAN's CFM frames of every level to the CPU, as the CFM code makes them for its
    // levels; no command does. Then only a rule keeps CCMs from the CPU.
    const OnOff ccms_to_cpu = by_switch([](bool on) { return bcm_cfm_1mcast_2cpu_set(7, vlan, on); });
    // Each level's cancel of the way to the CPU matches only what the CPU port's mask matches, in the same group and
    // below it, so a cancel acts only where the chip has refused the masks.
    const OnOff without_masks = {[=] {
                                     // The refusal covers the enable alone. It is lifted at once,
                                     // so that the calls for KEL's rules work normally, and the
                                     // status is kept from before that. The enable has to report
                                     // success in spite of the refused call, or making.on() would
                                     // fail.
                                     sim::fail_call("bcm_field_action_ports_add");
                                     const int status = cfm(true);
                                     sim::clear_faults();
                                     return status;
                                 },
                                 [=] { return cfm(false); }};

    const OnOff own_port_cfm = by_switch([=](bool on) { return port_cfm(at, on); });
    // The group is looked up when the switch is thrown, since it does not exist while the rows are
    // being built.
    const OnOff group_cfm = by_switch([=](bool on) { return port_cfm(ifindex_of("ag1"), on); });
    // No command makes an MA's LTM trap; it is made as the CFM code would move it into a VLAN.
    const OnOff ma_ltm_trap = {[=] {
                                   // The MA has to exist before its trap can be made. The trap
                                   // then goes from VLAN 0, which is none, to VLAN 10, and `off`
                                   // makes the same move backwards before it deletes the MA.
                                   TRY(set(Command::CfmMa, no_interface, ma_of()));
                                   // maListGet() gives access to the CFM code's own record, which
                                   // this mutex guards. It is taken after the command has
                                   // returned.
                                   const SdkMutexGuard lock(m_ulCfmSemMa);
                                   return _cfm_ltm_2cpu_set(0, vlan, *maListGet(ma_of().key));
                               },
                               [=] {
                                   {
                                       // The inner block ends the lock before the delete command,
                                       // so no command runs while the test holds the mutex.
                                       const SdkMutexGuard lock(m_ulCfmSemMa);
                                       TRY(_cfm_ltm_2cpu_set(vlan, 0, *maListGet(ma_of().key)));
                                   }
                                   return del(Command::CfmMa, no_interface, ma_of());
                               }};

    // The MA's frames are in VLAN 40, of which the port is not a member. Its level's discard entry would take every
    // frame that the rule lets in, and hide the rule, so here the chip refuses that entry.
    MaInfo blocked_ma = ma_of();
    // This must be set before stg_exemption is built, as its lambdas copy the MA as it is then.
    blocked_ma.vlan = 40;
    // The VLAN surrounds the row, so it is there before the MA is made and until after the MA is
    // gone. Both measurements without the rule are thus also taken with VLAN 40 in place.
    const OnOff vlan_40 = {[this] {
                               create_vlan(40, {other, third});
                               return 0;
                           },
                           [] {
                               delete_vlan(40);
                               return 0;
                           }};
    const OnOff stg_exemption = {[=] {
                                     // Only the making of the MA meets the refusal. The remote MEP
                                     // on the neighbouring port is set after the faults are
                                     // cleared, and the MA itself has to succeed without its
                                     // discard entry.
                                     sim::fail_call("bcm_l2_cache_set");
                                     const int status = set(Command::CfmMa, no_interface, blocked_ma);
                                     sim::clear_faults();
                                     return status |
                                            set(Command::CfmRemoteMep, no_interface, remote_mep(blocked_ma, beside));
                                 },
                                 [=] { return del(Command::CfmMa, no_interface, blocked_ma); }};

    // The traps of CCMs from unknown sources, on a port that learns none.
    const OnOff unlearning = {[=] { return set(Command::PortLearn, at, kel_disabled); },
                              [=] { return set(Command::PortLearn, at, kel_enabled); }};
    // Three rows share this: the MEP is of level 5, and CCMs up to level 3, of level 4 and of
    // level 5 are trapped by separate rules. Each row makes the MEP anew and removes it.
    const OnOff own_mep = with_mep(ma_of(), local_mep(ma_of(), at), Command::CfmLocalMep);

    // A peer's CCMs are trapped from the first second on, while its address is to be learnt; those of any level once
    // the engine finds a fault of a Y.1731 MA.
    const auto watched_peer = [=](const MaInfo& ma) {
        // The port and the global switch come on before the MA and its peer are set, and go off
        // only after the MA is deleted.
        return OnOff{[=] {
                         TRY(port_cfm(at, true) | cfm(true));
                         TRY(set(Command::CfmMa, no_interface, ma) |
                             set(Command::CfmRemoteMep, no_interface, remote_mep(ma, at)));
                         // Just over a second, so that the periodic work of the first second has
                         // made the traps before the frame is sent.
                         sim::advance(1100ms);
                         return 0;
                     },
                     [=] { return del(Command::CfmMa, no_interface, ma) | cfm(false) | port_cfm(at, false); }};
    };
    // Plays the part of the chip's OAM engine, on the unit of the port under test. The mutex is
    // needed to read the group id from the MA's record; faults of 0 clear what was reported.
    const auto engine_finds = [this, ma_of](u32 faults) {
        const SdkMutexGuard lock(m_ulCfmSemMa);
        sim::set_group_faults(chip_port(port).unit, maListGet(ma_of().key)->group_id, faults);
        return 0;
    };
    const OnOff peer = watched_peer(ma_of());
    // The MA is the Y.1731 one both times. watched_peer() keeps no state of its own, so the object
    // built for `off` undoes what the one built for `on` has made.
    const OnOff faulty_peer = {[=] {
                                   TRY(watched_peer(ma_of(true)).on());
                                   engine_finds(BCM_OAM_GROUP_FAULT_FIRST);
                                   sim::settle();
                                   return 0;
                               },
                               [=] {
                                   // The fault is withdrawn and settled while the MA still exists,
                                   // since its group id comes from the MA's record.
                                   engine_finds(0);
                                   sim::settle();
                                   return watched_peer(ma_of(true)).off();
                               }};

    // Loss and delay are measured on what a MEP's port receives in its VLAN, and on what the chip sends to it.
    const OnOff measured_here = with_mep(ma_of(), local_mep(ma_of(), at, true), Command::CfmLocalMep);
    const OnOff measured_beside = with_mep(ma_of(), local_mep(ma_of(), beside, true), Command::CfmLocalMep);
    // With this entry a frame to far_station goes to the neighbouring port as known unicast, the
    // traffic that the MEP there measures. The entry is removed by a set of the MacDelete command,
    // not by a delete.
    const OnOff far_station_beside = {
        [=] { return add_mac(far_station, vlan, beside); },
        [=] { return set(Command::MacDelete, no_interface, MacEntry{.mac = far_station, .vlan = vlan}); }};

    // Level 5 gives 01:80:c2:00:00:35 here and 01:80:c2:00:00:3d for the linktrace below. Opcode 1
    // is a CCM and 5 a linktrace message.
    const auto ccm = [](u32 ccm_level) { return cfm_message(cfm_address(static_cast<u8>(0x30 + ccm_level)), 1); };
    const Frame ltm = cfm_message(cfm_address(0x38 + level), 5);
    // The opcodes in these rows are 3 for loopback messages, 33 for AIS, 35 for LCK and 52 for
    // CSF. The trap for any level is tried with a CCM of level 3: the MA is of level 5, so the
    // trap for its own level cannot take that frame.
    std::vector<Ranked> rows = {
        within(made_by("the CFM frames to the stack CPU", System, 100, cfm_message(stack_cpu, 3), global),
               kept_stack_cpu_mac),
        within(made_by("the CCMs' CPU masks", System, 100, ccm(level), global), ccms_to_cpu),
        made_by("the LCK copy", System, 100, cfm_message(cfm_address(0x37), 35), global),
        made_by("the LBM copy", System, 100, cfm_message(cfm_address(0x32), 3), global),
        made_by("the AIS copy", System, 100, cfm_message(cfm_address(0x30), 33), global),
        made_by("the CSF copy", System, 100, cfm_message(cfm_address(0x34), 52), global),
        made_by("a port's LTM trap", System, 100, ltm, own_port_cfm),
        for_group(made_by("a group's LTM trap", System, 100, ltm, group_cfm)),
        made_by("an MA's LTM trap", System, 0, ltm, ma_ltm_trap),
        within(at_vlan_stage(made_by("an MA's exemption from the VLAN check", Mac, 0,
                                     cfm_message(cfm_address(0x30 + level), 3, 40), stg_exemption)),
               vlan_40),
        within(made_by("a local MEP's trap of CCMs up to level 3", System, 300, ccm(3), own_mep), unlearning),
        within(made_by("a local MEP's trap of CCMs of level 4", System, 300, ccm(4), own_mep), unlearning),
        within(made_by("a local MEP's trap of CCMs of level 5", System, 300, ccm(5), own_mep), unlearning),
        made_by("a peer's trap of CCMs of its level", System, 300, ccm(level), peer),
        made_by("a peer's trap of CCMs of any level", System, 300, ccm(3), faulty_peer),
        made_by("a local MEP's measurement of what it receives", Sla, 0, in_vlan(vlan).type(0x88b5), measured_here),
        within(made_by("a local MEP's measurement of what it is sent", Sla, 0, in_vlan(vlan, far_station).type(0x88b5),
                       measured_beside),
               far_station_beside),
        made_by("the copy of loopback frames to the switch", System, 200,
                ethernet(sys_info.system_mac).type(0x8902).payload({0, 3}), by_switch(bcm_cfm_lbr_2cpu_set)),
    };
    // One row for each level from 0 on; level 2, for example, sends to 01:80:c2:00:00:32. A cancel
    // shows only by the CPU no longer getting the CCM, so the entries that send CCMs there have to
    // surround the row.
    for (u32 cancelled = 0; cancelled < md_level_count; ++cancelled) {
        rows.push_back(within(
            made_by("the cancel of level " + std::to_string(cancelled), System, 10, ccm(cancelled), without_masks),
            ccms_to_cpu));
    }
    return rows;
}

// Frames that another member sends in VLAN 30, which the stacking port is not a member of. These rules let them in.
std::vector<Ranked> Ranking::stacking_rules()
{
    // These rules let a frame past the VLAN check, so KEL's rule must meet them at the VLAN stage,
    // in the Mac group and on the port where the stacked frame arrives.
    const auto bypass = [](std::string rule, s32 priority, Frame frame, OnOff switching) {
        Ranked row = at_vlan_stage(made_by(std::move(rule), Mac, priority, std::move(frame), std::move(switching)));
        row.where = Where::StackingPort;
        return row;
    };
    // Switching on names the source to let in, and switching off passes no address. `host` is a
    // constant of the fixture, so the pointer stays valid however late the lambda runs.
    const auto source_bypass = [](int (*set_bypass)(const MacAddress*, bool)) {
        return by_switch([set_bypass](bool on) { return set_bypass(on ? &host : nullptr, on); });
    };
    // The ERPS and LACP bypasses are for one source, so their frames have to come from `host`, the
    // address given above. The other two bypasses are given no address. The CFM bypass stands at
    // 0, the others at 300.
    return {
        bypass("a stack CPU's ERPS bypass", 300, ethernet("01:19:a7:00:00:03", host).type(0x8902).payload({0xa0, 40}),
               source_bypass(bcm_erps_disable_vlan_check)),
        bypass("a stack CPU's LACP bypass", 300, ethernet("01:80:c2:00:00:02", host).type(0x8809).payload({1, 1}),
               source_bypass(bcm_lacp_disable_vlan_check)),
        bypass("the loop probes' bypass", 300, ethernet(broadcast).type(0x0898), by_switch(bcm_lbd_disable_vlan_check)),
        bypass("the CFM frames' bypass", 0, ethernet("01:80:c2:00:00:30").type(0x8902).payload({0, 3}),
               by_switch(bcm_cfm_not_check_stg_tx)),
    };
}

TEST_P(Ranking, KelsRulesOneStepAboveTheProtocolRulesOutrankThem)
{
    // All of these rows are built before the first one runs. They may hold what is fixed after
    // start-up, such as port indexes and the system MAC, but have to look up anything that a row
    // creates when it runs.
    std::vector<Ranked> rows = main_table();
    // Taken by value because the elements of a braced list are const: moving out of a reference to
    // one would copy every row after all.
    for (std::vector<Ranked> more :
         {per_vlan_and_queue_rules(), group_rules(), templates(), feature_rules(), cfm_rules()})
        std::move(more.begin(), more.end(), std::back_inserter(rows));
    for (const Ranked& row : rows) {
        // Names the row in each failure message, as all rows fail at the same few lines of
        // expect_ranked().
        SCOPED_TRACE(row.rule);
        expect_ranked(row);
    }

    // Last: from here on the third port is a stacking port.
    ASSERT_EQ(set(Command::PortEncapsulation, third, PortEncap::Stacking), 0);
    // The third port is left out, and the number is the one that arrival() writes into the stack
    // header.
    create_vlan(30, {port, other});
    for (const Ranked& row : stacking_rules()) {
        SCOPED_TRACE(row.rule);
        expect_ranked(row);
    }
}

// The name of each instance comes from PrintTo() in the fixture, board and port. The port has to
// be part of it, because two of the benches have the same board and test names must be unique.
INSTANTIATE_TEST_SUITE_P(, Ranking, testing::ValuesIn(benches), testing::PrintToStringParamName());

} // namespace
} // namespace dax::test
