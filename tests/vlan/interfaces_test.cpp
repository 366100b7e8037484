// Routed ports, the addresses of layer-3 interfaces, and sub-interfaces.
#include "sim/kel/interface.h"
#include "sim/kel/route.h"
#include "sim/sdk/l2.h"
#include "sim/sdk/port_mask.h"
#include "sim/sdk/switch.h"
#include "sim/sdk/trunk.h"
#include "sim/sdk/vlan.h"
#include "tests/support/groups.h"
#include "tests/support/macs.h"
#include "tests/support/rules.h"
#include "tests/support/stacked_switch.h"

namespace dax::test {
namespace {

using testing::Pair;

const MacAddress router_mac = station(0x100);
const MacAddress other_mac = station(0x101);
constexpr int no_routed_ports_control = 219;

int make_routed(Interface interface)
{
    return set(Command::InterfaceMode, interface, interface_mode_routed);
}

int make_switched(Interface interface)
{
    return set(Command::InterfaceMode, interface, interface_mode_switched);
}

// Asks the port's own chip alone, and a VLAN missing there counts as no membership.
bool is_member(std::string_view port, u32 vlan)
{
    const sim::VlanEntry* const entry = sim::find_vlan(chip_port(port).unit, vlan);
    return entry && entry->members[chip_port(port).port];
}

// Answers for one direction, from source to target, so a full check asks twice. The block sits on
// the target's chip: a group's mask is in its trunk entry, a port's is found by module and port.
bool is_cut_off(std::string_view source, std::string_view target)
{
    const sim::ChipPort to = chip_port(target);
    const dev_priv_t& from = record_of(source);
    if (is_group(device(source)))
        return sim::find_trunk(to.unit, static_cast<int>(from.group.tgid))->masked[to.port];
    return sim::port_mask_state[to.unit].masked.get({static_cast<int>(from.swi_modid), from.swi_port})[to.port];
}

// The request holds the last VLAN before the first, and naming the fields keeps the two from being
// swapped.
constexpr SubinterfaceVlanRequest vlans(u32 first, u32 last)
{
    return {.last_vlan = last, .first_vlan = first};
}

struct Counts {
    u64 received_packets;
    u64 sent_packets;
    u64 received_bytes;

