// The link state machine: decides whether a port has carrier, and tells KEL when that changes.
#include "bcm_dax/port/internal.h"
#include "kel/event.h"

#include <optional>

namespace dax {

namespace {

// A module needs some seconds in its cage before its EEPROM can be trusted.
constexpr u32 sightings_before_acceptance = 4;
// Counted in link checks, not seconds: eth_check_link takes one off cable_diag_wait at each check
// that reaches its countdown, whether the timer or an interrupt caused it.
constexpr u32 checks_between_cable_diagnoses = 10;

// By unit and chip port: how many checks have seen a new module and passed it over.
std::array<std::array<u32, max_chip_ports>, max_units> sfp_detect_skip;

// The two differ when the PHY has a link but the module reports no signal: link is then false and
// phy_link is not 0. A combo port with a medium slot is judged by phy_link, other ports by link.
struct LinkReading {
    bool link; // the PHY has a link and the module a signal
    int phy_link;
};

void report_presence(const net_device& dev, SfpChange change)
{
    const SfpPresenceEvent event = {dev.ifindex, change};
    KEL_hwEventInvoke(KEL_HW_EVENT_SFP_PRESENCE, &event, sizeof(event));
}

void forget_module(net_device& dev)
{
    DAX_NOTICE(Port, "***** SFP %s on %s *****", "removed", dev.name);
    // cage_has_settled still answers true after a removal, so lacks_module can find the cage empty
    // in the same check and the carrier need not wait for the next one to go down.
    current_medium(*priv_of(dev)).IF_SFP_EXIST = 0;
    com_dax_sfp_detect(dev, SfpChange::Removed);
    report_presence(dev, SfpChange::Removed);
}

// A stack cannot wait for its modules.
void sight_new_module(net_device& dev)
{
    dev_priv_t& port = *priv_of(dev);
    u32& sightings = sfp_detect_skip[port.swi_unit][port.swi_port];
    // From a count of 0, four checks raise it to 4 and the fifth accepts the module and sets it
    // back to 0. On a stacking port the first check accepts it.
    if (sightings != sightings_before_acceptance && !is_stacking(dev)) {
        ++sightings;
    } else {
        DAX_NOTICE(Port, "***** SFP %s on %s *****", "detected", dev.name);
        current_medium(port).IF_SFP_EXIST = 1;
        call_slot(switch_drv.swd_sfp_detect_guard, dev, 1);
        com_dax_sfp_detect(dev, SfpChange::Inserted);
        call_slot(switch_drv.swd_sfp_detect_guard, dev, 0);
        sightings = 0;
        report_presence(dev, SfpChange::Inserted);
    }
    DAX_NOTICE(Port, "%s mautype %d, sfp_detect_skip=%d", dev.name, current_medium(port).mau, sightings);
}

// False while the cage holds a module that was not known before this check: its link is for a later one.
bool cage_has_settled(net_device& dev)
{
    SfpPresence presence{};
    com_dax_sfp_exist_get(dev, presence);
    const bool known = current_medium(*priv_of(dev)).IF_SFP_EXIST;
    if (presence == SfpPresence::Absent && known) {
        forget_module(dev);
    } else if (presence == SfpPresence::Present && !known) {
        sight_new_module(dev);
        return false;
    }
    return true;
}

std::optional<LinkReading> read_link(net_device& dev, LinkCause cause)
{
    const dev_priv_t& port = *priv_of(dev);
    // Without a module, or on a split port, no signal is read: signal keeps its initial Received
    // and the PHY alone decides the link.
    const bool has_signal_line = current_medium(port).IF_SFP_EXIST && !port.split_port;
    SfpSignal signal = SfpSignal::Received;
    int phy_link = 0;
    int status = has_signal_line ? com_dax_sfp_los_get(dev, signal) : 0;
    status |= call_slot(switch_drv.swd_link_status_get, dev, cause, phy_link);

    const bool has_signal = signal == SfpSignal::Received;
    if (has_signal_line)
        DAX_DEBUG(Port, "unit=%d port=%d los_stat=%lu  link_los=%d link_phy=%d ", port.swi_unit, port.swi_port, signal,
                  has_signal, phy_link);
    else
        DAX_DEBUG(Port, "unit=%d port=%d  link=%d rv=%d", port.swi_unit, port.swi_port, phy_link, status);
    // No reading is not the same as no link: eth_check_link stops on nullopt, so the carrier, the
    // delay and the cable countdown stay as they were.
    if (status < 0) {
        DAX_ERR(Port, " port %s", dev.name);
        return std::nullopt;
    }
    return LinkReading{has_signal && phy_link, phy_link};
}

void restart_delay_on_change(net_device& dev, bool link)
{
    dev_priv_t& port = *priv_of(dev);
    LinkDelayWords& delay = port.link_delay;
    DAX_DEBUG(Port, "dev:%s, port_type:%d, carrier:%d link:%d", dev.name, port.media, netif_carrier_ok(&dev), link);
    DAX_DEBUG(Port, "dev:%s, LINK_DELAY_PREPORTSTA(dev):%d, port_stat:%d LINK_DELAY_TIME(dev):%d", dev.name,
              delay.LINK_DELAY_PREPORTSTA, link, delay.LINK_DELAY_TIME);
    // A change during the countdown starts it afresh. With LINK_DELAY_CFG at 3, a link that comes
    // up sets LINK_DELAY_TIME to 3 and the port timer takes one off each second; a drop seen at 1
    // sets it back to 3.
    if (delay.LINK_DELAY_PREPORTSTA != link) {
        delay.LINK_DELAY_RUN = 1;
        delay.LINK_DELAY_TIME = delay.LINK_DELAY_CFG;
        delay.LINK_DELAY_PREPORTSTA = link;
    }
}

// The carrier can be off without the link having changed, so waiting must itself start the countdown.
bool delay_has_run_out(LinkDelayWords& delay)
{
    const bool waiting = delay.LINK_DELAY_TIME != 0;
    delay.LINK_DELAY_RUN = waiting;
    // Loaded again for the next time, so a later rise of the carrier waits the full delay even if
    // the link has not changed meanwhile. A LINK_DELAY_CFG of 0 loads no wait.
    if (!waiting)
        delay.LINK_DELAY_TIME = delay.LINK_DELAY_CFG;
    return !waiting;
}

// May change the current medium. KEL must see the old medium's link go down before the new one's comes up.
bool combo_link(net_device& dev, int phy_link)
{
    const LinkWords& words = priv_of(dev)->link;
    int changed = 0;
    switch_drv.swd_combo_media_get(dev, phy_link, changed);
    const bool carrier = netif_carrier_ok(&dev);
    if (!carrier || !(changed || words.media_chg_process))
        return phy_link;
    DAX_DEBUG(Port, "combo! dev:%s, link_media_chg:%d, media_chg_process:%d carrier:%d", dev.name, changed,
              words.media_chg_process, carrier);
    // The carrier is still on, so this answer makes eth_check_link run link_went_down, which
    // clears media_chg_process and turns the carrier off. At the next check the carrier is off and
    // the PHY's own link is returned.
    return false;
}

// An RSPAN reflector runs in loopback and needs no module.
bool lacks_module(const net_device& dev)
{
    const dev_priv_t& port = *priv_of(dev);
    const if_media_t& medium = current_medium(port);
    if (!medium.IF_IS_SFP || medium.IF_SFP_EXIST || (port.mirror_info & mirror_reflector))
        return false;
    DAX_DEBUG(Port, "dev:%s, sfp:%d, sfp_exist:%d mirror_info:0x%lx", dev.name, medium.IF_IS_SFP, medium.IF_SFP_EXIST,
              port.mirror_info);
    return true;
}

// The diagnosis disturbs the link, so it runs before the carrier comes up. True if it ran.
bool diagnose_cable_once(net_device& dev)
{
    dev_priv_t& port = *priv_of(dev);
    CableDiagWords& diag = port.cable_diag;
    if (!switch_drv.swd_cable_diag || current_medium(port).IF_IS_SFP || diag.cable_diag_done ||
        diag.cable_diag_wait != 0 || !diag.cableDiagNoShut)
        return false;
    switch_drv.swd_cable_diag(dev, diag.cable_diag_result, 1);
    // While this is set, later checks pass the diagnosis over and go on to the link delay. The
    // check that ran it ends in link_came_up with the carrier still off.
    diag.cable_diag_done = 1;
    diag.cable_diag_wait = checks_between_cable_diagnoses;
    DAX_NOTICE(Port, " port %s , cable_diag_check", dev.name);
    return true;
}

void record_transition(net_device& dev, bool up)
{
    SpeedCode speed = SpeedCode::None;
    DuplexCode duplex = DuplexCode::None;
    call_slot(switch_drv.swd_speed_duplex_get, dev, speed, duplex);
    if_media_t& medium = current_medium(*priv_of(dev));
    medium.IF_LINK_DOWN = !up;
    medium.IF_LINK_SPEED = speed;
    medium.IF_LINK_DUPLEX = duplex;
    call_slot(switch_drv.swd_led_set, dev, up);
    if (up)
        DAX_NOTICE(Port, "port: %s link status up, link:%d ,speed:%ld,duplex:%ld", dev.name, up, speed, duplex);
    else
        DAX_NOTICE(Port, "port: %s link status down, link:%d ,speed:%ld,duplex:%ld", dev.name, up, speed, duplex);
}

// Each early return leaves the carrier off, so while the link stays up the next check calls this
// again. That is how the diagnosis, and then the delay, get their turns before the carrier comes
// on.
void link_came_up(net_device& dev)
{
    dev_priv_t& port = *priv_of(dev);
    port.link.media_chg_process = 0;
    if (diagnose_cable_once(dev) || !delay_has_run_out(port.link_delay))
        return;
    if (port.split_port && dax_get()->bsp->first_scard_slot == 0)
        call_slot(switch_drv.swd_qsfp_link_up, dev);
    if (is_shut(port)) {
        DAX_ERR(Port, " port %s , shutdown", dev.name);
        return;
    }

    record_transition(dev, true);
    port.link_status = 1;
    carrier_up(dev);
    report_link_state(dev, true);
    call_slot(switch_drv.swd_link_notify, dev, 0);
    call_slot(switch_drv.swd_link_change_notify, dev, 0);
}

void link_went_down(net_device& dev)
{
    priv_of(dev)->link.media_chg_process = 0;
    record_transition(dev, false);
    take_carrier_down(dev);
    call_slot(switch_drv.swd_link_change_notify, dev, 1);
    report_link_state(dev, false);
    call_slot(switch_drv.swd_link_notify, dev, 1);
}

} // namespace

void take_carrier_down(net_device& dev)
{
    priv_of(dev)->link_status = 0;
    carrier_down(dev);
}

// Acts on the carrier just where it differs from the link worked out here, so a repeated check of
// a steady link leaves it alone.
void eth_check_link(net_device& dev, LinkCause cause)
{
    dev_priv_t& port = *priv_of(dev);
    DAX_DEBUG(Port, " intr_type:%d ,port:%d, sfp:%d", cause, port.swi_port, current_medium(port).IF_IS_SFP);
    if (!port.active) {
        DAX_NOTICE(Port, "%s is invalid*****", dev.name);
        return;
    }
    if (current_medium(port).IF_IS_SFP && !cage_has_settled(dev))
        return;
    // The loss-of-signal paths stop the port sending with dev_fiber_down_set(dev, false), and the
    // check they queue must not undo that at once. So sending resumes at a poll, and not on a shut
    // port.
    if (!is_shut(port) && cause == LinkCause::Poll && !port.fibre.fiber_up)
        dev_fiber_down_set(dev, true);

    const std::optional<LinkReading> reading = read_link(dev, cause);
    if (!reading)
        return;
    restart_delay_on_change(dev, reading->link);
    if (port.link.port_force_up_flag) {
        DAX_ERR(Port, " port %s , port_force_up_flag=1", dev.name);
        return;
    }
    // Runs before link_came_up, so a diagnosis made in this check keeps its full wait of 10; the
    // next check leaves 9.
    if (port.cable_diag.cable_diag_done && port.cable_diag.cable_diag_wait > 0)
        --port.cable_diag.cable_diag_wait;

    const bool link = port.combo && switch_drv.swd_combo_media_get ? combo_link(dev, reading->phy_link) : reading->link;
    // combo_link may have switched the current medium, so lacks_module has to be asked after it
    // and not before.
    const bool up = !lacks_module(dev) && link;
    if (up && !netif_carrier_ok(&dev))
        link_came_up(dev);
    else if (!up && netif_carrier_ok(&dev))
        link_went_down(dev);
}

} // namespace dax
