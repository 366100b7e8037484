// Entries that come and go: routes, MAC addresses, ACL rules and multicast streams.
//
// An operation deletes an entry from the midst of a table and adds it again. That costs more than an entry that comes
// and goes at the table's end, where a search for its place or for a free id is over at once.
#include "bcm_dax/mcast/mcast.h"
#include "bench/figures.h"
#include "bench/measure.h"
#include "sdk/port.h"
#include "sim/kel/hwapi.h"
#include "sim/sdk/field_state.h"
#include "sim/sdk/multicast.h"
#include "tests/support/macs.h"
#include "tests/support/routes.h"
#include "tests/support/rules.h"

#include <random>

namespace dax::bench {
namespace {

// The box's chips are units 0 and 1. Entries are counted on the last one, so a change that reaches
// only unit 0 is noticed.
constexpr int last_unit = 1;
constexpr char port_name[] = "eth1101";

enum class Way { ThroughKel, StraightToSdk };

template<typename Record>
void kel_set(Command command, Record&& record)
{
    require(sim::hwapi_set(number_of(command), 0, &record) == 0, "the driver accepts a set");
}

template<typename Record>
void kel_del(Command command, Record&& record)
{
    require(sim::hwapi_del(number_of(command), 0, &record) == 0, "the driver accepts a delete");
}

void sdk(int status)
{
    require(status == BCM_E_NONE, "the SDK accepts a call");
}

// Runs the call on unit 0 and then on unit 1, and stops at the first that fails. The order counts,
// because the SDK calls of both sides are compared in sequence.
template<typename Call>
void sdk_on_units(Call call)
{
    for (int unit = 0; unit <= last_unit; ++unit)
        sdk(call(unit));
}

// Each kind of entry has `add` and `remove` through KEL's entry, their twins that call the SDK, and the count of the
// last chip. Entries are numbered from 0.

struct Routes {
    static constexpr u32 mask = ipv4_address(255, 255, 255, 0);
    s32 next_hop = test::create_next_hop(port_name);

    static u32 subnet(u32 number) { return ipv4_address(10, 0, 0, 0) + (number << 8); }
    static size_t in_chip() { return sim::l3_state[last_unit].routes.size(); }

    RouteInfo record(u32 number) const
    {
        return {.ip = subnet(number),
                .mask = mask,
                .family = AddressFamily::Ipv4,
                .type = RouteType::Prefix,
                .next_hops = {next_hop},
                .ecmp_count = 1};
    }

    void add(u32 number) const { kel_set(Command::Route, record(number)); }
    void remove(u32 number) const { kel_del(Command::Route, record(number)); }

    // The flags, subnet, mask and interface must be those that the driver passes, or the
    // comparison of SDK calls stops the benchmark.
    void sdk_add(u32 number) const
    {
        bcm_l3_route_t route{.l3a_flags = BCM_L3_REPLACE | BCM_L3_ADDED_BY_HOST | BCM_L3_DESTINATION_HIT,
                             .l3a_subnet = subnet(number),
                             .l3a_ip_mask = mask};
        route.l3a_intf = next_hop;
        sdk(bcmx_l3_route_add(&route));
    }

    static void sdk_remove(u32 number)
    {
        const bcm_l3_route_t route{.l3a_subnet = subnet(number), .l3a_ip_mask = mask};
        sdk(bcmx_l3_route_delete(&route));
    }
};

struct Macs {
    static constexpr u16 vlan = 1;
    u32 ifindex = test::ifindex_of(port_name);
    const dev_priv_t& port = test::record_of(port_name);

    static size_t in_chip() { return sim::l2_state[last_unit].addresses.size(); }

    MacEntry record(u32 number) const
    {
        return {.mac = test::station(number), .vlan = vlan, .ifindex = ifindex, .flag = flag_of(MacKind::Static)};
    }

    void add(u32 number) const { kel_set(Command::MacAdd, record(number)); }
    // Deleting a MAC address is a command of its own that goes through KEL's set entry, unlike the
    // other kinds, which use the delete entry.
    void remove(u32 number) const { kel_set(Command::MacDelete, record(number)); }

