// What the transmit thread does with a packet: it chooses how the chip is to send it and hands it to the SDK.
#include "bcm_dax/core/core.h"
#include "bcm_dax/diag/diag.h"
#include "bcm_dax/net/cpu_device.h"
#include "bcm_dax/qos/qos.h"
#include "bcm_dax/trunk/trunk.h"
#include "bcm_dax/vlan/vlan.h"
#include "common/debug.h"
#include "common/log.h"
#include "common/wire.h"
#include "sdk/soc.h"

#include <optional>

namespace dax {

u32 tx_bc;
u32 tx_ether;
u32 tx_bypass;

namespace {

// What is not sent through one particular port is left to this chip.
constexpr int first_unit = 0;
constexpr u8 highest_cos = 7;
// Stack members talk to each other in this VLAN.
constexpr u16 stack_vlan = 1;

// A packet on its way through the thread.
struct Transmission {
    sk_buff& skb;
    bcm_pkt_t& descriptor;
    int unit = first_unit;
    u32 counted_ifindex = 0; // the port whose counters have the frame already
    bool for_remote_port = false;
};

// KEL may name any interface, but only one with a device record can carry a frame.
DeviceRef switch_device(u32 ifindex, const char* caller = __builtin_FUNCTION())
{
    DeviceRef dev = device_by_index(ifindex, caller);
    if (dev && !has_priv(*dev))
        dev.reset();
    return dev;
}

// The local port through which another stack member's port is reached; 0 for a port of this member.
u32 stack_port_towards(u32 ifindex)
{
    return ifindex == 0 ? 0 : sys_info.stack_port_ifindex[kel_ifindex_member(ifindex)];
}

// The chosen member for a packet sent on a group, else the port that it names.
u32 sending_ifindex(const pkt_info_t& info)
{
    u32 ifindex = info.apindex;
    if (info.agindex != 0)
        bcm_dax_get_apindex_by_agindex(info.agindex, &ifindex);
    return ifindex;
}

// The type field behind the addresses; 0 if the frame ends before a tag would.
u16 first_ether_type(const sk_buff& skb)
{
    return skb.len < frame_offset::ether_type ? 0 : load_be16(skb.data + frame_offset::tpid);
}

u32 wire_length(const sk_buff& skb)
{
    return skb.len + BCM_CRC_BYTES;
}

void count_sent(net_device& dev, u32 bytes)
{
    ++dev.stats.tx_packets;
    dev.stats.tx_bytes += bytes;
}

// Descriptors.

bcm_pkt_t& describe(bnet_txbuf_t& record, sk_buff& skb)
{
    bcm_pkt_t& descriptor = record.descriptor;
    descriptor = {};
    descriptor.own_block = {skb.data, static_cast<int>(wire_length(skb))};
    descriptor.blocks = &descriptor.own_block;
    descriptor.block_count = 1;
    descriptor.skb = &skb;
    descriptor.done = bnet_tx_done;
    descriptor.cookie = &record;
    return descriptor;
}

void set_source_cpu(bcm_pkt_t& descriptor, int unit)
{
    descriptor.src_module = module_id(unit);
    descriptor.src_port = soc_cpu_port(unit);
}

void set_destination(bcm_pkt_t& descriptor, u32 module, int port)
{
    descriptor.opcode = BCM_OPCODE_UNICAST;
    descriptor.dest_module = module;
    descriptor.dest_port = port;
}

void set_vlan_tag(bcm_pkt_t& descriptor, u32 vlan)
{
    descriptor.flags |= BCM_TX_TAG_VALID;
    store_be32(descriptor.vlan_tag, u32{tpid_8021q} << 16 | (vlan & vlan_id_mask));
}

// The frame goes out of this port as it is, whatever the chip's tables say.
void set_single_port(bcm_pkt_t& descriptor, const dev_priv_t& port, u8 cos)
{
    set_source_cpu(descriptor, port.swi_unit);
    descriptor.unit = port.swi_unit;
    descriptor.cos = cos;
    descriptor.tx_ports = PortBitmap::of(port.swi_port);
    descriptor.flags |= BCM_TX_SINGLE_PORT;
}

// Completes a descriptor whose opcode and destination are set, for a chip that forwards by the HiGig2 header.
void set_higig2_header(bcm_pkt_t& descriptor, const pkt_info_t& info)
{
    set_source_cpu(descriptor, first_unit);
    descriptor.vlan = info.usVlan & vlan_id_mask;
    descriptor.flags |= BCM_TX_ETHERNET_MODE | BCM_TX_HIGIG_READY;

    const auto set = [&](soc_higig2_field_t field, u32 value) {
        soc_higig2_field_set(first_unit, &descriptor.higig, field, value);
    };
    set(SOC_HIGIG2_START, SOC_HIGIG2_START_OF_FRAME);
    set(SOC_HIGIG2_OPCODE, descriptor.opcode);
    set(SOC_HIGIG2_COS, info.cos);
    set(SOC_HIGIG2_CLEARED_BY_CPU, 0);
    if (descriptor.opcode == BCM_OPCODE_UNICAST) {
        set(SOC_HIGIG2_DESTINATION_MODULE, descriptor.dest_module);
        set(SOC_HIGIG2_DESTINATION_PORT, descriptor.dest_port);
    }
    set(SOC_HIGIG2_SOURCE_MODULE, descriptor.src_module);
    set(SOC_HIGIG2_SOURCE_PORT, descriptor.src_port);
    set(SOC_HIGIG2_VLAN, descriptor.vlan);
    set(SOC_HIGIG2_TAG_PRIORITY, info.cos);
    set(SOC_HIGIG2_SET_BY_CPU, 1);
}

// The SDK frees the socket buffer whatever it answers, but gives the record back only if it accepts the frame.
bool hand_to_sdk(int unit, OwnedTxRecord record, OwnedSkb skb)
{
    skb.release();
    if (bcm_tx(unit, &record->descriptor, nullptr) < 0)
        return false;
    record.release();
    return true;
}

// Mirroring: the chip does not mirror what the CPU sends straight out of a port, so the CPU sends the copy as well.

void cpu_mirror_tx(int unit, OwnedSkb copy, const net_device& monitor)
{
    const dev_priv_t* sender = priv_of(monitor);
    if (eth_dbg.debug & dump_send)
        printk("<6>Mirrored A PKT: unit:%d, bcmport:%d\n", unit, sender->swi_port);

    OwnedTxRecord record(bnet_alloc_packet());
    if (!record) {
        if (eth_dbg.debug & dump_send)
            printk("<6>%s:bnet_alloc_packet NULL!\n", __func__);
        return;
    }
    bcm_pkt_t& descriptor = describe(*record, *copy);

    DeviceRef stack_port;
    if (const u32 stack_ifindex = stack_port_towards(monitor.ifindex)) {
        copy->pkt_info.local_index = stack_ifindex;
        set_destination(descriptor, sender->swi_modid, sender->swi_port);
        stack_port = switch_device(stack_ifindex);
        if (!stack_port)
            return;
        sender = priv_of(*stack_port);
    }
    set_single_port(descriptor, *sender, copy->pkt_info.cos);
    hand_to_sdk(sender->swi_unit, std::move(record), std::move(copy));
}

// The port that monitors `source` in this direction, if the monitor is up. A group monitors through one of its members.
DeviceRef monitor_port_of(net_device& source, u32 direction)
{
    if (!has_priv(source) || (priv_of(source)->mirror_info & direction) == 0)
        return {};
    const net_device* monitor = bcm_lom_mtp_get_by_src_port(source);
    if (!monitor || !is_up(*monitor))
        return {};
    u32 ifindex = monitor->ifindex;
    if (is_group(*monitor) && bcm_dax_get_apindex_by_agindex(monitor->ifindex, &ifindex) != 0)
        return {};
    return switch_device(ifindex);
}

void send_mirror_copy(int unit, sk_buff& skb, const net_device& monitor)
{
    if (OwnedSkb copy{skb_clone(&skb, gfp_atomic)})
        cpu_mirror_tx(unit, std::move(copy), monitor);
    else
        printk("%s,line:%d:cpu_mirror_tx error!\n", __func__, __LINE__);
}

void mirror(const Transmission& tx, net_device& target)
{
    if (!tx.for_remote_port && (tx.skb.pkt_info.flag & tx_option_mask) != tx_option_higig) {
        if (const DeviceRef monitor = monitor_port_of(target, mirror_egress_source))
            send_mirror_copy(tx.unit, tx.skb, *monitor);
    }
    // What the CPU sends enters the chip through the CPU port.
    if (const DeviceRef cpu = device_by_name("cpu0")) {
        if (const DeviceRef monitor = monitor_port_of(*cpu, mirror_ingress_source))
            send_mirror_copy(priv_of(*monitor)->swi_unit, tx.skb, *monitor);
    }
}

// Frames that leave through one local port. From here on, `false` means that the packet is to be dropped.

// Such a frame passes the chip's egress translation by.
void translate_vlan(sk_buff& skb)
{
    pkt_info_t& info = skb.pkt_info;
    if (info.usVlan == 0)
        return;
    const std::optional<u16> vlan = vlan_egress_translation(info.apindex, info.usVlan);
    if (!vlan)
        return;
    info.usVlan = *vlan;
    DAX_DEBUG(RxTx, "New vlan is %d", info.usVlan);

    const u16 type = first_ether_type(skb);
    if (type == tpid_8021q || type == tpid_8021ad || type == tpid_qinq) {
        u8* tci = skb.data + frame_offset::tci;
        store_be16(tci, (load_be16(tci) & ~vlan_id_mask) | (*vlan & vlan_id_mask));
    }
}

void prepare_higig_frame(Transmission& tx, const dev_priv_t& port)
{
    bcm_pkt_t& descriptor = tx.descriptor;
    set_destination(descriptor, module_id(tx.unit), port.swi_port);
    descriptor.src_module = module_id(tx.unit);
    descriptor.cos = tx.skb.pkt_info.cos;
    descriptor.vlan = tx.skb.pkt_info.usVlan & vlan_id_mask;
    descriptor.tx_ports = PortBitmap::of(port.swi_port);
    bcm_tx_pkt_setup(tx.unit, &descriptor);
    descriptor.flags |= BCM_TX_ETHERNET_MODE | BCM_TX_HIGIG_READY;
}

void prepare_bypass_frame(Transmission& tx, net_device& target)
{
    if ((tx.skb.pkt_info.flag & tx_option_mask) == tx_option_sdk_flag)
        tx.descriptor.flags |= BCM_TX_SENDER_OPTION;
    set_single_port(tx.descriptor, *priv_of(target), tx.skb.pkt_info.cos);
    tx.descriptor.flags2 |= BCM_TX2_SINGLE_PORT;
    if (target.ifindex != tx.counted_ifindex)
        count_sent(target, wire_length(tx.skb));
    ++tx_bypass;
}

bool prepare_through_port(Transmission& tx, u32 ifindex)
{
    translate_vlan(tx.skb);

    const DeviceRef target = switch_device(ifindex);
    if (!target) {
        DAX_ERR(RxTx, "no local_ifindex %#lx, discard packet", ifindex);
        ++swi_up->stats.tx_errors;
        return false;
    }
    DAX_DEBUG(RxTx, "local ifindex name is %s", target->name);
    const dev_priv_t& port = *priv_of(*target);
    if (!is_up(*target) && !port.link_status && !loopback_test_packet_sending) {
        DAX_DEBUG(RxTx, "%s is not UP. TX cancel!", port.long_name.data());
        ++target->stats.tx_errors;
        return false;
    }

    tx.unit = port.swi_unit;
    mirror(tx, *target);
    if ((tx.skb.pkt_info.flag & tx_option_mask) == tx_option_higig)
        prepare_higig_frame(tx, port);
    else
        prepare_bypass_frame(tx, *target);
    return true;
}

// The transmit kinds.

bool prepare_for_interface(Transmission& tx)
{
    pkt_info_t& info = tx.skb.pkt_info;
    info.apindex = sending_ifindex(info);
    info.local_index = stack_port_towards(info.apindex);
    DAX_DEBUG(RxTx, "localifindex is 0x%x", info.local_index);
    if (info.local_index == 0)
        return prepare_through_port(tx, info.apindex);

    const DeviceRef remote = switch_device(info.apindex);
    if (!remote) {
        DAX_ERR(RxTx, "ERROR remote dev");
        return false;
    }
    DAX_DEBUG(RxTx, "remote ifindex name is %s", remote->name);
    const dev_priv_t& port = *priv_of(*remote);
    set_destination(tx.descriptor, port.swi_modid, port.swi_port);
    if (first_ether_type(tx.skb) != tpid_8021q) {
        set_vlan_tag(tx.descriptor, port.vlan.pvid);
        DAX_DEBUG(RxTx, "remote ifindex vtag is %d", port.vlan.pvid);
    }
    tx.for_remote_port = true;
    return prepare_through_port(tx, info.local_index);
}

bool prepare_stack_message(Transmission& tx, u32 ifindex)
{
    set_vlan_tag(tx.descriptor, stack_vlan);
    tx.skb.pkt_info.cos = highest_cos;
    return prepare_through_port(tx, ifindex);
}

bool prepare_for_neighbour(Transmission& tx)
{
    tx.descriptor.opcode = BCM_OPCODE_CPU;
    return prepare_stack_message(tx, tx.skb.pkt_info.apindex);
}

bool prepare_for_member_cpu(Transmission& tx)
{
    const pkt_info_t& info = tx.skb.pkt_info;
    set_destination(tx.descriptor, info.dst_unit, soc_cpu_port(first_unit));
    DAX_DEBUG(RxTx, "Dest Unit %d dest_mod %d ", info.dst_unit, tx.descriptor.dest_module);

    u32 ifindex = info.apindex;
    if (ifindex == 0 && info.dst_unit < std::size(sys_info.stack_port_ifindex))
        ifindex = sys_info.stack_port_ifindex[info.dst_unit];
    return prepare_stack_message(tx, ifindex);
}

bool prepare_vlan_flood(Transmission& tx)
{
    tx.descriptor.opcode = BCM_OPCODE_BROADCAST;
    set_higig2_header(tx.descriptor, tx.skb.pkt_info);
    ++tx_bc;
    return true;
}

bool prepare_forward_to(Transmission& tx)
{
    const pkt_info_t& info = tx.skb.pkt_info;
    DeviceRef dev = switch_device(info.agindex);
    if (!dev)
        dev = switch_device(info.apindex);
    if (!dev) {
        DAX_ERR(RxTx, "invalid ifindex, discard packet");
        return false;
    }
    if (!is_up(*dev)) {
        DAX_ERR(RxTx, "%s is not UP. TX cancel!", priv_of(*dev)->long_name.data());
        ++dev->stats.tx_errors;
        return false;
    }
    if (is_group(*dev)) {
        u32 member = 0;
        bcm_dax_get_apindex_by_agindex(dev->ifindex, &member);
        dev = switch_device(member);
        if (!dev) {
            DAX_ERR(RxTx, "ap err");
            return false;
        }
    }
    const dev_priv_t& port = *priv_of(*dev);
    set_destination(tx.descriptor, port.swi_modid, port.swi_port);
    set_higig2_header(tx.descriptor, info);
    return true;
}

bool prepare_ethernet_mode(Transmission& tx)
{
    tx.descriptor.flags |= BCM_TX_ETHERNET_MODE;
    ++tx_ether;
    return true;
}

bool prepare(Transmission& tx)
{
    switch (static_cast<TxKind>(tx.skb.pkt_info.flag & tx_kind_mask)) {
    case TxKind::DestIf: return prepare_for_interface(tx);
    case TxKind::VlanBroadcast: return prepare_vlan_flood(tx);
    case TxKind::Neighbor: return prepare_for_neighbour(tx);
    case TxKind::DestCpu: return prepare_for_member_cpu(tx);
    case TxKind::ForwardTo: return prepare_forward_to(tx);
    default: return prepare_ethernet_mode(tx);
    }
}

// Before the kind matters.

void dump_if_selected(const sk_buff& skb)
{
    if (!dax_eth_dbg(skb, dump_send))
        return;
    dax_tx_dbg(skb, swi_up->name);
    if (eth_dbg.rx_cnt <= 0 && eth_dbg.tx_cnt <= 0)
        dax_dbg_wtd_enable();
}

bool is_loopback_test_frame(const sk_buff& skb)
{
    constexpr u32 last = ether_address_size - 1;
    return skb.len >= ether_header_size &&
           skb.data[frame_offset::source + last] == static_cast<u8>(swi_up->dev_addr[last] + loopback_test_mac_step);
}

void count_if_multicast(Transmission& tx)
{
    if (tx.skb.len < ether_header_size || !is_multicast(load_mac(tx.skb.data)) || loopback_test_packet_sending)
        return;
    if (const DeviceRef port = switch_device(sending_ifindex(tx.skb.pkt_info))) {
        ++port->stats.tx_multicast;
        count_sent(*port, wire_length(tx.skb));
        tx.counted_ifindex = port->ifindex;
    }
}

} // namespace

void transmit_packet(OwnedSkb skb)
{
    skb_reset_mac_header(skb.get());
    dump_if_selected(*skb);
    // Any other frame would spoil the test's counts.
    if (loopback_test_packet_sending && !is_loopback_test_frame(*skb)) {
        ++swi_up->stats.tx_dropped;
        return;
    }
    count_sent(*swi_up, skb->len);

    OwnedTxRecord record(bnet_alloc_packet());
    if (!record) {
        ++swi_up->stats.tx_dropped;
        DAX_ERR(RxTx, "bnet_alloc_packet NULL!");
        return;
    }
    Transmission tx{.skb = *skb, .descriptor = describe(*record, *skb)};
    count_if_multicast(tx);
    if (!prepare(tx))
        return;

    // The packet's own priority travels only in a HiGig header.
    tx.descriptor.cos = highest_cos;
    if (!hand_to_sdk(tx.unit, std::move(record), std::move(skb)))
        ++swi_up->stats.tx_errors;
}

} // namespace dax
