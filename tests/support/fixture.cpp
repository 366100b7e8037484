/*
 * Shared support for tests that drive a simulated switch. It starts a box and discards the noise
 * of booting, turns panel names into devices, records and chip ports, and sends commands and
 * frames through the simulated entry points. The helpers that send commands or frames settle the
 * simulation before returning, so a test sees finished effects and not queued work. At teardown
 * the fixture checks that no references, locks, buffers or files are left.
 */
#include "tests/support/fixture.h"

#include "common/device.h"
#include "common/log.h"
#include "sim/kel/cage.h"
#include "sim/kel/hwapi.h"
#include "sim/kernel/files.h"
#include "sim/sdk/port.h"

namespace dax::test {

std::vector<std::string> board_names()
{
    std::vector<std::string> names;
    for (const sim::BoardModel& model : sim::board_models())
        names.push_back(model.name);
    return names;
}

// Console output and events from booting are dropped after settling, so what a test later collects
// comes from its own actions.
void Switch::start(std::string_view board)
{
    sim::start_box(board);
    sim::settle();
    sim::take_console();
    sim::clear_events();
}

// The order matters: injected faults are cleared first so that remaining work runs without them,
// and settling comes before the leak check because queued work may still hold references. The
// console is printed last, so that a leak found here also counts as a failure and shows it.
void Switch::TearDown()
{
    sim::clear_faults();
    sim::settle();
    expect_nothing_held();
    if (HasFailure())
        std::cout << "Console:\n" << sim::take_console() << '\n';
}

void expect_nothing_held()
{
    EXPECT_THAT(sim::leaked_device_references(), IsEmpty());
    EXPECT_THAT(sim::held_locks(), IsEmpty());
    EXPECT_EQ(sim::live_skbs(), 0U);
    EXPECT_EQ(sim::open_files(), 0U);
}

// Stops with the missing name in place of returning null, so callers can use the reference
// unchecked. This relies on sim::stop not returning, since dev is dereferenced right after it.
net_device& device(std::string_view name)
{
    net_device* const dev = sim::find_device(name);
    if (!dev)
        sim::stop("the test names the device " + std::string(name) + ", which does not exist");
    return *dev;
}

u32 ifindex_of(std::string_view name)
{
    return device(name).ifindex;
}

dev_priv_t& record_of(std::string_view name)
{
    // A device without a record is told apart from a missing one, which device() has already
    // reported by its own message.
    if (!has_priv(device(name)))
        sim::stop("the test wants the record of " + std::string(name) + ", which has none");
    return *priv_of(device(name));
}

const sim::PanelPort& panel_port(std::string_view name)
{
    const sim::PanelPort* const port = sim::find_panel_port(name);
    if (!port)
        sim::stop("the test names the port " + std::string(name) + ", which is not on the panel");
    return *port;
}

sim::ChipPort chip_port(std::string_view name)
{
    return {panel_port(name).unit, panel_port(name).chip_port};
}

const sim::PortSetup& chip_setup(std::string_view port)
{
    return sim::port_setup(chip_port(port).unit, chip_port(port).port);
}

int port_control(std::string_view name, int control)
{
    const auto [unit, port] = chip_port(name);
    return sim::port_state[unit].controls.get({port, control});
}

// Only the User entry receives the span with its length; the other three get a bare pointer, so
// the record must be as large as the command expects. The status is the handler's direct answer,
// and settling afterwards finishes work the command started without changing it.
int send_command(Entry entry, Command command, Interface interface, std::span<u8> record)
{
    const u32 number = number_of(command);
    int status = 0;
    switch (entry) {
    case Entry::Set: status = sim::hwapi_set(number, interface.ifindex, record.data()); break;
    case Entry::Get: status = sim::hwapi_get(number, interface.ifindex, record.data()); break;
    case Entry::Del: status = sim::hwapi_del(number, interface.ifindex, record.data()); break;
    case Entry::User: status = sim::hwapi_ioctl(number, interface.ifindex, record); break;
    }
    sim::settle();
    return status;
}

VlanList vlan_list(std::initializer_list<u32> vlans)
{
    VlanList list{};
    for (const u32 vlan : vlans)
        list.add(vlan);
    return list;
}

// Both ends are included: 2 to 4 gives three VLANs. A first above last gives an empty list.
VlanList vlan_range(u32 first, u32 last)
{
    VlanList list{};
    for (u32 vlan = first; vlan <= last; ++vlan)
        list.add(vlan);
    return list;
}

void bring_up(std::initializer_list<std::string_view> ports)
{
    for (const std::string_view name : ports) {
        const sim::PanelPort& port = panel_port(name);
        // A transceiver the test has already plugged in is kept; only an empty cage gets a fitting
        // one.
        if (port.connector == sim::Connector::Cage && !sim::cage_of(port).transceiver)
            sim::set_transceiver(port, sim::fitting_transceiver(port));
        sim::set_panel_cable(port, true);
        // Activation is sent only to inactive ports, while the shutdown state is cleared on each
        // port named, so the helper can be called again for ports already in use.
        if (!record_of(name).active) {
            EXPECT_EQ(set(Command::PortActive, device(name)), 0);
        }
        EXPECT_EQ(set(Command::Shutdown, device(name), 0U), 0);
    }
    const auto has_carrier = [](std::string_view name) { return netif_carrier_ok(&device(name)); };
    constexpr int patience_s = 10;
    // Advances one simulated second at a time and ends early once all ports have carrier. Running
    // out of the 10 seconds is not reported here, so a test that depends on the link has to notice
    // its absence itself.
    for (int waited = 0; waited < patience_s && !std::all_of(ports.begin(), ports.end(), has_carrier); ++waited)
        sim::advance(1s);
    sim::clear_events();
}

Outcome receive(std::string_view port, const Frame& frame)
{
    const sim::ChipPort entry = chip_port(port);
    const sim::Fate fate = sim::receive(entry.unit, entry.port, frame);
    // Settling comes before the fate is turned into an outcome, so handling that was deferred on
    // arrival has finished by then.
    sim::settle();
    return sim::outcome_of(fate);
}

Outcome transmit(std::string_view device_name, const Frame& frame, const pkt_info_t& annotation)
{
    // Throws away frames recorded earlier; otherwise they would be merged into this outcome.
    sim::take_sent();
    sk_buff* const skb = sim::make_skb(frame);
    skb->pkt_info = annotation;
    sim::transmit(&device(device_name), skb);
    sim::settle();

    Outcome outcome;
    // One buffer may leave as several frames. Their output ports are merged into one outcome, and
    // the last part that has a CPU queue sets the queue; parts without one leave it as it was.
    for (const sim::Sent& sent : sim::take_sent()) {
        Outcome part = sim::outcome_of(sent.fate);
        outcome.out.merge(part.out);
        if (part.cpu_queue)
            outcome.cpu_queue = part.cpu_queue;
    }
    return outcome;
}

// An outcome with no output ports and no CPU queue is what a drop looks like, so comparing with it
// also rules out a trap.
Outcome dropped()
{
    return {};
}

Outcome trapped_on(int queue)
{
    return {.cpu_queue = queue};
}

Outcome forwarded_to(std::initializer_list<std::string> ports)
{
    return {.out = ports};
}

Outcome trapped_and_forwarded(int queue, std::initializer_list<std::string> ports)
{
    return {queue, ports};
}

// Both tables are filled completely, so no entry keeps a quieter level, whatever was set before.
void log_everything()
{
    dax_log_on_off.fill(1);
    dax_log_level.fill(static_cast<u32>(LogLevel::Debug));
}

} // namespace dax::test
