// The simulated SDK answers for a virtual port as it does for a front port.
#include "sdk/l3.h"
#include "sdk/port.h"
#include "sdk/vlan.h"
#include "sim/sdk/vxlan.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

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
