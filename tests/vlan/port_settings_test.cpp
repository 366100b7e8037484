// Classification, the QinQ settings of ports and groups, protected ports and private VLANs.
#include "bcm_dax/route/urpf.h"
#include "sim/kel/interface.h"
#include "sim/sdk/switch.h"
#include "tests/vlan/translation_test.h"

namespace dax::test {
namespace {

using PortSettings = TwoChipSwitch;

// Hands on the simulator's own reference instead of a copy. A test that needs a value from before
// a request therefore copies the field into a variable, as DoubleTaggingSurvivesTpidChanges does
// with dtag_mode.
const sim::PortTags& tags_of(std::string_view port)
{
    return sim::port_tags(chip_port(port));
}

// Only the outer side is filled in; the other fields of the request keep their defaults. A cos of
// 5 ends up as priority 5 in the port's default action, while the default of 8 lies beyond 7, the
// highest priority that a tag's three bits can hold.
BothTagsRequest untag(u32 svlan, u32 cos = 8)
{
    return {.outer_vid = svlan, .outer_cos = cos};
}

// The port travels inside the record, so callers pass no_interface for the command itself. The
// outer VLAN is fixed at 50 because the tests tell entries apart by port and ethertype alone.
QinqEthertypeRequest ethertype(std::string_view name, u32 type)
{
    return {.ifindex = ifindex_of(name), .ether_type = type, .outer_vid = 50};
}

// Sets one entry of each kind, looks for them in the second chip's tables, then deletes them and
// compares with the baseline. The refused requests in between must leave no trace either, or the
// final comparison fails.
TEST_F(PortSettings, ClassificationEntriesComeAndGo)
{
    const Baseline before;
    const ProtocolVlanRequest protocol{10, 0x8863, ifindex_of("eth1125")};
    const MacVlanRequest mac{20, 3, station(1)};
    SubnetVlanRequest subnet{.vlan = 30, .address_type = 1, .address = 0x0a000000, .mask = 0xff000000};
    // The results are joined with | and not ||, so all three requests are sent whatever the others
    // return, and the sum is 0 only if each returned 0. The three do not depend on each other, so
    // their order does not matter.
    ASSERT_EQ(set(Command::ProtocolVlan, no_interface, protocol) | set(Command::MacVlan, no_interface, mac) |
                  set(Command::SubnetVlan, no_interface, subnet),
              0);
    // QinQ ethertypes and protocol VLANs share one chip table with the port and the ethertype as
    // its key. The pair of eth1125 and 0x8863 is already taken by the protocol VLAN above, so the
    // other command is refused as well.
    EXPECT_EQ(set(Command::QinqEthertype, no_interface, ethertype("eth1125", 0x8863)), -1);
    EXPECT_THAT(sim::take_console(), HasSubstr("configuration is conflicting!"));
    EXPECT_EQ(set(Command::ProtocolVlan, no_interface, protocol), -1) << "the port has it already";
    EXPECT_THAT(sim::take_console(), HasSubstr("configuration is conflicting!"));

    sim::ClassifyState& chip = sim::classify_state[1];
    // VLAN 10 is only added where a frame has no outer tag: to untagged frames and to those that
    // carry just an inner tag. Frames that arrive with an outer tag have no action here and keep
    // it.
    EXPECT_EQ(*chip.protocols.find({chip_port("eth1125").port, 0x8863}),
              (Actions{.new_outer_vlan = 10, .it_outer = add, .ut_outer = add}));
    EXPECT_EQ(*chip.macs.find(station(1)), std::pair(20U, 3));
    EXPECT_EQ(chip.subnets.find({subnet.address, subnet.mask})->vid, 30U);

    ASSERT_EQ(del(Command::ProtocolVlan, no_interface, protocol) | del(Command::MacVlan, no_interface, mac) |
                  del(Command::SubnetVlan, no_interface, subnet),
              0);
    EXPECT_EQ(del(Command::ProtocolVlan, no_interface, protocol), -1) << "the port has it no more";
    // Only the address type differs from the request that was accepted above, so the refusal can
    // come from nothing else.
    subnet.address_type = 2;
    EXPECT_EQ(set(Command::SubnetVlan, no_interface, subnet), -1);
    before.expect_restored();
}

// Until KEL switches a lookup on for a port, a classification entry changes no frame that arrives there.
TEST_F(PortSettings, FramesTakeMacAndSubnetVlansOnlyWhereThePortLooksThemUp)
{
    bring_up({"eth1101", "eth1102", "eth1103"});
    // The memberships make the VLAN visible in the outcome: from eth1101, a broadcast in VLAN 20
    // reaches only eth1102, one in VLAN 30 only eth1103, and one in VLAN 1 both.
    create_vlan(20, {}, {"eth1101", "eth1102"});
    create_vlan(30, {}, {"eth1101", "eth1103"});
    const MacVlanRequest mac{20, 3, station(1)};
    const SubnetVlanRequest subnet{.vlan = 30, .address_type = 1, .address = 0x0a000000, .mask = 0xff000000};
    ASSERT_EQ(set(Command::MacVlan, no_interface, mac) | set(Command::SubnetVlan, no_interface, subnet), 0);
    const Frame by_mac = ethernet(broadcast, station(1)).type(0x1234);
    const Frame by_subnet = ethernet(broadcast, host_mac).ipv4("10.1.2.3", "10.0.0.2");
    const Frame unclassified = ethernet(broadcast, host_mac).type(0x1234);
    // These outcomes are taken with the entries already in place and both lookups still off. They
    // are what the later checks compare with, for the port under test and for its neighbour.
    const Outcome in_vlan_1 = receive("eth1101", unclassified);
    const Outcome in_vlan_1_from_eth1102 = receive("eth1102", unclassified);
    ASSERT_EQ(in_vlan_1, forwarded_to({"eth1102", "eth1103"}));

    EXPECT_EQ(receive("eth1101", by_mac), in_vlan_1);
    EXPECT_EQ(receive("eth1101", by_subnet), in_vlan_1);
    const Outcome sent_in_vlan_1 = transmit("swi_up0", unclassified);
    // Guards the two comparisons below: if the CPU's frame were dropped to begin with, they would
    // hold without showing anything about VLANs.
    ASSERT_NE(sent_in_vlan_1, dropped());
    EXPECT_EQ(transmit("swi_up0", by_mac), sent_in_vlan_1) << "the CPU's frames keep their VLAN";
    EXPECT_EQ(transmit("swi_up0", by_subnet), sent_in_vlan_1) << "the CPU's frames keep their VLAN";

    const std::tuple<Command, const Frame&, Outcome> rows[] = {
        {Command::MacVlanEnable, by_mac, forwarded_to({"eth1102"})},
        {Command::SubnetVlanEnable, by_subnet, forwarded_to({"eth1103"})},
    };
    // Each row switches its lookup off again before the next one starts, so the second result
    // cannot come from the first row's setting. The entry itself stays set throughout, which shows
    // that the port's switch alone decides whether it is used.
    for (const auto& [command, frame, in_its_vlan] : rows) {
        ASSERT_EQ(set(command, "eth1101", kel_enabled), 0);
        EXPECT_EQ(receive("eth1101", frame), in_its_vlan) << std::hex << number_of(command);
        EXPECT_EQ(receive("eth1102", frame), in_vlan_1_from_eth1102) << "only where it is switched on";
        ASSERT_EQ(set(command, "eth1101", kel_disabled), 0);
        EXPECT_EQ(receive("eth1101", frame), in_vlan_1) << std::hex << number_of(command);
    }
}

// Covers the switches of a single port: a repeated request must not cause another SDK call, an
// unknown value is refused, and the ingress filter decides whether a port may receive in a VLAN
// that it is not a member of.
TEST_F(PortSettings, SwitchesReachTheChipOnce)
{
    for (const auto& [command, control] :
         {std::pair{Command::MacVlanEnable, 8}, {Command::SubnetVlanEnable, 9}, {Command::VlanPrecedence, 1}}) {
        sim::record_calls();
        // The same request is sent twice, yet one bcm_ call is expected in total: the second finds
        // the setting in force and leaves the chip alone. The recording restarts in each round, so
        // calls of an earlier command are not counted.
        ASSERT_EQ(set(command, "eth1101", kel_enabled) | set(command, "eth1101", kel_enabled), 0);
        EXPECT_EQ(sim::recorded_calls("bcm_").size(), 1U);
        EXPECT_EQ(vlan_control("eth1101", control), 1);
    }
    ASSERT_EQ(set(Command::RejectFrames, "eth1101", AcceptedFrames::Untagged), 0);
    EXPECT_EQ(sim::vlan_state[0].discard_modes.get(chip_port("eth1101").port), 3);
    EXPECT_EQ(set(Command::RejectFrames, "eth1101", 4), -1);

    bring_up({"eth1101", "eth1102"});
    // eth1101 is left out of VLAN 10 on purpose and then gets it as its PVID. Its untagged frames
    // are thus classified into a VLAN that it does not belong to: dropped while the ingress filter
    // is on, forwarded to the member eth1102 once it is off.
    create_vlan(10, {"eth1102"});
    ASSERT_EQ(set(Command::Pvid, "eth1101", 10), 0);
    EXPECT_EQ(receive("eth1101", ethernet().type(0x1234)), dropped());
    ASSERT_EQ(user_ioctl(Command::IngressFilter, "eth1101", kel_disabled), 0);
    EXPECT_EQ(receive("eth1101", ethernet().type(0x1234)), forwarded_to({"eth1102"}));
}

// A VLAN interface is a device that exists but has no port record, so each command in the table
// has to notice that before it touches a port's settings. A new port command belongs in this table
// together with the entry point that it comes in by.
TEST_F(PortSettings, PortCommandsNeedADeviceWithARecord)
{
    const u32 vlan_interface = sim::create_vlan_interface(1).ifindex;
    const std::pair<Entry, Command> rows[] = {
        {Entry::Set, Command::Pvid},
        {Entry::Set, Command::MacVlanEnable},
        {Entry::Set, Command::SubnetVlanEnable},
        {Entry::Set, Command::VlanPrecedence},
        {Entry::Set, Command::OuterTpid},
        {Entry::Set, Command::InnerTpid},
        {Entry::Set, Command::PrivateVlanPort},
        {Entry::Del, Command::PrivateVlanPort},
        {Entry::User, Command::IngressFilter},
        {Entry::Get, Command::DefaultMac},
        {Entry::Get, Command::Pvid},
        {Entry::Get, Command::OuterTpid},
        {Entry::Get, Command::InnerTpid},
        {Entry::Set, Command::DefaultCvlan},
        {Entry::Del, Command::DefaultCvlan},
        {Entry::Set, Command::QinqUntag},
        {Entry::Del, Command::QinqUntag},
        {Entry::Set, Command::QinqEnable},
        {Entry::Set, Command::QinqTrust},
        {Entry::Set, Command::TranslateMissDrop},
        {Entry::Get, Command::TranslateMissDrop},
    };
    for (const auto& [entry, command] : rows) {
        // The same 32 bytes serve as the request of every command, whatever layout it expects.
        // They are built anew in each round, so an answer written by one command cannot become the
        // input of the next.
        std::array<u32, 8> record{kel_enabled, 1, 1, 1};
        EXPECT_EQ(send_command(entry, command, vlan_interface, {reinterpret_cast<u8*>(record.data()), sizeof(record)}),
                  -1)
            << std::hex << number_of(command);
    }
}

// A TPID change switches double tagging off and on again around the write. The test checks that
// the mode ends up as it was in each case: with QinQ off, with QinQ on, and when a step in between
// fails.
TEST_F(PortSettings, DoubleTaggingSurvivesTpidChanges)
{
    ASSERT_EQ(set(Command::QinqEnable, "eth1101", kel_disabled), 0);
    EXPECT_EQ(chip_setup("eth1101").tpid, 0x8100);
    // Copied into an int before the next request, since tags_of returns a reference and the
    // comparison needs the old mode.
    const int single_tagged = tags_of("eth1101").dtag_mode;
    ASSERT_EQ(set(Command::OuterTpid, "eth1101", 0x9100), 0);
    EXPECT_EQ(tags_of("eth1101").dtag_mode, single_tagged) << "without QinQ a TPID change leaves it off";
    ASSERT_EQ(set(Command::QinqEnable, "eth1101", kel_enabled), 0);
    EXPECT_EQ(set(Command::QinqEnable, "eth1101", 3), -1);
    // A TPID has 16 bits, so 0x10000 is the first value that does not fit. It must be refused and
    // not cut down to 0.
    EXPECT_EQ(set(Command::OuterTpid, "eth1101", 0x10000), -1);
    ASSERT_EQ(set(Command::OuterTpid, "eth1101", 0x88a8), 0);
    EXPECT_EQ(chip_setup("eth1101").tpid, 0x88a8);

    // Double tagging goes off before the TPID changes: where the chip refuses that, the TPID stays.
    sim::fail_call("bcm_port_dtag_mode_set", {.times = 1});
    EXPECT_EQ(set(Command::OuterTpid, "eth1101", 0x9100), -1);
    EXPECT_EQ(chip_setup("eth1101").tpid, 0x88a8);
    EXPECT_EQ(tags_of("eth1101").dtag_mode, 2);
    EXPECT_EQ(answer_to(Command::OuterTpid, "eth1101"), 0x88a8U);

    // This time the write of the TPID itself fails, when double tagging is already off. The mode
    // must be back at 2 all the same, and the answer of 0 shows that the refused value was not
    // recorded.
    sim::fail_call("bcm_port_inner_tpid_set");
    EXPECT_EQ(set(Command::InnerTpid, "eth1101", 0x9100), -1);
    EXPECT_EQ(tags_of("eth1101").dtag_mode, 2);
    EXPECT_EQ(answer_to(Command::InnerTpid, "eth1101"), 0U);
}

// Both settings shape the same default action of the port. The untag rule supplies outer VLAN 100
// and priority 5, the default CVLAN supplies inner VLAN 20; removing one must rebuild the action
// from what the other still asks for.
TEST_F(PortSettings, UntagAndDefaultCvlanBringEachOtherBack)
{
    const Baseline before;
    const DefaultCvlanRequest cvlan{7, 20};
    ASSERT_EQ(set(Command::QinqUntag, "eth1101", untag(100, 5)), 0);
    // The request succeeds, but the chip's PVID stays 1 because the untag rule holds the port's
    // default tag. VLAN 7 becomes the outer VLAN only after that rule is deleted.
    ASSERT_EQ(set(Command::Pvid, "eth1101", 7), 0);
    EXPECT_EQ(chip_setup("eth1101").pvid, 1);
    ASSERT_EQ(set(Command::DefaultCvlan, "eth1101", cvlan), 0);
    Actions action{.new_outer_vlan = 100,
                   .new_inner_vlan = 20,
                   .priority = 5,
                   .dt_outer_prio = replace,
                   .ot_outer_prio = replace,
                   .it_outer = add,
                   .ut_outer = add,
                   .ut_inner = add};
    EXPECT_EQ(tags_of("eth1101").default_action, action);

    // The first deletion fails inside the SDK and reports it. It must leave enough behind for the
    // same request to be sent again, and the second one has to finish the work.
    sim::fail_call("bcm_vlan_translate_egress_action_delete", {.times = 1});
    EXPECT_EQ(del(Command::QinqUntag, "eth1101", untag(100, 5)), -1);
    ASSERT_EQ(del(Command::QinqUntag, "eth1101", untag(100, 5)), 0);
    // Without the untag rule the outer VLAN falls back from 100 to 7 and the priority from 5 to 0.
    // Inner VLAN 20 and all the tag actions stay, as they are still needed for the default CVLAN.
    action.new_outer_vlan = 7;
    action.priority = 0;
    EXPECT_EQ(tags_of("eth1101").default_action, action);
    // The egress entry follows the new outer VLAN: it is now found under 7 and 20. On the way out
    // it strips both tags of a double-tagged frame and the outer tag of a frame that has no other,
    // which undoes what the default action added.
    EXPECT_EQ(egress_entry("eth1101", 7, 20),
              (Actions{.priority = -1, .dt_outer = strip, .dt_inner = strip, .ot_outer = strip}));

    sim::fail_call("bcm_vlan_port_default_action_delete", {.times = 1});
    EXPECT_EQ(del(Command::DefaultCvlan, "eth1101", cvlan), -1);
    ASSERT_EQ(del(Command::DefaultCvlan, "eth1101", cvlan) | set(Command::Pvid, "eth1101", 1), 0);
    before.expect_restored();
}

// Two features write to the egress entry for outer VLAN 100 and inner VLAN 0. Each owns one action
// in it, so setting or deleting one has to merge with the entry and must neither overwrite nor
// remove it as a whole.
TEST_F(PortSettings, UntagSharesItsEgressEntryWithPriorityTaggedFrames)
{
    BothTagsRequest selective{.cvlans = with_extra_bit(),
                              .svlans = vlan_list({100}),
                              .inner_cos = 8,
                              .outer_mode = TagMode::Delete,
                              .flags = 0xa};
    // The selective rule brings dt_outer and the untag rule ot_outer. The steps below remove the
    // untag rule, put it back, and then remove the selective rule, so each part is seen alone
    // once.
    const Actions both{.priority = -1, .dt_outer = strip, .ot_outer = strip};
    ASSERT_EQ(set(Command::QinqUntag, "eth1101", untag(100)) | set(Command::QinqBothEgress, "eth1101", selective), 0);
    EXPECT_EQ(egress_entry("eth1101", 100, 0), both);
    ASSERT_EQ(del(Command::QinqUntag, "eth1101", untag(100)), 0);
    EXPECT_EQ(egress_entry("eth1101", 100, 0), (Actions{.priority = -1, .dt_outer = strip}));
    // Setting the rule again finds an entry that already exists with the other feature's action,
    // and has to add to it.
    ASSERT_EQ(set(Command::QinqUntag, "eth1101", untag(100)), 0);
    EXPECT_EQ(egress_entry("eth1101", 100, 0), both);
    ASSERT_EQ(del(Command::QinqBothEgress, "eth1101", selective), 0);
    EXPECT_EQ(egress_entry("eth1101", 100, 0), (Actions{.priority = -1, .ot_outer = strip}));
}

// Port eth2130 belongs to another member of the stack, so its requests succeed without a change to
// the local chips. The default CVLAN is still noted in the port's record.
TEST_F(StackedSwitch, AnotherMembersPortOnlyKeepsItsDefaultTags)
{
    const Baseline before;
    ASSERT_EQ(set(Command::QinqUntag, "eth2130", untag(100)), 0);
    ASSERT_EQ(set(Command::DefaultCvlan, "eth2130", DefaultCvlanRequest{1, 20}), 0);
    EXPECT_EQ(record_of("eth2130").vlan.qinq_def_cvlan, 20U);
    EXPECT_EQ(set(Command::RejectFrames, "eth2130", AcceptedFrames::Untagged), 0);
    EXPECT_EQ(set(Command::QinqTrust, "eth2130", qinq_trust_special), 0);
    // Nothing has been undone at this point. The comparison holds because the four requests
    // changed nothing that the baseline covers.
    before.expect_restored();
}

// Gives each test a group ag3 with eth1101 as its only member, on the board named by the test's
// parameter. The base SetUp has to run first, as the group needs a board with ports.
class GroupSettings : public OnBoard {
    void SetUp() override
    {
        OnBoard::SetUp();
        create_group(3, {"eth1101"});
    }
};
// Every GroupSettings test runs once for each of the three boards, so its expected values must
// hold on all of them.
INSTANTIATE_TEST_SUITE_P(Families, GroupSettings, testing::Values(family1_board, family2_board, family4_board));

// Gives the group a history of settings, then lets eth1102 join and leave. The newcomer must get
// the settings in force at that time, and lose them all when it goes.
TEST_P(GroupSettings, FollowPortsThatJoinAndLeave)
{
    const auto state_of = [](const char* port) {
        // std::tuple deduces plain value types here, so the port's tags are copied and the result
        // is a snapshot that later requests do not change.
        return std::tuple(tags_of(port), key_types(port), vlan_control(port, 4), vlan_control(port, 10),
                          sim::translate_state[0].egress_classes.get(chip_port(port).port));
    };
    ASSERT_EQ(set(Command::QinqEnable, "ag3", kel_enabled) | set(Command::QinqTrust, "ag3", 2), 0);
    ASSERT_EQ(set(Command::TranslateMissDrop, "ag3", kel_enabled), 0);
    ASSERT_EQ(set(Command::QinqBothIngress, "ag3", BothTagsRequest{.cvlans = vlan_list({10}), .flags = 0x2}), 0);
    // VLAN 99 is replaced by 100 at once, and ethertype 0x8864 is set and deleted below. A port
    // that joins later must see neither 99 nor 0x8864.
    ASSERT_EQ(set(Command::QinqUntag, "ag3", untag(99)), 0);
    ASSERT_EQ(set(Command::QinqUntag, "ag3", untag(100)), 0);
    ASSERT_EQ(set(Command::DefaultCvlan, "ag3", DefaultCvlanRequest{1, 20}), 0);
    for (const u32 type : {0x8863, 0x8864})
        ASSERT_EQ(set(Command::QinqEthertype, no_interface, ethertype("ag3", type)), 0);
    ASSERT_EQ(del(Command::QinqEthertype, no_interface, ethertype("ag3", 0x8864)), 0);
    // The request names no VLANs, so it succeeds and deletes nothing: the entry for VLAN 10 is
    // still expected two lines further down.
    ASSERT_EQ(del(Command::QinqBothIngress, "ag3", BothTagsRequest{}), 0);
    EXPECT_TRUE(egress_entry("ag3", 100, 20));
    // The entry is keyed by the trunk and not by a member port, so it does not have to be copied
    // when a port joins.
    EXPECT_TRUE(sim::translate_state[0].ingress.contains({bcm_gport_trunk(3), 9, 0, 10}));

    join_group("ag3", "eth1102");
    EXPECT_EQ(state_of("eth1102"), state_of("eth1101"));
    // Equality with eth1101 would also hold if neither port had any settings. The fixed values
    // rule that out.
    EXPECT_THAT(state_of("eth1102"), testing::FieldsAre(testing::_, Pair(5, 2), 1, 0, 33));
    EXPECT_TRUE(sim::classify_state[0].protocols.contains({chip_port("eth1102").port, 0x8863}));

    leave_group("ag3", "eth1102");
    // After leaving, the port is back at its defaults: empty tags, the key types 4 and 5, both
    // controls at 0 and no egress class.
    EXPECT_EQ(state_of("eth1102"), std::tuple(sim::PortTags{}, std::pair(4, 5), 0, 0, std::optional<int>()));
    // The one entry left is that of eth1101 for 0x8863; the copy made for eth1102 is gone.
    EXPECT_EQ(sim::classify_state[0].protocols.size(), 1U);
    EXPECT_EQ(record_of("eth1102").vlan.qinq_trust_mode, qinq_trust_ordinary);
    ASSERT_EQ(set(Command::QinqEnable, "eth1102", kel_enabled), 0);
    EXPECT_EQ(vlan_control("eth1102", BCM_VLAN_PORT_QINQ_TRUST), 1) << "trusts as a port of its own";
    ASSERT_EQ(set(Command::QinqTrust, "eth1102", qinq_trust_special), 0);
    ASSERT_EQ(set(Command::QinqEnable, "eth1102", kel_disabled) | set(Command::QinqEnable, "eth1102", kel_enabled), 0);
    EXPECT_EQ(vlan_control("eth1102", BCM_VLAN_PORT_QINQ_TRUST), 0) << "a special port stays one through QinQ";
}

// A group's record is created by the first setting that needs it and has to go when the last one
// returns to its default. The test also covers failed allocations, repeated requests and a
// deletion without a setting.
TEST_P(GroupSettings, ThatWereSwitchedOffLeaveNoRecord)
{
    const Baseline before;
    const std::function<int()> without_a_record[] = {
        [] { return set(Command::QinqEthertype, no_interface, ethertype("ag3", 0x8863)); },
        [] { return set(Command::QinqEnable, "ag3", kel_enabled); },
        [] {
            return set(Command::DefaultCvlan, "ag3", DefaultCvlanRequest{1, 20});
        },
    };
    // Each request is the first that needs a record for ag3, because the one before it failed. So
    // each meets the failing allocation itself and has to report it.
    for (const auto& request : without_a_record) {
        sim::fail_call("KEL_Malloc", {.times = 1});
        EXPECT_EQ(request(), -1);
    }
    ASSERT_EQ(del(Command::DefaultCvlan, "ag3", DefaultCvlanRequest{1, 20}), 0);
    // The second round repeats settings that are already in force. Switching each off once must
    // still be enough below, so a repeated request may not count as another user of the record.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(set(Command::QinqEnable, "ag3", kel_enabled), 0);
        ASSERT_EQ(set(Command::QinqTrust, "ag3", 2) | set(Command::TranslateMissDrop, "ag3", kel_enabled), 0);
    }
    BothTagsRequest mapping{.svlans = vlan_list({10}), .flags = 0x8};
    ASSERT_EQ(set(Command::VlanMappingBothEgress, "ag3", mapping), 0);
    ASSERT_EQ(del(Command::VlanMappingBothEgress, "ag3", mapping), 0);
    ASSERT_EQ(set(Command::QinqEnable, "ag3", kel_disabled), 0);
    ASSERT_EQ(set(Command::QinqTrust, "ag3", 1) | set(Command::TranslateMissDrop, "ag3", kel_disabled), 0);
    EXPECT_EQ(record_of("eth1101").vlan.qinq_trust_mode, 1U);
    before.expect_restored({{"egress class"}});
}

TEST_F(PortSettings, ProtectedPortsStayApartAcrossChipsAndStackingChanges)
{
    bring_up({"eth1101", "eth1102", "eth1103", "eth1125"});
    const Frame flood = ethernet(broadcast).type(0x1234);
    // The 0 among the interfaces is an empty place and not the end of the list: eth1102 and
    // eth1125 come after it and are protected all the same.
    PortProtectGroup group{1, 1, {ifindex_of("eth1101"), 0, ifindex_of("eth1102"), ifindex_of("eth1125")}};
    // Only the first allocation fails, so the same request must succeed when it is sent again
    // right afterwards.
    sim::fail_call("KEL_Malloc", {.times = 1});
    EXPECT_EQ(set(Command::VlanProtectedPorts, no_interface, group), -1);
    ASSERT_EQ(set(Command::VlanProtectedPorts, no_interface, group), 0);
    const auto stack_rules = [] {
        return sim::rules_with(0, sim::Action::EgressMask).size() + sim::rules_with(1, sim::Action::EgressMask).size();
    };
    const size_t rules = stack_rules();
    for (const PortEncap change : {PortEncap::Stacking, PortEncap::Ethernet}) {
        ASSERT_EQ(set(Command::PortEncapsulation, "eth1148", change), 0);
        EXPECT_EQ(stack_rules(), rules) << "the stack's rules are made again, not twice";
        // Protected ports do not reach each other, within a chip or across the two, so only
        // eth1103 gets their broadcasts. That port is not in the group and reaches all three.
        EXPECT_EQ(receive("eth1101", flood), forwarded_to({"eth1103"}));
        EXPECT_EQ(receive("eth1125", flood), forwarded_to({"eth1103"}));
        EXPECT_EQ(receive("eth1103", flood), forwarded_to({"eth1101", "eth1102", "eth1125"}));
    }
    // A second set replaces the list of members. With eth1102 taken out, eth1101 reaches it again
    // but still not eth1125.
    group.ifindexes[2] = 0;
    ASSERT_EQ(set(Command::VlanProtectedPorts, no_interface, group), 0);
    EXPECT_EQ(receive("eth1101", flood), forwarded_to({"eth1102", "eth1103"}));
    ASSERT_EQ(del(Command::VlanProtectedPorts, no_interface, group), 0);
    EXPECT_THAT(sim::rules_with(0, sim::Action::EgressMask), IsEmpty());
}

// The two members sit on different chips, so a failure can strike after part of the rules has been
// made.
TEST_F(PortSettings, AProtectedGroupIsSetWholeOrNotAtAll)
{
    const PortProtectGroup group{1, 1, {ifindex_of("eth1101"), ifindex_of("eth1125")}};
    sweep([&] { return set(Command::VlanProtectedPorts, no_interface, group); },
          [&] {
              // Setting the same group again must succeed and end with exactly four rules on the
              // first chip, neither fewer nor twice as many, before the group is deleted.
              EXPECT_EQ(set(Command::VlanProtectedPorts, no_interface, group), 0);
              EXPECT_EQ(sim::rules_with(0, sim::Action::EgressMask).size(), 4U);
              del(Command::VlanProtectedPorts, no_interface, group);
          },
          empty_rule_group);
}

// Checks that private VLAN settings shared by several ports are switched on with the first user
// and off with the last, on the chips that need them.
TEST_F(PortSettings, PrivateVlanPortsAreCountedRight)
{
    create_vlan(10);
    create_vlan(11, {"eth1101"});
    const auto shared_learning = [] { return sim::switch_control(0, chip_port("eth1101").port, 285); };
    const PrivateVlanRequest request{{10, 11}, PrivateVlanMode::Primary, PrivateVlanPvid::ResetOnDisable};
    // Neither this deletion for a port that was never private nor the failed set below may change
    // the count of private ports. Both come before the baseline, and a wrong count would show in
    // the set and delete that follow.
    ASSERT_EQ(del(Command::PrivateVlanPort, "eth1102", request), 0);
    sim::fail_call("bcm_switch_control_port_get", {.times = 1});
    EXPECT_EQ(set(Command::PrivateVlanPort, "eth1101", request), -1);

    const Baseline before;
    ASSERT_EQ(set(Command::PrivateVlanPort, "eth1101", request), 0);
    EXPECT_EQ(tags_of("eth1101").forced, (sim::ForcedVlan{10, 1}));
    EXPECT_EQ(shared_learning(), 1);
    // Secondary VLAN 11 forwards through primary VLAN 10 on the first chip, which holds the
    // private port eth1101. The second chip has no such port, so VLAN 11 keeps forwarding as
    // itself there.
    EXPECT_EQ(sim::find_vlan(0, 11)->control.forwarding_vlan, 10);
    EXPECT_EQ(sim::find_vlan(1, 11)->control.forwarding_vlan, 11);

    ASSERT_EQ(del(Command::PrivateVlanPort, "eth1101", request), 0);
    EXPECT_EQ(chip_setup("eth1101").pvid, 1);
    EXPECT_FALSE(tags_of("eth1101").forced);
    before.expect_restored({{"port", "port tags"}});

    // What the secondary VLAN's other users refuse ends the request.
    const net_device& secondary = sim::create_vlan_interface(11);
    ASSERT_EQ(set(Command::Urpf, secondary, UrpfModeRequest{secondary.ifindex, 1, 0}), 0);
    sim::fail_call("bcm_switch_control_port_set", {.times = 1});
    const PrivateVlanRequest leave{{10, 11}, PrivateVlanMode::LeaveSecondary, PrivateVlanPvid::KeepOnEnable};
    EXPECT_EQ(set(Command::PrivateVlanPort, "eth1101", leave), -1);
    EXPECT_FALSE(tags_of("eth1101").forced);

    // Called directly and not through a command, the two functions act on both chips. The next
    // checks therefore read unit 1, with the port number of eth1101, and find VLAN 11 forwarding
    // as VLAN 10 there too.
    ASSERT_EQ(bcm_dax_pvlan_enable(device("eth1101"), kel_enabled) | bcm_dax_pvlan_vlan_association_set({10, 11}), 0);
    EXPECT_EQ(sim::switch_control(1, chip_port("eth1101").port, 285), 1);
    EXPECT_EQ(sim::find_vlan(1, 11)->control.forwarding_vlan, 10);
    for (const bool associated : {true, false}) {
        // Only unit 1 refuses the call, so the error has to be passed on from the second chip as
        // well, both for the association and for its removal.
        sim::fail_call("bcm_vlan_control_vlan_set", {.unit = 1, .times = 1});
        EXPECT_EQ(associated ? bcm_dax_pvlan_vlan_association_set({10, 11})
                             : bcm_dax_pvlan_vlan_association_del({10, 11}),
                  -1);
    }
}

} // namespace
} // namespace dax::test
