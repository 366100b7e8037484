// 802.1X.
#include "bcm_dax/net/net.h"
#include "sim/kel/interface.h"
#include "sim/kernel/user_memory.h"
#include "tests/support/groups.h"
#include "tests/support/macs.h"
#include "tests/support/rules.h"
#include "tests/support/vlans.h"

namespace dax::test {
namespace {

using enum Dot1xMethod;

constexpr u32 arp_and_dhcp = Dot1xAccessRequest::arp | Dot1xAccessRequest::dhcp;
constexpr Dot1xAccessRequest free_subnet{0x0a000900, 0xffffff00, Dot1xAccessRequest::free_ip};
constexpr Dot1xAccessRequest every_access{free_subnet.ip, free_subnet.mask, free_subnet.flags | arp_and_dhcp};

// The engine keeps a rule group once it has made it.
const Leftovers rule_groups{.tables = {"field group"}};

class Dot1x : public TwoChipSwitch {
protected:
    // The two guarded ports have the same number on their chips; eth1102 listens.
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        bring_up({"eth1101", "eth1102", "eth1125"});
        ASSERT_EQ(chip_port("eth1101").port, chip_port("eth1125").port);
        for (const char* port : {"eth1101", "eth1125"})
            ASSERT_EQ(set(Command::Dot1xEnable, port, 1), 0);
    }

    static FrameBuilder from(u32 number) { return ethernet(broadcast, station(number)); }
    static Frame arp() { return from(1).arp(ArpOperation::Request, "10.0.0.1", "10.0.0.2"); }
    static Frame dhcp() { return from(1).ipv4("0.0.0.0", "255.255.255.255").udp(68, 67); }
    static Frame to_ip(const char* address) { return from(1).ipv4("10.0.0.1", address); }

    static bool passes(const Frame& frame, const char* port = "eth1101")
    {
        return receive(port, frame).out.contains("eth1102");
    }

    static bool admits(u32 number) { return passes(from(number).ipv4()); }

    static int authorize(Dot1xMethod method, u32 state, u32 number = 0, Interface port = "eth1101")
    {
        return set(Command::Dot1xAuthorize, port,
                   Dot1xAuthInfo{.method = method, .mac = station(number), .state = state});
    }