    void sdk_add(u32 number) const
    {
        bcm_l2_addr_t address;
        bcm_l2_addr_t_init(&address, test::station(number), vlan);
        address.flags = BCM_L2_STATIC | BCM_L2_ADDED_BY_HOST;
        address.modid = static_cast<int>(port.swi_modid);
        address.port = port.swi_port;
        // On each unit the address is added between a freeze and its thaw. The thaw's status is
        // returned, so that sdk_on_units checks it like the others.
        sdk_on_units([&](int unit) {
            sdk(bcm_l2_addr_freeze(unit));
            sdk(bcm_l2_addr_add(unit, &address));
            return bcm_l2_addr_thaw(unit);
        });
    }

    static void sdk_remove(u32 number) { sdk(bcmx_l2_addr_delete(test::station(number), vlan)); }
};

// Each rule is an ACL of its own, which drops one destination port.
struct Rules {
    static constexpr s32 priority = 10;
    // Indexed by rule number: the entry id that each rule got when it was first added. Ids stay
    // here when the table shrinks, since a rule that comes back is expected to get its old one.
    std::vector<int> entry_ids;
    int group = 0;

    // An ACL request is one block, the descriptor followed by its rule, and rules_offset in the
    // descriptor tells where the rule begins.
    struct Record {
        AclGroupDesc acl;
        AclRuleRec rule;
    };

    static size_t in_chip() { return sim::field_state[last_unit].entries.size(); }

    static AclGroupDesc descriptor(u32 number)
    {
        AclGroupDesc acl = AclGroupDesc::ingress(test::no_interface);
        // ACL numbers start at 1 here, so rule 0 belongs to ACL 1. A delete sends this descriptor
        // alone.
        acl.context.aclnum = number + 1;
        acl.rule_count = 1;
        acl.rules_offset = offsetof(Record, rule);
        return acl;
    }

    void add(u32 number)
    {
        // The id is read before the driver takes it, and only for a rule that was never added
        // before. Rules must therefore first be added in the order 0, 1, 2, without a gap.
        if (number == entry_ids.size())
            entry_ids.push_back(sim::field_state[0].entries.next_id());
        Record record{descriptor(number), AclRuleRec::of(RuleType::MacIpv4, priority, 1)};
        record.rule.match_l4_dst_port(static_cast<u16>(number)).drop();
        kel_set(Command::Acl, record);
        // The first rule shows which group the driver uses, and the direct calls then work in that
        // group. At least one `add` must come before `sdk_add`.
        if (group == 0)
            group = sim::field_state[0].entries.find(entry_ids[number])->group;
    }

    static void remove(u32 number) { kel_del(Command::Acl, descriptor(number)); }

    // Repeats the driver's calls in their order. The group's mode and status are read although
    // nothing here uses them, since leaving a call out would make the floor cheaper than the same
    // work.
    void sdk_add(u32 number) const
    {
        int mode = 0;
        bcm_field_group_status_t status;
        sdk(bcm_field_group_mode_get(0, group, &mode));
        sdk(bcm_field_group_status_get(0, group, &status));
        bcm_esw_field_free_counter_calc(0);
        bcm_esw_field_free_meter_calc(0);

        int id = 0;
        // Unit 0 chooses the id and the other unit is given the same one, so a rule has one id on
        // both chips. It must be the id in entry_ids, or the driver would later delete another
        // entry or none.
        sdk(bcm_field_entry_create(0, group, &id));
        require(id == entry_ids[number], "the entry has the id that the driver knows");
        sdk(bcm_field_entry_create_id(last_unit, group, id));
        sdk_on_units([&](int unit) { return bcm_field_entry_prio_set(unit, id, priority); });
        sdk_on_units([&](int unit) {
            const bcm_pbmp_t ports = soc_pbmp_all(unit);
            sdk(bcm_field_qualify_InPorts(unit, id, ports, ports));
            // With all mask bits set, only the destination port equal to the rule's number
            // matches.
            return bcm_field_qualify_L4DstPort(unit, id, number, all_ones<u32>);
        });
        for (const sim::Action action : {sim::Action::SwitchToCpuCancel, sim::Action::Drop})
            sdk_on_units([&](int unit) { return bcm_field_action_add(unit, id, action, 0, 0); });
        // The entry is installed last, when its priority, qualifiers and actions are complete.
        sdk_on_units([&](int unit) { return bcm_field_entry_install(unit, id); });
    }

