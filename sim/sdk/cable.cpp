/*
 * Simulates the SDK's cable test: it refuses ports without copper in use, and otherwise answers
 * from the port's crossover mode, the findings entered in `cable_findings` and whether the port is
 * cabled, in that order.
 */
#include "sim/sdk/cable.h"

#include "sim/kel/board.h"
#include "sim/sdk/port_mode.h"

using namespace sim;

bcm_port_cable_diag_t sim::whole_cable(bcm_cable_state_t state, int length_m)
{
    bcm_port_cable_diag_t finding{.state = state, .pair_count = BCM_CABLE_PAIRS};
    finding.pair_state.fill(state);
    finding.pair_length.fill(length_m);
    return finding;
}

// The PHY tests only a jack that is in use, and tells the pairs apart only while it does not swap them.
int bcm_port_cable_diag(int unit, int port, bcm_port_cable_diag_t* result)
{
    SDK_PORT_CALL(unit, port);
    const PanelPort* const panel = panel_port_at(unit, port);
    const PortMode& mode = port_mode(unit, port);
    if (!panel || panel->connector == Connector::Cage || !(mode.media_in_use & BCM_MEDIUM_COPPER))
        return BCM_E_UNAVAIL;

    // A port in another mode than normal reports unknown even if a finding was entered for it, and
    // an entered finding outweighs the mere presence of a cable.
    if (mode.mdix != BCM_MDIX_NORMAL)
        *result = whole_cable(BCM_CABLE_UNKNOWN, 0);
    else if (const auto finding = cable_findings[unit].find(port); finding != cable_findings[unit].end())
        *result = finding->second;
    else if (port_state[unit].cabled.contains(port))
        *result = whole_cable(BCM_CABLE_OK, sound_cable_length_m);
    else
        *result = whole_cable(BCM_CABLE_OPEN, 0);
    return BCM_E_NONE;
}