    static std::string state_of(const char* port)
    {
        sim::take_console();
        bcm_dax_dot1x_ifinfo_get(chip_port(port).unit, chip_port(port).port);
        return sim::take_console();
    }
};

TEST_F(Dot1x, APortDropsEverythingUntilItIsAuthorised)
{
    ASSERT_EQ(set(Command::Dot1xEnable, "eth1101", 1), 0);
    EXPECT_FALSE(admits(1));
    ASSERT_EQ(authorize(PortBased, 1), 0);
    EXPECT_TRUE(admits(1));
    EXPECT_FALSE(passes(arp(), "eth1125"));
    ASSERT_EQ(authorize(PortBased, 2), 0);
    EXPECT_FALSE(admits(1));

    ASSERT_EQ(set(Command::Dot1xEnable, "eth1101", 0), 0);
    EXPECT_TRUE(admits(1));
    EXPECT_FALSE(passes(arp(), "eth1125"));
}

// The drop is below everything: even a permit of the next priority, made after it, wins.
TEST_F(Dot1x, AnyRuleAboveTheLowestPriorityPassesAnUnauthorisedPort)
{
    EXPECT_FALSE(admits(1));
    HostAcl permit("eth1101", {AclRuleRec::of(RuleType::Mac, 1).match_src_mac(station(1)).permit()});
    ASSERT_EQ(permit.set(), 0);
    EXPECT_TRUE(admits(1));
    EXPECT_FALSE(admits(2));
    ASSERT_EQ(permit.del(), 0);
}

TEST_F(Dot1x, StationsAreAuthorisedOneByOne)
{
    ASSERT_EQ(set(Command::Dot1xMethod, "eth1101", MacBased), 0);
    const auto station_rules = [] {
        std::multiset<int> priorities;
        for (const sim::Rule& rule : sim::installed_rules(0)) {
            if (rule.has(sim::Field::SrcMac))
                priorities.insert(rule.priority);
        }
        return priorities;
    };
    std::multiset<int> expected = station_rules();
    for (const u32 number : {1, 2, 2})
        ASSERT_EQ(authorize(MacBased, 1, number), 0);
    expected.insert({100, 100});
    EXPECT_EQ(station_rules(), expected) << "above the drop and the permits before authentication";
    EXPECT_TRUE(admits(1));
    EXPECT_FALSE(admits(3));
    EXPECT_FALSE(passes(arp(), "eth1125"));

    ASSERT_EQ(authorize(MacBased, 0, 1), 0);
    EXPECT_FALSE(admits(1));
    EXPECT_TRUE(admits(2));
    EXPECT_THAT(state_of("eth1101"), HasSubstr("AuthState: authorized\n"));
    EXPECT_THAT(state_of("eth1101"), HasSubstr("mac <02:00:00:01:00:02> aclid"));

    ASSERT_EQ(authorize(MacBased, 0, 2), 0);
    EXPECT_FALSE(admits(2));
    EXPECT_THAT(state_of("eth1101"), HasSubstr("AuthState: unauthorized\n"));
    bcm_dax_dot1x_ifinfo_get(1, max_chip_ports);
    EXPECT_EQ(sim::take_console(), "<6>Error, bcmport 30 is invalid!\n") << "the last port is 29";
}

TEST_F(Dot1x, ANewMethodOrANewStartForgetsWhoWasAuthorised)
{
    for (const auto& [method, other] : {std::pair(PortBased, MacBased), std::pair(MacBased, PortBased)}) {
        ASSERT_EQ(authorize(method, 1, 1), 0);
        ASSERT_EQ(set(Command::Dot1xEnable, "eth1101", 0), 0);
        EXPECT_TRUE(admits(2));
        ASSERT_EQ(set(Command::Dot1xEnable, "eth1101", 1), 0);
        EXPECT_FALSE(admits(1));

        ASSERT_EQ(authorize(method, 1, 1), 0);
        ASSERT_EQ(set(Command::Dot1xMethod, "eth1101", method), 0);
        EXPECT_TRUE(admits(1));
        ASSERT_EQ(set(Command::Dot1xMethod, "eth1101", other), 0);
        EXPECT_FALSE(admits(1));
        EXPECT_THAT(state_of("eth1101"), HasSubstr("AuthState: unauthorized\n"));
    }
}

TEST_F(Dot1x, BadRequestsChangeNothing)
{
    EXPECT_EQ(authorize(MacBased, 1, 1), -1);
    EXPECT_EQ(authorize(PortBased, 1, 1, "eth1102"), -1);
    EXPECT_EQ(set(Command::Dot1xEnable, "eth1101", 2), -1);
    EXPECT_EQ(set(Command::Dot1xMethod, "eth1101", 3), -1);
    EXPECT_EQ(set(Command::Dot1xEnable, sim::create_vlan_interface(1), 1), -1);
    for (const Command command : {Command::Dot1xAuthorize, Command::Dot1xAccess, Command::Dot1xEnable,
                                  Command::Dot1xMethod, Command::Dot1xGuestVlan, Command::Dot1xFree})
        EXPECT_EQ(set(command, no_interface, Dot1xAuthInfo{.method = PortBased}), -1);
    EXPECT_FALSE(admits(1));
}

TEST_F(Dot1x, OtherMembersPortsAndStackTrunksAreLeftAlone)
{
    ASSERT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = 2}), 0);
    ASSERT_EQ(request_group("is1-2"), 0);
    for (const char* name : {"eth2101", "is1-2"}) {
        EXPECT_EQ(authorize(PortBased, 1, 0, name), 0);
        EXPECT_EQ(set(Command::Dot1xMethod, name, MacBased), 0);
        EXPECT_EQ(set(Command::Dot1xEnable, name, 0), 0);
        EXPECT_EQ(set(Command::Dot1xFree, name, 1), 0);
        EXPECT_EQ(set(Command::Dot1xGuestVlan, name, Dot1xGuestVlanInfo{.vlan = 1}), 0);
    }
    EXPECT_FALSE(admits(1));
    ASSERT_EQ(authorize(PortBased, 1), 0);
    EXPECT_TRUE(admits(1));
}

TEST_F(Dot1x, ArpDhcpAndFreeAddressesPassBeforeAuthentication)
{
    ASSERT_EQ(set(Command::Dot1xAccess, "eth1101", every_access), 0);
    ASSERT_EQ(set(Command::Dot1xAccess, "eth1125", free_subnet), 0);
    for (const Frame& frame : {arp(), dhcp(), to_ip("10.0.9.7")})
        EXPECT_TRUE(passes(frame));
    EXPECT_FALSE(passes(to_ip("10.0.8.7")));
    EXPECT_FALSE(passes(from(1).ipv4().udp(67, 68)));
    EXPECT_FALSE(passes(arp(), "eth1125"));

    ASSERT_EQ(del(Command::Dot1xAccess, "eth1101", every_access), 0);
    for (const Frame& frame : {arp(), dhcp(), to_ip("10.0.9.7")})
        EXPECT_FALSE(passes(frame));
    EXPECT_TRUE(passes(to_ip("10.0.9.7"), "eth1125"));
    EXPECT_THAT(state_of("eth1125"), HasSubstr("ip 0xa000900 mask 0xffffff00"));
    ASSERT_EQ(del(Command::Dot1xAccess, "eth1125", free_subnet), 0);
    EXPECT_THAT(state_of("eth1125"), HasSubstr("Free Ip: NULL"));
}

