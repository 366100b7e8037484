// From the SDK's receive callback to the kernel stack. It runs in swi_up0's NAPI poll, one context for each chip.
#include "bcm_dax/core/core.h"
#include "bcm_dax/diag/diag.h"
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/net/cpu_device.h"
#include "bcm_dax/net/receive_dump.h"
#include "bcm_dax/oam/oam.h"
#include "bcm_dax/trunk/trunk.h"
#include "bcm_dax/vlan/vlan.h"
#include "bcm_dax/workaround/workaround.h"
#include "common/bit_list.h"
#include "common/config.h"
#include "common/debug.h"
#include "common/log.h"
#include "common/wire.h"
#include "sdk/soc.h"

#include <algorithm>

namespace dax {
namespace {

constexpr int napi_weight = 64;
constexpr u8 rx_handler_priority = 255;
constexpr u32 default_rx_buffer_bytes = 16384;

constexpr int rx_not_taken = -1;

// Above this, a descriptor's VLAN is the number of a sub-interface.
constexpr u16 last_descriptor_vlan = 0x6fff;

// The other stack members are wired to this chip of a two-chip board.
constexpr int stacking_unit = 1;

// Where a frame came from, and where the stack is to see it.
struct Origin {
    DeviceRef port;   // the local port, or the link over which the frame reached this chip
    DeviceRef remote; // behind a stacking port: the port where the frame entered the stack
    DeviceRef group;  // of whichever of the two is the front-panel port
    net_device* receiver = swi_up;
};

DeviceRef receiving_port(const bcm_pkt_t& packet)
{
    DeviceRef port = device_by_unit_port(packet.unit, packet.rx_port);
    // An egress sample belongs to the port that it was taken on.
    if (port && (packet.rx_reason & BCM_RX_SAMPLED_AT_DESTINATION))
        port = device_by_unit_port(packet.unit, packet.dest_port);
    return port;
}

// A port in link-OAM loopback hears only the OAM frames that can end it.
bool is_looped_back(const net_device& port, const u8* frame)
{
    constexpr std::array<u8, 3> slow_protocol_oam = {0x88, 0x09, 0x03};
    return bcm_oam_is_loopback_enable(port.ifindex) &&
           !std::equal(slow_protocol_oam.begin(), slow_protocol_oam.end(), frame + frame_offset::ether_type);
}

void count_packet(net_device& port, u32 length)
{
    for (net_device* dev : {swi_up, &port}) {
        ++dev->stats.rx_packets;
        dev->stats.rx_bytes += length;
    }
}

void count_frame(net_device& port, const u8* frame, u32 length)
{
    const MacAddress destination = load_mac(frame + frame_offset::destination);
    if (is_multicast(destination)) {
        for (net_device* dev : {swi_up, &port})
            ++(destination == broadcast_mac ? dev->stats.rx_broadcast : dev->stats.rx_multicast);
    }
    count_packet(port, length);
}

u16 vlan_of(const bcm_pkt_t& packet, const u8* frame)
{
    const u16 type = load_be16(frame + frame_offset::tpid);
    if (packet.vlan <= last_descriptor_vlan || (type != tpid_8021q && type != tpid_qinq))
        return packet.vlan;
    const u16 vlan = load_be16(frame + frame_offset::tci) & vlan_id_mask;
    DAX_DEBUG(RxTx, "l2_sub_vlan=%d, VlanType=%#x \r\n", vlan, type);
    return vlan;
}

// Choosing the receiving device.

// Names the port and its group in the annotation, and gives the group.
DeviceRef attribute_to(const net_device& port, pkt_info_t& info)
{
    const u32 trunk_id = priv_of(port)->trunk_id;
    DeviceRef group = trunk_id != 0 ? ordinary_group_by_tgid(trunk_id) : DeviceRef();
    info.apindex = port.ifindex;
    info.agindex = group ? group->ifindex : port.ifindex;
    return group;
}

bool has_subinterface(const net_device& port, u16 vlan)
{
    return VlanList::is_vlan(vlan) && port.subif_table_used && port.subif_table[vlan - 1] != 0;
}

void trace_from_front_port(Origin& origin, pkt_info_t& info)
{
    origin.group = attribute_to(*origin.port, info);
    if (origin.group && is_routed(*origin.group))
        origin.receiver = origin.group.get();
    else if (is_routed(*origin.port) || has_subinterface(*origin.port, info.usVlan))
        origin.receiver = origin.port.get();
}

// KEL's stacking protocol wants to know the front-panel port, also when the frame went on over the link between the
// chips.
void trace_from_member_cpu(const Origin& origin, pkt_info_t& info)
{
    if (is_panel_port(*origin.port))
        return;
    info.agindex = info.apindex = get_stk_panel_port_by_unit(stacking_unit);
    if (info.apindex == 0)
        DAX_ERR(RxTx, "error find panel stack port\n");
}

void trace_from_remote_port(Origin& origin, const bcm_pkt_t& packet, pkt_info_t& info)
{
    if (is_module_port(packet.src_module, packet.src_port))
        origin.remote = device_by_mod_port(packet.src_module, packet.src_port);
    if (!origin.remote) {
        if (eth_dbg.debug & dump_receive)
            printk("<6>dev remote rx error: mod[%d], port[%d]\n", packet.src_module, packet.src_port);
        return;
    }
    origin.group = attribute_to(*origin.remote, info);
    const DeviceRef& interface = origin.group ? origin.group : origin.remote;
    if (is_routed(*interface))
        origin.receiver = interface.get();
}

Origin trace_origin(DeviceRef port, const bcm_pkt_t& packet, pkt_info_t& info)
{
    Origin origin{.port = std::move(port), .remote = {}, .group = {}};
    info.agindex = info.apindex = origin.port->ifindex;
    if (!is_stacking(*origin.port))
        trace_from_front_port(origin, info);
    else if (packet.src_port == soc_cpu_port(0))
        trace_from_member_cpu(origin, info);
    else
        trace_from_remote_port(origin, packet, info);
    return origin;
}

// The tag: the chip hands every frame over with one.

void remove_tag(sk_buff& skb)
{
    std::copy_backward(skb.data, skb.data + frame_offset::tpid, skb.data + frame_offset::tpid + vlan_tag_bytes);
    skb_pull(&skb, vlan_tag_bytes);
}

// A switched frame reaches the stack tagged with its VLAN.
void keep_vlan_tag(sk_buff& skb, u16 tci, u16 chip_vlan, net_device& receiver)
{
    if ((tci & vlan_id_mask) != 0) {
        DAX_DEBUG(RxTx, "default type! \n");
    } else {
        DAX_DEBUG(RxTx, "priv vlan pkt.\n");
        store_be16(skb.data + frame_offset::tci, tci | (chip_vlan & vlan_id_mask));
    }
    skb.pkt_info.cos = tci >> vlan_priority_shift;
    eth_type_trans(&skb, &receiver);
    skb.protocol = tpid_8021q;
}

// Leaves the buffer as the stack wants it: device and protocol set, data behind the Ethernet header.
void normalise_tag(sk_buff& skb, u16 tci, u16 chip_vlan, net_device& receiver)
{
    pkt_info_t& info = skb.pkt_info;
    const u16 vid = tci & vlan_id_mask;
    if (vid == routed_port_vlan) {
        DAX_DEBUG(RxTx, "h_vlan_TCI=%d \n", tci);
        remove_tag(skb);
        info.cos = tci >> vlan_priority_shift;
        skb.protocol = eth_type_trans(&skb, &receiver);
    } else if (chip_vlan != 0 && chip_vlan <= last_descriptor_vlan) {
        keep_vlan_tag(skb, tci, chip_vlan, receiver);
    } else if (vid != 0) {
        skb.protocol = eth_type_trans(&skb, &receiver);
        DAX_DEBUG(RxTx, "protocol=%#x, vlan=%#x, skb_vlan=%#x\n", skb.protocol, chip_vlan, vid);
    } else {
        DAX_DEBUG(RxTx, "protocol=%#x, vlan=%d, h_vlan_TCI=%d \n", skb.protocol, chip_vlan, tci);
        remove_tag(skb);
        skb.protocol = eth_type_trans(&skb, &receiver);
        info.usVlan = routed_port_vlan;
    }
}

// Notes the tags as they arrived, before the outer one is changed.
void annotate(pkt_info_t& info, const bcm_pkt_t& packet, const u8* frame)
{
    const u16 inner_tci = load_be16(frame + frame_offset::tci + vlan_tag_bytes);
    info.ausInVlan = packet.inner_vlan;
    if (packet.inner_vlan >= 1 && packet.inner_vlan <= vlan_id_mask)
        info.ausInCos = inner_tci >> vlan_priority_shift;
    info.ausPreVlan[0] = load_be16(frame + frame_offset::tci) & vlan_id_mask;
    info.ausPreVlan[1] = load_be16(frame + frame_offset::ether_type) == tpid_8021q ? inner_tci & vlan_id_mask : 0;
    std::copy(std::begin(packet.timestamp), std::end(packet.timestamp), info.timestamp);
}

// Events.

void report_station_move(const Origin& origin, const bcm_pkt_t& packet, const sk_buff& skb)
{
    if ((is_stacking(*origin.port) && !origin.remote) || packet.rx_port == soc_cpu_port(packet.unit))
        return;
    DAX_DEBUG(RxTx, "dev_remote=%p, ap_dev=%p", origin.remote.get(), origin.port.get());
    bcm_dax_mac_move_event(skb.mac_header, &skb);
}

void report_if_secured(const Origin& origin, const sk_buff& skb)
{
    const DeviceRef& front_port = is_stacking(*origin.port) ? origin.remote : origin.port;
    if (!front_port || priv_of(*front_port)->mac.mac_sec != kel_enabled)
        return;
    if (origin.remote)
        DAX_DEBUG(RxTx, "aa");
    bcm_dax_mac_sec_event(skb.mac_header, &skb);
}

void deliver(OwnedSkb skb, DeviceRef port, const bcm_pkt_t& packet, u32 length)
{
    const u8* frame = packet.blocks[0].data;
    pkt_info_t& info = skb->pkt_info;
    skb_trim(skb.get(), length);
    info.usVlan = vlan_of(packet, frame);
    const Origin origin = trace_origin(std::move(port), packet, info);
    annotate(info, packet, frame);
    bcm_dax_remote_mac_handle(frame, packet.rx_port, packet.src_trunk);

    normalise_tag(*skb, load_be16(frame + frame_offset::tci), packet.vlan, *origin.receiver);
    DAX_DEBUG(RxTx, "ausPreVlan[0] = %d ausPreVlan[1] = %d pkt_info.usVlan = %d pkt_info.ausInVlan = %d ausInCos= %d\n",
              info.ausPreVlan[0], info.ausPreVlan[1], info.usVlan, info.ausInVlan, info.ausInCos);

    // With no other reason, the CPU has the frame only to learn of the move.
    if (packet.rx_reason == BCM_RX_STATION_MOVE) {
        report_station_move(origin, packet, *skb);
        return;
    }
    report_if_secured(origin, *skb);
    if (dax_eth_dbg(*skb, dump_receive))
        dump_received(*skb, packet);
    info.rx_reason = packet.rx_reason;

    count_frame(*origin.port, skb->mac_header, length);
    netif_receive_skb(skb.release());
}

int bnet_rx(int /*unit*/, bcm_pkt_t* descriptor, void* /*cookie*/)
{
    const bcm_pkt_t& packet = *descriptor;
    if (!swi_up)
        return rx_not_taken;
    if (packet.unit >= max_units || packet.rx_port >= max_chip_ports) {
        DAX_ERR(Port, "bnet_rx: unit %d rx_port %d", packet.unit, packet.rx_port);
        return rx_not_taken;
    }
    DeviceRef port = receiving_port(packet);
    if (!port) {
        DAX_ERR(Port, "bnet_rx:ap_dev is null.");
        return rx_not_taken;
    }

    OwnedSkb skb(packet.skb);
    const u8* frame = packet.blocks[0].data;
    if (is_looped_back(*port, frame)) {
        DAX_NOTICE(Oam, "port %d loopback state is enable, drop packet.", packet.rx_port);
        return BCM_RX_OWNED;
    }
    if ((packet.rx_reason & BCM_RX_RULE_COPY) && packet.cos == mac_exclusion_queue)
        wa_mac_russia_net_set(frame);

    const u32 length = packet.length - BCM_CRC_BYTES;
    if (loopback_test_packet_sending) {
        count_packet(*port, length);
    } else if (!skb) {
        ++swi_up->stats.rx_dropped;
        ++port->stats.rx_dropped;
        count_frame(*port, frame, length);
    } else {
        deliver(std::move(skb), std::move(port), packet, length);
    }
    return BCM_RX_OWNED;
}

// NAPI: the SDK masks a chip's receive interrupt when it calls the hook, and it stays masked while the poll has work.

int bnet_napi_schedule(int unit)
{
    napi_schedule(&bnet_priv_of(*swi_up).napi[unit]);
    return 0;
}

int bnet_poll(napi_struct* napi, int budget)
{
    const int unit = napi == &bnet_priv_of(*swi_up).napi[1] ? 1 : 0;
    const int done = soc_napi_process_desc(unit, budget);
    if (done < budget) {
        napi_complete(napi);
        soc_intr_enable(unit, SOC_INTERRUPT_RX);
    }
    return done;
}

void start_reception(int unit, u32 buffer_bytes)
{
    bcm_rx_cfg_t config{};
    bcm_rx_cfg_get(unit, &config);
    config.packet_size = static_cast<int>(buffer_bytes);
    printk("<6>\nrx dma buffer len :%d\n", config.packet_size);

    napi_struct& napi = bnet_priv_of(*swi_up).napi[unit];
    netif_napi_add(swi_up, &napi, bnet_poll, napi_weight);
    napi_enable(&napi);
    napi_hook_set(bnet_napi_schedule);
    bcm_rx_register(unit, "bcm-net", bnet_rx, rx_handler_priority, nullptr, BCM_RX_ALL_QUEUES_FROM_INTERRUPT);
    bcm_rx_start(unit, &config);
}

} // namespace

int bcm_net_rx_start()
{
    if (!swi_up)
        return 0;
    const u32 buffer_bytes = config_number("rx_dma_buf_len");
    for (const int unit : units())
        start_reception(unit, buffer_bytes != 0 ? buffer_bytes : default_rx_buffer_bytes);
    return 0;
}

} // namespace dax
