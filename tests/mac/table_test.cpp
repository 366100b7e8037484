// Entries, clears, the dump and start-up.
#include "bcm_dax/core/core.h"
#include "sim/kel/interface.h"
#include "sim/sdk/l2.h"
#include "sim/sdk/port.h"
#include "sim/sdk/vlan_port.h"
#include "tests/support/groups.h"
#include "tests/support/macs.h"
#include "tests/support/vlans.h"

namespace dax::test {
namespace {

// Fills the address table through frames, commands or direct chip writes and checks what lookup,
// dump, clear and aging make of it. Stations live in VLAN 1 or VLAN 10 on three ports, so a test
// can tell apart selection by VLAN, port, trunk and kind. Many expectations build on the steps
// before them, such as a dump snapshot that outlives later learning. The tests at the end cover
// two chips and start-up, including a start-up in which SDK calls fail.
class MacTable : public OneChipSwitch {
protected:
    void SetUp() override
    {
        OneChipSwitch::SetUp();
        bring_up({"eth1101", "eth1102", "eth1103"});
        create_vlan(10, {"eth1101", "eth1102", "eth1103"});
    }

    static MacEntry learnt(u32 number, u32 vlan, const char* port)
    {
        return {.mac = station(number), .vlan = vlan, .ifindex = ifindex_of(port), .flag = 2, .member_id = 1};
    }

    static int add_on_trunk(u32 number, u32 vlan, u16 trunk, MacKind kind)
    {
        return set(Command::MacAdd, no_interface,
                   MacEntry{.mac = station(number), .vlan = vlan, .trunk_id = trunk, .flag = flag_of(kind)});
    }

    // Goes past the driver's commands, so an entry can name a destination that no device stands
    // for.
    static void put_in_chip(const bcm_l2_addr_t& entry) { ASSERT_EQ(bcm_l2_addr_add(0, &entry), 0); }

