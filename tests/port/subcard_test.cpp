#include "common/text.h"
#include "sim/kel/interface.h"
#include "tests/port/port_test.h"

namespace dax::test {
namespace {

using Subcards = Switch;

constexpr u32 index_of_slot_3 = 1;

int remove_card(u32 slot_index)
{
    return sim::run_command("remove", [&] { return com_scard_remove(slot_index); });
}

TEST_F(Subcards, TheQueryFillsOnlyTheSlotsWithACard)
{
    start(card_board);
    std::array<SubcardState, 9> reply;
    reply.fill({.member = 77, .unused = 88});
    ASSERT_EQ(get(Command::SubcardInfo, no_interface, reply), 0);
    EXPECT_EQ(std::tuple(reply[3].member, reply[3].slot, reply[3].state, reply[3].unused, reply[3].card_type),
              std::tuple(1U, 3U, CardState::Registered, 88U, u32{MOD_XGF_X8}));
    EXPECT_EQ(reply[1].member, 77U);
    EXPECT_EQ(reply[6].member, 77U);
}

TEST_F(Subcards, ACardGoesWithItsPortsAndComesBack)
{
    start(card_board);
    bring_up({"eth1302"});
    const Baseline before;
    sim::record_calls();
    ASSERT_EQ(remove_card(index_of_slot_3), 0);
    EXPECT_EQ(sim::events(KEL_HW_EVENT_SCARD_STATE).at(0).as<SubcardState>().state, CardState::Removed);
    EXPECT_THAT(take_events(), ElementsAre("eth1301 down", "event 17", "eth1302 down", "eth1302 media", "event 17",
                                           "eth1303 down", "event 17", "eth1304 down", "event 17", "event 16"));
    EXPECT_EQ(card_of_slot(3)->kind, slot_empty);
    sim::advance(8s);
    EXPECT_THAT(take_events(), IsEmpty());
    ASSERT_EQ(del(Command::PortDevice, "eth1302"), 0);

    ASSERT_EQ(com_scard_probe(index_of_slot_3, MOD_XGF_X8), 0);
    sim::settle();
    const std::vector<u32> port = sim::events(KEL_HW_EVENT_SCARD_PORT).at(1).words();
    EXPECT_THAT(std::vector(port.begin(), port.begin() + 14), ElementsAre(0, 0, 1, 3, 2, 1, 2, 4, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(text_of(sim::events().back().as<SubcardPortEvent>().name), "eth1304");
    EXPECT_THAT(take_events(), ElementsAre("event 16", "event 17", "event 17", "event 17", "event 17"));

    ASSERT_EQ(set(Command::PortDevice, sim::port_ifindex(1, 3, 2)), 0);
    bring_up({"eth1302"});
    EXPECT_TRUE(netif_carrier_ok(&device("eth1302")));
    before.expect_restored();
    // The board layer hears that the card is no longer ready; no chip table asks to hear that it is again.
    EXPECT_THAT(sim::recorded_calls("hal_scard_init_status_set"),
                ElementsAre(sim::Call{"hal_scard_init_status_set", sim::any_unit, {0}}));
}

TEST_F(Subcards, AQsfpCardNamesItsPortsByTheirPanelPorts)
{
    start(card_board);
    // On both cards the second row becomes panel port 5, as on a card whose cages are numbered apart from its rows.
    for (const u32 slot : {2U, 3U})
        const_cast<PortDesc&>(card_of_slot(slot)->if_desc[2]).panel_port = 5;
    sim::clear_events();
    ASSERT_EQ(card_of_slot(2)->kind, u32{MOD_QSFP_X2});
    ASSERT_EQ(remove_card(0), 0);
    ASSERT_EQ(remove_card(index_of_slot_3), 0);
    std::vector<std::pair<u32, std::string>> ports;
    for (const sim::Event& event : sim::events(KEL_HW_EVENT_SCARD_PORT))
        ports.emplace_back(event.as<SubcardPortEvent>().panel_port, text_of(event.as<SubcardPortEvent>().name));
    const decltype(ports) expected = {{1, "eth1201"}, {5, "eth1205"}, {1, "eth1301"},
                                      {2, "eth1302"}, {3, "eth1303"}, {4, "eth1304"}};
    EXPECT_EQ(ports, expected);
}

TEST_F(Subcards, TheScanCatchesUpWithWhatHappenedDuringStartUp)
{
    sim::load_module(card_board);
    EXPECT_EQ(remove_card(index_of_slot_3), 0);
    EXPECT_EQ(com_scard_probe(index_of_slot_3, MOD_XGF_X8), 0);
    sim::finish_start_up();
    EXPECT_THAT(take_events(), IsEmpty());
    EXPECT_EQ(std::pair(card_of_slot(3)->pending_probes, card_of_slot(3)->pending_removals), std::pair(1U, 1U));

    sim::board().model.cards[7] = MOD_GE_X8;
    ASSERT_EQ(com_scard_init(), 0);
    sim::settle();
    std::vector<std::pair<u32, bool>> announced;
    for (const sim::Event& event : sim::events(KEL_HW_EVENT_SCARD_STATE))
        announced.emplace_back(event.as<SubcardState>().slot, event.as<SubcardState>().state == CardState::Registered);
    const decltype(announced) expected = {{2, true}, {3, true}, {3, false}, {4, true}, {5, true}, {3, true}, {7, true}};
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(text_of(sim::events().front().as<SubcardState>().name), "MOD_QSFP_X2");
}

TEST_F(Subcards, ACardWithoutATableIsPulledOut)
{
    start(card_board);
    const Baseline before;
    sim::record_calls();
    ASSERT_EQ(com_scard_probe(20, MOD_GE_X8), 0);
    sim::settle();
    EXPECT_THAT(sim::recorded_calls("hal_scard_pullout"),
                ElementsAre(sim::Call{"hal_scard_pullout", sim::any_unit, {20, 1}}));
    EXPECT_EQ(remove_card(20), -1);
    sim::fail_call("KEL_Malloc");
    EXPECT_EQ(com_scard_probe(index_of_slot_3, MOD_GE_X8), -1);
    EXPECT_THAT(take_events(), IsEmpty());
    before.expect_restored();
}

} // namespace
} // namespace dax::test
