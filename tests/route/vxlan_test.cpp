/*
 * Checks VXLAN on the first chip: networks, tunnels, the bindings between them, access ports,
 * static and learnt MACs, and the lists and number pools behind them. A network must exist before
 * a tunnel or an access port can join it, and a static MAC needs a tunnel bound to its network.
 * Requests go in as Commands, and the results are read from the simulated chip's VPN, virtual
 * port, multicast, translation and L3 state. Much of the work is about undoing: failed calls are
 * compared with a Baseline, apart from the settings listed as Leftovers.
 */
#include "bcm_dax/route/vxlan.h"
#include "sim/kel/interface.h"
#include "sim/sdk/l2.h"
#include "sim/sdk/multicast.h"
#include "sim/sdk/port.h"
#include "sim/sdk/switch.h"
#include "sim/sdk/vlan_port.h"
#include "sim/sdk/vlan_translate.h"
#include "sim/sdk/vxlan.h"
#include "tests/support/macs.h"
#include "tests/support/routes.h"

namespace dax::test {
namespace {

using testing::ContainsRegex;
using testing::Pair;

constexpr u32 vni = 5000;
constexpr u32 other_vni = 6000;
constexpr u32 tunnel_index = 0x0e000001;
// Tests look up the network vni under this number, so it has to be the first network that a test
// creates.
constexpr bcm_vpn_t vpn = sim::first_vpn;
// The UDP port, and the settings of a tunnel's chip ports.
const Leftovers tunnel_settings = {{"switch control", "port switch control", "port control"}};
// For cases where the port controls must return to their old values and only the switch controls
// may stay changed.
const Leftovers udp_port = {{"switch control", "port switch control"}};

// The first chip only: the second one has no VPNs, and requests for its ports are refused.
sim::VxlanState& chip = sim::vxlan_state[0];

// The dump's headings, each with its line of dashes, and no rows under them.
std::string empty_dump()
{
    std::string text;
    for (const char* heading : {"<6>\r\nVxlan_ID     VPN_ID       Index        Port Dvp          NHI      INTF\r\n",
                                "<6>\r\n\r\nTunnel_ID    UcDvp        McDvp        bindPNo Ecmp     EcmpIf \r\n",
                                "<6>\r\n\r\nStation_id     vlan           mac   \r\n",
                                "<6>\r\n\r\nL3_NHI      type  bindNo   port  vlan   mac   \r\n"})
        text.append(heading).append("<6>------------------------------------------------------------------------\r\n");
    return text;
}

// The helpers send requests as Commands and return the driver's answer, so that a test can expect
// a refusal as easily as a success.
class Vxlan : public TwoChipSwitch {
protected:
    static VxlanTunnelRequest tunnel_over(std::initializer_list<Interface> ports)
    {
        VxlanTunnelRequest request{.tnl_local_ip = 1, .tnl_remote_ip = 2, .ifindex = tunnel_index, .udp_port = 4789};
        // The count is also the index of the next free place: with two ports the loop fills places
        // 0 and 1 and leaves the count at 2.
        for (const Interface port : ports)
            request.next_hops[request.ulEcmpCount++] = {port.ifindex, port.ifindex, 1, neighbour_mac};
        return request;
    }

    static int add_network(u32 id = vni) { return set(Command::Vxlan, no_interface, id); }
    static int remove_network(u32 id = vni) { return del(Command::Vxlan, no_interface, id); }
    static int add_tunnel(std::initializer_list<Interface> ports)
    {
        return set(Command::VxlanTunnel, no_interface, tunnel_over(ports));
    }
    // No next hops are given, as the rest of the request is enough to find the tunnel.
    static int remove_tunnel() { return del(Command::VxlanTunnel, no_interface, tunnel_over({})); }
    static int add_member(VxlanPortRequest request) { return set(Command::VxlanPort, no_interface, request); }
    static int remove_member(VxlanPortRequest request) { return del(Command::VxlanPort, no_interface, request); }

    static VxlanPortRequest binding(u32 id = vni) { return {VxlanPortType::Tunnel, id, tunnel_index}; }
    // The network is fixed to vni, so tests with another network overwrite that field. The 3 is a
    // priority: it comes back in the reverse translation of a double-tagged port.
    static VxlanPortRequest access(Interface port, u16 svlan = 0, u16 cvlan = 0, u16 ovlan = 0)
    {
        return {VxlanPortType::Access, vni, port.ifindex, svlan, cvlan, 0, 3, ovlan};
    }

    static void build_bound_tunnel()
    {
        // The order is needed: a binding is refused unless both its network and its tunnel exist.
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(add_network(), 0);
        ASSERT_EQ(add_tunnel({"eth1103", "eth1107"}), 0);
        ASSERT_EQ(add_member(binding()), 0);
    }