    void sdk_remove(u32 number) const
    {
        sdk_on_units([&](int unit) { return bcm_field_entry_destroy(unit, entry_ids[number]); });
    }
};

// The join of a stream's only member makes the stream, and after its leave KEL deletes it.
struct Streams {
    static constexpr u32 vlan = 1;
    static constexpr u32 source = ipv4_address(10, 0, 0, 1);
    u32 ifindex = test::ifindex_of(port_name);
    const dev_priv_t& port = test::record_of(port_name);
    bcm_ipmc_addr_t removed{}; // by the last `sdk_remove`, for the `sdk_add` that follows

    static u32 channel(u32 number) { return ipv4_address(239, 1, 0, 0) + number; }
    static size_t in_chip() { return sim::multicast_state[last_unit].ipmc.size(); }

    L2mcEntryRequest record(u32 number) const
    {
        return {McastIpType::Ipv4, {{source}}, {{channel(number)}}, vlan, ifindex};
    }

    void add(u32 number) const { kel_set(Command::L2McastAdd, record(number)); }

    void remove(u32 number) const
    {
        kel_del(Command::L2McastDelete, record(number));
        kel_del(Command::L2McastEntryDelete, record(number));
    }

    // Looks up a stream by VLAN, source and group, and fills `entry` with what the chip has. The
    // status is returned unchecked, because `sdk_add` expects that nothing is found.
    static int sdk_find(int unit, u32 number, bcm_ipmc_addr_t& entry)
    {
        bcm_ipmc_addr_t_init(&entry);
        entry.flags = BCM_IPMC_EVERY_ENTRY;
        entry.vid = vlan;
        entry.source = source;
        entry.destination = channel(number);
        return bcm_ipmc_find(unit, &entry);
    }

    // Puts back the stream that `sdk_remove` took out last, with the same multicast group id, so
    // the two must be called in turn for the same number. The multicast group comes first, then
    // its port, and last the entry that refers to it.
    void sdk_add(u32 number)
    {
        bcm_gport_t gport = 0;
        sdk(bcm_port_gport_get(port.swi_unit, port.swi_port, &gport));
        sdk_on_units([&](int unit) {
            return bcm_multicast_create(unit, BCM_MULTICAST_TYPE_L3 | BCM_MULTICAST_WITH_ID, &removed.group);
        });
        sdk(bcm_multicast_egress_add(port.swi_unit, removed.group, gport, BCM_ENCAP_SWITCHED));
        sdk_on_units([&](int unit) {
            // The lookup writes into an entry of its own, so `removed` stays as it was for the add
            // below.
            bcm_ipmc_addr_t entry;
            require(sdk_find(unit, number, entry) == BCM_E_NOT_FOUND, "the stream is new");
            return bcm_ipmc_add(unit, &removed);
        });
    }

    void sdk_remove(u32 number)
    {
        // The first lookup gives the multicast group from which the port is taken.
        sdk(sdk_find(port.swi_unit, number, removed));
        sdk(bcm_multicast_egress_delete(port.swi_unit, removed.group, port.bcmx_lport, BCM_ENCAP_SWITCHED));
        sdk_on_units([&](int unit) {
            // The entry is read again on each chip, so each removal gets that chip's own entry.
            // The multicast group is destroyed only after the entry that refers to it is gone.
            sdk(sdk_find(unit, number, removed));
            sdk(bcm_ipmc_remove(unit, &removed));
            return bcm_multicast_destroy(unit, removed.group);
        });
    }
};

// Holds one table that both ways share. Filling and emptying go through the driver, while a batch
// renews entries by either way and ends with the same entries. The sides hold `this`, so the table
// must outlive them and may not move.
template<typename Kind>
class Table {
public:
    Side side(Way way, u32 size)
    {
        const bool is_driver = way == Way::ThroughKel;
        return {(is_driver ? "driver, " : "SDK alone, ") + std::to_string(size), [this, size] { resize(size); },
                [this, is_driver] { return is_driver ? renew<Way::ThroughKel>() : renew<Way::StraightToSdk>(); }};
    }

private:
    // So many entries are renewed, whatever the table's size.
    static constexpr u32 batch_size = 64;

