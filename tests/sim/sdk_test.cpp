// The simulated SDK: what a sweep compares, a virtual port that answers as a front port does, and what a field group
// has room for.
#include "sdk/field.h"
#include "sdk/ipmc.h"
#include "sdk/l3.h"
#include "sdk/link.h"
#include "sdk/multicast.h"
#include "sdk/port.h"
#include "sdk/vlan.h"
#include "sim/sdk/field_state.h"
#include "sim/sdk/multicast.h"
#include "sim/sdk/vxlan.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

// The snapshot compares the state at its creation with the state when changed_tables is called.
// One change is to a port on unit 0's side of the API, the other to a whole unit; negating the
// current IPMC flag makes it a real change whatever the flag was.
TEST_F(TwoChipSwitch, SnapshotsSeeSettingsOfPortsAndUnits)
{
    const sim::ChipSnapshot before;
    ASSERT_EQ(bcm_esw_port_link_force_set(0, chip_port("eth1101").port, 1), BCM_E_NONE);
    ASSERT_EQ(bcm_ipmc_enable(1, !sim::multicast_state[1].ipmc_enabled), BCM_E_NONE);
    EXPECT_THAT(before.changed_tables(), ElementsAre("IPMC enabled", "forced link"));
}

// Adds one VXLAN port to unit 0 alone, so a test can address the same gport on unit 1 and see it
// refused.
class VirtualPort : public TwoChipSwitch {
protected:
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        ASSERT_EQ(sim::vxlan_state[0].ports.add(port, {sim::first_vpn, {}}), BCM_E_NONE);
    }

    static constexpr bcm_gport_t port = bcm_gport(sim::gport_kind_vxlan_port, 1);
};

TEST_F(VirtualPort, ControlsReadBack)
{
    // Starting from -1 shows that the 0 read back was written by the call and is the control's
    // initial value.
    int value = -1;
    ASSERT_EQ(bcm_port_control_get(0, port, bcmPortControlIP4, &value), BCM_E_NONE);
    EXPECT_EQ(value, 0);
    ASSERT_EQ(bcm_port_control_set(0, port, bcmPortControlIP4, 1), BCM_E_NONE);
    ASSERT_EQ(bcm_port_control_get(0, port, bcmPortControlIP4, &value), BCM_E_NONE);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(bcm_port_control_get(1, port, bcmPortControlIP4, &value), BCM_E_PARAM)
        << "the other chip has no such port";
}

TEST_F(VirtualPort, RefusesUnknownMembershipChecks)
{
    constexpr u32 virtual_egress = BCM_PORT_VLAN_MEMBER_EGRESS | BCM_PORT_VLAN_MEMBER_VIRTUAL;
    EXPECT_EQ(bcm_port_vlan_member_set(0, port, virtual_egress), BCM_E_NONE);
    EXPECT_EQ(sim::vxlan_state[0].ports.find(port)->member_checks, virtual_egress);
    // An unknown flag must be refused without touching the stored checks, which the next line
    // compares with the earlier value.
    EXPECT_EQ(bcm_port_vlan_member_set(0, port, 0x80), BCM_E_PARAM);
    EXPECT_EQ(sim::vxlan_state[0].ports.find(port)->member_checks, virtual_egress);
    // The port here is a plain port number, not a VXLAN gport, so the virtual check does not apply
    // to it.
    EXPECT_EQ(bcm_port_vlan_member_set(0, 1, BCM_PORT_VLAN_MEMBER_VIRTUAL), BCM_E_PARAM) << "a front port";
}

// Builds a qualifier set from bare numbers, so a test can spell out exactly what a group has room
// for.
constexpr bcm_field_qset_t qset_of(std::initializer_list<u32> qualifiers)
{
    bcm_field_qset_t qset{};
    for (const u32 qualifier : qualifiers)
        qset.add(qualifier);
    return qset;
}