    bool operator==(const Counts&) const = default;
};

Counts counts_of(net_device& dev)
{
    const auto stats = answer_to<net_device_stats>(Command::PortStatistics, dev);
    // Turns a byte offset into an index. The counters start at 80 and take 8 bytes each, so 224
    // becomes 18, 280 becomes 25 and 216 becomes 17.
    const auto at = [&](size_t offset) { return stats.chip_counters[(offset - 80) / 8]; };
    return {at(224), at(280), at(216)};
}

class EachFamily : public OnBoard {};
INSTANTIATE_TEST_SUITE_P(Interfaces, EachFamily, testing::Values(family1_board, family2_board, family4_board));

TEST_P(EachFamily, APortIsRoutedCountedAndSwitchedAgainWithNothingLeft)
{
    bring_up({"eth1101", "eth1102"});
    const MacAddress own_mac = answer_to<MacAddress>(Command::DefaultMac, "eth1101");
    ASSERT_EQ(own_mac, record_of("eth1101").port_mac);
    net_device& sub = sim::create_subinterface(device("eth1101"), 100, 101);
    store_mac(sub.dev_addr, router_mac);
    const Baseline before;

    ASSERT_EQ(make_routed("eth1101"), 0);
    ASSERT_EQ(set(Command::InterfaceMac, "eth1101", router_mac), 0);
    ASSERT_EQ(set(Command::SubinterfaceVlans, sub, vlans(100, 101)), 0);
    ASSERT_EQ(set(Command::SubinterfaceCounting, sub, kel_enabled), 0);
    // The repeat is deliberate: counting turned on twice must be undone by turning it off once.
    ASSERT_EQ(set(Command::SubinterfaceCounting, sub, kel_enabled), 0);
    // The routed port is announced with VLAN 4095, and the sub-interface once for each VLAN of its
    // range.
    EXPECT_THAT(sim::announced_interfaces,
                ElementsAre(Pair(ifindex_of("eth1101"), 4095), Pair(sub.ifindex, 100), Pair(sub.ifindex, 101)));
    EXPECT_EQ(answer_to(Command::Pvid, "eth1101"), 4095U);
    EXPECT_FALSE(is_member("eth1101", 1));

    EXPECT_EQ(receive("eth1101", ethernet(router_mac).ipv4().udp(1, 2)), trapped_on(0));
    EXPECT_EQ(receive("eth1101", ethernet(router_mac).tag(100).ipv4().udp(1, 2)), trapped_on(0));
    EXPECT_EQ(receive("eth1101", ethernet(router_mac).tag(101).ipv4().udp(1, 2)), trapped_on(0));
    EXPECT_THAT(units_knowing(load_mac(Mac(host_mac).bytes.data()), 4095), IsEmpty());
    // eth1102 joins VLAN 100 for one frame, which makes eth1101 send something that the
    // sub-interface can count.
    add_to_vlan(100, {"eth1102"});
    EXPECT_EQ(receive("eth1102", ethernet(broadcast, peer_mac).tag(100).ipv4().udp(1, 2)), forwarded_to({"eth1101"}));
    remove_from_vlan(100, {"eth1102"});
    const Counts counts = counts_of(sub);
    // Two frames came in tagged, with 100 and 101, while the untagged one belongs to the port
    // itself. 120 bytes is twice 60, the shortest Ethernet frame without its checksum.
    EXPECT_EQ(counts.received_packets, 2U);
    EXPECT_GE(counts.received_bytes, 120U);
    EXPECT_GE(counts.sent_packets, 1U);
    ASSERT_EQ(set(Command::PortStatistics, sub), 0);
    EXPECT_EQ(counts_of(sub), Counts{});

    ASSERT_EQ(set(Command::SubinterfaceCounting, sub, kel_disabled), 0);
    ASSERT_EQ(set(Command::SubinterfaceCounting, sub, kel_enabled), 0);
    add_to_vlan(100, {"eth1102"});
    receive("eth1102", ethernet(broadcast, peer_mac).tag(100).ipv4().udp(1, 2));
    remove_from_vlan(100, {"eth1102"});
    EXPECT_GE(counts_of(sub).sent_packets, 1U) << "counted again after a pause";
    ASSERT_EQ(set(Command::SubinterfaceCounting, sub, kel_disabled), 0);
    ASSERT_EQ(del(Command::SubinterfaceVlans, sub, vlans(100, 101)), 0);
    ASSERT_EQ(make_switched("eth1101"), 0);
    ASSERT_EQ(set(Command::InterfaceMac, "eth1101", own_mac), 0);
    EXPECT_THAT(sim::announced_interfaces, IsEmpty());
    // The control stays at 1 after the port is switched again, so the comparison below names its
    // table.
    EXPECT_EQ(sim::switch_control(0, chip_port("eth1101").port, no_routed_ports_control), 1);
    before.expect_restored({{"port switch control"}});
}

using RoutedPorts = TwoChipSwitch;

TEST_F(RoutedPorts, CannotSwitchToEachOther)
{
    bring_up({"eth1101", "eth1102", "eth1125"});
    create_group(3, {"eth1110"});
    // eth1101 is listed twice to test a repeated request. The list also spans both chips and a
    // group, so blocks are needed across chips and in a trunk entry.
    for (const char* name : {"eth1101", "eth1102", "eth1125", "ag3", "eth1101"})
        ASSERT_EQ(make_routed(name), 0) << name;

    EXPECT_TRUE(is_member("eth1101", 4095)) << "a repeated request took the port out";
    // Routed ports share VLAN 4095, so without the blocks a broadcast would be flooded from one to
    // another.
    EXPECT_EQ(receive("eth1101", ethernet(broadcast).ipv4().udp(1, 2)), dropped());
    EXPECT_EQ(receive("eth1125", ethernet(broadcast).ipv4().udp(1, 2)), dropped());
    EXPECT_TRUE(is_cut_off("ag3", "eth1125"));
    EXPECT_FALSE(is_cut_off("eth1103", "eth1101") || is_cut_off("eth1101", "eth1103") || is_cut_off("ag3", "eth1103"))
        << "a switched port is cut off from nothing";

    // Only the blocks to and from eth1125 may go, and those between the ports still routed have to
    // stay.
    ASSERT_EQ(make_switched("eth1125"), 0);
    EXPECT_FALSE(is_cut_off("eth1101", "eth1125") || is_cut_off("eth1125", "eth1101") || is_cut_off("ag3", "eth1125"));
    EXPECT_TRUE(is_cut_off("eth1101", "eth1102") && is_cut_off("eth1102", "eth1101"));
}

TEST_F(RoutedPorts, TheirVlanLivesWhileAnyPortOrGroupIsRouted)
{
    create_group(3);
    ASSERT_EQ(make_routed("ag3"), 0);
    ASSERT_EQ(make_routed("eth1101"), 0);
    ASSERT_EQ(make_switched("eth1101"), 0);
    // ag3 has no members but still counts as routed, so VLAN 4095 outlives the switch of eth1101
    // and goes with ag3.
    EXPECT_TRUE(sim::find_vlan(0, 4095));
    ASSERT_EQ(make_switched("ag3"), 0);
    EXPECT_FALSE(sim::find_vlan(0, 4095));
    EXPECT_EQ(make_switched("ag3"), 0);

    // Mode 3 and a VLAN interface are accepted without effect, a missing interface is refused, and
    // none of the three creates VLAN 4095.
    EXPECT_EQ(set(Command::InterfaceMode, "eth1101", 3), 0);
    EXPECT_EQ(make_routed(sim::create_vlan_interface(1)), 0);
    EXPECT_EQ(make_routed(no_interface), -1);
    EXPECT_FALSE(sim::find_vlan(0, 4095));
}

TEST_F(RoutedPorts, AFailedAttemptCanBeRepeated)
{
    const Baseline before;
    sim::fail_call("bcmx_vlan_create", {.times = 1});
    EXPECT_EQ(make_routed("eth1125"), -1) << "without the routed ports' VLAN";
    // The driver's own VLAN map must agree with the chip: no bit may remain for a VLAN that was
    // not created.
    EXPECT_FALSE(vlanbmp.has(routed_port_vlan));
    before.expect_restored();
    // This attempt stops at a later step than the one above, and switching back must work from
    // that halfway state.
    sim::fail_call("bcm_port_untagged_vlan_set", {.times = 1});
    EXPECT_EQ(make_routed("eth1125"), -1) << "without its native VLAN";
    EXPECT_EQ(make_switched("eth1125"), 0);
    sweep([] { return make_routed("eth1125"); },
          [] {
              // Before switching back, the undo repeats the request: a failed attempt must not
              // stop a later one from succeeding.
              EXPECT_EQ(make_routed("eth1125"), 0);
              EXPECT_EQ(make_switched("eth1125"), 0);
          },
          {{"port switch control"}});
}

TEST_F(StackedSwitch, ARoutedPortOfALeavingMemberIsTakenDown)
{
    sim::fail_call("bcmx_vlan_create", {.times = 1});
    EXPECT_EQ(make_routed("eth2130"), -1) << "without the routed ports' VLAN";
    EXPECT_FALSE(device("eth2130").ifflags & IFF_KIND_ROUTED);
    ASSERT_EQ(make_routed("eth2130"), 0);
    ASSERT_EQ(make_routed("eth1101"), 0);
    ASSERT_EQ(set(Command::InterfaceMac, "eth2130", router_mac), 0);
    // Kept before the device is deleted, because the mask is looked up by it afterwards.
    const sim::ModulePort remote = module_port("eth2130");
    EXPECT_TRUE(is_cut_off("eth2130", "eth1101"));

    // Removing the device also takes back its routed mode: the blocks, the address entry and the
    // announcement go, while eth1101 keeps its place in VLAN 4095.
    ASSERT_EQ(del(Command::PortDevice, "eth2130"), 0);
    EXPECT_TRUE(sim::port_mask_state[0].masked.get(remote).none());
    EXPECT_THAT(units_knowing(router_mac, 4095), IsEmpty());
    EXPECT_THAT(sim::announced_interfaces, IsEmpty());
    EXPECT_TRUE(is_member("eth1101", 4095));
}

using InterfaceMac = TwoChipSwitch;

TEST_F(InterfaceMac, IsAnnouncedWhenItIsNewOrHasChanged)
{
    net_device& dev = sim::create_vlan_interface(10);
    // The master's member number becomes the module of the address entry: 2 here gives the .modid
    // = 2 checked below.
    sys_info.master_member_id = 2;
    const sim::Call announce{"kel_route_intf_set", sim::any_unit, {dev.ifindex, 10}};
    const sim::Call withdraw{"kel_route_intf_del", sim::any_unit, {dev.ifindex}};
    // A new address is announced, the same one again causes no call, and a changed one is
    // withdrawn before its successor is announced.
    const std::pair<MacAddress, std::vector<sim::Call>> steps[] = {
        {router_mac, {announce}}, {router_mac, {}}, {other_mac, {withdraw, announce}}};
    for (const auto& [mac, told] : steps) {
        sim::record_calls();
        ASSERT_EQ(set(Command::InterfaceMac, dev, mac), 0);
        EXPECT_EQ(sim::recorded_calls("kel_route"), told);
    }
    // The old entry is deleted before the new one is added, so a failed delete ends the request
    // with the old address still in force and the new one unknown to the chips.
    sim::fail_call("bcmx_l2_addr_delete", {.times = 1});
    EXPECT_EQ(set(Command::InterfaceMac, dev, router_mac), -1) << "the old entry stays";
    EXPECT_THAT(units_knowing(router_mac, 10), IsEmpty());
    EXPECT_EQ(*sim::find_address(1, other_mac, 10),
              (bcm_l2_addr_t{.flags = 0x230, .mac = other_mac, .vid = 10, .modid = 2}));

    // The request names router_mac, but the entry removed is that of other_mac: the address in
    // force counts, not the one passed in.
    ASSERT_EQ(del(Command::InterfaceMac, dev, router_mac), 0);
    EXPECT_THAT(units_knowing(other_mac, 10), IsEmpty());
    EXPECT_THAT(sim::announced_interfaces, IsEmpty());
    EXPECT_EQ(del(Command::InterfaceMac, "eth1101", router_mac), -1);
}

TEST_F(InterfaceMac, RecoversFromAFailedAdd)
{
    ASSERT_EQ(make_routed("eth1101"), 0);
    ASSERT_EQ(set(Command::InterfaceMac, "eth1101", router_mac), 0);
    // Even an unchanged address is written to the chips again, so the failed add shows in both
    // rounds. After the retry both chips know router_mac and exactly one announcement stands.
    for (const MacAddress& attempted : {router_mac, other_mac}) {
        sim::fail_call("bcm_l2_addr_add", {.times = 1});
        EXPECT_EQ(set(Command::InterfaceMac, "eth1101", attempted), -1);
        EXPECT_EQ(set(Command::InterfaceMac, "eth1101", router_mac), 0);
        EXPECT_THAT(units_knowing(router_mac, 4095), ElementsAre(0, 1));
        EXPECT_THAT(sim::announced_interfaces, ElementsAre(Pair(ifindex_of("eth1101"), 4095)));
    }
    // An entry that is already there counts as success.
    sim::fail_call("bcm_l2_addr_add", {.status = BCM_E_EXISTS});
    EXPECT_EQ(set(Command::InterfaceMac, "eth1101", router_mac), 0);
}

TEST_F(InterfaceMac, AVirtualRouterAddressGoesIntoTheVlanOfItsInterface)
{
    ASSERT_EQ(make_routed("eth1101"), 0);
    // The interface decides the VLAN: 4095 for a routed port, its own for a VLAN interface, and
    // that of its range for a sub-interface. eth1102, tried last, is not routed and is refused.
    const std::pair<Interface, u16> cases[] = {{"eth1101", 4095},
                                               {sim::create_vlan_interface(10), 10},
                                               {sim::create_subinterface(device("eth1101"), 20, 20), 20}};
    for (const auto& [interface, vlan] : cases) {
        ASSERT_EQ(set(Command::VrrpVirtualMac, interface, router_mac), 0);
        EXPECT_THAT(units_knowing(router_mac, vlan), ElementsAre(0, 1));
        ASSERT_EQ(del(Command::VrrpVirtualMac, interface, router_mac), 0);
        EXPECT_THAT(units_knowing(router_mac, vlan), IsEmpty());
    }
    EXPECT_EQ(set(Command::VrrpVirtualMac, "eth1102", router_mac), -1);
}

using Subinterfaces = TwoChipSwitch;

TEST_F(Subinterfaces, AVlanThatAnotherPortUsesOutlivesTheRange)
{
    // A sub-interface of this kind gets its VLANs on the port but is not announced as a layer-3
    // interface.
    net_device& sub = sim::create_subinterface(device("eth1101"), 199, 201, IFF_KIND_SUBIF_L2);
    ASSERT_EQ(set(Command::SubinterfaceVlans, sub, vlans(199, 201)), 0);
    EXPECT_THAT(sim::announced_interfaces, IsEmpty());
    add_to_vlan(200, {"eth1125"});

    ASSERT_EQ(del(Command::SubinterfaceVlans, sub, vlans(199, 201)), 0);
    EXPECT_FALSE(sim::find_vlan(0, 199) || sim::find_vlan(0, 201) || is_member("eth1101", 200));
    EXPECT_TRUE(is_member("eth1125", 200));

    // VLAN 200 still exists for eth1125, so the walk stops there: 199 has been set up and stays,
    // and 201 is not reached.
    EXPECT_EQ(set(Command::SubinterfaceVlans, sub, vlans(199, 201)), -1);
    EXPECT_TRUE(is_member("eth1101", 199));
    EXPECT_FALSE(sim::find_vlan(0, 201));
}

TEST_F(Subinterfaces, BadRequestsChangeNothing)
{
    net_device& sub = sim::create_subinterface(device("eth1101"), 10, 10);
    net_device& orphan = sim::create_vlan_interface(10);
    const Baseline before;
    for (const Entry entry : {Entry::Set, Entry::Del}) {
        const auto send = [&](Interface dev, SubinterfaceVlanRequest request) {
            return (entry == Entry::Set ? set(Command::SubinterfaceVlans, dev, request)
                                        : del(Command::SubinterfaceVlans, dev, request));
        };
        EXPECT_EQ(send(sub, vlans(11, 10)), 0);
        EXPECT_EQ(send(sub, vlans(0, 10)), -1);
        // The range is judged as a whole: 4090 must not be set up before 4096 is refused.
        EXPECT_EQ(send(sub, vlans(4090, 4096)), -1);
        EXPECT_EQ(send(orphan, vlans(10, 10)), -1);

        net_device& cpu = device("cpu0");
        // unregister_netdevice expects its caller to hold the rtnl lock, whereas register_netdev
        // takes the lock itself. The CPU port must be back before the next round, whose first
        // request expects success.
        rtnl_lock();
        unregister_netdevice(&cpu);
        rtnl_unlock();
        EXPECT_EQ(send(sub, vlans(10, 10)), -1) << "no CPU port";
        ASSERT_EQ(register_netdev(&cpu), 0);
    }
    EXPECT_EQ(set(Command::SubinterfaceCounting, orphan, kel_enabled), 0);
    before.expect_restored();
}

TEST_F(Subinterfaces, OfAGroupFollowItsMembers)
{
    net_device& group = create_group(3, {"eth1101"});
    ASSERT_EQ(make_routed(group), 0);
    net_device& sub = sim::create_subinterface(group, 10, 11);
    ASSERT_EQ(set(Command::SubinterfaceVlans, sub, vlans(10, 11)), 0);
    EXPECT_TRUE(is_member("eth1101", 10));

    // eth1125 joins after the VLANs were given to the sub-interface, so joining has to add both of
    // them to the new member, and leaving has to take them from eth1101.
    join_group(group, "eth1125");
    leave_group(group, "eth1101");
    EXPECT_TRUE(is_member("eth1125", 10) && is_member("eth1125", 11));
    EXPECT_FALSE(is_member("eth1101", 10) || is_member("eth1101", 11));

    // The range must still be known after a failed removal, or the second request could not clean
    // up what the first left behind.
    sim::fail_call("bcm_vlan_port_remove", {.times = 1});
    EXPECT_EQ(del(Command::SubinterfaceVlans, sub, vlans(10, 11)), -1);
    ASSERT_EQ(del(Command::SubinterfaceVlans, sub, vlans(10, 11)), 0);
    EXPECT_FALSE(sim::find_vlan(1, 10));
}

TEST_F(Subinterfaces, CountingLeavesNothingWhateverFails)
{
    net_device& sub = sim::create_subinterface(device("eth1101"), 10, 20);
    // The range of 10 to 20 holds eleven VLANs, so a failure may strike when some of them are
    // already counted, and the undo has to cope with that.
    sweep([&] { return set(Command::SubinterfaceCounting, sub, kel_enabled); },
          [&] { set(Command::SubinterfaceCounting, sub, kel_disabled); }, empty_rule_group);
}

} // namespace
} // namespace dax::test
