// The packet dump, and memory for the debug commands.
#include "common/debug.h"

#include "common/format.h"
#include "common/memory.h"
#include "kel/debug.h"
#include "kernel/netdevice.h"

#include <algorithm>
#include <bit>

namespace dax {
namespace {

constexpr u32 dumped_bytes = 64;

// Several kinds at once go by the lowest, unless they are all there.
const char* transmit_kind_name(u32 flag)
{
    static constexpr const char* names[] = {"DEST IF", "VLANBCAST", "ARL", "NEIGHBOR", "DEST CPU", "FORWARD TO"};
    constexpr u32 all_kinds = (1U << std::size(names)) - 1;

    const u32 kinds = flag & all_kinds;
    if (kinds == all_kinds)
        return "NAT";
    return kinds == 0 ? "UNKNOWN" : names[std::countr_zero(kinds)];
}

} // namespace

EthDebug eth_dbg;

void* dax_dbg_malloc(u32 size)
{
    return allocate<u8>(Tag::Debug, size).release();
}

void dax_dbg_free(void* block)
{
    if (block)
        KEL_Free(block);
}

int dax_dbg_rxtx(const net_device* dev, const char* direction, int count)
{
    const u32 ifindex = dev ? dev->ifindex : 0;
    if (direction && std::string_view(direction) == "send") {
        eth_dbg.tx_dis = count == 0;
        eth_dbg.tx_ifindex = ifindex;
        eth_dbg.tx_cnt = count;
        eth_dbg.debug |= dump_send;
        return 0;
    }
    eth_dbg.rx_ifindex = ifindex;
    eth_dbg.rx_cnt = count;
    eth_dbg.debug |= dump_receive;
    return 1;
}

bool dax_eth_dbg(const sk_buff& skb, u32 direction)
{
    if (!(eth_dbg.debug & direction))
        return false;
    const u32 filter = direction == dump_send ? eth_dbg.tx_ifindex : eth_dbg.rx_ifindex;
    if (filter != 0 && filter != skb.pkt_info.agindex && filter != skb.pkt_info.apindex)
        return false;
    return rpf_filter(&skb, direction) != 0;
}

void dax_tx_dbg(const sk_buff& skb, const char* device_name)
{
    eth_dbg.tx_cnt = std::max(eth_dbg.tx_cnt, 1) - 1;
    if (eth_dbg.tx_cnt == 0)
        eth_dbg.debug &= ~dump_send;

    const pkt_info_t& info = skb.pkt_info;
    print("\n%s: tx len=%d headlen=%d frags=%d, protocol:0x%04X, ip_summed=%d gso_type=%d\n", device_name, skb.len,
          skb_headlen(&skb), skb.nr_frags, skb.protocol, skb.ip_summed, skb.gso_type);
    print("pkt_info< type:%s, flag:%x agindex:%x apindex:%x local_index:%x vlan:%u cos:%u dst unit:%d dest mod:%d>\n",
          transmit_kind_name(info.flag), info.flag, info.agindex, info.apindex, info.local_index, info.usVlan, info.cos,
          info.dst_unit, info.dst_unit);
    packet_content_dump(skb.data, std::min(skb_headlen(&skb), dumped_bytes));
}

void dax_rxtx_show()
{
    printk("<6>tx_dis:%d\r\n", eth_dbg.tx_dis);
    printk("<6>debug:0x%08X\r\n", eth_dbg.debug);
    printk("<6>rx_cnt:%d\r\n", eth_dbg.rx_cnt);
    printk("<6>tx_cnt:%d\r\n", eth_dbg.tx_cnt);
}

} // namespace dax
