// Frames of 64 bytes between the SDK and the kernel's stack.
#include "bcm_dax/net/net.h"
#include "bench/figures.h"
#include "bench/measure.h"
#include "common/wire.h"
#include "sim/kel/interface.h"
#include "sim/sdk/vlan_translate.h"
#include "tests/support/groups.h"

namespace dax::bench {
namespace {

using sim::Frame;

constexpr char port_name[] = "eth1101";
// With first_vlan the translated VLANs are 2 to 4001, which leaves 4002 free as the provider's
// VLAN, still within the valid ids.
constexpr u32 crowd = 4'000;
constexpr u16 first_vlan = 2;

// Fewer than the driver can have in flight.
constexpr int burst = 16;

void nothing() {}

Frame frame_in(u16 vlan)
{
    const Frame frame = test::ethernet().tag(vlan).ipv4().udp(1000, 2000);
    // The frame is built without its CRC, so it must have 60 bytes here.
    require(frame.size() + BCM_CRC_BYTES == 64, "the frame has 64 bytes");
    return frame;
}

// Receiving. The frames are given straight to the SDK's receive handler: the simulated ring copies them several times,
// which would hide the driver's work.

int pass_to_stack(int /*unit*/, bcm_pkt_t* packet, void* /*cookie*/)
{
    // The packet's length counts the CRC, which the stack must not see: 64 - 4 leaves 60. The trim
    // comes before eth_type_trans, because that takes the Ethernet header off the data and this
    // length still includes it.
    skb_trim(packet->skb, packet->length - BCM_CRC_BYTES);
    packet->skb->protocol = eth_type_trans(packet->skb, swi_up);
    netif_receive_skb(packet->skb);
    // The stack has the buffer now, so the caller is told that the packet is taken over.
    return BCM_RX_OWNED;
}

// Gives one burst to a receive handler and counts what the stack gets. The hook holds `this`, so
// the object must stay where it is for as long as frames may arrive.
class Reception {
public:
    Reception()
    {
        test::bring_up({port_name});
        m_delivery.descriptor.length = static_cast<u16>(m_delivery.frame.size() + BCM_CRC_BYTES);
        // A frame counts only if it came on swi_up with the expected interface index, so one that
        // is delivered with the wrong index makes the batch void.
        sim::set_receive_hook(
            [this](const sk_buff& skb) { m_arrived += skb.dev == swi_up && skb.pkt_info.agindex == m_interface; });
    }

    // The stack is to learn that the frames came in on `interface`.
    int through_driver(u32 interface) { return receive(sim::receive_handler(m_port.unit), interface); }
    // Nothing on this path writes the index into the buffer's packet information, so 0 is
    // expected.
    int without_driver() { return receive(pass_to_stack, 0); }

private:
    int receive(bcm_rx_handler_t handler, u32 interface)
    {
        m_interface = interface;
        m_arrived = 0;
        bcm_pkt_t& packet = m_delivery.descriptor;
        // The block list is the descriptor's own single block, so the pointer is set to the
        // descriptor where it now lives.
        packet.blocks = &packet.own_block;
        packet.block_count = 1;
        for (int i = 0; i < burst; ++i) {
            // Each frame needs a new buffer, since the stack takes the last one. The descriptor is
            // used again at once, and the count below is read without a settle, so a handler must
            // deliver before it returns.
            packet.skb = sim::make_skb(m_delivery.frame);
            packet.own_block = {packet.skb->data, packet.length};
            handler(m_port.unit, &packet, nullptr);
        }
        require(m_arrived == burst, "every frame reaches the stack");
        return burst;
    }

    // The port is declared before the delivery, whose initializer reads it.
    sim::ChipPort m_port = test::chip_port(port_name);
    sim::Delivery m_delivery = sim::delivery_from(m_port.unit, m_port.port, frame_in(1));
    u32 m_interface = 0;
    int m_arrived = 0;
};

// Sending.

// A device that hands its frames to the SDK at once, for one port.
struct BareDevice {
    sim::ChipPort port;
    std::array<bcm_pkt_t, burst> descriptors;
    unsigned sent;
};

int pass_to_sdk(sk_buff* skb, net_device* dev)
{
    auto& bare = *static_cast<BareDevice*>(netdev_priv(dev));
    // The descriptors are used in a ring: the 17th frame takes slot 0 again. That works because a
    // batch sends 16 frames and settles before the next one begins.
    bcm_pkt_t& packet = bare.descriptors[bare.sent++ % burst];
    // The block points straight at the buffer's data, so nothing is copied, and its length makes
    // room for the CRC: 60 + 4 = 64.
    packet = {.blocks = &packet.own_block,
              .block_count = 1,
              .own_block = {skb->data, static_cast<int>(skb->len) + BCM_CRC_BYTES},
              .skb = skb,
              .flags = BCM_TX_SINGLE_PORT,
              .tx_ports = PortBitmap::of(bare.port.port),
              .done = [](int, bcm_pkt_t*, void*) {}};
    bcm_tx(bare.port.unit, &packet, nullptr);
    return 0;
}

net_device& create_bare_device()
{
    // The device keeps a pointer to these operations after the function returns, so they must be
    // static.
    static constexpr net_device_ops operations = {.ndo_start_xmit = pass_to_sdk};
    net_device& dev = *alloc_netdev(sizeof(BareDevice), "bare0", ether_setup);
    static_cast<BareDevice*>(netdev_priv(&dev))->port = test::chip_port(port_name);
    dev.netdev_ops = &operations;
    // The device is never opened, so the flag that marks it as up is set by hand.
    dev.flags |= netdev_flag_up;
    return dev;
}

class Sending {
public:
    // The frames' VLANs are spread over those that may be translated.
    Sending()
    {
        test::bring_up({port_name});
        // The 16 VLANs lie 250 apart: 2, 252, 502 and so on up to 3752, all within the translated
        // range.
        for (u32 i = 0; i < burst; ++i)
            m_frames.push_back(frame_in(static_cast<u16>(first_vlan + i * crowd / burst)));
    }

