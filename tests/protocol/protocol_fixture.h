// A switch with one queue map or the other, and the frames that several files send through it.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/protocol/protocol.h"
#include "bcm_dax/protocol/security.h"
#include "common/wire_ids.h"
#include "sim/kel/interface.h"
#include "tests/support/groups.h"
#include "tests/support/rules.h"
#include "tests/support/vlans.h"

namespace dax::test {

// Three ports with links, tagged members of VLANs 10 and 20. The one under test has two neighbours on its chip.
struct Bench {
    const char* board;
    const char* port;
    const char* other;
    const char* third;
    bool has_8_queues;
};

inline constexpr Bench benches[] = {
    {family1_board, "eth1101", "eth1102", "eth1103", false},
    {family1_board, "eth1130", "eth1131", "eth1132", false},
    {family4_board, "eth1101", "eth1102", "eth1103", true},
};

inline void PrintTo(const Bench& bench, std::ostream* out)
{
    *out << bench.board << "_" << bench.port;
}

// A CPU queue, in the map of 8 and in that of 48.
struct Queue {
    int of_8;
    int of_48;
};

class ProtocolRules : public Switch, public testing::WithParamInterface<Bench> {
protected:
    void SetUp() override
    {
        start(GetParam().board);
        bring_up({port, other, third});
        create_vlan(10, {port, other, third});
        create_vlan(20, {port, other, third});
        m_start_up.emplace();
    }

    static int number_of(Queue queue) { return GetParam().has_8_queues ? queue.of_8 : queue.of_48; }
    static Outcome trapped(Queue queue) { return trapped_on(number_of(queue)); }
    // What becomes of a frame from `port`.
    Outcome flooded() const { return forwarded_to({other, third}); }
    Outcome copied(Queue queue) const { return trapped_and_forwarded(number_of(queue), {other, third}); }

    void expect_only_start_up_rules() const
    {
        EXPECT_THAT(m_start_up->changed_tables(),
                    Not(testing::Contains(testing::AnyOf(HasSubstr("field"), "L2 cache"))));
    }

    // `off` removes what `on` made. Sent again, it must not touch the rule that has its id by then.
    void expect_off_twice_harmless(const std::function<void()>& off)
    {
        off();
        expect_only_start_up_rules();
        HostAcl bystander(port, {AclRuleRec::of(RuleType::Mac, 0).match_ether_type(0x88b5).drop()});
        ASSERT_EQ(bystander.set(), 0);
        off();
        EXPECT_EQ(receive(port, ethernet(broadcast).type(0x88b5)), dropped());
        ASSERT_EQ(bystander.del(), 0);
    }

    static u32 remote_port()
    {
        EXPECT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = 2}), 0);
        return ifindex_of("eth2101");
    }

    const char* const port = GetParam().port;
    const char* const other = GetParam().other;
    const char* const third = GetParam().third;

private:
    std::optional<sim::ChipSnapshot> m_start_up;
};

inline constexpr MacAddress host = {0x02, 0, 0, 0, 0, 0x0a};
inline constexpr MacAddress stranger = {0x02, 0, 0, 0, 0, 0x0c};
inline constexpr Queue arp_broadcast_queue = {1, 8};
inline constexpr Queue dhcp_queue = {2, 17};
inline constexpr Queue icmp_queue = {2, 15};
inline constexpr Queue queue_0 = {0, 0};

// VLAN 0: untagged.
inline FrameBuilder in_vlan(u16 vlan, const Mac& destination = broadcast, const Mac& source = host)
{
    FrameBuilder frame = ethernet(destination, source);
    return vlan != 0 ? frame.tag(vlan) : frame;
}

inline Frame arp_request(std::string_view sender_ip = "10.0.0.1", u16 vlan = 0, const MacAddress& source = host)
{
    return in_vlan(vlan, broadcast, source).arp(ArpOperation::Request, sender_ip, "10.0.0.254");
}

inline Frame arp_reply(std::string_view sender_ip, u16 vlan = 0)
{
    return in_vlan(vlan, broadcast).arp(ArpOperation::Reply, sender_ip, "10.0.0.254");
}

inline Frame nd_message(u8 type, u16 vlan = 0, std::string_view source = "fe80::a")
{
    return in_vlan(vlan, "33:33:00:00:00:01").ipv6(source, "ff02::1").icmp(type);
}

inline NdGuardRequest nd_host(const char* port)
{
    return {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0a}, 0, 10, host, ifindex_of(port), {1, 7, 1, 1}};
}

// For host 10.0.0.N or 2001:db8::N; host 0 stands for the default deny.
inline SourceGuardRequest source_guard(Interface interface, SourceIpType type, u8 host_number)
{
    SourceGuardRequest request{};
    request.ulSrcIpType = type;
    request.ulBindPort = interface.ifindex;
    request.cos = SourceGuardRequest::keep_cos;
    request.mask.ipv6 = all_ones<Ipv6Address>;
    if (type == SourceIpType::Ipv4)
        request.source.ipv4 = ipv4_address(10, 0, 0, host_number);
    else
        request.source.ipv6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, host_number};
    request.ulBindFlag = host_number == 0 ? 0x10 : type == SourceIpType::Ipv4 ? 0x4 : 0x20;
    return request;
}

inline Frame from_host(SourceIpType type, int number)
{
    const std::string last = std::to_string(number);
    return type == SourceIpType::Ipv4 ? in_vlan(0).ipv4("10.0.0." + last).udp(1, 2)
                                      : in_vlan(0).ipv6("2001:db8::" + last).udp(1, 2);
}

// KEL's DHCPv6 trust rule: replies from the server port to the CPU.
struct Dhcp6TrustRecord {
    AclGroupDesc acl{};
    AclRuleRec rule{};
};

inline Dhcp6TrustRecord dhcp6_trust_record()
{
    Dhcp6TrustRecord record;
    record.acl.rule_count = 1;
    record.acl.rules_offset = sizeof(AclGroupDesc);
    record.rule.match_next_header(17).match_l4_src_port(547).with(1U << 26 | acl_action::CPU_COSQ);
    return record;
}

} // namespace dax::test
