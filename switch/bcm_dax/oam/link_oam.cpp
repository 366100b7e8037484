// What link OAM needs of a port: discarding, remote loopback, error counts and the dying gasp.
#include "bcm_dax/acl/acl.h"
#include "bcm_dax/core/core.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/oam/oam.h"
#include "common/list.h"
#include "common/lock.h"
#include "common/status.h"
#include "common/wire_ids.h"
#include "sdk/port_mask.h"
#include "sdk/stat.h"

namespace dax {
namespace {

struct oam_cfg {
    ListLink<oam_cfg> link;
    IndexLink<oam_cfg> index_link;
    u32 ifindex;
    u32 loopback = kel_disabled;
    OamDiscardMode discard_mode = OamDiscardMode::Both;
    u32 loopback_acl_id;
    u32 dying_gasp = kel_disabled;
    DyingGaspTlv* dying_gasp_tlv; // owned; null until KEL sets it
    u32 symbol_error_reads;
    u32 error_frame_reads;
};

// Built at start-up and never changed, so neither needs a lock.
constinit List<oam_cfg> oam_cfg_list{};
constinit Index<oam_cfg, &oam_cfg::ifindex, 64> oam_cfg_index{};

oam_cfg* bcm_oam_cfg_get(const net_device& dev)
{
    return oam_cfg_index.find(dev.ifindex);
}

// Discarding and loopback.

#define TRY_EGRESS(call) TRY_SDK(call, Oam, "Err rc:%d. ", rv)

constexpr bool receives(OamDiscardMode mode)
{
    return mode == OamDiscardMode::ReceiveOnly || mode == OamDiscardMode::Both;
}

constexpr bool transmits(OamDiscardMode mode)
{
    return mode == OamDiscardMode::TransmitOnly || mode == OamDiscardMode::Both;
}

// Replaces the port's whole egress list.
int set_port_rx_enabled(const net_device& dev, bool enable)
{
    bcmx_lplist_t reachable{};
    if (enable) {
        TRY_EGRESS(bcmx_port_lplist_populate(&reachable, BCMX_LPLIST_ALL_PORTS));
        for (const oam_cfg& cfg : oam_cfg_list) {
            if (const DeviceRef silent = transmits(cfg.discard_mode) ? DeviceRef() : device_by_index(cfg.ifindex))
                bcmx_lplist_remove(&reachable, priv_of(*silent)->bcmx_lport);
        }
    } else {
        bcmx_lplist_add(&reachable, BCMX_LPORT_RECEIVE_OFF);
    }
    TRY_EGRESS(bcmx_port_egress_set(priv_of(dev)->bcmx_lport, &reachable));
    return 0;
}

// Changes the egress list of every port that receives. The port stays in its own, or it could not loop frames back.
int set_port_tx_enabled(const net_device& dev, bool enable)
{
    const bcm_gport_t lport = priv_of(dev)->bcmx_lport;
    for (const oam_cfg& cfg : oam_cfg_list) {
        const DeviceRef source = receives(cfg.discard_mode) ? device_by_index(cfg.ifindex) : DeviceRef();
        if (!source)
            continue;
        bcmx_lplist_t reachable{};
        TRY_EGRESS(bcmx_port_egress_get(priv_of(*source)->bcmx_lport, &reachable));
        if (enable)
            bcmx_lplist_add(&reachable, lport);
        else if (source.get() != &dev)
            bcmx_lplist_remove(&reachable, lport);
        TRY_EGRESS(bcmx_port_egress_set(priv_of(*source)->bcmx_lport, &reachable));
    }
    return 0;
}

int start_loopback(const net_device& dev, oam_cfg& cfg)
{
    // Below the rule that traps OAMPDUs.
    constexpr s32 priority = 200;
    TRY_SDK(set_port_tx_enabled(dev, false), Oam, "Disable other port switch to the port error!");

    AclGroupDesc acl = AclGroupDesc::ingress(dev.ifindex);
    const Owned<AclRuleRec> rule = new_host_rule(Tag::Oam, RuleType::System, priority);
    if (!rule || bcm_dax_acl_set(acl, rule->redirect_to(dev.ifindex)) != 0) {
        DAX_ERR(Oam, "acl set error!");
        if (transmits(cfg.discard_mode))
            set_port_tx_enabled(dev, true);
        return -1;
    }
    cfg.loopback_acl_id = acl.acl_id;
    return 0;
}

int stop_loopback(const net_device& dev, oam_cfg& cfg)
{
    TRY_SDK(set_port_tx_enabled(dev, true), Oam, "Enable other port switch to the port error!");
    AclGroupDesc acl = AclGroupDesc::ingress(dev.ifindex, cfg.loopback_acl_id);
    TRY_SDK(bcm_dax_acl_delete(acl), Oam, "acl delete error!");
    cfg.loopback_acl_id = 0;
    return 0;
}

// Error counts.

// The SDK's counters. The first four count kinds of bad frame.
constexpr int symbol_error_counter = 54;
constexpr int error_frame_counters[] = {43, 42, 25, 35, symbol_error_counter};

// KEL polls often, and fetching a counter from the chip is slow.
constexpr u32 reads_per_sync = 50;

int read_counters(const net_device& dev, std::span<const int> counters, u32 oam_cfg::*reads, u32& total)
{
    oam_cfg* const cfg = bcm_oam_cfg_get(dev);
    if (!cfg)
        return -1;
    const dev_priv_t& port = *priv_of(dev);
    const auto read = cfg->*reads % reads_per_sync == 0 ? bcm_stat_sync_get : bcm_stat_get;
    u32 sum = 0;
    for (const int counter : counters) {
        u64 value = 0;
        TRY_CALL(read(port.swi_unit, port.swi_port, counter, &value), Oam);
        sum += static_cast<u32>(value);
    }
    total = sum;
    ++(cfg->*reads);
    return 0;
}

// The dying gasp.

constexpr u32 gasp_rounds = 3;
constexpr u32 gasp_buffer_bytes = 70; // with room for the FCS

void write_dying_gasp(sk_buff& skb, const DyingGaspTlv& tlv)
{
    constexpr u16 dying_gasp_flag = 0x0002;
    constexpr u8 information_code = 0;
    store_mac(skb_put(&skb, sizeof(MacAddress)), group_mac::slow_protocols);
    store_mac(skb_put(&skb, sizeof(MacAddress)), sys_info.system_mac);
    store_be16(skb_put(&skb, sizeof(u16)), ethertype::slow_protocols);
    *skb_put(&skb, sizeof(u8)) = slow_subtype::link_oam;
    store_be16(skb_put(&skb, sizeof(u16)), dying_gasp_flag);
    *skb_put(&skb, sizeof(u8)) = information_code;
    std::copy(tlv.begin(), tlv.end(), skb_put(&skb, sizeof(tlv)));
}

// Straight to the port's transmit operation: there is no time for the stack's queues.
void send_dying_gasp(const oam_cfg& cfg, const char* caller = __builtin_FUNCTION())
{
    const DeviceRef dev = device_by_index(cfg.ifindex);
    if (!dev) {
        printk("<6>%s: dev is NULL!\n", caller);
        return;
    }
    sk_buff* const skb = dev_alloc_skb(gasp_buffer_bytes);
    if (!skb) {
        printk("<6>%s: dev[%s] dev_alloc_skb fail!\n", caller, dev->name);
        return;
    }
    write_dying_gasp(*skb, *cfg.dying_gasp_tlv);
    skb->protocol = ethertype::ipv4;
    skb->dev = dev.get();
    skb->pkt_info.flag = static_cast<u32>(TxKind::DestIf);
    skb->pkt_info.apindex = dev->ifindex;
    if (dev->netdev_ops->ndo_start_xmit(skb, dev.get()) != 0)
        kfree_skb(skb);
}

} // namespace

int bcm_dax_oam_init()
{
    oam_cfg_list = {};
    oam_cfg_index.clear();
    const DeviceListGuard device_list;
    for (const net_device& dev : all_devices()) {
        if (!is_port(dev))
            continue;
        oam_cfg* const cfg = allocate<oam_cfg>(Tag::Oam).release();
        if (!cfg) {
            printk("<6>%s: dev[%s] alloc oam_cfg fail!\n", __func__, dev.name);
            continue;
        }
        cfg->ifindex = dev.ifindex;
        oam_cfg_list.push_back(*cfg);
        oam_cfg_index.insert(*cfg);
    }
    return 0;
}

int bcm_dax_oam_port_discard_set(const net_device& dev, OamDiscardMode mode)
{
    oam_cfg* const cfg = bcm_oam_cfg_get(dev);
    if (!cfg)
        return -1;
    if (mode == cfg->discard_mode)
        return 0;
    FAIL_IF(mode < OamDiscardMode::TransmitOnly || mode > OamDiscardMode::Both, Oam, "oam discard mode error!");
    TRY(set_port_rx_enabled(dev, receives(mode)));
    TRY(set_port_tx_enabled(dev, transmits(mode)));
    cfg->discard_mode = mode;
    return 0;
}

int bcm_dax_oam_port_loopback_set(const net_device& dev, u32 enable)
{
    oam_cfg* const cfg = bcm_oam_cfg_get(dev);
    if (!cfg)
        return -1;
    if (enable == cfg->loopback) {
        if (enable == kel_enabled)
            DAX_NOTICE(Oam, "current port is oam looping, return ok directly.");
        return 0;
    }
    TRY(enable == kel_enabled ? start_loopback(dev, *cfg) : stop_loopback(dev, *cfg));
    cfg->loopback = enable;
    return 0;
}

int bcm_oam_is_loopback_enable(u32 ifindex)
{
    const oam_cfg* const cfg = oam_cfg_index.find(ifindex);
    return cfg && cfg->loopback == kel_enabled;
}

int bcm_dax_oam_port_error_frame_get(const net_device& dev, u32& count)
{
    return read_counters(dev, error_frame_counters, &oam_cfg::error_frame_reads, count);
}

int bcm_dax_oam_port_symbol_errors_get(const net_device& dev, u32& count)
{
    return read_counters(dev, {&symbol_error_counter, 1}, &oam_cfg::symbol_error_reads, count);
}

int bcm_dax_oam_port_dyinggasp_set(const net_device& dev, u32 enable)
{
    oam_cfg* const cfg = bcm_oam_cfg_get(dev);
    if (!cfg)
        return -1;
    cfg->dying_gasp = enable;
    return 0;
}

int bcm_dax_oam_port_tlv_set(const net_device& dev, const DyingGaspTlv& tlv)
{
    oam_cfg* const cfg = bcm_oam_cfg_get(dev);
    if (!cfg)
        return -1;
    if (!cfg->dying_gasp_tlv)
        cfg->dying_gasp_tlv = allocate<DyingGaspTlv>(Tag::Oam).release();
    FAIL_IF(!cfg->dying_gasp_tlv, Oam, "alloc dying_gasp_tlv fail!");
    *cfg->dying_gasp_tlv = tlv;
    return 0;
}

// Round by round, so that every port has sent once before the power is spent on repeats.
int bcm_oam_send_dying_gasp()
{
    for (u32 round = 0; round < gasp_rounds; ++round) {
        for (const oam_cfg& cfg : oam_cfg_list) {
            if (cfg.dying_gasp == kel_enabled && cfg.dying_gasp_tlv)
                send_dying_gasp(cfg);
        }
    }
    return 0;
}

} // namespace dax