    // Entries come and go at the end until the count is right, so numbers 0 to size - 1 are
    // present. On a table that already has the size, both loops do nothing, which makes repeated
    // prepares cheap.
    void resize(u32 size)
    {
        while (m_size < size)
            m_kind.add(m_size++);
        while (m_size > size)
            m_kind.remove(--m_size);
        sim::settle();
        require_in_chip(size);

        // Spreads the 64 numbers evenly: for 100 entries they are 0, 1, 3, 4 and so on up to 98,
        // and for 16,000 they lie 250 apart. A size below 64 would give duplicates.
        for (u32 i = 0; i < batch_size; ++i)
            m_renewed[i] = i * size / batch_size;
        // The generator has its default seed, so the order is the same each time for a given size.
        // Otherwise the two sides would renew entries in different orders and their SDK calls
        // would differ.
        std::shuffle(m_renewed.begin(), m_renewed.end(), std::mt19937());
    }

    // The way is a template argument, so the choice costs nothing in the timed loop. One operation
    // is a removal together with its addition.
    template<Way Taken>
    int renew()
    {
        for (const u32 number : m_renewed) {
            Taken == Way::ThroughKel ? m_kind.remove(number) : m_kind.sdk_remove(number);
            // The count is checked without a settle, so the chip must have changed when the call
            // returns. A removal that did nothing cannot pass as a quick one.
            require_in_chip(m_size - 1);
            Taken == Way::ThroughKel ? m_kind.add(number) : m_kind.sdk_add(number);
            require_in_chip(m_size);
        }
        sim::settle();
        return batch_size;
    }

    void require_in_chip(u32 size) const
    {
        require(Kind::in_chip() == m_from_start_up + size, "the chip has the entries that it was given");
    }

    Kind m_kind;
    // Declared after m_kind, so entries that the box or the kind's own set-up put in the chip are
    // counted here and not taken for the table's.
    size_t m_from_start_up = Kind::in_chip();
    u32 m_size = 0;
    std::array<u32, batch_size> m_renewed{};
};

// The table is small, so that the SDK's searches do not hide the driver's work.
template<typename Kind>
double over_floor()
{
    constexpr u32 size = 100;
    Table<Kind> table;
    const Side driver = table.side(Way::ThroughKel, size);
    const Side floor = table.side(Way::StraightToSdk, size);
    // The calls are compared before anything is timed, so a floor that does other work than the
    // driver gives no figure.
    require_same_sdk_calls(driver, floor);
    return time_ratio(driver, floor);
}

template<typename Kind>
double growth(u32 large, u32 small)
{
    // Both sizes use one table, which grows and shrinks between turns, outside the timed part. The
    // SDK's own time is included in both sides.
    Table<Kind> table;
    return time_ratio(table.side(Way::ThroughKel, large), table.side(Way::ThroughKel, small));
}

// The driver's share is what is left when the same SDK calls on the same table are taken off.
template<typename Kind>
double growth_of_share(u32 large, u32 small)
{
    Table<Kind> table;
    const std::vector<Side> sides = {table.side(Way::ThroughKel, large), table.side(Way::StraightToSdk, large),
                                     table.side(Way::ThroughKel, small), table.side(Way::StraightToSdk, small)};
    require_same_sdk_calls(sides[0], sides[1]);
    const std::vector<double> times = best_times(sides);
    // Otherwise the division below could give a negative ratio or divide by zero.
    require(times[0] > times[1] && times[2] > times[3], "the driver's share stands out from the noise");
    // If the driver takes 900 and 600 ns and the SDK alone 500 and 400, the shares are 400 and 200
    // and the growth is 2.
    return (times[0] - times[1]) / (times[2] - times[3]);
}

} // namespace

double route_floor()
{
    return over_floor<Routes>();
}

double mac_floor()
{
    return over_floor<Macs>();
}

double route_growth()
{
    // The table grows 16 times, while the bound in main.cpp lets the time only double, so a walk
    // over all routes that dominates the time would miss it.
    return growth<Routes>(16'000, 1'000);
}

double mac_growth()
{
    return growth<Macs>(16'000, 1'000);
}

double acl_growth()
{
    // Here the table grows 20 times, and the bound of 2 applies to the driver's share alone.
    return growth_of_share<Rules>(2'000, 100);
}

double stream_growth()
{
    return growth_of_share<Streams>(2'000, 100);
}

} // namespace dax::bench
