// The cable test of copper ports. It takes the link down, so in the no-shut mode it runs only when a link comes up,
// and requests get that result.
#include "bcm_dax/port/internal.h"
#include "sdk/cable.h"
#include "sdk/port_mode.h"

#include <algorithm>

namespace dax {

namespace {

// By the SDK's state.
constexpr std::array kel_pair_states = {PairState::Ok,           PairState::Open,      PairState::Short,
                                        PairState::OpenAndShort, PairState::Crosstalk, PairState::Unknown};

// The first panel ports measure too little.
constexpr u32 last_corrected_port = 16;
constexpr int correction_m = 2;

constexpr Range<int> pairs{0, BCM_CABLE_PAIRS};

// The sound pairs are one cable, so they get one length. A faulty pair keeps the distance to its fault.
void bcm_dax_cable_diag_date_adjust(bcm_port_cable_diag_t& found, bool corrected)
{
    int sum_m = 0;
    int sound_count = 0;
    for (const int pair : pairs) {
        if (found.pair_state[pair] == BCM_CABLE_OK) {
            sum_m += found.pair_length[pair];
            ++sound_count;
        }
    }
    for (const int pair : pairs) {
        if (sound_count != 0 && found.pair_state[pair] == BCM_CABLE_OK)
            found.pair_length[pair] = sum_m / sound_count;
    }
    if (corrected && found.pair_length != decltype(found.pair_length){}) {
        for (int& length_m : found.pair_length)
            length_m += correction_m;
    }
}

void translate(const bcm_port_cable_diag_t& found, CableDiagResult& result)
{
    const auto is_known = [](bcm_cable_state_t state) { return static_cast<u32>(state) < kel_pair_states.size(); };
    const bool usable = std::all_of(found.pair_state.begin(), found.pair_state.end(), is_known);
    for (const int pair : pairs) {
        result.length_m[pair] = static_cast<u32>(found.pair_length[pair]);
        result.state[pair] = usable ? kel_pair_states[found.pair_state[pair]] : PairState::None;
    }
}

bool has_chip_link(const dev_priv_t& port)
{
    int link = 0;
    bcm_port_link_status_get(port.swi_unit, port.swi_port, &link);
    return link != 0;
}

// A port that KEL has never given a mode runs as the PHY came up.
u32 configured_mdix(const dev_priv_t& port)
{
    const u32 mode = current_medium(port).IF_MDIX;
    return mode != 0 ? mode : BCM_MDIX_AUTO;
}

void set_no_shut(net_device& dev, bool on)
{
    CableDiagWords& diag = priv_of(dev)->cable_diag;
    diag.cableDiagNoShut = on;
    if (on)
        bcm_dax_cable_diag_check(dev, diag.cable_diag_result, 1);
    else
        diag.cable_diag_done = 0;
}

// Turns to the jack for the test, unless the cage is in use or the port is tied to it.
void set_no_shut_of_combo_cage(net_device& dev, bool on)
{
    const dev_priv_t& port = *priv_of(dev);
    const ComboMedium configured = port.combo_medium;
    if ((has_chip_link(port) && port.media == media_fibre) || configured == ComboMedium::Fibre)
        return;
    if (port.media == media_copper) {
        set_no_shut(dev, on);
        return;
    }
    if (bcm_dax_combo_port_medium_set(dev, ComboMedium::Copper) == -1)
        return;
    set_no_shut(dev, on);
    bcm_dax_combo_port_medium_set(dev, ComboMedium::Fibre);
    com_dax_port_duplex_set(dev, current_medium(port).IF_DUPLEX);
    bcm_dax_combo_port_medium_set(dev, configured);
}

} // namespace

int bcm_dax_cable_diag(const net_device* dev, CableDiagResult* result)
{
    if (!dev || !result) {
        DAX_ERR(Port, "Err diag\r\n");
        return 0;
    }
    *result = {};
    if (!is_local_port(*dev))
        return 0;

    const dev_priv_t& port = *priv_of(*dev);
    bcm_port_cable_diag_t found{};
    const int status = bcm_port_cable_diag(port.swi_unit, port.swi_port, &found);
    if (port.phy_type != PhyType::Bcm54640) {
        FAIL_IF(status < 0, Port, "Err rc:%d. ", status);
    } else if (!has_chip_link(port) && status == BCM_CABLE_E_NO_LINK) {
        DAX_ERR(Port, "Err rc:%d. ", status);
        return 0;
    }
    bcm_dax_cable_diag_date_adjust(found, port.usp_port <= last_corrected_port);
    translate(found, *result);
    return status;
}

int bcm_dax_cable_diag_check(net_device& dev, CableDiagResult& result, int forced)
{
    // A slot of the driver table, so its signature is fixed.
    if (!priv_of(dev))
        return -1;
    const dev_priv_t& port = *priv_of(dev);
    int link = 0;
    if (!forced)
        TRY_SDK_AS(0, bcm_port_link_status_get(port.swi_unit, port.swi_port, &link), Port, "Link get err: rc=%d. ", rv);
    DAX_NOTICE(Port, "port[%d], force[%d],link[%d],cableDiagNoShut[%d]", port.usp_port, forced, link,
               port.cable_diag.cableDiagNoShut);

    if (link && port.cable_diag.cableDiagNoShut) {
        result = port.cable_diag.cable_diag_result;
        DAX_NOTICE(Port, "get reserve cable diag data ok!");
    } else if (is_local_port(dev)) {
        bcm_port_mdix_set(port.swi_unit, port.swi_port, BCM_MDIX_NORMAL);
        bcm_dax_cable_diag(&dev, &result);
        bcm_port_mdix_set(port.swi_unit, port.swi_port, configured_mdix(port));
        DAX_NOTICE(Port, "get exact cable diag data ok!");
    } else {
        result = {};
    }
    return 0;
}

int cable_diag_no_shut_set(u32 on)
{
    for (net_device& dev : all_devices()) {
        if (!is_port(dev))
            continue;
        const dev_priv_t& port = *priv_of(dev);
        const bool is_on_combo_cage = port.combo && current_medium(port).IF_IS_SFP;
        (is_on_combo_cage ? set_no_shut_of_combo_cage : set_no_shut)(dev, on == kel_enabled);
    }
    return 0;
}

} // namespace dax
