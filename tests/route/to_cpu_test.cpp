/*
 * Checks which packets are sent to the CPU on request: ARP requests for an interface's own
 * address, and frames to the group addresses of routing protocols. The ARP tests install a rule
 * with a Command, send a simulated broadcast request into a port and look at the CPU queue it ends
 * in. The group-address test looks for the MAC in the chip's L2 cache instead. Rules are set and
 * deleted with the same request, so each test can undo what it did.
 */
#include "bcm_dax/mac/mac.h"
#include "sim/kel/interface.h"
#include "tests/support/groups.h"
#include "tests/support/routes.h"
#include "tests/support/rules.h"
#include "tests/support/stacked_switch.h"

namespace dax::test {
namespace {

using ToCpu = StackedSwitch;

ArpToCpuRequest own_address(Interface interface)
{
    return {interface.ifindex, ipv4_address(10, 0, 0, 1), 0xffffffff};
}

bool is_trapped(std::string_view port, std::string_view target = "10.0.0.1")
{
    const Outcome outcome = receive(port, ethernet(broadcast).arp(ArpOperation::Request, "10.0.0.9", target));
    // The queue is compared, not just arrival at the CPU: a request that ends in another queue
    // counts as not trapped.
    return outcome.cpu_queue == static_cast<int>(cpu_queue_of(CpuPacket::ArpBroadcast));
}

// A request in a VLAN that the switch does not have, which the chip drops.
bool is_trapped_from_another_vlan(std::string_view port)
{
    const Outcome outcome =
        receive(port, ethernet(broadcast).tag(30).arp(ArpOperation::Request, "10.0.0.9", "10.0.0.1"));
    return outcome.cpu_queue == static_cast<int>(cpu_queue_of(CpuPacket::ArpBroadcast));
}

TEST_F(ToCpu, ArpRequestsForAnInterfacesAddressComeFromItsPortsOnly)
{
    net_device& group = create_group(1, {"eth1102"});
    const struct {
        Interface interface;
        // In the order eth1101, eth1102, eth1125. Empty braces mean that no port traps, which is
        // expected for the other stack member's ports, the CPU interface and the management port,
        // although their requests are answered with 0.
        std::array<bool, 3> trapped_on;
    } cases[] = {
        {"eth1101", {true, false, false}},
        {"eth1125", {false, false, true}},
        {group, {false, true, false}},
        {sim::create_subinterface(group, 10, 10), {false, true, false}},
        {sim::create_subinterface(device("eth1101"), 11, 11), {true, false, false}},
        {sim::create_vlan_interface(20), {true, true, true}},
        {"eth2101", {}},
        {sim::create_subinterface(device("eth2101"), 12, 12), {}},
        {sys_info.cpu_ifindex, {}},
        {sim::create_management_port(), {}},
    };
    for (const auto& [interface, trapped_on] : cases) {
        SCOPED_TRACE(interface.ifindex);
        // Set twice but deleted once: a repeat must not add a second rule, or one would survive
        // the delete and still trap below.
        for (int twice = 0; twice < 2; ++twice)
            ASSERT_EQ(set(Command::ArpRequestToCpu, no_interface, own_address(interface)), 0);
        EXPECT_EQ((std::array{is_trapped("eth1101"), is_trapped("eth1102"), is_trapped("eth1125")}), trapped_on);
        EXPECT_FALSE(is_trapped("eth1101", "10.0.0.2"));
        ASSERT_EQ(del(Command::ArpRequestToCpu, no_interface, own_address(interface)), 0);
        EXPECT_FALSE(is_trapped("eth1101") || is_trapped("eth1102") || is_trapped("eth1125"));
    }
    EXPECT_EQ(set(Command::ArpRequestToCpu, no_interface, own_address(0x7777U)), -1);

    // A VLAN interface's rule takes the requests that the chip forwards, not those that it drops; a port's takes both.
    for (const Interface interface : {Interface{sim::create_vlan_interface(21)}, Interface{"eth1101"}}) {
        ASSERT_EQ(set(Command::ArpRequestToCpu, no_interface, own_address(interface)), 0);
        EXPECT_TRUE(is_trapped("eth1101"));
        // The tag-30 request is trapped in the round for eth1101 and missed in the round for the
        // VLAN interface.
        EXPECT_EQ(is_trapped_from_another_vlan("eth1101"), interface.ifindex == ifindex_of("eth1101"));
        ASSERT_EQ(del(Command::ArpRequestToCpu, no_interface, own_address(interface)), 0);
    }

    ASSERT_EQ(set(Command::ArpRequestToCpu, no_interface, own_address("eth1101")), 0);
    const std::vector<sim::Rule> rules = sim::rules_matching(0, sim::Field::EtherType, ethertype::arp);
    // One rule is enough for a port, and its priority is part of what is checked, since it decides
    // which rule wins when several match.
    ASSERT_EQ(rules.size(), 1U);
    EXPECT_EQ(rules[0].priority, 200);
}

TEST_F(ToCpu, AFailedArpRuleLeavesNothing)
{
    // The last argument names what may remain after a failure, here the rule group without rules
    // in it.
    sweep([] { return set(Command::ArpRequestToCpu, no_interface, own_address("eth1101")); },
          [] { del(Command::ArpRequestToCpu, no_interface, own_address("eth1101")); }, empty_rule_group);
}

TEST_F(ToCpu, ASettingSwitchesTheArpRulesOff)
{
    // With this mode the request is still answered with 0 but must change nothing. The baseline is
    // taken after the setting, so only the request is measured.
    ASSERT_EQ(bcm_route_debug_arp_request_to_cpu_mode_set(1), 0);
    const Baseline before;
    EXPECT_EQ(set(Command::ArpRequestToCpu, no_interface, own_address("eth1101")), 0);
    before.expect_restored();
}

TEST_F(ToCpu, RoutingProtocolsGetTheirGroupAddresses)
{
    // The expected MACs show two ways of mapping. An IP group keeps its low 23 bits: 0xffab0005
    // gives 2b:00:05, as the top bit of 0xab is dropped. The value 0x09002b05 is no IP group: its
    // first three bytes start the MAC and its last byte ends it, giving 09:00:2b:00:00:05.
    const struct {
        Command on, off;
        u32 address;
        MacAddress mac;
    } cases[] = {
        {Command::RouteMcastToCpuOn, Command::RouteMcastToCpuOff, 0xe0000009, {0x01, 0x00, 0x5e, 0, 0, 9}},
        {Command::RouteMcastToCpuOn, Command::RouteMcastToCpuOff, 0x09002b05, {0x09, 0x00, 0x2b, 0, 0, 5}},
        {Command::RouteMcast6ToCpuOn, Command::RouteMcast6ToCpuOff, 0xffab0005, {0x33, 0x33, 0x00, 0x2b, 0, 5}},
    };
    for (const auto& [on, off, address, mac] : cases) {
        ASSERT_EQ(set(on, no_interface, address), 0);
        EXPECT_NE(bcm_dax_l2cache_find({.mac = mac}), nullptr) << address;
        ASSERT_EQ(set(off, no_interface, address), 0);
        EXPECT_EQ(bcm_dax_l2cache_find({.mac = mac}), nullptr) << address;
    }
    // A group address outside the known ones is refused, even right next to an accepted one.
    EXPECT_EQ(set(Command::RouteMcastToCpuOn, no_interface, 0xe000000aU), -1);
}

} // namespace
} // namespace dax::test