    // The lowest virtual port number, which is the unicast port of the first tunnel, as the
    // multicast port gets the next number. There must be a tunnel, or this reads past the end of
    // an empty table.
    static bcm_gport_t unicast_port() { return chip.ports.begin()->first; }

    static MacEntry remote_station(u32 id = vni)
    {
        // The vlan field carries the VNI here; the driver turns it into the chip's VPN.
        return {.mac = station(1), .vlan = id, .ifindex = tunnel_index, .flag = flag_of(MacKind::VxlanStatic)};
    }

    static std::pair<int, int> key_types(std::string_view name)
    {
        // Reads two port settings that choose how the port's translation entries are looked up.
        // They are shared by all access ports on one chip port.
        const auto& config = sim::translate_state[0].port_config;
        return {config.get({chip_port(name).port, 10}), config.get({chip_port(name).port, 12})};
    }

    static std::string dump()
    {
        // Empties the console first, so that output from the set-up is not mistaken for part of
        // the dump.
        sim::take_console();
        bcm_dax_vxlan_show();
        return sim::take_console();
    }
};

TEST_F(Vxlan, TheDumpListsTenBoundNetworksToALine)
{
    build_bound_tunnel();
    // Together with the first one, networks 5000 to 5009 are bound. The line break is expected
    // between the ninth, 5008, and the tenth, 5009.
    for (u32 id = vni + 1; id < vni + 10; ++id)
        ASSERT_EQ(add_network(id) | add_member(binding(id)), 0);
    EXPECT_THAT(dump(), HasSubstr(sim::format("<6>%u <6>              \r\n<6>%u ", vni + 8, vni + 9)));
}

TEST_F(Vxlan, IsBuiltShownAndTornDownWithoutHarmToRouting)
{
    // An ordinary ECMP route is installed first, so the tear-down has a group and next hops beside
    // the tunnel's own that it must not touch.
    RouteInfo route = route_to("10.1.0.0/16", {create_next_hop("eth1101"), create_next_hop("eth1102")});
    ASSERT_EQ(call(&RouteSlots::dest_set, route), 0);
    const Baseline before;
    sim::record_calls();
    build_bound_tunnel();
    ASSERT_EQ(set(Command::MacAdd, no_interface, remote_station()), 0);

    const std::vector<sim::Call> encaps = sim::recorded_calls("bcm_multicast_vxlan_encap_get");
    ASSERT_EQ(encaps.size(), 1U);
    const sim::ChipPort first_hop = chip_port("eth1103");
    EXPECT_EQ(encaps[0].arguments.at(1), sim::lport_of(first_hop.unit, first_hop.port))
        << "the network floods to the tunnel by way of its first next hop";

    EXPECT_EQ(sim::switch_control(0, 232), 1);
    EXPECT_EQ(sim::switch_control(0, 729), 4789);
    EXPECT_TRUE(sim::multicast_state[0].ipmc_enabled);
    EXPECT_EQ(chip.vpns.find(vpn)->flags, 0x9aU);
    // The tunnel's unicast and multicast virtual ports both join the network, which makes two
    // memberships.
    EXPECT_EQ(sim::vlan_port_state[0].memberships.size(), 2U);
    for (const auto& [key, flags] : sim::vlan_port_state[0].memberships)
        EXPECT_EQ(flags, 0xb5U) << "untagged, egress only, virtual, with the spanning-tree mask";
    ASSERT_EQ(chip.initiators.size(), 1U);
    EXPECT_EQ(chip.initiators.begin()->second.ttl, 100);
    EXPECT_EQ(chip.terminators.begin()->second.vlan, 0) << "any VLAN";
    std::set<u32> vnids;
    for (const auto& [id, config] : chip.vpns)
        vnids.insert(config.vnid);
    EXPECT_EQ(vnids, (std::set<u32>{0, vni})) << "the tunnels' reserved network has VNI 0";
    // eth1107 is the second next hop, so this shows that the port settings reach further than the
    // first one.
    EXPECT_EQ(std::tuple(port_control("eth1107", 187), port_control("eth1107", 188), port_control("eth1107", 189)),
              std::tuple(1, 0, 1));
    // The columns are the tunnel, its unicast and multicast ports, the number of bindings, the
    // number of next hops and the ECMP group.
    EXPECT_THAT(dump(),
                ContainsRegex("0xe000001 +0x50000001 +0x50000002 +1 +2 +200001 +\r\n<6>.Bind vxlan.: <6>5000 "));
    // On the chip the address is stored under the VPN, with the tunnel's unicast virtual port in
    // place of a real port.
    const bcm_l2_addr_t* const entry = sim::find_address(0, station(1), vpn);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::pair(entry->flags, entry->port), std::pair(BCM_L2_STATIC, unicast_port()));

