// Start-up of the VLAN features.
#include "bcm_dax/vlan/xlate.h"
#include "common/status.h"
#include "sdk/vlan.h"

namespace dax {

namespace {

struct ControlValue {
    int control;
    int value;
};

// Translation is on in both directions from the start, while the lookups by subnet and by MAC
// address begin switched off.
constexpr ControlValue local_port_controls[] = {
    {BCM_VLAN_PORT_TRANSLATE_INGRESS, 1}, {BCM_VLAN_PORT_TRANSLATE_EGRESS, 1}, {BCM_VLAN_PORT_CLEARED_AT_START, 0},
    {BCM_VLAN_PORT_LOOKUP_SUBNET, 0},     {BCM_VLAN_PORT_LOOKUP_MAC, 0},
};

// The CPU's frames keep the VLAN that the driver gives them, whatever their addresses.
void init_cpu_port(const dev_priv_t& port)
{
    bcm_vlan_control_port_set(port.swi_unit, port.swi_port, BCM_VLAN_PORT_LOOKUP_MAC, 0);
    bcm_vlan_control_port_set(port.swi_unit, port.swi_port, BCM_VLAN_PORT_LOOKUP_SUBNET, 0);
}

int init_local_port(const net_device& dev)
{
    const dev_priv_t& port = *priv_of(dev);
    int rv = 0;
    // Each control is tried even after one has failed. The results are ORed and checked once, so
    // the number in the message may be a mix of several codes.
    for (const auto [control, value] : local_port_controls)
        rv |= bcm_vlan_control_port_set(port.swi_unit, port.swi_port, control, value);
    rv |= bcm_port_vlan_member_set(port.swi_unit, port.swi_port,
                                   BCM_PORT_VLAN_MEMBER_INGRESS | BCM_PORT_VLAN_MEMBER_EGRESS);
    FAIL_IF(rv != 0, Qinq, "Error, set vt_enable failed! rv= %d, ifindex =%d", rv, dev.ifindex);
    return 0;
}

} // namespace

int bcm_dax_vlan_init()
{
    // The shared tables and the replay semaphore come before the ports, so that they exist before
    // a command can make a setting.
    TRY(xlate_registry_init());
    TRY(nto1_init());
    TRY(replay_init());
    g_iVlanChipType = bcm_dax_switch_name_cmp();

    // Groups and the ports of other stack members match neither test and are passed over.
    for (const net_device& dev : all_devices()) {
        if (is_cpu_port(dev))
            init_cpu_port(*priv_of(dev));
        else if (is_local_port(dev))
            TRY(init_local_port(dev));
    }
    return 0;
}

} // namespace dax
