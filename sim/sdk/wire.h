// The chips as seen from outside: frames put on a port, and where they and the CPU's own frames end up.
#pragma once

#include "kernel/types.h"
#include "sdk/packet.h"
#include "sim/sdk/soc.h"

#include <compare>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

namespace sim {

// From the destination address to the last byte before the CRC.
using Frame = std::vector<u8>;

// Shorter frames are padded with zeros when they arrive and when they leave.
inline constexpr std::size_t min_frame_bytes = 60;

// Pairs of hex digits; colons and blanks are skipped. None if the text holds anything else, or no digit.
std::optional<Frame> parse_hex(std::string_view text);

struct ModulePort {
    int module = 0;
    int port = 0;
    auto operator<=>(const ModulePort&) const = default;
};

// What travels with a frame on a HiGig link.
struct StackHeader {
    u8 opcode = BCM_OPCODE_BROADCAST;
    ModulePort source{};
    ModulePort destination{}; // of a unicast frame
    u16 vlan = 1;
    u8 priority = 0;
    std::optional<int> source_trunk{};
    bool operator==(const StackHeader&) const = default;
};

// A frame that left the box. On a stacking port it has a header.
struct Exit {
    ChipPort port;
    Frame frame;
    std::optional<StackHeader> header{};
    bool operator==(const Exit&) const = default;
};

// A frame that a chip gave to the CPU. The reason word is 0 for ordinary delivery.
struct Trap {
    int unit = 0;
    int queue = 0;
    u32 reason = 0;
    bool operator==(const Trap&) const = default;
};

// Everything that became of one frame. Exits are sorted by port.
struct Fate {
    std::vector<Trap> traps{};
    std::vector<Exit> exits{};

    bool dropped() const { return traps.empty() && exits.empty(); }
    std::optional<int> cpu_queue() const; // of the first trap
    std::vector<ChipPort> exit_ports() const;
    bool operator==(const Fate&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ChipPort& port);
std::ostream& operator<<(std::ostream& out, const StackHeader& header);
std::ostream& operator<<(std::ostream& out, const Fate& fate);

// A front-panel port carries frames only while it is enabled and has a cable. None has one at first.
void set_cable(int unit, int port, bool plugged);
// A plug in place of the cable returns what the port sends.
void set_loopback_plug(int unit, int port, bool plugged);
// The next frames that the port sends get nowhere.
void lose_frames(int unit, int port, u32 count);

// A frame arrives, from another stack member if it has a header. What is trapped reaches the driver when the scheduler
// next runs.
Fate receive(int unit, int port, const Frame& frame, const std::optional<StackHeader>& header = {});

// A frame that bcm_tx accepted.
struct Sent {
    int unit = 0;
    Frame frame;
    bcm_pkt_t descriptor; // its pointers are stale
    Fate fate;
};

// What the CPU has sent since the last call, oldest first.
std::vector<Sent> take_sent();

// In between, frames still leave but the driver is not told that they have.
void withhold_transmit_completions();
void release_transmit_completions();

// A receive descriptor with its frame, for what no frame on a port can bring about.
struct Delivery {
    Frame frame;
    bcm_pkt_t descriptor; // the SDK fills in the pointers and the length
    bool has_skb = true;
};

// The ordinary delivery of a tagged frame that came in on this port, to be changed and then injected.
Delivery delivery_from(int unit, int port, const Frame& frame);
// Puts it on the unit's receive ring. Fails, losing the frame, if reception is not started or the frame is too long for
// a buffer.
bool inject(int unit, Delivery delivery);
// What the driver has registered for received frames, or null.
bcm_rx_handler_t receive_handler(int unit);
// How many received frames the driver has declined to take.
unsigned declined_deliveries();

} // namespace sim