    // Without `translated_to`, the frames are to leave in their own VLANs.
    int send(net_device& dev, std::optional<u16> translated_to = {}) const
    {
        for (const Frame& frame : m_frames) {
            sk_buff* const skb = sim::make_skb(frame);
            skb->pkt_info.usVlan = vlan_of(frame);
            sim::transmit(&dev, skb);
        }
        // The frames must have left before they are collected. This is part of the timed batch for
        // the driver and the bare device alike.
        sim::settle();

        const std::vector<sim::Sent> sent = sim::take_sent();
        require(sent.size() == burst, "every frame reaches the SDK");
        // Frames are compared by position, so they must also leave in the order in which they were
        // sent.
        for (size_t i = 0; i < burst; ++i) {
            const std::vector<sim::Exit>& exits = sent[i].fate.exits;
            require(exits.size() == 1 && exits[0].port == m_port, "a frame leaves through its port");
            require(vlan_of(exits[0].frame) == translated_to.value_or(vlan_of(m_frames[i])), "its VLAN is right");
        }
        return burst;
    }

private:
    // The tag's 16 bits also hold the priority, which the mask takes off.
    static u16 vlan_of(const Frame& frame) { return load_be16(&frame[frame_offset::tci]) & vlan_id_mask; }

    sim::ChipPort m_port = test::chip_port(port_name);
    std::vector<Frame> m_frames;
};

} // namespace

double rx_floor()
{
    Reception reception;
    const u32 port = test::ifindex_of(port_name);
    return time_ratio({"driver", nothing, [&] { return reception.through_driver(port); }},
                      {"hand-over alone", nothing, [&] { return reception.without_driver(); }});
}

double tx_floor()
{
    // This comes first, since its constructor brings up the port that both sides use.
    const Sending sending;
    net_device& port = test::device(port_name);
    net_device& bare = create_bare_device();
    const Side driver{"driver", nothing, [&] { return sending.send(port); }};
    const Side floor{"hand-over alone", nothing, [&] { return sending.send(bare); }};
    require_same_sdk_calls(driver, floor);
    return time_ratio(driver, floor);
}

// The group is made last, where a walk of the kernel's devices would find it last.
double rx_growth()
{
    Reception reception;
    std::vector<net_device*> interfaces;
    u32 group = 0;
    // A prepare runs again on every turn, so a call that finds the right count returns at once.
    // The first call goes on even for a count of 0, because the group does not exist yet. Any
    // change rebuilds everything, so that the group is again the newest device.
    const auto register_interfaces = [&](size_t count) {
        if (group != 0 && interfaces.size() == count)
            return;
        if (group != 0) {
            // The port leaves the group before the group is destroyed.
            test::leave_group(group, port_name);
            require(test::destroy_group(group) == 0, "the group is destroyed");
        }
        for (net_device* const dev : std::exchange(interfaces, {}))
            sim::destroy_interface(*dev);
        while (interfaces.size() < count)
            interfaces.push_back(&sim::create_vlan_interface(static_cast<u32>(interfaces.size()) + 1));
        group = test::create_group(1, {port_name}).ifindex;
    };
    // The index is read from `group` at each call, since a rebuilt group may have another one.
    const auto receive = [&] { return reception.through_driver(group); };
    return time_ratio({"4000 VLAN interfaces", [&] { register_interfaces(crowd); }, receive},
                      {"none", [&] { register_interfaces(0); }, receive});
}

double tx_growth()
{
    // This is 4002, just past the last translated VLAN. No frame starts with it, so the check in
    // `send` can tell a translated frame from an untouched one.
    constexpr u16 provider_vlan = first_vlan + crowd;
    const Sending sending;
    net_device& port = test::device(port_name);
    VlanMappingRequest mapping{.outer_vid = provider_vlan,
                               .svlans = test::vlan_range(first_vlan, first_vlan + crowd - 1),
                               .outer_mode = TagMode::Replace,
                               .flags = xlate_flag::plain_match_svlan};
    // A reference to the chip's live table, so its size shows the effect of each request.
    const auto& in_chip = sim::translate_state[0].egress;
    // One request sets or deletes the whole range, so the only counts that work are 0 and `crowd`.
    // If the count is already right, nothing is sent.
    const auto set_entries = [&](size_t count) {
        if (in_chip.size() < count)
            test::set(Command::VlanMappingEgress, port, mapping);
        else if (in_chip.size() > count)
            test::del(Command::VlanMappingEgress, port, mapping);
        require(in_chip.size() == count, "the chip has the translations that it was given");
    };
    // With the full table all 16 frames must leave in VLAN 4002, and with the empty one in their
    // own. A batch therefore fails if the translations do not take effect.
    return time_ratio(
        {"4000 translations", [&] { set_entries(crowd); }, [&] { return sending.send(port, provider_vlan); }},
        {"none", [&] { set_entries(0); }, [&] { return sending.send(port); }});
}

} // namespace dax::bench