TEST_F(Dot1x, AFailedAccessRequestPutsThePermitsBackAsTheyWere)
{
    ASSERT_EQ(set(Command::Dot1xAccess, "eth1101", Dot1xAccessRequest{.flags = Dot1xAccessRequest::arp}), 0);
    EXPECT_EQ(del(Command::Dot1xAccess, "eth1101", every_access), -1);
    EXPECT_TRUE(passes(arp()));
    EXPECT_FALSE(passes(dhcp()));
}

TEST_F(Dot1x, APortHasOneGuestVlanAndOneFreeVlan)
{
    for (const u32 vlan : {10, 20})
        create_vlan(vlan, {"eth1101", "eth1102", "eth1125"});
    const auto open_vlans = [](const char* port) {
        std::vector<u16> vlans;
        for (const u16 vlan : {10, 20}) {
            if (passes(from(1).tag(vlan).ipv4(), port))
                vlans.push_back(vlan);
        }
        return vlans;
    };
    // The one command has the VLAN in its first word, the other in its third.
    const auto naming = [](u32 vlan) { return std::array{vlan, 0U, vlan}; };
    for (const Command command : {Command::Dot1xGuestVlan, Command::Dot1xFree}) {
        ASSERT_EQ(set(command, "eth1101", naming(10)), 0);
        ASSERT_EQ(set(command, "eth1125", naming(10)), 0);
        ASSERT_EQ(set(command, "eth1101", naming(20)), 0);
        EXPECT_THAT(open_vlans("eth1101"), ElementsAre(20));
        ASSERT_EQ(del(command, "eth1101", naming(20)), 0);
        EXPECT_THAT(open_vlans("eth1101"), IsEmpty());
        EXPECT_THAT(open_vlans("eth1125"), ElementsAre(10));
        ASSERT_EQ(del(command, "eth1125", naming(10)), 0);
    }
}

TEST_F(Dot1x, KelsOwnAclAdmitsWhatItsRulesPermit)
{
    std::array<Dot1xHostRule, 2> rules{};
    for (const u32 number : {1, 2}) {
        const AclRuleRec rule = AclRuleRec::of(RuleType::Mac, 0, number).match_src_mac(station(number)).permit();
        std::memcpy(static_cast<void*>(&rules[number - 1]), &rule, sizeof(Dot1xHostRule));
    }
    const sim::Mapping mapping(rules.data(), sizeof(rules), sim::AddressSpace::Kernel);
    Dot1xAclGroup group{.ifindex = ifindex_of("eth1101"),
                        .direction = AclDirection::Ingress,
                        .rule_count = 2,
                        .context = {ifindex_of("eth1101"), 7, 1, 0xa6},
                        .rules_address = mapping.address()};

    sweep_set_and_delete(Command::Dot1xAcl, no_interface, group);
    ASSERT_EQ(set(Command::Dot1xAcl, no_interface, group), 0);
    EXPECT_TRUE(admits(1) && admits(2));
    EXPECT_FALSE(admits(3));
    ASSERT_EQ(del(Command::Dot1xAcl, no_interface, group), 0);
    EXPECT_FALSE(admits(1));

    for (const u32 count : {3U, 0x10000000U}) {
        group.rule_count = count;
        EXPECT_EQ(set(Command::Dot1xAcl, no_interface, group), -1);
    }
}

TEST_F(Dot1x, CommandsSurviveEveryFailure)
{
    ASSERT_EQ(set(Command::Dot1xMethod, "eth1101", MacBased), 0);
    sweep([] { return authorize(MacBased, 1, 1); }, [] { authorize(MacBased, 0, 1); });
    sweep([] { return set(Command::Dot1xGuestVlan, "eth1101", Dot1xGuestVlanInfo{.vlan = 10}); },
          [] { del(Command::Dot1xGuestVlan, "eth1101", Dot1xGuestVlanInfo{}); });
    sweep_set_and_delete(Command::Dot1xAccess, "eth1101", every_access, rule_groups);
}

} // namespace
} // namespace dax::test
