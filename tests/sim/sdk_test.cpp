// The simulated SDK: what a sweep compares, and a virtual port that answers as a front port does.
#include "sdk/ipmc.h"
#include "sdk/l3.h"
#include "sdk/link.h"
#include "sdk/port.h"
#include "sdk/vlan.h"
#include "sim/sdk/multicast.h"
#include "sim/sdk/vxlan.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

TEST_F(TwoChipSwitch, SnapshotsSeeSettingsOfPortsAndUnits)
{
    const sim::ChipSnapshot before;
    ASSERT_EQ(bcm_esw_port_link_force_set(0, chip_port("eth1101").port, 1), BCM_E_NONE);
    ASSERT_EQ(bcm_ipmc_enable(1, !sim::multicast_state[1].ipmc_enabled), BCM_E_NONE);
    EXPECT_THAT(before.changed_tables(), ElementsAre("IPMC enabled", "forced link"));
}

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
    EXPECT_EQ(bcm_port_vlan_member_set(0, port, 0x80), BCM_E_PARAM);
    EXPECT_EQ(sim::vxlan_state[0].ports.find(port)->member_checks, virtual_egress);
    EXPECT_EQ(bcm_port_vlan_member_set(0, 1, BCM_PORT_VLAN_MEMBER_VIRTUAL), BCM_E_PARAM) << "a front port";
}

} // namespace
} // namespace dax::test