    // After a failed delete the address must still be known, so that the second try can remove it.
    // The third try finds nothing and is still answered with 0.
    sim::fail_call("bcm_l2_addr_delete", {.times = 1});
    EXPECT_EQ(set(Command::MacDelete, no_interface, remote_station()), -1);
    EXPECT_EQ(set(Command::MacDelete, no_interface, remote_station()), 0);
    EXPECT_EQ(set(Command::MacDelete, no_interface, remote_station()), 0) << "gone already";
    // Unbinding empties the network's flooding group and its memberships, but the tunnel keeps its
    // two next hops, as the dump below shows.
    EXPECT_EQ(remove_member(binding()), 0);
    EXPECT_THAT(dump(), ContainsRegex("0xe000001 +0x50000001 +0x50000002 +0 +2 ")) << "no binding left";
    EXPECT_TRUE(sim::vlan_port_state[0].memberships.empty());
    EXPECT_THAT(sim::multicast_state[0].groups.find(chip.vpns.find(vpn)->broadcast_group)->egresses, IsEmpty());
    // This command takes the network away as well. Control 232 stays 1 until the tunnel is gone
    // too.
    EXPECT_EQ(del(Command::VxlanRemoveAlias, no_interface, vni), 0);
    EXPECT_EQ(sim::switch_control(0, 232), 1) << "a tunnel is left";
    EXPECT_EQ(remove_tunnel(), 0);

