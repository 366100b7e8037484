// The six kinds of QinQ and mapping request, and N:1 translation.
#include "bcm_dax/mcast/group_id.h"
#include "sim/kel/interface.h"
#include "sim/sdk/l2.h"
#include "sim/sdk/multicast.h"
#include "sim/sdk/vlan_port.h"
#include "tests/vlan/translation_test.h"

namespace dax::test {
namespace {

struct Key {
    int type; // 0: egress
    u16 outer;
    u16 inner;

    auto operator<=>(const Key&) const = default;
};
using Entries = std::map<Key, Actions>;

Entries entries_in_chip()
{
    Entries entries;
    for (const auto* table : {&sim::translate_state[0].ingress, &sim::translate_state[0].egress}) {
        for (const auto& [key, action] : *table)
            entries[{key.type, key.outer_vlan, key.inner_vlan}] = action;
    }
    return entries;
}

// The request makes exactly these entries, and its delete leaves nothing, not even its return ID.
template<typename Request>
void expect_entries(Command command, Request request, const Entries& expected, std::pair<int, int> types)
{
    SCOPED_TRACE(testing::Message() << "command 0x" << std::hex << number_of(command));
    const Baseline before;
    ASSERT_EQ(set(command, "eth1101", request), 0);
    EXPECT_EQ(request.return_id, 1);
    EXPECT_EQ(entries_in_chip(), expected);
    EXPECT_EQ(key_types("eth1101"), types);
    ASSERT_EQ(del(command, "eth1101", request), 0);
    before.expect_restored(key_types_stay);
}

class Translation : public OnBoard {
protected:
    static bool on(std::string_view board) { return GetParam() == board; }
};
INSTANTIATE_TEST_SUITE_P(Families, Translation, testing::Values(family1_board, family2_board, family4_board));

TEST_P(Translation, BasicQinqTagsBothFormsOfEachCustomerFrame)
{
    const Actions inner{.new_outer_vlan = 100, .priority = -1, .it_outer = add};
    Actions outer{.new_outer_vlan = 100, .priority = -1, .dt_outer = add};
    outer.ot_inner = on(family4_board) ? add : bcmVlanActionNone;
    Actions priority_tagged = outer;
    outer.new_inner_vlan = 10;
    outer.ot_outer = priority_tagged.ot_outer_prio = on(family4_board) ? replace : add;

    Entries expected{{{9, 0, 10}, inner}, {{8, 10, 0}, outer}};
    expect_entries(Command::Qinq, QinqRequest{.outer_vid = 100, .cvlans = vlan_list({10})}, expected, {4, 5});
    for (u32 tag = 0; tag <= 0xe000; tag += 0x2000) {
        expected[{11, 0, static_cast<u16>(tag)}] = inner;
        expected[{10, static_cast<u16>(tag), 0}] = priority_tagged;
    }
    expect_entries(Command::Qinq, QinqRequest{.outer_vid = 100, .cvlans = with_extra_bit(vlan_list({10}))}, expected,
                   {1, 2});
}

TEST_P(Translation, QinqByPriority)
{
    QinqCosRequest request{.cvlans = vlan_list({10}), .ccos = 3, .outer_vid = 100, .local_pri = 5, .flags = 0x4002};
    const Actions inner{.new_outer_vlan = 100, .priority = 5, .it_outer = add};
    expect_entries(
        Command::QinqCos, request,
        {{{9, 0, 10}, inner},
         {{8, 10, 0},
          {.new_outer_vlan = 100, .new_inner_vlan = 10, .priority = 5, .ot_outer = replace, .ot_inner = add}}},
        {4, 5});
    request.flags = 0x4006;
    expect_entries(Command::QinqCos, request,
                   {{{11, 0, 0x600a}, inner},
                    {{10, 0x600a, 0},
                     {.new_outer_vlan = 100, .new_inner_vlan = 10, .priority = 5, .dt_outer = add, .ot_outer = add}}},
                   {1, 2});
}

TEST_P(Translation, TheThreeKindsOfMapping)
{
    VlanMappingRequest plain{0, 200, 20, vlan_list({10}), vlan_list({100}), TagMode::Delete, TagMode::Replace, 0x10};
    expect_entries(Command::VlanMappingIngress, plain,
                   {{{8, 100, 0}, {.new_outer_vlan = 200, .priority = -1, .dt_outer = replace, .ot_outer = replace}}},
                   {4, 5});
    plain.flags = 0x18;
    const Actions both{
        .new_outer_vlan = 200, .new_inner_vlan = 20, .priority = -1, .dt_outer = replace, .dt_inner = strip};
    expect_entries(Command::VlanMappingIngress, plain, {{{7, 100, 10}, both}}, {0, 0});
    expect_entries(Command::VlanMappingEgress, plain, {{{0, 100, 10}, both}}, {0, 0});
    plain.flags = 0x10;
    expect_entries(Command::VlanMappingEgress, plain,
                   {{{0, 100, 0},
                     {.new_outer_vlan = 200,
                      .new_inner_vlan = 20,
                      .priority = -1,
                      .dt_outer = replace,
                      .dt_inner = strip,
                      .ot_outer = replace}}},
                   {0, 0});
    plain.flags = 0x08;
    expect_entries(Command::VlanMappingEgress, plain, {}, {0, 0});

    expect_entries(
        Command::VlanMappingCos,
        VlanMappingCosRequest{.svlans = vlan_list({100}), .outer_vid = 200, .inner_vid = 20, .flags = 0x88},
        {{{0, 100, 0},
          {.new_outer_vlan = 200, .new_inner_vlan = 20, .priority = 0, .dt_inner = replace, .ot_inner = add}}},
        {0, 0});
    expect_entries(Command::VlanMappingCos, VlanMappingCosRequest{.svlans = vlan_list({100}), .flags = 0x02}, {},
                   {0, 0});

    const BothTagsRequest request{
        .svlans = vlan_list({100}), .outer_vid = 200, .outer_cos = 4, .outer_mode = TagMode::Replace, .flags = 0x68};
    Actions action{.new_outer_vlan = 200, .priority = 4, .dt_outer = replace, .ot_outer = replace};
    expect_entries(Command::VlanMappingBothIngress, request, {{{8, 100, 0}, action}}, {4, 1});
    ASSERT_EQ(set(Command::QinqEnable, "eth1101", kel_enabled), 0);
    action.it_outer = add;
    action.it_inner = strip;
    expect_entries(Command::VlanMappingBothIngressAlias, request, {{{9, 0, 100}, action}}, {5, 2});
}

TEST_P(Translation, SelectiveQinq)
{
    const auto on_family2 = [](bcm_vlan_action_t action) { return on(family2_board) ? action : bcmVlanActionNone; };
    BothTagsRequest request{.cvlans = vlan_list({10}),
                            .ccos = 3,
                            .svlans = vlan_list({100}),
                            .outer_vid = 100,
                            .outer_cos = 8,
                            .inner_cos = 8,
                            .outer_mode = TagMode::Add,
                            .flags = 0x2};
    Actions action{.new_outer_vlan = 100,
                   .new_inner_vlan = 10,
                   .priority = -1,
                   .dt_outer = add,
                   .ot_outer = replace,
                   .ot_inner = add};
    action.dt_outer_pkt_prio = action.ot_outer_pkt_prio = on_family2(replace);
    expect_entries(Command::QinqBothIngress, request, {{{8, 10, 0}, action}}, {4, 1});

    // A key with the customer's priority is an ingress one in either direction.
    request.flags = 0x6;
    action = {.new_outer_vlan = 100, .priority = 3, .dt_outer = add, .ot_outer = add};
    action.dt_outer_pkt_prio = action.ot_outer_pkt_prio = on_family2(replace);
    expect_entries(Command::QinqBothEgress, request, {{{10, 0x600a, 0}, action}}, {4, 1});

    ASSERT_EQ(set(Command::QinqEnable, "eth1101", kel_enabled), 0);
    request.flags = 0x2;
    expect_entries(Command::QinqBothIngress, request,
                   {{{9, 0, 10},
                     {.new_outer_vlan = 100,
                      .new_inner_vlan = 10,
                      .priority = -1,
                      .it_outer = add,
                      .it_outer_pkt_prio = on_family2(add)}}},
                   {5, 2});
    expect_entries(Command::QinqBothEgress, request, {}, {5, 2});

    request.outer_mode = TagMode::Delete;
    request.flags = 0x8;
    expect_entries(Command::QinqBothEgress, request, {{{0, 100, 0}, {.priority = -1, .ot_outer = strip}}}, {5, 2});
    // Trading the outer tag for a new inner one rewrites the outer tag of a frame that has two.
    BothTagsRequest trade = request;
    trade.inner_vid = 30;
    trade.inner_mode = TagMode::Add;
    expect_entries(Command::QinqBothEgress, trade,
                   {{{0, 100, 0},
                     {.new_outer_vlan = 30, .priority = -1, .dt_outer = replace, .ot_outer = strip, .ot_inner = add}}},
                   {5, 2});
    request.flags = 0x1a;
    request.inner_cos = 0;
    expect_entries(Command::QinqBothEgress, request,
                   {{{0, 100, 10}, {.dt_outer = strip, .dt_inner_pkt_prio = on_family2(replace)}}}, {5, 2});

    request.flags = 0x2;
    sim::fail_call("_bcm_esw_port_config_set", {.times = 1});
    EXPECT_EQ(set(Command::QinqBothIngress, "eth1101", request), -1) << "the port's first key type is refused";
}

TEST_P(Translation, AFullTableIsReportedAndOnlyThePortKindsRollBack)
{
    sim::translate_state[0].ingress.capacity = 13;
    const Baseline before;
    const VlanList customers = with_extra_bit(vlan_range(10, 15));
    EXPECT_EQ(set(Command::Qinq, "eth1101", QinqRequest{.outer_vid = 100, .cvlans = customers}), -3);
    before.expect_restored(key_types_stay);

    BothTagsRequest selective{.cvlans = customers, .outer_vid = 100, .flags = 0x2};
    EXPECT_EQ(set(Command::QinqBothIngress, "eth1101", selective), -3);
    EXPECT_EQ(entries_in_chip().size(), 6U);
    EXPECT_EQ(del(Command::QinqBothIngress, "eth1101", selective), 0);

    sim::translate_state[0].ingress.capacity = 0;
    EXPECT_EQ(set(Command::QinqCos, "eth1101", QinqCosRequest{.cvlans = customers, .flags = 0x2}), -1);
    before.expect_restored(key_types_stay);
}

TEST_P(Translation, AnEgressMappingRetagsWhatTheCpuSends)
{
    bring_up({"eth1101"});
    const auto sent = [](const Frame& frame) {
        sim::take_sent();
        net_device& port = device("eth1101");
        sk_buff* const skb = sim::make_skb(frame);
        skb->pkt_info = {.flag = 1, .apindex = port.ifindex, .usVlan = 100};
        sim::transmit(&port, skb);
        sim::settle();
        Frame left = sim::take_sent().at(0).frame;
        left.resize(frame.size());
        return left;
    };
    const auto tagged = [](u16 vlan) { return ethernet().tag(vlan, 5).ipv4().udp(1, 2).build(); };
    VlanMappingRequest request{.outer_vid = 200, .svlans = vlan_list({100}), .flags = 0x10};
    ASSERT_EQ(set(Command::VlanMappingEgress, "eth1101", request), 0);
    EXPECT_EQ(sent(tagged(100)), tagged(200));
    const Frame untagged = ethernet().ipv4().udp(1, 2);
    EXPECT_EQ(sent(untagged), untagged);
    ASSERT_EQ(del(Command::VlanMappingEgress, "eth1101", request), 0);
    EXPECT_EQ(sent(tagged(100)), tagged(100));

    ASSERT_EQ(set(Command::QinqBothEgress, "eth1101",
                  BothTagsRequest{.svlans = vlan_list({100}), .inner_vid = 30, .flags = 0x8}),
              0);
    EXPECT_EQ(sent(tagged(100)), tagged(30));
}

TEST_P(Translation, NoFailureLeavesAnythingBehind)
{
    create_vlan(100);
    const QinqRequest basic{.outer_vid = 100, .cvlans = with_extra_bit(vlan_list({10})), .return_id = 1};
    sweep_set_and_delete(Command::Qinq, "eth1101", basic, key_types_stay);
    const VlanMappingRequest nto1{.outer_vid = 100, .svlans = vlan_list({10, 20}), .return_id = 1};
    sweep_set_and_delete(Command::Nto1Vlan, "eth1101", nto1, key_types_stay);
}

TEST_P(Translation, TwoPortsShareOneServiceVlan)
{
    create_vlan(100, {"eth1101", "eth1102"});
    const Baseline before;
    VlanMappingRequest first{.outer_vid = 100, .svlans = vlan_list({10, 20})};
    VlanMappingRequest again{.outer_vid = 100, .svlans = vlan_list({21})};
    VlanMappingRequest second{.outer_vid = 100, .svlans = vlan_list({30})};
    const size_t groups = sim::multicast_state[0].groups.size();
    ASSERT_EQ(set(Command::Nto1Vlan, "eth1101", first), 0);
    ASSERT_EQ(set(Command::Nto1Vlan, "eth1101", again), 0);
    ASSERT_EQ(set(Command::Nto1Vlan, "eth1102", second), 0);

    const bool rewrites = on(family4_board);
    const auto mapped = [&] {
        return rewrites ? entries_in_chip().size() : sim::vlan_port_state[0].memberships.size();
    };
    EXPECT_EQ(mapped(), 4U);
    EXPECT_EQ(sim::multicast_state[0].groups.size(), groups + !rewrites);
    EXPECT_EQ(port_control("eth1101", 69), rewrites ? 7 : 5);

    if (rewrites) {
        sim::fail_call("bcmx_vlan_translate_action_delete", {.times = 1});
        EXPECT_EQ(del(Command::Nto1Vlan, "eth1101", first), -1);
        EXPECT_EQ(mapped(), 4U) << "the VLAN whose rewrite stays is tried again";
    }
    ASSERT_EQ(del(Command::Nto1Vlan, "eth1101", first), 0);
    ASSERT_EQ(del(Command::Nto1Vlan, "eth1101", again), 0);
    EXPECT_EQ(mapped(), 1U);
    EXPECT_EQ(sim::find_vlan(0, 100)->control.unknown_unicast_group != 0, !rewrites);
    if (!rewrites)
        sim::fail_call("bcm_vlan_gport_delete", {.times = 1}); // the S-VLAN's own teardown still takes it out
    ASSERT_EQ(del(Command::Nto1Vlan, "eth1102", second), 0);
    before.expect_restored(key_types_stay);
}

TEST_F(TwoChipSwitch, RefusedRequestsKeepNoReturnId)
{
    const Baseline before;
    EXPECT_EQ(set(Command::VlanMappingIngress, "eth1101", VlanMappingRequest{.flags = 0x08}), -1);
    EXPECT_EQ(set(Command::QinqCos, "cpu0", QinqCosRequest{.flags = 0x42}), -1);
    EXPECT_EQ(set(Command::QinqCos, "eth1101", QinqCosRequest{.flags = 0x08}), -1);
    EXPECT_EQ(set(Command::VlanMappingCos, "eth1101", VlanMappingCosRequest{.flags = 0x18}), -1);
    for (const u32 setting_a_priority : {0x40, 0x100}) {
        const VlanMappingCosRequest cos{.svlans = vlan_list({100}), .flags = 0x88 | setting_a_priority};
        EXPECT_EQ(set(Command::VlanMappingCos, "eth1101", cos), -1) << setting_a_priority;
    }
    EXPECT_EQ(set(Command::VlanMappingBothEgress, "eth1101", BothTagsRequest{}), -1);
    EXPECT_EQ(set(Command::Nto1Vlan, "eth1101", VlanMappingRequest{.outer_vid = 7, .svlans = vlan_list({10})}), -1);
    EXPECT_EQ(set(Command::Qinq, "cpu0", QinqRequest{}), 0);
    sim::fail_call("_bcm_esw_port_config_set", {.times = 1});
    EXPECT_EQ(set(Command::Qinq, "eth1101", QinqRequest{.outer_vid = 100, .cvlans = vlan_list({10})}), -1)
        << "the port's key types are refused";

    create_vlan(100);
    const BitSet<mcast_gid_count> ids = gid_free_bmp;
    for (const u32 id : Range<u32>(0, mcast_gid_count))
        gid_free_bmp.add(id);
    EXPECT_EQ(set(Command::Nto1Vlan, "eth1101", VlanMappingRequest{.outer_vid = 100, .svlans = vlan_list({10})}), -1)
        << "no group id";
    gid_free_bmp = ids;
    sim::fail_call("bcm_vlan_port_create", {.skip = 2, .times = 1});
    EXPECT_EQ(set(Command::Nto1Vlan, "eth1101", VlanMappingRequest{.outer_vid = 100, .svlans = vlan_list({10, 20})}),
              -1)
        << "the second customer VLAN is refused, and the first goes with it";
    delete_vlan(100);
    before.expect_restored(key_types_stay);
    QinqRequest next;
    ASSERT_EQ(bcm_dax_qinq_add(device("eth1101"), &next), 0);
    EXPECT_EQ(next.return_id, 1) << "every refused request has given its return id back";
}

TEST_F(TwoChipSwitch, ReturnIdsAreUsedAgainLowestFirstAndRunOut)
{
    const auto next_id = [] {
        QinqRequest request;
        return bcm_dax_qinq_add(device("eth1101"), &request) == 0 ? request.return_id : -1;
    };
    for (int id = 1; id <= 32768; ++id)
        ASSERT_EQ(next_id(), id);
    EXPECT_EQ(next_id(), -1);
    for (const int id : {4097, 5, 5, 0, 4096, 32768})
        EXPECT_EQ(del(Command::Qinq, "eth1101", QinqRequest{.return_id = id}), 0);
    for (const int id : {5, 4096, 4097, 32768, -1})
        EXPECT_EQ(next_id(), id) << "the last id of a pool is given back too";
}

TEST_F(TwoChipSwitch, ClearingAPortTakesTheStationsOfItsVirtualPorts)
{
    create_vlan(100);
    for (const char* port : {"eth1101", "eth1102"})
        ASSERT_EQ(set(Command::Nto1Vlan, port, VlanMappingRequest{.outer_vid = 100, .svlans = vlan_list({10})}), 0);
    const auto learn = [](u32 number, u16 vlan, u32 virtual_port) {
        for (const int unit : {0, 1})
            sim::store_address(unit, {0, station(number), vlan, bcm_gport(BCM_GPORT_VLAN_PORT, virtual_port)});
    };
    learn(1, 100, 1);
    learn(2, 1, 1);
    learn(3, 100, 2);
    learn(4, 20, 1);
    const auto clear = [](MacClearKind kind) {
        return del(Command::MacClear, no_interface,
                   MacEntry{.vlan = 100, .ifindex = ifindex_of("eth1101"), .flag = flag_of(kind)});
    };
    ASSERT_EQ(clear(MacClearKind::VlanOnPortDynamic), 0);
    EXPECT_THAT(units_knowing(station(1), 100), IsEmpty());
    EXPECT_THAT(units_knowing(station(2)), ElementsAre(0, 1));
    ASSERT_EQ(clear(MacClearKind::PortDynamic), 0);
    EXPECT_THAT(units_knowing(station(2)), IsEmpty());
    EXPECT_THAT(units_knowing(station(4), 20), IsEmpty()) << "of every VLAN";
    EXPECT_THAT(units_knowing(station(3), 100), ElementsAre(0, 1));
    EXPECT_EQ(bcm_dax_mac_del_by_vlan_gport(0, &create_group(3), 100, 0), -1) << "not a port";
}

// Another member's port is translated by its own box, but its stations are reported here as well.
TEST_F(OneChipSwitch, AStationOfATranslatedVlanIsReportedAndGetsItsRule)
{
    const u32 remote = sim::port_ifindex(2, 1, 5);
    ASSERT_EQ(set(Command::PortDevice, remote), 0);
    const VlanMappingRequest mapping{.outer_vid = 100, .svlans = vlan_list({10})};
    const Frame frame = ethernet(broadcast, station(1)).tag(10).type(0x1234);
    for (const u32 port : {ifindex_of("eth1101"), remote}) {
        SCOPED_TRACE(testing::Message() << "ifindex 0x" << std::hex << port);
        sim::clear_events();
        ASSERT_EQ(set(Command::Nto1Vlan, port, mapping), 0);
        sk_buff skb{};
        skb.pkt_info.apindex = port;
        for (const u16 vlan : {0, 10, 11}) {
            skb.pkt_info.usVlan = vlan;
            EXPECT_EQ(bcm_dax_port_nto1_mac_event(frame.data(), &skb), 0);
        }
        ASSERT_EQ(sim::events(15).size(), 1U);
        const auto event = sim::events(15)[0].as<Nto1MacEvent>();
        EXPECT_EQ(std::tuple(event.source, event.vlan, event.ifindex), std::tuple(station(1), 10U, port));

        ASSERT_EQ(del(Command::Nto1Vlan, port, mapping), 0);
        skb.pkt_info.usVlan = 10;
        EXPECT_EQ(bcm_dax_port_nto1_mac_event(frame.data(), &skb), 0);
        EXPECT_EQ(sim::events(15).size(), 1U) << "not reported after the delete";
    }

    Nto1AclRequest request{.ucDmac = station(1), .ulOuterVlan = 100, .ulNewVlan = 10};
    ASSERT_EQ(set(Command::Nto1VlanAcl, no_interface, request), 0);
    EXPECT_EQ(sim::rules_matching(0, sim::Field::OuterVlanId, 100).at(0).parameter(sim::Action::OuterVlanNew), 10U);
    ASSERT_EQ(del(Command::Nto1VlanAcl, no_interface, request), 0);
    EXPECT_THAT(sim::rules_matching(0, sim::Field::OuterVlanId, 100), IsEmpty());
}

} // namespace
} // namespace dax::test
