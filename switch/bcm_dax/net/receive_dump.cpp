#include "bcm_dax/net/receive_dump.h"

#include "common/debug.h"
#include "common/format.h"
#include "kel/debug.h"
#include "kernel/netdevice.h"

#include <algorithm>
#include <array>
#include <bit>

namespace dax {
namespace {

constexpr u32 dump_bytes = 100;

// By bit of the reason word.
constexpr std::array<const char*, 48> m_acDaxRxReason = {
    "unknown",
    "SLF",
    "DLF",
    "Station Movement-L2",
    "L2_TABLE-copy to CPU",
    "sFlow - Src",
    "sFlow - st",
    "L3 SIP Miss",
    "L3 DIP Miss",
    "Station Movement - L3",
    "MultiCast miss",
    "IPMC miss-{SIP, DIP} miss, or DIP miss",
    "FFP Action-copy to CPU",
    "L3 header-IP options, TTL = 0, !IPv4, and so on.",
    "Protocol Packet",
    "DOS attack trap to CPU",
    "Martian address trap to CPU",
    "Tunnel error trap to CPU",
    "L2 MTU check fail to CPU",
    "ICMP Redirect copy to CPU",
    "L3 slow path CPU processed packets",
    "Parity error on IP tables",
    "L3 MTU check fail to CPU",
    "HiGig Header error",
    "Multicast index error",
    "VFP Action-copy to CPU",
    "CBSM_PREVENTED-copy to CPU",
    "MAC_LIMIT-copy to CPU",
    "MPLS label lookup misss",
    "MPLS invalid label action",
    "MPLS invalid payload",
    "MPLS TTL check fail",
    "MPLS sequence number check fail",
    "Provider Backbone Transport packet is not unicast",
    "ING_L3_NEXT_HOP table copy to CPU",
    "MPLS Control Word type is not zero (not PWMCW)",
    "A network time sync packet",
    "OAM packets with unknown opcode copy to CPU",
    "OAM packets with header error copy to CPU",
    "OAM_LMDM",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
};

} // namespace

void dump_received(const sk_buff& skb, const bcm_pkt_t& packet)
{
    const int first_reason = packet.rx_reason == 0 ? 0 : std::countr_zero(packet.rx_reason);
    printk(
        "RX queue=%d skb=%p, skb->data=%p, skb->dev:%s,rx_reason:%s(0x%08X),rx_port: %d len: %d rx_path: %d src mod: %d src port: %d pri_int: %d vlan: %d dst port:%d dst mod:%d ag:%d\n",
        packet.cos, &skb, skb.data, skb.dev->name, m_acDaxRxReason[first_reason], packet.rx_reason, packet.rx_port,
        packet.length, packet.rx_path, packet.src_module, packet.src_port, packet.internal_priority, packet.vlan,
        packet.dest_port, packet.dest_module, skb.pkt_info.agindex);
    for (u32 reason = 0; reason < BCM_RX_REASON_COUNT; ++reason) {
        if (packet.rx_reasons.contains(reason))
            printk(" rx reasons: %s\n", _rx_reason_names[reason]);
    }
    packet_content_dump(skb.mac_header, std::min<u32>(dump_bytes, skb.end - skb.mac_header));
    printk("-----------------------------------------------------\r\n");

    if (--eth_dbg.rx_cnt > 0)
        return;
    eth_dbg.debug &= ~dump_receive;
    if (eth_dbg.tx_cnt <= 0)
        dax_dbg_wtd_enable();
}

} // namespace dax