    // Nothing may be left in the driver's own lists either, which the baseline of the chip state
    // alone might not show.
    EXPECT_EQ(dump(), empty_dump());
    before.expect_restored(tunnel_settings);
    EXPECT_EQ(sim::switch_control(0, 232), 0);
    // Routing uses this control too and has it on from the start, so tearing down the last tunnel
    // must leave it at 1.
    EXPECT_EQ(sim::switch_control(0, 639), 1);
    EXPECT_FALSE(sim::multicast_state[0].ipmc_enabled);
}

TEST_F(Vxlan, LeavesTheEngineOnForMulticastRouting)
{
    // Multicast routing holds the IPMC engine before the network does, so removing the last
    // network must not switch it off.
    ASSERT_EQ(set(Command::McastRouting, no_interface, kel_enabled), 0);
    ASSERT_EQ(add_network(), 0);
    ASSERT_EQ(remove_network(), 0);
    EXPECT_TRUE(sim::multicast_state[0].ipmc_enabled);
}

TEST_F(Vxlan, RepeatsAndUnknownObjectsAreAnsweredAsKelExpects)
{
    // Deleting an unknown network or tunnel is answered with 0, so a repeated delete is no error.
    EXPECT_EQ(remove_network(), 0);
    EXPECT_EQ(remove_tunnel(), 0);
    EXPECT_EQ(add_member(binding()), -1);
    // The answer depends on what is missing: with no such network the unbinding is answered with
    // 0, but once the network exists and the tunnel does not, the same request gives -1.
    EXPECT_EQ(remove_member(binding()), 0);
    EXPECT_EQ(add_network(), 0);
    EXPECT_EQ(add_network(), 0);
    // The repeated set reuses the network's VPN and does not take a second one.
    EXPECT_EQ(chip.vpns.size(), 1U);
    EXPECT_EQ(add_member(binding()), -1);
    EXPECT_EQ(remove_member(binding()), -1);
    EXPECT_EQ(remove_member(access("eth1101")), -1);
    // A VLAN interface cannot serve as an access port, while a request of an unknown type is
    // ignored and answered with 0.
    EXPECT_EQ(add_member(access(sim::create_vlan_interface(10))), -1);
    EXPECT_EQ(add_member({VxlanPortType{7}, vni}), 0);
}

TEST_F(Vxlan, WhatFailsHalfWayLeavesNothing)
{
    // A tunnel that fails before its virtual ports are made holds 0 for them, which is also the CPU port's number.
    sim::port_state[0].controls.set({sim::cpu_port, bcmPortControlIP4}, 1);
    sweep([] { return add_network(); }, [] { remove_network(); });
    // Two next hops make the tunnel use an ECMP group, so the undoing of a group is covered as
    // well.
    sweep([] { return add_tunnel({"eth1103", "eth1107"}); }, [] { remove_tunnel(); }, udp_port);
    ASSERT_EQ(add_network(), 0);
    // A port that has had an access port holds the key types that its last one leaves.
    ASSERT_EQ(add_member(access("eth1101", 10)) | remove_member(access("eth1101")), 0);
    sweep([] { return add_member(access("eth1101", 10)); }, [] { remove_member(access("eth1101")); });
    // Beside an access port of another network, which keeps the port's key types. The port's double-tag entry
    // serves all its double-tagged members, and outlives them; and as no access port here has a virtual port of
    // its own (all are 0), a delete's routing switch is the neighbour's too.
    VxlanPortRequest neighbour = access("eth1101", 20);
    // The helper always fills in vni, so the neighbour's network has to be set by hand.
    neighbour.vni = other_vni;
    ASSERT_EQ(add_network(other_vni) | add_member(neighbour), 0);
    sweep([] { return add_member(access("eth1101", 100, 200)); }, [] { remove_member(access("eth1101")); },
          {{"ingress translation", "port control"}});
    // Beside an access port of the same network and VLANs on the same chip port, whose flooding member and reverse
    // translation are the same entries: a failure after the join leaves them, and the port's key types.
    ASSERT_EQ(add_member(access("eth1101", 100, 200)), 0);
    net_device& sub = sim::create_subinterface(device("eth1101"), 100, 200, IFF_KIND_SUBIF_L2);
    // The sub-interface gets the same S-VLAN 100 and C-VLAN 200 as the access port just added, so
    // both share their entries.
    sub.subif_tags = {100, 200, 0, 0, 0, 0};
    for (const char* refused : {"_bcm_esw_port_config_set", "bcm_port_control_set"}) {
        SCOPED_TRACE(refused);
        // Taken anew in each round, with the first access port in place: undoing the second one
        // must not take the entries that the first still uses.
        const Baseline beside;
        sim::fail_call(refused, {.times = 1});
        EXPECT_EQ(add_member(access(sub)), -1);
        beside.expect_restored();
    }
    // The network is deleted while access ports are still in it, and a new one gives the refusals
    // below a fresh start.
    ASSERT_EQ(remove_network(), 0);

    ASSERT_EQ(add_network(), 0);
    const Baseline before;
    VxlanTunnelRequest too_wide = tunnel_over({"eth1103"});
    // Nine is one more than a tunnel can hold. The count is written by hand, as the helper would
    // have to fill a ninth place that the request does not have.
    too_wide.ulEcmpCount = 9;
    sim::record_calls();
    EXPECT_EQ(set(Command::VxlanTunnel, no_interface, too_wide), -1);
    EXPECT_THAT(sim::recorded_calls("bcm"), IsEmpty()) << "refused before anything is made";
    // The first next hop is valid, so the work already done for it has to be undone when the
    // second is refused.
    EXPECT_EQ(add_tunnel({"eth1103", 0x7777U}), -1);
    EXPECT_EQ(add_tunnel({"eth1103", "eth1125"}), -1) << "the second chip has no VPNs";
    EXPECT_EQ(add_member(access("eth1125", 10)), -1);
    EXPECT_EQ(add_member(access(0x7777U, 10)), -1) << "no such port";
    sim::fail_call("bcm_multicast_egress_add");
    EXPECT_EQ(add_member(access("eth1101", 10)), -1);
    before.expect_restored(udp_port);
}

TEST_F(Vxlan, ATunnelKeepsItsPortsWhenItsNextHopsChange)
{
    ASSERT_EQ(add_tunnel({"eth1103"}), 0);
    // Remembered so that the later checks can show that the tunnel still has the same virtual port
    // after its next hops change.
    const bcm_gport_t port = unicast_port();
    // At first the port has no egress object of its own; after the widening below, egress_if names
    // an ECMP group.
    EXPECT_EQ(chip.ports.find(port)->config.egress_if, 0);
    EXPECT_THAT(chip.ports.find(port)->controls, ElementsAre(Pair(8, 1)));
    // The same request again, with each failure on the way. The undo does nothing, because the
    // tunnel was there before and has to stay.
    sweep([] { return add_tunnel({"eth1103"}); }, [] {});

    const Baseline before;
    // The port is changed by adding it again, so a refusal at that point must bring back the
    // single next hop.
    sim::fail_call("bcm_vxlan_port_add", {.times = 1});
    EXPECT_EQ(add_tunnel({"eth1103", "eth1104"}), -1);
    before.expect_restored();

    ASSERT_EQ(add_tunnel({"eth1103", "eth1104", "eth1105"}), 0);
    // Without next hops the tunnel is not deleted: it keeps its two ports, its initiator and its
    // VPN, and the group keeps its three places, each now 0.
    ASSERT_EQ(add_tunnel({}), 0);
    EXPECT_EQ(std::tuple(chip.ports.size(), chip.initiators.size(), chip.vpns.size()), std::tuple(2U, 1U, 1U));
    EXPECT_THAT(contents(sim::l3_state[0].multipaths),
                ElementsAre(Pair(chip.ports.find(port)->config.egress_if, ElementsAre(0, 0, 0))));
    EXPECT_EQ(add_tunnel({"eth1103", "eth1104", "eth1105", "eth1106", "eth1107", "eth1108", "eth1109", "eth1110"}), 0)
        << "as many next hops as there is room for";
}

TEST_F(Vxlan, AnAccessPortWithoutVlansIsGivenVlan4095)
{
    ASSERT_EQ(add_network(), 0);
    VxlanPortRequest request = access("eth1101");
    // Sent directly and not through add_member, which takes a copy and would lose the VLAN that
    // the driver writes back.
    ASSERT_EQ(set(Command::VxlanPort, no_interface, request), 0);
    EXPECT_EQ(request.svlan, 4095);
    EXPECT_EQ(sim::l3_state[0].interfaces.begin()->second.l3a_vid, 4095);
    EXPECT_THAT(dump(), ContainsRegex("<6>5000 +0x7000 +0x1000101 "));
    // VLAN 4095 here stands for no VLAN at all, so there is nothing to translate in either
    // direction.
    EXPECT_TRUE(sim::translate_state[0].ingress.empty() && sim::translate_state[0].egress.empty());

    // A reference to the live set, not a copy, so the second check sees the member go. It stays
    // valid because the network, and with it the group, is not deleted in between.
    const auto& flooding = sim::multicast_state[0].groups.find(chip.vpns.find(vpn)->broadcast_group)->egresses;
    EXPECT_EQ(flooding.size(), 1U);
    ASSERT_EQ(remove_member(request), 0);
    EXPECT_THAT(flooding, IsEmpty()) << "the network floods no more to the port";
}

TEST_F(Vxlan, DoubleTaggedAccessPortsTranslateBothWays)
{
    const auto& reverse = sim::translate_state[0].egress;
    // This port has an O-VLAN as well, so its reverse translation is found by 101 and 300 and
    // removes the inner tag. The first port has none and gets its inner VLAN 200 added with
    // priority 3.
    VxlanPortRequest second = access("eth1101", 101, 201, 300);
    second.vni = other_vni;
    ASSERT_EQ(add_network(), 0);
    ASSERT_EQ(add_network(other_vni), 0);
    ASSERT_EQ(add_member(access("eth1101", 100, 200)), 0);
    ASSERT_EQ(add_member(second), 0);

    const bcm_vlan_action_set_t add_inner{.new_inner_vlan = 200,
                                          .new_inner_pkt_prio = 3,
                                          .priority = 3,
                                          .ot_inner = bcmVlanActionAdd,
                                          .ot_inner_pkt_prio = bcmVlanActionAdd};
    EXPECT_THAT(contents(reverse), ElementsAre(Pair(sim::TranslateKey{0, 0, 100, 0}, add_inner),
                                               Pair(sim::TranslateKey{0, 0, 101, 300},
                                                    bcm_vlan_action_set_t{.dt_inner = bcmVlanActionDelete})));
    // Two double-tagged access ports share one ingress entry, as both are on the same chip port.
    EXPECT_EQ(sim::translate_state[0].ingress.size(), 1U);

    EXPECT_EQ(remove_member(second), 0);
    // The key types stay for double tags while the first access port remains, and change only when
    // the last one leaves.
    EXPECT_EQ(key_types("eth1101"), std::pair(0, 4));
    EXPECT_EQ(remove_member(access("eth1101")), 0);
    EXPECT_EQ(key_types("eth1101"), std::pair(4, 5));
    EXPECT_TRUE(reverse.empty() && sim::l3_state[0].interfaces.empty());
}

TEST_F(Vxlan, ASubinterfaceJoinsWithTheVlansOfItsModes)
{
    ASSERT_EQ(add_network(), 0);
    // The sub-interface's own VLANs are 10 and 11. Which of them are used, and where the values 20
    // and 40 from its tags go, depends on the two modes in the last two places of subif_tags.
    net_device& dev = sim::create_subinterface(device("eth1101"), 10, 11, IFF_KIND_SUBIF_L2);
    using Keys = std::vector<std::vector<int64_t>>; // of the reverse translation: virtual port, S-VLAN, O-VLAN
    // Mode pair 0, 0 uses only the tag's 20. With 0, 2 the port joins once for 10 and once for 11.
    // With 2, 0 the same two are S-VLANs and 40 is the O-VLAN, and with 2, 2 they change places:
    // S-VLAN 40 with O-VLANs 10 and 11.
    const std::tuple<u32, u32, Keys> cases[] = {
        {0, 0, {{0, 20, 0}}},
        {0, 2, {{0, 10, 0}, {0, 11, 0}}},
        {2, 0, {{0, 10, 40}, {0, 11, 40}}},
        {2, 2, {{0, 40, 10}, {0, 40, 11}}},
    };
    for (const auto& [first_mode, second_mode, expected] : cases) {
        dev.subif_tags = {20, 30, 40, 50, first_mode, second_mode};
        sim::record_calls();
        EXPECT_EQ(add_member(access(dev)), 0);
        Keys keys;
        // The recorded calls are used, not the table, because entries from earlier rounds are
        // still in it.
        for (const sim::Call& each : sim::recorded_calls("bcm_vlan_translate_egress_action_add"))
            keys.push_back(each.arguments);
        EXPECT_EQ(keys, expected);
    }

    const size_t interfaces = sim::l3_state[0].interfaces.size();
    // Only the first of the two VLANs fails. The answer is -1, but one interface more than before
    // shows that the work went on.
    sim::fail_call("bcm_l3_intf_create", {.times = 1});
    EXPECT_EQ(add_member(access(dev)), -1);
    EXPECT_EQ(sim::l3_state[0].interfaces.size(), interfaces + 1) << "the second VLAN is still tried";
}

TEST_F(Vxlan, CarriesRoutedTraffic)
{
    build_bound_tunnel();
    // The caller gives the VNI in the vlan field, and the driver replaces it with the VPN, which
    // is what the chip needs.
    L3IntfInfo intf{.vlan = vni, .mac = router_mac, .kind = L3Kind::Vxlan};
    ASSERT_EQ(call(&RouteSlots::intf_set, intf), 0);
    EXPECT_EQ(intf.vlan, vpn);

    NextHopInfo hop{.ifindex = ifindex_of("eth1103"), .l3_interface = 9, .kind = L3Kind::Vxlan, .vni = vni};
    hop.access_ifindex = ifindex_of("eth1101");
    // eth1101 is not yet an access port of the network, so there is nothing to send to; the same
    // request succeeds once it has joined.
    EXPECT_EQ(call(&RouteSlots::nhp_set, hop), -1);
    ASSERT_EQ(add_member(access("eth1101")), 0);
    EXPECT_EQ(call(&RouteSlots::nhp_set, hop), 0);

    // access_ifindex is still set, but the tunnel takes precedence: the egress object uses the
    // tunnel's unicast virtual port.
    hop.tunnel_ifindex = tunnel_index;
    ASSERT_EQ(call(&RouteSlots::nhp_set, hop), 0);
    EXPECT_EQ(*sim::l3_state[0].egresses.find(hop.id),
              (bcm_l3_egress_t{.flags = 0x80000000, .intf = 9, .port = unicast_port()}));
    // One number further there is no tunnel, and an unknown tunnel is an error and does not fall
    // back to the access port.
    ++hop.tunnel_ifindex;
    EXPECT_EQ(call(&RouteSlots::nhp_set, hop), -1);
}

TEST_F(Vxlan, StaticMacsNeedABoundTunnel)
{
    // Without the network an add is answered with 0 and does nothing, a delete gives -1, and a
    // delete for VNI 0 gives 0.
    EXPECT_EQ(set(Command::MacAdd, no_interface, remote_station()), 0);
    EXPECT_THAT(units_knowing(station(1), vpn), IsEmpty());
    EXPECT_EQ(set(Command::MacDelete, no_interface, remote_station()), -1);
    EXPECT_EQ(set(Command::MacDelete, no_interface, remote_station(0)), 0);

    build_bound_tunnel();
    // Once one network exists, an add for another, unknown one is refused, and a delete of an
    // address that was never added succeeds.
    EXPECT_EQ(set(Command::MacAdd, no_interface, remote_station(other_vni)), -1);
    EXPECT_EQ(set(Command::MacDelete, no_interface, remote_station()), 0);
    sim::fail_call("bcm_l2_addr_add");
    EXPECT_EQ(set(Command::MacAdd, no_interface, remote_station()), -1);
}

TEST_F(Vxlan, LearntMacsAreDumpedByNetworkAndInterface)
{
    build_bound_tunnel();
    ASSERT_EQ(add_member(access("eth1101")), 0);
    // Written straight into the chip's table, as if learnt from traffic. The first entry lies
    // behind the tunnel, the second has port 0, which is how an access port without a virtual port
    // appears.
    sim::store_address(0, {.mac = station(1), .vid = vpn, .port = unicast_port()});
    sim::store_address(0, {.mac = station(2), .vid = vpn, .port = 0});
    // No network has this VPN, so the dump can only give the VPN number itself and no interface.
    sim::store_address(0, {.mac = station(3), .vid = vpn + 9, .port = unicast_port()});

    constexpr u16 flag = mac_flag::vxlan | mac_flag::dump_dynamic;
    EXPECT_THAT(
        dump_macs(),
        testing::IsSupersetOf({MacEntry{.mac = station(1), .vlan = vni, .ifindex = tunnel_index, .flag = flag},
                               MacEntry{.mac = station(2), .vlan = vni, .ifindex = ifindex_of("eth1101"), .flag = flag},
                               MacEntry{.mac = station(3), .vlan = vpn + 9, .flag = flag}}));
}

TEST_F(Vxlan, FlushingAPortTakesItsTunnelsMacsButNotTheSwitchsOwn)
{
    build_bound_tunnel();
    ASSERT_EQ(add_member(access("eth1101")), 0);
    ASSERT_EQ(set(Command::MacAdd, no_interface, remote_station()), 0);
    ASSERT_EQ(add_mac(router_mac, 1, sys_info.cpu_ifindex, MacKind::Interface), 0);
    // The request asks for the dynamic addresses of a port, yet the static address behind the
    // tunnel has to go as well when the port is one of the tunnel's next hops.
    const auto flush = [](Interface port) {
        return del(Command::MacClear, no_interface,
                   MacEntry{.ifindex = port.ifindex, .flag = flag_of(MacClearKind::PortDynamic)});
    };

    EXPECT_EQ(flush("eth1101"), 0);
    // The switch's own address must survive, and eth1101 is not a next hop of the tunnel, so the
    // remote station stays too.
    EXPECT_THAT(units_knowing(router_mac), ElementsAre(0, 1));
    EXPECT_THAT(units_knowing(station(1), vpn), ElementsAre(0));
    EXPECT_EQ(flush("eth1107"), 0);
    EXPECT_THAT(units_knowing(station(1), vpn), IsEmpty());
}

TEST_F(Vxlan, ABindingIsItsTunnelsAloneAndGoesWithIt)
{
    build_bound_tunnel();
    VxlanTunnelRequest second = tunnel_over({"eth1104"});
    // A tunnel of its own needs another interface number and another remote address, or the
    // request would change the first one.
    ++second.ifindex;
    ++second.tnl_remote_ip;
    ASSERT_EQ(set(Command::VxlanTunnel, no_interface, second), 0);
    MacEntry behind_second = remote_station();
    behind_second.ifindex = second.ifindex;
    // The network has a bound tunnel, but not this one, so the address is refused.
    EXPECT_EQ(set(Command::MacAdd, no_interface, behind_second), -1);

    VxlanPortRequest second_binding = binding();
    second_binding.ifindex = second.ifindex;
    ASSERT_EQ(add_member(second_binding), 0);
    const VxlanTunnelRecord& kept = *bcm_dax_tunnel_get(second.ifindex);
    // Copied before the first tunnel is removed, so the comparison does not depend on what the
    // removal does to the record.
    const std::set<bcm_gport_t> kept_ports = {kept.uc_vxlan_port_id, kept.mc_vxlan_port_id};
    // The first tunnel is still bound at this point: removing it must undo its binding without
    // touching the memberships of the second.
    ASSERT_EQ(remove_tunnel(), 0);
    std::set<bcm_gport_t> ports;
    for (const auto& [id, port] : chip.ports)
        ports.insert(id);
    EXPECT_EQ(ports, kept_ports) << "the tunnel takes its own virtual ports and no other";
    std::set<bcm_gport_t> members;
    for (const auto& [key, flags] : sim::vlan_port_state[0].memberships)
        members.insert(key.second);
    EXPECT_EQ(members, kept_ports);
    EXPECT_EQ(chip.initiators.size(), 1U);
    EXPECT_EQ(set(Command::MacAdd, no_interface, behind_second), 0) << "the other tunnel is still bound";

    // A tunnel made again under the same number starts without a binding, so its addresses are
    // refused until it is bound anew.
    ASSERT_EQ(add_tunnel({"eth1103"}), 0);
    EXPECT_EQ(set(Command::MacAdd, no_interface, remote_station()), -1);
}

TEST_F(Vxlan, NextHopsAreFoundByIdOrAsUnicastByAddressPortAndVlan)
{
    VxlanNhpRecord flood{.flags = BCM_L3_MULTICAST, .gport = 70, .port = 3, .mac = neighbour_mac, .vlan = 10, .id = 1};
    VxlanNhpRecord unicast{.gport = 70, .port = 3, .mac = neighbour_mac, .vlan = 10, .id = 2, .bind_count = 5};
    // The list links the records themselves and does not copy them, since the lookups return their
    // addresses. They must be taken out before the test ends, or the list would point to dead
    // objects.
    m_lstVxlanNhpInfo.push_back(flood);
    m_lstVxlanNhpInfo.push_back(unicast);

    // Both records have the same address, port and VLAN and the multicast one comes first, so
    // finding the second shows that a search by address skips multicast.
    EXPECT_EQ(bcm_dax_next_hop_lookup(neighbour_mac, 70, 10, any_next_hop), &unicast);
    EXPECT_EQ(bcm_dax_next_hop_lookup(router_mac, 70, 10, any_next_hop), nullptr);
    EXPECT_EQ(bcm_dax_next_hop_lookup(neighbour_mac, 71, 10, any_next_hop), nullptr);
    EXPECT_EQ(bcm_dax_next_hop_lookup(neighbour_mac, 70, 11, any_next_hop), nullptr);
    // With a number given, the other arguments do not count: empty values find record 1, and
    // matching values do not help when no record has number 3.
    EXPECT_EQ(bcm_dax_next_hop_lookup({}, 0, 0, 1), &flood);
    EXPECT_EQ(bcm_dax_next_hop_lookup(neighbour_mac, 70, 10, 3), nullptr);
    EXPECT_THAT(dump(), ContainsRegex("<6>1 +mc +0 .*<6>2 +uc +5 +3 +10 +.02:00:00:00:0e:02."));
    m_lstVxlanNhpInfo.remove(flood);
    m_lstVxlanNhpInfo.remove(unicast);
}

TEST_F(Vxlan, StationsAreFoundByIdOrInTheTableOfTheirVlanOrVpn)
{
    VxlanL2StationRecord of_vpn{.kind = StationTable::my_station_tcam_2, .id = 1, .mac = router_mac, .vlan = vpn};
    VxlanL2StationRecord of_vlan{.kind = StationTable::my_station_tcam, .id = 2, .mac = router_mac, .vlan = 10};
    m_lstVxlanL2staitonInfo.push_back(of_vpn);
    m_lstVxlanL2staitonInfo.push_back(of_vlan);

    // With an address given, the last argument is ignored and the third only picks the table: 4095
    // searches the VLAN stations and finds the one with VLAN 10, 4097 searches the VPN stations,
    // and 4096 finds neither.
    EXPECT_EQ(bcm_dax_l2_station_lookup(0, &router_mac, 4095, 1), &of_vlan);
    EXPECT_EQ(bcm_dax_l2_station_lookup(0, &router_mac, 4096, 1), nullptr);
    EXPECT_EQ(bcm_dax_l2_station_lookup(0, &router_mac, 4097, 2), &of_vpn);
    EXPECT_EQ(bcm_dax_l2_station_lookup(0, &neighbour_mac, 10, 2), nullptr);
    // Without an address the search goes by number alone, here 2.
    EXPECT_EQ(bcm_dax_l2_station_lookup(0, nullptr, 0, 2), &of_vlan);
    EXPECT_THAT(dump(), ContainsRegex("<6>0x2 +10 +.02:00:00:00:0e:01."));
    m_lstVxlanL2staitonInfo.remove(of_vpn);
    m_lstVxlanL2staitonInfo.remove(of_vlan);
}

TEST_F(Vxlan, ThePoolsOfferTheirLowestFreeNumber)
{
    u32 index = 0;
    for (const u32 base : Range(0U, 32U)) {
        // The call only offers a number; it is taken when the test adds it to the set. Without
        // that add, each round would be offered 0 again.
        ASSERT_EQ(bcm_dax_free_mode_base_get(index), 0);
        ASSERT_EQ(index, base);
        m_iVxlanModidBaseFree.add(index);
    }
    // All 32 bases are taken, so the pool reports failure instead of wrapping round to 0.
    EXPECT_EQ(bcm_dax_free_mode_base_get(index), -1);

    for (const u32 id : Range(0U, 128U)) {
        ASSERT_EQ(bcm_dax_free_port_id_get(5, index), 0);
        ASSERT_EQ(index, id);
        m_iVxlanPortidBase[5].add(index);
    }
    EXPECT_EQ(bcm_dax_free_port_id_get(5, index), -1);
    // A base outside the table is refused, and base 6 still offers 0, because each base has a pool
    // of its own.
    EXPECT_EQ(bcm_dax_free_port_id_get(module_bases, index), -1);
    EXPECT_EQ(bcm_dax_free_port_id_get(6, index), 0);
    EXPECT_EQ(index, 0U);
}

TEST_F(Vxlan, ANetworkPortCanBeMadeAnAccessPort)
{
    // The tunnel makes eth1103 a network port first, so the settings below have something to
    // change back.
    build_bound_tunnel();
    const int port = chip_port("eth1103").port;
    ASSERT_EQ(bcm_dax_vxlan_acc_port_settings(0, port), 0);
    const auto& controls = sim::port_state[0].controls;
    // Controls 187 and 188 are off after the change and control 5 is on. A chip that refuses one
    // of them makes the call return -1.
    EXPECT_EQ(std::tuple(controls.get({port, 187}), controls.get({port, 188}), controls.get({port, 5})),
              std::tuple(0, 0, 1));
    sim::fail_call("bcm_port_control_set", {.times = 1});
    EXPECT_EQ(bcm_dax_vxlan_acc_port_settings(0, port), -1);
}

} // namespace
} // namespace dax::test