    static MacEntry look_up(u32 number) { return answer_to(Command::MacLookup, no_interface, key(number)); }
    static MacEntry key(u32 number) { return {.mac = station(number), .vlan = 1}; }
    static Outcome send_to(u32 number) { return receive("eth1103", ethernet(station(number), station(99)).ipv4()); }
};

TEST_F(MacTable, LearntStationsAreListedAndReachedUntilTheyAge)
{
    ASSERT_EQ(set(Command::MacAging, no_interface, 10), 0);
    announce("eth1101", station(1));
    announce("eth1102", station(2), 10);
    EXPECT_THAT(dump_macs(), ElementsAre(learnt(1, 1, "eth1101"), learnt(2, 10, "eth1102")));
    EXPECT_EQ(send_to(1), forwarded_to({"eth1101"}));
    EXPECT_EQ(send_to(2).out.size(), 2U) << "unknown in VLAN 1";
    // The lookup has flags of its own: the dump shows 2 for this same entry. The 64 goes with the
    // hit mark and is missing after the aging pass at 10 seconds.
    EXPECT_EQ(look_up(1).flag, 4 + 64);

    sim::advance(15s);
    EXPECT_EQ(look_up(1).flag, 4);
    // Refreshed at 15 seconds, station 2 loses just its hit mark at 20, in the pass that removes
    // station 1.
    announce("eth1102", station(2), 10);
    sim::advance(10s);
    EXPECT_THAT(dump_macs(), ElementsAre(learnt(2, 10, "eth1102")));
    EXPECT_EQ(set(Command::MacAging, no_interface, 0xffffffff), -1);
}

TEST_F(MacTable, EachKindOfEntryGetsItsFlags)
{
    // The kind is a set of bits and serves as the station number too. Kind 9 is 1 plus 8, and the
    // 8 takes 0x40 out of 0x260 to give 0x220; 161 is 33 plus 128, which adds 0x4 to 0x222.
    const std::pair<u16, u32> kinds[] = {{0, 0x200},  {8, 0x200},  {1, 0x260},  {9, 0x220},
                                         {17, 0x230}, {32, 0x202}, {33, 0x222}, {161, 0x226}};
    for (const auto& [kind, flags] : kinds) {
        ASSERT_EQ(add_mac(station(kind), 1, "eth1102", MacKind{kind}), 0) << kind;
        EXPECT_EQ(sim::find_address(0, station(kind), 1)->flags, flags) << kind;
    }
    EXPECT_EQ(look_up(1), (MacEntry{.mac = station(1), .vlan = 1, .ifindex = ifindex_of("eth1102"), .flag = 1 + 64}));
    EXPECT_EQ(send_to(9), forwarded_to({"eth1102"}));
    EXPECT_EQ(send_to(161), dropped());
    EXPECT_EQ(announce("eth1102", station(33)), dropped());

    ASSERT_EQ(add_on_trunk(5, 1, 3, MacKind::Static), 0);
    EXPECT_EQ(look_up(5), (MacEntry{.mac = station(5), .vlan = 1, .trunk_id = 3, .flag = 1}));
}

TEST_F(MacTable, RefusedCommandsLeaveTheTableAlone)
{
    EXPECT_EQ(add_mac(station(1), 1, "eth1101", MacKind{2}), -1);
    EXPECT_EQ(add_mac(station(1), 1, 0x7777U), -1);
    EXPECT_EQ(add_mac(station(1), 1, sim::create_vlan_interface(10)), -1);
    EXPECT_THAT(sim::l2_state[0].addresses, IsEmpty());
    log_everything();
    EXPECT_EQ(get(Command::MacLookup, no_interface, key(1)), -1);
    EXPECT_THAT(sim::take_console(),
                HasSubstr(sim::format("Entry: %02x:%02x:%02x:%02x:%02x:%02x, vlan=1", MAC_BYTES(station(1)))));
    // Deleting an entry that is not there succeeds, but the SDK failure set below is passed on as
    // -1.
    EXPECT_EQ(set(Command::MacDelete, no_interface, key(1)), 0);

    sim::fail_call("bcmx_l2_addr_delete");
    EXPECT_EQ(set(Command::MacDelete, no_interface, key(1)), -1);

    sim::clear_faults();
    const Baseline before;
    const std::tuple<Entry, Command, Interface> without_a_record[] = {
        {Entry::Get, Command::MacLookup, no_interface},   {Entry::Get, Command::MacTableMap, no_interface},
        {Entry::Set, Command::Dot1xAccess, "eth1101"},    {Entry::Del, Command::Dot1xAccess, "eth1101"},
        {Entry::Set, Command::Dot1xGuestVlan, "eth1101"}, {Entry::Del, Command::Dot1xGuestVlan, "eth1101"},
        {Entry::Set, Command::Dot1xAuthorize, "eth1101"},
    };
    for (const auto& [entry, command, interface] : without_a_record)
        EXPECT_EQ(send_command(entry, command, interface, {}), -1) << std::hex << number_of(command);
    before.expect_restored();
}

// Stations 0..5 are dynamic and 6..11 static, each six on eth1101, eth1102 and group 3, in VLANs 1 and 10.
TEST_F(MacTable, EachClearKindTakesItsOwnEntries)
{
    create_group(3);
    const auto vlan_of = [](u32 number) -> u16 { return number % 2 ? 10 : 1; };
    // The two low bits choose the entries, 1 for all and 2 for dynamic ones, and 4, 8 and 16
    // narrow this to the request's VLAN, port and trunk. Kind 13 is 8 + 4 + 1: eth1101 has
    // stations 0, 1, 6 and 7, of which 1 and 7 are in VLAN 10. Low bits of 3 match nothing, yet
    // the command returns 0.
    const std::pair<u16, std::vector<u32>> cases[] = {
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {2, {0, 1, 2, 3, 4, 5}},
        {5, {1, 3, 5, 7, 9, 11}},
        {6, {1, 3, 5}},
        {9, {0, 1, 6, 7}},
        {10, {0, 1}},
        {13, {1, 7}},
        {14, {1}},
        {17, {4, 5, 10, 11}},
        {18, {4, 5}},
        {21, {5, 11}},
        {22, {5}},
        {3, {}},
        {23, {}},
    };
    for (const auto& [kind, expected] : cases) {
        // The table is filled again for each kind, since the one before may have taken entries
        // out.
        for (u32 n = 0; n < 12; ++n) {
            const MacKind entry_kind = n < 6 ? MacKind::Dynamic : MacKind::Static;
            // The remainder by 6 gives the place: 0 and 1 eth1101, 2 and 3 eth1102, 4 and 5 the
            // trunk. Station 9 is thus static on eth1102 in VLAN 10.
            ASSERT_EQ(n % 6 >= 4 ? add_on_trunk(n, vlan_of(n), 3, entry_kind)
                                 : add_mac(station(n), vlan_of(n), n % 6 < 2 ? "eth1101" : "eth1102", entry_kind),
                      0);
        }
        const MacEntry request{.vlan = 10, .ifindex = ifindex_of("eth1101"), .trunk_id = 3, .flag = kind};
        EXPECT_EQ(del(Command::MacClear, no_interface, request), 0);

        std::vector<u32> gone;
        for (u32 n = 0; n < 12; ++n) {
            if (units_knowing(station(n), vlan_of(n)).empty())
                gone.push_back(n);
        }
        EXPECT_EQ(gone, expected) << "kind " << kind;
    }
}

TEST_F(MacTable, ClearingAllAlsoTakesDynamicEntriesWithoutADevice)
{
    put_in_chip({.mac = station(1), .vid = 1, .port = 5, .modid = 7});
    // This has the same destination as station 1 but the box's own address, which the clear must
    // spare.
    put_in_chip({.mac = sys_info.system_mac, .vid = 1, .port = 5, .modid = 7});
    ASSERT_EQ(add_mac(station(2), 1, no_interface, MacKind::BlackHole), 0);

    EXPECT_EQ(del(Command::MacClear, no_interface, MacEntry{.flag = 1}), 0);
    EXPECT_THAT(units_knowing(station(1)), IsEmpty());
    EXPECT_THAT(units_knowing(sys_info.system_mac), ElementsAre(0));
}

TEST_F(MacTable, AClearPassesOnOnlyNotFound)
{
    // BCM_E_NOT_FOUND is -7 and reaches the caller unchanged. The busy port delete is turned into
    // -1, and kind 10 returns 0 under the same faults.
    sim::fail_call("bcmx_l2_addr_delete_by_vlan", {.status = BCM_E_NOT_FOUND});
    sim::fail_call("bcm_l2_addr_delete_by_port", {.status = BCM_E_BUSY});
    const auto clear = [](u16 kind, u32 ifindex) {
        return del(Command::MacClear, no_interface, MacEntry{.vlan = 1, .ifindex = ifindex, .flag = kind});
    };
    EXPECT_EQ(clear(5, 0), -7);
    EXPECT_EQ(clear(9, ifindex_of("eth1101")), -1);
    EXPECT_EQ(clear(10, ifindex_of("eth1101")), 0);
    for (const u16 kind : {9, 10, 14})
        EXPECT_EQ(clear(kind, 0x7777), -1) << kind;
}

TEST_F(MacTable, DeletingAVlanFlushesIt)
{
    announce("eth1101", station(1), 10);
    ASSERT_THAT(dump_macs(), ElementsAre(learnt(1, 10, "eth1101")));
    delete_vlan(10);
    EXPECT_THAT(dump_macs(), IsEmpty());
}

TEST_F(MacTable, TheDumpComesInChunksOfOneSnapshot)
{
    const Baseline before;
    // A flag of 1 marks the last chunk, which also ends the snapshot.
    const auto chunk = [](u32 startid) {
        MacTableDumpReq request{.startid = startid};
        const int status = get(Command::MacTableMap, no_interface, request);
        return std::tuple(status, request.count, request.flag);
    };
    EXPECT_EQ(chunk(0), std::tuple(0, 0U, 1U));
    // This makes exactly one chunk: the 250 entries are complete at once, so asking again from 250
    // fails.
    for (u32 n = 0; n < 250; ++n)
        announce("eth1101", station(n));
    EXPECT_EQ(chunk(0), std::tuple(0, 250U, 1U));
    EXPECT_EQ(chunk(250), std::tuple(-1, 0U, 0U)) << "the snapshot is gone";

    announce("eth1101", station(250));
    EXPECT_EQ(chunk(0), std::tuple(0, 250U, 0U));
    // Learnt after the snapshot of 251 entries was taken, so it is absent there: a start at 252 is
    // out of range, and the second chunk has one entry, not two.
    announce("eth1101", station(251));
    EXPECT_EQ(chunk(252), std::tuple(-1, 0U, 0U));
    EXPECT_EQ(chunk(250), std::tuple(0, 1U, 1U));

    EXPECT_EQ(chunk(0), std::tuple(0, 250U, 0U));
    // A start equal to the size of the new snapshot, 252, is no error but gives an empty last
    // chunk.
    EXPECT_EQ(chunk(252), std::tuple(0, 0U, 1U));
    before.expect_restored();
}

TEST_F(MacTable, AFullTableIsDumpedWholeAndTakesNoMore)
{
    // The loop runs one past the table size, so the last station finds no room.
    for (u32 n = 0; n <= sim::address_table_size; ++n)
        announce("eth1101", station(n));
    const std::vector<MacEntry> entries = dump_macs();
    ASSERT_EQ(entries.size(), sim::address_table_size);
    for (u32 n = 0; n < entries.size(); ++n)
        ASSERT_EQ(entries[n], learnt(n, 1, "eth1101"));
    EXPECT_EQ(add_mac(station(20000), 1, "eth1101"), -1);
    EXPECT_EQ(sim::l2_state[0].freezes, 0);
}

TEST_F(MacTable, TheDumpDescribesEachDestinationAndSkipsWhatItCannot)
{
    const bcm_gport_t virtual_port = bcm_gport(BCM_GPORT_VLAN_PORT, 1);
    sim::vlan_port_state[0].ports.add(virtual_port, {virtual_port, bcm_gport_modport(1, chip_port("eth1102").port)});

    // Stations 1 to 4 must be missing from the dump. Station 3 names a virtual port one past the
    // registered one.
    put_in_chip({.mac = station(1), .vid = 1, .port = 5, .modid = 20});
    put_in_chip({.mac = station(2), .vid = 1, .port = 5, .modid = 7});
    put_in_chip({.mac = station(3), .vid = 1, .port = virtual_port + 1});
    ASSERT_EQ(add_mac(station(4), 1, "eth1101"), 0);
    ASSERT_EQ(add_mac(station(5), 1, "cpu0", MacKind::Interface), 0);
    ASSERT_EQ(add_on_trunk(6, 1, 3, MacKind::Dynamic), 0);
    put_in_chip({.flags = BCM_L2_TRUNK_MEMBER | BCM_L2_REMOTE_TRUNK, .mac = station(7), .vid = 1, .tgid = 3});
    // The virtual port leads to eth1102, so the dump shows station 8 as if it had been learnt on
    // that port.
    put_in_chip({.mac = station(8), .vid = 1, .port = virtual_port});

    EXPECT_THAT(dump_macs(),
                ElementsAre(MacEntry{.mac = station(5), .vlan = 1, .flag = 0x4001},
                            MacEntry{.mac = station(6), .vlan = 1, .trunk_id = 3, .flag = 6, .member_id = 1},
                            MacEntry{.mac = station(7), .vlan = 1, .trunk_id = 3, .flag = 6}, learnt(8, 1, "eth1102")));
}

TEST_F(TwoChipSwitch, AnEntryToTheCpuLeadsToEachChipsOwn)
{
    bring_up({"eth1125"});
    ASSERT_EQ(add_mac(station(1), 1, "cpu0", MacKind::Interface), 0);
    // The entry cannot be the same on both chips: unit 0 needs module 1 and unit 1 needs module 11
    // to lead to its own CPU port.
    EXPECT_EQ(sim::find_address(0, station(1), 1)->modid, 1);
    EXPECT_EQ(sim::find_address(1, station(1), 1)->modid, 11);
    EXPECT_EQ(receive("eth1125", ethernet(station(1)).ipv4()), trapped_on(0));
}

TEST_F(TwoChipSwitch, ALookupGoesOnToTheSecondChip)
{
    ASSERT_EQ(add_mac(station(1), 1, "eth1130"), 0);
    // Removed directly on unit 0, so the answer has to come from unit 1. Not finding the station
    // sends the lookup on, whereas the failure set below ends it with -1 although unit 1 has the
    // entry.
    ASSERT_EQ(bcm_l2_addr_delete(0, station(1), 1), 0);
    const MacEntry key{.mac = station(1), .vlan = 1};
    EXPECT_EQ(answer_to(Command::MacLookup, no_interface, key).ifindex, ifindex_of("eth1130"));

    sim::fail_call("bcm_l2_addr_get", {.unit = 0});
    EXPECT_EQ(get(Command::MacLookup, no_interface, key), -1);
}

TEST_F(TwoChipSwitch, EntryCommandsSurviveEveryFailure)
{
    const MacEntry key{.mac = station(1), .vlan = 1};
    sweep([] { return add_mac(station(1), 1, "eth1130"); }, [&] { set(Command::MacDelete, no_interface, key); });
    sweep([] { return get(Command::MacTableMap, no_interface, MacTableDumpReq{}); }, [] {});
}

TEST_F(TwoChipSwitch, StartUpSetsAgingAndKeepsTheCpuPortsFromLearning)
{
    EXPECT_EQ(sim::aging_seconds(), 300);
    for (const int unit : units()) {
        // Port 0 is the CPU port; 4 is also the value that a port gets when its learning is turned
        // off.
        for (const int control : {bcmPortControlL2Learn, bcmPortControlL2Move})
            EXPECT_EQ(sim::port_state[unit].controls.get({0, control}), 4);
        EXPECT_EQ(sim::port_state[unit].controls.get({0, 71}), 1);
    }
    EXPECT_EQ(record_of("eth1148").cml_words, (CmlWords{5, 5, 5}));
}

TEST_F(Switch, MacStartUpFailsWithoutAging)
{
    sim::fail_call("bcmx_l2_age_timer_set", {.times = 1});
    sim::start_box(family1_board);
    EXPECT_THAT(sim::take_console(), testing::ContainsRegex("aging_set err!\\s*FAIL"));
}

TEST_F(Switch, WithoutItsMutexesSynchronisationStaysOffAndTheRestWorks)
{
    // With no count given, the fault lasts until it is cleared and so covers the whole start-up.
    // Afterwards the station stays on unit 0 alone, both kinds of synchronisation are refused and
    // no callback is set.
    sim::fail_call("sal_mutex_create");
    start(family1_board);
    sim::clear_faults();

    bring_up({"eth1101"});
    announce("eth1101", station(1));
    EXPECT_THAT(units_knowing(station(1)), ElementsAre(0));
    EXPECT_EQ(set(Command::StackMacSync, no_interface, kel_enabled), -1);
    EXPECT_EQ(bcm_dax_switch_mac_sync_register(), -1);
    EXPECT_EQ(sim::l2_state[0].callback.function, nullptr);
    const L2CacheUserReq request{.mac = station(2)};
    EXPECT_EQ(bcm_dax_l2cache_add(&request, "test"), 0);
}

} // namespace
} // namespace dax::test
