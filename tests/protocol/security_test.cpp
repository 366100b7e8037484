/*
 * Exercises the switch's DHCP, neighbour discovery, ARP and source address rules by what happens
 * to frames. A test sets rules with commands, where 0 is success and -1 a refusal, then sends
 * frames in on a port and compares the outcome: flooded, dropped, trapped to a CPU queue or copied
 * to one. Later steps build on the rules that earlier ones left, so the order of the statements
 * within a test matters. Other tests make a chip call fail and check that the error is reported
 * and that repeating the command succeeds.
 */
#include "tests/protocol/protocol_fixture.h"

namespace dax::test {
namespace {

using enum SnoopState;

// Lets one test body run for both DHCP versions. The two functions take a frame already begun by
// the caller, with its VLAN tags, and add only the IP header and the UDP ports.
struct DhcpVersion {
    Command whole, per_vlan, double_tagged;
    // A request goes from the client's port to the server's, 68 to 67 or 546 to 547. A reply has
    // the same two swapped, which is how these tests tell a server from a client.
    Frame (*request)(FrameBuilder);
    Frame (*reply)(FrameBuilder);
};

const DhcpVersion versions[] = {
    {Command::DhcpSnooping, Command::DhcpSnoopingVlan, Command::DhcpSnoopingDoubleVlan,
     [](FrameBuilder f) -> Frame { return f.ipv4().udp(68, 67); },
     [](FrameBuilder f) -> Frame { return f.ipv4().udp(67, 68); }},
    {Command::Dhcp6Snooping, Command::Dhcp6SnoopingVlan, Command::Dhcp6SnoopingDoubleVlan,
     [](FrameBuilder f) -> Frame { return f.ipv6().udp(546, 547); },
     [](FrameBuilder f) -> Frame { return f.ipv6().udp(547, 546); }},
};
// These names depend on the order of the array above: IPv4 has to stay first.
const DhcpVersion& v4 = versions[0];
const DhcpVersion& v6 = versions[1];

// Sends the state, a 1 and VLAN 10 as three numbers and hands back the result of set, so callers
// can join several results with a bitwise or.
int snoop_vlan_10(const DhcpVersion& dhcp, Interface interface, SnoopState state)
{
    return set(dhcp.per_vlan, interface, std::array<u32, 3>{static_cast<u32>(state), 1, 10});
}

// Requests are trapped whatever the port's state, while replies pass to the CPU only from a
// trusted port. The other port is trusted before the loop and checked in each round, to show that
// changing one port leaves its neighbour's rule alone.
TEST_P(ProtocolRules, OnlyATrustedPortsDhcpServerIsHeard)
{
    for (const DhcpVersion& dhcp : versions) {
        ASSERT_EQ(set(dhcp.whole, other, Trusted), 0);
        // Going to Trusted and back covers the change in both directions. A rule left over from
        // the previous state would show in the reply's outcome.
        for (const SnoopState state : {Untrusted, Trusted, Untrusted}) {
            ASSERT_EQ(set(dhcp.whole, port, state), 0);
            EXPECT_EQ(receive(port, dhcp.request(in_vlan(0))), trapped(dhcp_queue));
            EXPECT_EQ(receive(port, dhcp.reply(in_vlan(0))), state == Trusted ? trapped(dhcp_queue) : dropped());
            EXPECT_EQ(receive(other, dhcp.reply(in_vlan(0))), trapped(dhcp_queue));
        }
        EXPECT_EQ(set(dhcp.whole, port, 3), -1);
        // The loop ended with Untrusted, when a reply was dropped, so a flooded reply afterwards
        // proves that Off removed the rule.
        ASSERT_EQ(user_ioctl(dhcp.whole, port, Off), 0);
        EXPECT_EQ(receive(port, dhcp.reply(in_vlan(0))), flooded());
    }
    EXPECT_EQ(set(v4.whole, sim::create_vlan_interface(10), Trusted), 0);
    EXPECT_EQ(set(v4.whole, no_interface, Trusted), -1);
}

TEST_P(ProtocolRules, BothDhcpVersionsAreSnoopedInTheListedVlansOnly)
{
    for (const DhcpVersion& dhcp : versions) {
        ASSERT_EQ(snoop_vlan_10(dhcp, other, Trusted), 0);
        // Two states in a row for the same port and VLAN: the second has to replace the first. If
        // the trusting rule stayed in force, the reply below would be trapped and not dropped.
        ASSERT_EQ(snoop_vlan_10(dhcp, port, Trusted), 0);
        ASSERT_EQ(snoop_vlan_10(dhcp, port, Untrusted), 0);
        EXPECT_EQ(receive(port, dhcp.request(in_vlan(10))), trapped(dhcp_queue));
        EXPECT_EQ(receive(port, dhcp.reply(in_vlan(10))), dropped());
        // VLAN 20 was not listed, so even a server's reply on the untrusted port is flooded there.
        EXPECT_EQ(receive(port, dhcp.reply(in_vlan(20))), flooded());
        EXPECT_EQ(receive(other, dhcp.reply(in_vlan(10))), trapped(dhcp_queue));
    }
    // The same three numbers as in snoop_vlan_10, but with 0 where the state goes.
    EXPECT_EQ(set(v4.per_vlan, port, std::array<u32, 3>{0, 1, 20}), -1);
    EXPECT_EQ(snoop_vlan_10(v4, remote_port(), Trusted), 0);
    // The bitwise or calls both sides, where a logical or would stop at the first failure. It
    // gives 0 only if both results are 0, since -1 joined with 0 stays -1.
    expect_off_twice_harmless([&] {
        for (const DhcpVersion& dhcp : versions)
            EXPECT_EQ(snoop_vlan_10(dhcp, port, Off) | snoop_vlan_10(dhcp, other, Off), 0);
    });
}

TEST_P(ProtocolRules, DoubleTaggedSnoopingKeepsApartFromTheInnerVlansOwn)
{
    for (const DhcpVersion& dhcp : versions) {
        // Outer VLAN 20 and inner VLAN 10 are named together, and a reply has to carry both tags
        // to be dropped. With 20 and 11 it is flooded, and so it is with 10 as its only tag.
        ASSERT_EQ(set(dhcp.double_tagged, port, std::array<u32, 4>{2, 20, 1, 10}), 0);
        // The other port gets the opposite arrangement, a rule for VLAN 10 as a single tag. The
        // same frame is then dropped here and flooded on the first port, so neither kind of rule
        // stands in for the other.
        ASSERT_EQ(snoop_vlan_10(dhcp, other, Untrusted), 0);
        EXPECT_EQ(receive(port, dhcp.reply(in_vlan(20).tag(10))), dropped());
        EXPECT_EQ(receive(port, dhcp.reply(in_vlan(20).tag(11))), flooded());
        EXPECT_EQ(receive(port, dhcp.reply(in_vlan(10))), flooded());
        EXPECT_EQ(receive(other, dhcp.reply(in_vlan(10))), dropped());
        EXPECT_EQ(set(dhcp.double_tagged, remote_port(), std::array<u32, 4>{2, 20, 1, 10}), 0);
    }
}

TEST_P(ProtocolRules, RelayAndClientGetTheirPackets)
{
    const net_device& vlan_10 = sim::create_vlan_interface(10);
    // One function switches all four features on and later off, so both directions touch the same
    // interfaces. The relays belong to the VLAN interface, the client to the port, and the zero
    // configuration command names no interface.
    const auto switch_all = [&](u32 mode) {
        EXPECT_EQ(set(Command::DhcpRelay, vlan_10, mode) | set(Command::Dhcp6Relay, vlan_10, mode) |
                      set(Command::DhcpClient, port, mode) | set(Command::Dhcp6ZeroConfig, no_interface, mode),
                  0);
    };
    switch_all(kel_enabled);
    for (const DhcpVersion& dhcp : versions) {
        // The relays act on VLAN 10 alone: the same request is trapped there and flooded in VLAN
        // 20.
        EXPECT_EQ(receive(port, dhcp.request(in_vlan(10))), trapped(dhcp_queue));
        EXPECT_EQ(receive(port, dhcp.request(in_vlan(20))), flooded());
        // A reply is copied and not trapped, so it still travels on through the switch while the
        // CPU gets its own copy.
        EXPECT_EQ(receive(port, dhcp.reply(in_vlan(20))), copied(dhcp_queue));
    }
    EXPECT_EQ(set(Command::DhcpRelay, port, 0), -1);
    // The interface is the one that was accepted above, so it is the mode 3 that is refused.
    EXPECT_EQ(set(Command::Dhcp6Relay, vlan_10, 3), -1);
    EXPECT_EQ(set(Command::DhcpRelay, create_group(1), kel_enabled), 0) << "neither a port nor a VLAN interface";
    expect_off_twice_harmless([&] { switch_all(kel_disabled); });
}

// The order is the point: the trust record comes first and lets the server's reply through to
// queue 2, then distrusting the port has to win over that record although it is still set.
TEST_P(ProtocolRules, KelsTrustRulesHoldUntilThePortIsDistrusted)
{
    const Dhcp6TrustRecord record = dhcp6_trust_record();
    ASSERT_EQ(set(Command::Dhcp6TrustAcl, port, record), 0);
    EXPECT_EQ(receive(port, v6.reply(in_vlan(0))), trapped_on(2));
    ASSERT_EQ(set(v6.whole, port, Untrusted), 0);
    EXPECT_EQ(receive(port, v6.reply(in_vlan(0))), dropped());
}

TEST_P(ProtocolRules, NeighbourDiscoveryIsSnoopedPerPortOrVlan)
{
    using enum NdState;
    ASSERT_EQ(set(Command::NdSnooping, port, NdSnoopingRequest{0, Snoop, Snoop, Snoop, Snoop}), 0);
    // Unchanged keeps what the first request set, so types 134 and 136 are still trapped. Types
    // 133 and 135 take the two new states, Forward and Off, and are no longer trapped.
    ASSERT_EQ(set(Command::NdSnooping, port, NdSnoopingRequest{0, Unchanged, Forward, Unchanged, NdState::Off}), 0);
    EXPECT_EQ(receive(port, nd_message(133)), flooded());
    EXPECT_EQ(receive(port, nd_message(134)), trapped(icmp_queue));
    EXPECT_EQ(receive(port, nd_message(135)), copied(arp_broadcast_queue));
    EXPECT_EQ(receive(port, nd_message(136)), trapped(icmp_queue));

    ASSERT_EQ(set(Command::NdSnoopingTrust, port, Trust::Trusted), 0);
    // The first state governs type 134, router advertisements. This request names VLAN 10 in place
    // of a port, and its rule wins over the port's trust: an advertisement in VLAN 10 is dropped,
    // while in VLAN 20 the trusted port's is copied.
    ASSERT_EQ(set(Command::NdSnooping, no_interface, NdSnoopingRequest{10, Snoop, Unchanged, Unchanged, Unchanged}), 0);
    EXPECT_EQ(receive(port, nd_message(134, 20)), copied(icmp_queue));
    EXPECT_EQ(receive(port, nd_message(134, 10)), dropped());
    EXPECT_EQ(set(Command::NdSnooping, no_interface, NdSnoopingRequest{}), -1);

    expect_off_twice_harmless([&] {
        // One request serves both calls below, once with the port and once without an interface,
        // to take off the port's rules and the VLAN's.
        const NdSnoopingRequest off = {10, NdState::Off, NdState::Off, NdState::Off, NdState::Off};
        EXPECT_EQ(set(Command::NdSnooping, port, off) | set(Command::NdSnooping, no_interface, off) |
                      set(Command::NdSnoopingTrust, port, Trust::Untrusted),
                  0);
    });
}

TEST_P(ProtocolRules, ALearntHostsNeighbourDiscoveryPassesAndForgedAdvertisementsDoNot)
{
    using enum NdState;
    ASSERT_EQ(set(Command::NdSnooping, port, NdSnoopingRequest{0, Unchanged, Snoop, Snoop, Snoop}), 0);
    // The guard command carries the port's index inside the request, so the call itself names no
    // interface. It covers type 134, which the snooping request above left unchanged.
    ASSERT_EQ(set(Command::RaGuard, no_interface, RaGuardRequest{ifindex_of(port), Trust::Untrusted}), 0);
    ASSERT_EQ(set(Command::NdSnoopingGuard, no_interface, nd_host(port)), 0);
    // Learning the same host again succeeds and is not counted: the single successful delete
    // further down is enough to forget it.
    ASSERT_EQ(set(Command::NdSnoopingGuard, no_interface, nd_host(port)), 0);
    for (const u8 type : {133, 135, 136}) {
        // A learnt host's messages are copied, so they reach their destination as well. From an
        // unknown address they are trapped and go to the CPU only.
        EXPECT_EQ(receive(port, nd_message(type, 10)), copied(icmp_queue));
        EXPECT_EQ(receive(port, nd_message(type, 10, "fe80::c")), trapped(icmp_queue));
    }
    EXPECT_EQ(receive(port, nd_message(135, 20)), trapped(icmp_queue)) << "the host was learnt in VLAN 10";
    EXPECT_EQ(receive(port, in_vlan(10, "33:33:00:00:00:01", stranger).ipv6("fe80::a", "ff02::1").icmp(135)),
              trapped(icmp_queue))
        << "and with its MAC address";
    NdGuardRequest elsewhere = nd_host(port);
    elsewhere.ifindex = remote_port();
    EXPECT_EQ(set(Command::NdSnoopingGuard, no_interface, elsewhere), 0);
    // Being learnt does not make the host a router: its advertisement is still dropped by the
    // guard on this port. The next line shows that the guard does not extend to another port.
    EXPECT_EQ(receive(port, nd_message(134, 10)), dropped());
    EXPECT_EQ(receive(other, nd_message(134, 10)), forwarded_to({port, third}));

    // A delete that removes only some of the rules keeps the host, so that it can be repeated.
    sim::fail_call("bcm_field_entry_destroy", {.skip = 1, .times = 1});
    // With one call skipped and one failing, the first rule is destroyed and the second is not,
    // hence -1. The repeat finds the host still recorded and removes the rest, and a third delete
    // gets -1 because nothing is left.
    EXPECT_EQ(del(Command::NdSnoopingGuard, no_interface, nd_host(port).key), -1);
    ASSERT_EQ(del(Command::NdSnoopingGuard, no_interface, nd_host(port).key), 0);
    for (const u8 type : {133, 135, 136})
        EXPECT_EQ(receive(port, nd_message(type, 10)), trapped(icmp_queue));
    EXPECT_EQ(del(Command::NdSnoopingGuard, no_interface, nd_host(port).key), -1);
}

// The full mask makes the address match exactly. VLAN 0 stands for any VLAN, as the subnet binding
// below also uses it.
constexpr ArpBinding bound_in(u16 vlan)
{
    return {ipv4_address(10, 0, 0, 1), vlan, host, 0xffffffff};
}

TEST_P(ProtocolRules, OnlyBoundHostsPassArpInspection)
{
    ASSERT_EQ(set(Command::DaiPort, port, Trust::Untrusted), 0);
    // The other port gets the same address and VLAN as a later binding of this port. Deleting this
    // port's binding must therefore go by port too, and not take the first entry with a matching
    // address.
    ASSERT_EQ(set(Command::DaiBindingAdd, other, bound_in(20)), 0);
    ASSERT_EQ(set(Command::DaiBindingAdd, port, bound_in(10)), 0);
    ASSERT_EQ(user_ioctl(Command::DaiBindingAdd, port, bound_in(20)), 0);
    EXPECT_EQ(receive(port, arp_request("10.0.0.1", 20)), flooded());
    // Each of these two frames differs from the accepted one in a single respect, first the
    // sender's address and then its MAC address, and either is enough for a drop.
    EXPECT_EQ(receive(port, arp_request("10.0.0.2", 20)), dropped());
    EXPECT_EQ(receive(port, arp_request("10.0.0.1", 20, stranger)), dropped());
    // A request goes without a copy for the CPU; any other ARP is only kept from it, so KEL's copy survives.
    HostAcl copier(port, {AclRuleRec::of(RuleType::Mac, 100).match_ether_type(0x0806).copy_to_cpu(3)});
    // The copying rule is in place for the next two frames only: the dropped request yields no
    // copy, while the reply arrives on queue 3.
    ASSERT_EQ(copier.set(), 0);
    EXPECT_EQ(receive(port, arp_request("10.0.0.2", 20)), dropped());
    EXPECT_EQ(receive(port, arp_reply("10.0.0.2", 20)), trapped_on(3));
    ASSERT_EQ(copier.del(), 0);
    bcm_dai_debug_show_var();
    EXPECT_THAT(sim::take_console(), HasSubstr("ip:a000001\t acl id:"));

    sim::fail_call("bcm_field_entry_destroy", {.times = 1});
    EXPECT_EQ(del(Command::DaiBindingDelete, port, bound_in(20)), -1);
    ASSERT_EQ(del(Command::DaiBindingDelete, port, bound_in(20)), 0) << "the binding is kept for another try";
    EXPECT_EQ(receive(port, arp_request("10.0.0.1", 20)), dropped());
    // Only the VLAN 20 binding is gone; the one for VLAN 10 with the same address still passes.
    EXPECT_EQ(receive(port, arp_request("10.0.0.1", 10)), flooded());
    // A delete that agrees only in the address takes the port's first binding of it.
    ASSERT_EQ(del(Command::DaiBindingDelete, port, bound_in(30)), 0);
    EXPECT_EQ(receive(port, arp_request("10.0.0.1", 10)), dropped());
    // Puts back the binding just removed, so that the deletes at the end of the test start with
    // something to take off.
    ASSERT_EQ(set(Command::DaiBindingAdd, port, bound_in(10)), 0);

    // No MAC and a mask: every sender of the subnet, in any VLAN.
    const ArpBinding subnet = {ipv4_address(10, 0, 1, 0), 0, {}, 0xffffff00};
    ASSERT_EQ(set(Command::DaiBindingAdd, port, subnet), 0);
    EXPECT_EQ(receive(port, arp_request("10.0.1.7", 20, stranger)), flooded());
    EXPECT_EQ(receive(port, arp_request("10.0.2.7", 20, stranger)), dropped());
    ASSERT_EQ(del(Command::DaiBindingDelete, port, subnet), 0);
    // Anything but 2 trusts the port.
    ASSERT_EQ(set(Command::DaiPort, port, Trust{0}), 0);
    // This address has no binding and was dropped while the port was untrusted.
    EXPECT_EQ(receive(port, arp_request("10.0.0.2", 20)), flooded());
    expect_off_twice_harmless([&] {
        EXPECT_EQ(del(Command::DaiBindingDelete, port, bound_in(10)) |
                      del(Command::DaiBindingDelete, other, bound_in(20)) | set(Command::DaiPort, port, Trust::Trusted),
                  0);
    });
}

TEST_P(ProtocolRules, AnUntrustedVlanHasOneEntryWhateverIsFreedBeforeIt)
{
    ASSERT_EQ(set(Command::DaiVlanAdd, port, 10) | set(Command::DaiVlanAdd, other, 20), 0);
    // VLAN 10's entry becomes free while VLAN 20's stays in use. Deleting VLAN 0, which was never
    // added, succeeds and must not disturb either.
    ASSERT_EQ(del(Command::DaiVlanDelete, port, 10) | del(Command::DaiVlanDelete, port, 0), 0);
    // Two more ports join VLAN 20, which has to reuse the existing entry and not the freed one. A
    // second entry would make the per-port deletes below miss some of the ports.
    ASSERT_EQ(set(Command::DaiVlanAdd, port, 20) | set(Command::DaiVlanAdd, third, 20), 0);
    EXPECT_EQ(receive(port, arp_request("10.0.0.1", 10)), flooded());
    EXPECT_EQ(receive(port, arp_request("10.0.0.1", 20)), dropped());
    ASSERT_EQ(del(Command::DaiVlanDelete, other, 20), 0);
    EXPECT_EQ(receive(other, arp_request("10.0.0.1", 20)), forwarded_to({port, third}));
    EXPECT_EQ(receive(port, arp_request("10.0.0.1", 20)), dropped());
    // The port is taken out twice, but the repeat must not use up the third port's share: that
    // port still drops ARP two lines further on.
    ASSERT_EQ(del(Command::DaiVlanDelete, port, 20) | del(Command::DaiVlanDelete, port, 20), 0);
    EXPECT_EQ(receive(port, arp_request("10.0.0.1", 20)), flooded());
    EXPECT_EQ(receive(third, arp_request("10.0.0.1", 20)), dropped());
    expect_off_twice_harmless([&] { EXPECT_EQ(del(Command::DaiVlanDelete, third, 20), 0); });
    // Empties the console, so that the search below sees only the new dump.
    sim::take_console();
    bcm_dai_debug_show_var();
    EXPECT_THAT(sim::take_console(), Not(HasSubstr("vlan:20"))) << "a delete at count 0 counts nothing";
}

TEST_F(TwoChipSwitch, AFailedArpRequestRuleIsReported)
{
    // Lets the first rule be created and fails the second, so the command has done half its work
    // when it reports -1. Repeating it must succeed from that state.
    sim::fail_call("bcm_field_entry_create", {.skip = 1, .times = 1});
    EXPECT_EQ(set(Command::DaiPort, "eth1101", Trust::Untrusted), -1);
    EXPECT_EQ(set(Command::DaiPort, "eth1101", Trust::Untrusted), 0);
}

TEST_F(TwoChipSwitch, AtMost256VlansAreUntrusted)
{
    // VLANs 1 to 256 fill the table, and 257 finds no room. VLAN 256 from another port still
    // succeeds, because it shares an entry that exists.
    for (u32 vlan = 1; vlan <= 256; ++vlan)
        ASSERT_EQ(set(Command::DaiVlanAdd, "eth1101", vlan), 0);
    EXPECT_EQ(set(Command::DaiVlanAdd, "eth1101", 257), -1);
    EXPECT_EQ(set(Command::DaiVlanAdd, "eth1102", 256), 0);
}

TEST_P(ProtocolRules, ArpIsPolicedAndCountedAndReadingClears)
{
    // Setting the limit fills in the ACL number, which starts at 0 and is needed afterwards to
    // read the counter and to delete the rule.
    ArpRateLimit limit = {0, 3};
    // Counting is switched on twice, yet five packets are later counted as 5, and one switch-off
    // is enough to leave only the start-up rules.
    ASSERT_EQ(set(Command::ArpRateLimitAdd, port, limit) | user_ioctl(Command::ArpPacketCountOn, port) |
                  user_ioctl(Command::ArpPacketCountOn, port),
              0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(receive(port, arp_request()), i < 3 ? flooded() : dropped());
    // Serves as a factor for both expectations. Of five requests three pass, so the first reading
    // gives 2 over the limit and 5 in total, and the second gives 0 for both.
    for (const u32 first_reading : {1U, 0U}) {
        EXPECT_EQ(answer_to(Command::ArpRateLimitGet, port, PacketCountRequest{limit.acl_id, {}}).packets.low,
                  2 * first_reading);
        // Starts at a value that is never expected, so a call that reported success without
        // filling it in would be noticed.
        AclCounter seen = {9, 9};
        ASSERT_EQ(user_ioctl(Command::ArpPacketStatistics, port, seen), 0);
        EXPECT_EQ(seen.value(), 5 * first_reading);
    }
    ASSERT_EQ(del(Command::ArpRateLimitDelete, port, limit) | user_ioctl(Command::ArpPacketCountOff, port), 0);
    expect_only_start_up_rules();
    sim::fail_call("bcm_field_entry_install");
    // The request still holds the number of the deleted ACL. A failed set must replace it with 0,
    // or the caller would keep a number that no rule has.
    EXPECT_EQ(set(Command::ArpRateLimitAdd, port, limit), -1);
    EXPECT_EQ(limit.acl_id, 0U) << "what the engine left";
}

// Guards one interface and sends frames in on a port, which differ when the interface is a group
// and the port its member. A failed ASSERT leaves only this function, and the calling test goes
// on.
void expect_source_guard(Interface guarded, const char* port, SourceIpType type, const Outcome& passed)
{
    const Baseline before;
    // Host 0 stands for the default deny, and hosts 1 and 2 are bindings. Host 3 is never bound,
    // so its frame falls through to the deny and is dropped.
    std::array entries = {source_guard(guarded, type, 0), source_guard(guarded, type, 1),
                          source_guard(guarded, type, 2)};
    // By reference, since set writes the ACL number into the request and the deletes below have to
    // use the same entries.
    for (SourceGuardRequest& entry : entries)
        ASSERT_EQ(set(Command::IpSourceGuard, no_interface, entry), 0);
    EXPECT_NE(entries[0].ulAclNo, 0U) << "the default deny's ACL";
    EXPECT_EQ(receive(port, from_host(type, 2)), passed);
    EXPECT_EQ(receive(port, from_host(type, 3)), dropped());
    ASSERT_EQ(del(Command::IpSourceGuard, no_interface, entries[2]), 0);
    EXPECT_EQ(receive(port, from_host(type, 1)), passed);
    EXPECT_EQ(receive(port, from_host(type, 2)), dropped());
    // The deny and host 1 remain. Each has its first delete fail, and the second must still find
    // the record and finish the job.
    for (SourceGuardRequest& entry : std::span(entries).first(2)) {
        sim::fail_call("bcm_field_entry_destroy", {.times = 1});
        EXPECT_EQ(del(Command::IpSourceGuard, no_interface, entry), -1) << "a failed delete is reported";
        ASSERT_EQ(del(Command::IpSourceGuard, no_interface, entry), 0);
    }
    ASSERT_EQ(del(Command::IpSourceGuard, no_interface, entries[2]), 0) << "gone already";
    before.expect_restored();
}

TEST_P(ProtocolRules, OnlyBoundHostsPassSourceGuard)
{
    SourceGuardRequest elsewhere = source_guard(remote_port(), SourceIpType::Ipv4, 3);
    // A number that the command has to overwrite: for a port elsewhere the call succeeds but
    // leaves 0, not a stale 5.
    elsewhere.ulAclNo = 5;
    ASSERT_EQ(set(Command::IpSourceGuard, no_interface, elsewhere), 0);
    EXPECT_EQ(elsewhere.ulAclNo, 0U);
    for (const SourceIpType type : {SourceIpType::Ipv4, SourceIpType::Ipv6})
        expect_source_guard(port, port, type, flooded());
    expect_only_start_up_rules();

    // A binding's rule: IPv4 by its EtherType, with the new priority and the policer (burst in kbytes) it asks for.
    const int unit = chip_port(port).unit;
    // The unlimited binding goes first and must have neither a new priority nor a drop action,
    // which shows that the limited one gets them from its own request.
    for (const bool limited : {false, true}) {
        SourceGuardRequest binding = source_guard(port, SourceIpType::Ipv4, 4);
        if (limited) {
            binding.cos = 5;
            binding.rate_kbps = 64;
            binding.burst_kbyte = 2;
        }
        ASSERT_EQ(set(Command::IpSourceGuard, no_interface, binding), 0);
        const std::vector<sim::Rule> bound = sim::rules_matching(unit, sim::Field::SrcIp, ipv4_address(10, 0, 0, 4));
        // Has to stop the test on failure, because the lines below read the first rule found.
        ASSERT_EQ(bound.size(), 1U);
        EXPECT_EQ(bound[0].priority, 100);
        EXPECT_EQ(bound[0].value(sim::Field::EtherType), 0x0800U);
        EXPECT_EQ(bound[0].parameter(sim::Action::PrioPktNew), limited ? std::optional<u64>(5) : std::nullopt);
        EXPECT_EQ(bound[0].has(sim::Action::RpDrop), limited);
        if (limited) {
            const bcm_policer_config_t policer = sim::policer_config(unit, bound[0].policers[0]);
            EXPECT_EQ(policer.committed_kbps, 64U);
            // The request gives the burst in kilobytes and the policer holds kilobits: 2 times 8
            // is 16.
            EXPECT_EQ(policer.committed_burst_kbit, 16U);
        }
        ASSERT_EQ(del(Command::IpSourceGuard, no_interface, binding), 0);
    }
    expect_only_start_up_rules();

    // Of neither type: the rule goes to the engine without stage or type, and the engine has no template for it.
    SourceGuardRequest untyped = source_guard(port, SourceIpType::Ipv4, 1);
    untyped.ulSrcIpType = SourceIpType{3};
    // Logging is turned up before the call, as the messages it prints are what is checked. The
    // console is emptied next, so older output cannot satisfy the search.
    log_everything();
    sim::take_console();
    EXPECT_EQ(set(Command::IpSourceGuard, no_interface, untyped), -1);
    EXPECT_THAT(sim::take_console(), AllOf(HasSubstr("direction:0, type:0."), HasSubstr("create error.")));
    expect_only_start_up_rules();
}

TEST_P(ProtocolRules, AGroupIsGuardedOnItsMembers)
{
    const net_device& group = create_group(1);
    // The port joins before any rule is set, so the group's rules have to reach it as an existing
    // member.
    join_group(group, port);
    // Stays trusted in VLAN 10 throughout. The last check of each round shows that even switching
    // the group off leaves this port's rule in place.
    ASSERT_EQ(snoop_vlan_10(v4, other, Trusted), 0);
    for (const bool per_vlan : {false, true}) {
        // Goes through each change between the two states and then Off. With Off both kinds of
        // packet are flooded; otherwise only the reply from an untrusted group is treated
        // differently from a request.
        for (const SnoopState state : {Trusted, Untrusted, Trusted, Off}) {
            ASSERT_EQ(per_vlan ? snoop_vlan_10(v4, group, state) : set(v4.whole, group, state), 0);
            const Outcome heard = state == Off ? flooded() : trapped(dhcp_queue);
            EXPECT_EQ(receive(port, v4.request(in_vlan(10))), heard);
            EXPECT_EQ(receive(port, v4.reply(in_vlan(10))), state == Untrusted ? dropped() : heard);
            EXPECT_EQ(receive(other, v4.reply(in_vlan(10))), trapped(dhcp_queue));
        }
    }
    expect_source_guard(group, port, SourceIpType::Ipv4, flooded());
    expect_source_guard(group, port, SourceIpType::Ipv6, flooded());

    ASSERT_EQ(set(Command::RaGuard, no_interface, RaGuardRequest{group.ifindex, Trust::Untrusted}), 0);
    // The binding is made on the group with VLAN 0, so it holds in any VLAN and has to be found
    // for a frame arriving on the member.
    ASSERT_EQ(set(Command::DaiPort, group, Trust::Untrusted) | set(Command::DaiBindingAdd, group, bound_in(0)), 0);
    EXPECT_EQ(receive(port, nd_message(134)), dropped());
    EXPECT_EQ(receive(port, arp_request("10.0.0.1")), flooded());
    EXPECT_EQ(receive(port, arp_request("10.0.0.2")), dropped());
}

// Each sweep takes a change, a way to undo it, and what may remain afterwards. For most commands
// that is no more than an empty rule group.
TEST_F(TwoChipSwitch, NoFailureLeavesASecurityRuleWithoutItsRecord)
{
    const net_device& group = create_group(1);
    sweep([] { return set(Command::DaiBindingAdd, "eth1101", bound_in(10)); },
          [] { del(Command::DaiBindingDelete, "eth1101", bound_in(10)); }, empty_rule_group);
    sweep([] { return set(Command::DaiVlanAdd, "eth1101", 10); }, [] { del(Command::DaiVlanDelete, "eth1101", 10); },
          empty_rule_group);
    sweep([] { return set(Command::NdSnoopingGuard, no_interface, nd_host("eth1101")); },
          [] { del(Command::NdSnoopingGuard, no_interface, nd_host("eth1101").key); }, empty_rule_group);
    // Host 0 is the default deny and host 1 a binding, so both kinds of source guard entry are
    // covered.
    for (const u8 host_number : {0, 1}) {
        SourceGuardRequest entry = source_guard(group, SourceIpType::Ipv4, host_number);
        sweep_set_and_delete(Command::IpSourceGuard, no_interface, entry, empty_rule_group);
    }
    // A failed change is completed by repeating it, which may count its VLAN twice.
    Leftovers vlan_record = empty_rule_group;
    // The VLAN record may stay allocated here: if the repeat counted the VLAN twice, a single Off
    // leaves one count and so keeps the record.
    vlan_record.memory.insert("KEL_Malloc 416");
    // The undo step first repeats the change, to complete one that stopped halfway, and only then
    // switches it off.
    sweep([] { return snoop_vlan_10(v4, "eth1101", Untrusted); },
          [] {
              snoop_vlan_10(v4, "eth1101", Untrusted);
              snoop_vlan_10(v4, "eth1101", Off);
          },
          vlan_record);
}

} // namespace
} // namespace dax::test