// A qualifier outside the group's set answers -4, as it would on a chip whose key has no room for that field.
TEST_F(TwoChipSwitch, AFieldGroupMatchesOnlyWhatItsSetHolds)
{
    constexpr u32 in_ports = 13;
    constexpr u32 outer_tag = 17; // holds the outer VLAN id and priority
    constexpr u32 src_ip = 9;
    int group = 0;
    ASSERT_EQ(bcm_field_group_create(0, qset_of({BCM_FIELD_QUALIFY_STAGE_INGRESS, in_ports, outer_tag}), 1, &group),
              BCM_E_NONE);
    int entry = 0;
    ASSERT_EQ(bcm_field_entry_create(0, group, &entry), BCM_E_NONE);
    EXPECT_EQ(bcm_field_qualify_InPorts(0, entry, {}, {}), BCM_E_NONE);
    // The VLAN id and the priority both pass on the strength of the single outer tag qualifier.
    // The inner VLAN id below, given the same value and mask, fails because the set lacks its
    // field.
    EXPECT_EQ(bcm_field_qualify_OuterVlanId(0, entry, 10, 0xfff), BCM_E_NONE);
    EXPECT_EQ(bcm_field_qualify_OuterVlanPri(0, entry, 3, 7), BCM_E_NONE);
    EXPECT_EQ(bcm_field_qualify_InnerVlanId(0, entry, 10, 0xfff), BCM_E_PARAM);
    EXPECT_EQ(bcm_field_qualify_SrcIp(0, entry, 1, ~0U), BCM_E_PARAM);
    const u8 mac[6] = {};
    EXPECT_EQ(bcm_field_qualify_DstMac(0, entry, mac, mac), BCM_E_PARAM);

    int range = 0;
    // Creating a range or a data field succeeds on its own, whatever the group holds. The set is
    // consulted only when an entry of the group tries to use one, and then both are refused.
    ASSERT_EQ(bcm_field_range_create(0, &range, BCM_FIELD_RANGE_OUTER_VLAN, 2, 9), BCM_E_NONE);
    EXPECT_EQ(bcm_field_qualify_RangeCheck(0, entry, range, 0), BCM_E_PARAM);
    bcm_field_data_qualifier_t field = {.offset = 14, .length = 2};
    ASSERT_EQ(bcm_field_data_qualifier_create(0, &field), BCM_E_NONE);
    const u8 bytes[2] = {1, 2};
    EXPECT_EQ(bcm_field_qualify_data(0, entry, field.id, bytes, bytes, 2), BCM_E_PARAM);
    // A refused qualifier must leave nothing in the entry's staged fields, or a later install
    // could match on it.
    EXPECT_FALSE(sim::field_state[0].entries.find(entry)->staged.has(sim::Field::SrcIp));

    // This set leaves out the input ports and the outer tag. That InPorts still succeeds
    // afterwards shows that setting the group's set adds to it instead of replacing it.
    bcm_field_qset_t more = qset_of({src_ip, 26});
    // The data field goes in by the id that its creation filled in, not by a fixed qualifier
    // number.
    ASSERT_EQ(bcm_field_qset_data_qualifier_add(0, &more, field.id), BCM_E_NONE);
    ASSERT_EQ(bcm_field_group_set(0, group, more), BCM_E_NONE);
    EXPECT_EQ(bcm_field_qualify_SrcIp(0, entry, 1, ~0U), BCM_E_NONE);
    EXPECT_EQ(bcm_field_qualify_RangeCheck(0, entry, range, 0), BCM_E_NONE);
    EXPECT_EQ(bcm_field_qualify_data(0, entry, field.id, bytes, bytes, 2), BCM_E_NONE);
    EXPECT_EQ(bcm_field_qualify_InPorts(0, entry, {}, {}), BCM_E_NONE) << "what the group had stays";
    // No entry has this id, and that is answered as not found, distinct from the parameter error
    // for a field outside the set.
    EXPECT_EQ(bcm_field_qualify_SrcIp(0, entry + 1, 1, ~0U), BCM_E_NOT_FOUND);
}

// Derived from the interface's id: nothing is looked up.
TEST_F(TwoChipSwitch, AnEncapsulationIsItsInterfacesId)
{
    bcm_l3_intf_t intf = {.l3a_vid = 10};
    ASSERT_EQ(bcm_l3_intf_create(1, &intf), BCM_E_NONE);
    // The interface exists on unit 1 only. The cases go on to ask unit 0 for it, then for the next
    // id with another group, then for id 0, and in each the answer is the id passed in.
    for (const auto& [unit, group, id] :
         {std::tuple{1, 0, intf.l3a_intf_id}, {0, 0, intf.l3a_intf_id}, {1, 5, intf.l3a_intf_id + 1}, {0, 0, 0}}) {
        // Reset to -1 for each case, so a call that succeeds without writing its result is
        // noticed.
        int encapsulation = -1;
        EXPECT_EQ(bcm_multicast_l3_encap_get(unit, group, 0, id, &encapsulation), BCM_E_NONE) << id;
        EXPECT_EQ(encapsulation, id);
    }
    // A negative id is refused, and the 7 shows that the output is left alone on failure.
    int encapsulation = 7;
    EXPECT_EQ(bcm_multicast_l3_encap_get(1, 0, 0, -1, &encapsulation), BCM_E_PARAM);
    EXPECT_EQ(encapsulation, 7);
}

} // namespace
} // namespace dax::test
