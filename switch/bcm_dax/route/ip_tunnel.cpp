// IP-in-IP tunnels: an initiator on the tunnel's layer-3 interface, and a terminator on the ports that receive.
#include "bcm_dax/route/ip_tunnel.h"

#include "bcm_dax/route/internal.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/undo.h"
#include "sdk/soc.h"
#include "sdk/tunnel.h"
#include "sdk/vlan.h"

namespace dax {
namespace {

constexpr int tunnel_ttl = 255;
constexpr bcm_ip_t host_mask = 0xffffffff;

struct IpTunnelRecord {
    ListLink<IpTunnelRecord> link;
    u32 tunnelIdx;
    s32 intfIdx;
    u32 exit_vlan;
};

constinit List<IpTunnelRecord> m_lstIpTunnelInfo;

struct TerminatorRef {
    TerminatorKey key;
    u32 value;
    u32 count; // 0: free
};

std::array<TerminatorRef, 256> staIpTunnelTerminator;

TerminatorRef* find_reference(const TerminatorKey& key, u32 value)
{
    for (TerminatorRef& ref : staIpTunnelTerminator) {
        if (ref.count != 0 && ref.key == key && ref.value == value)
            return &ref;
    }
    return nullptr;
}

TerminatorRef* claim_reference(const TerminatorKey& key, u32 value)
{
    for (TerminatorRef& ref : staIpTunnelTerminator) {
        if (ref.count == 0)
            return &(ref = {key, value, 0});
    }
    return nullptr;
}

u32 count_reference(TerminatorRef* ref, int change, u32& count)
{
    if (!ref)
        return 0;
    count = ref->count += change;
    return static_cast<u32>(ref - staIpTunnelTerminator.data()) + 1;
}

IpTunnelRecord* bcm_iptunnel_find(s32 intfIdx)
{
    return m_lstIpTunnelInfo.find([&](const IpTunnelRecord& tunnel) { return tunnel.intfIdx == intfIdx; });
}

int bcm_dax_ip_tunnel_ingress_set(const IpTunnelRequest& request)
{
    bcm_l3_intf_t intf{.l3a_intf_id = request.intfIdx};
    TRY_SDK(bcmx_l3_intf_get(&intf), Tunnel, "interface %d don not exist \r\n", request.intfIdx);
    const bcm_tunnel_initiator_t initiator{.flags = BCM_TUNNEL_IP_IN_IP_INITIATOR,
                                           .type = BCM_TUNNEL_TYPE_IP_IN_IP,
                                           .ttl = tunnel_ttl,
                                           .dip = request.remote_ip,
                                           .sip = request.local_ip,
                                           .vlan = static_cast<u16>(request.ulExitVlan),
                                           .dscp_sel = BCM_TUNNEL_IP_IN_IP_DSCP_SELECTION};
    TRY_SDK(bcmx_tunnel_initiator_set(&intf, &initiator), Tunnel, "ERROR : setting tunnel initiator fail %s \n",
            bcm_errmsg(rv));
    return 0;
}

int clear_initiator(int unit, s32 intfIdx)
{
    bcm_l3_intf_t intf{.l3a_intf_id = intfIdx};
    TRY_SDK(bcm_l3_intf_get(unit, &intf), Tunnel, "interface %d none exist \r\n", intfIdx);
    TRY_SDK(bcm_tunnel_initiator_clear(unit, &intf), Tunnel, "bcm_tunnel_initiator_clear intf = %d \r\n", intfIdx);
    return 0;
}

int bcm_dax_ip_tunnel_ingress_del(s32 intfIdx)
{
    return on_all_units([intfIdx](int unit) { return clear_initiator(unit, intfIdx); });
}

bcm_tunnel_terminator_t terminator_of(const IpTunnelRequest& request)
{
    return {.flags = BCM_TUNNEL_IP_IN_IP_TERMINATOR,
            .type = BCM_TUNNEL_TYPE_IP_IN_IP,
            .dip = request.local_ip,
            .dip_mask = host_mask,
            .sip = request.remote_ip,
            .sip_mask = host_mask,
            .vlan = static_cast<u16>(request.ulExitVlan)};
}

PortBitmap receiving_ports(int unit, const net_device& dev, u16 exit_vlan)
{
    if (is_port(dev))
        return priv_of(dev)->swi_unit == unit ? PortBitmap::of(priv_of(dev)->swi_port) : PortBitmap();
    PortBitmap members;
    PortBitmap untagged;
    if (const int status = is_vlan_interface(dev) ? bcm_vlan_port_get(unit, exit_vlan, &members, &untagged) : 0) {
        DAX_ERR(Tunnel, "Err rv:%d. ", status);
        return {};
    }
    return members;
}

int bcm_dax_ip_tunnel_egress_del(const IpTunnelRequest& request, Range<int> on_units = units())
{
    const bcm_tunnel_terminator_t terminator = terminator_of(request);
    int result = 0;
    for (const int unit : on_units) {
        if (const int status = bcm_tunnel_terminator_delete(unit, &terminator); status != BCM_E_NONE) {
            DAX_ERR(Tunnel, "bcm_tunnel_terminator_del!rc = %d\n\r\r\n", status);
            result = -1;
        }
    }
    return result;
}

// On all units or on none.
int bcm_dax_ip_tunnel_egress_set(const IpTunnelRequest& request)
{
    const DeviceRef dev = device_by_index(request.tunnelIdx);
    FAIL_IF(!dev, Tunnel, "dev get error!\n\r");
    bcm_tunnel_terminator_t terminator = terminator_of(request);
    for (const int unit : units()) {
        terminator.pbmp = receiving_ports(unit, *dev, terminator.vlan).remove(soc_cpu_port(unit));
        if (const int status = bcm_tunnel_terminator_add(unit, &terminator); status != BCM_E_NONE) {
            DAX_ERR(Tunnel, "bcm_tunnel_terminator_add!rc = %d\n\r", status);
            bcm_dax_ip_tunnel_egress_del(request, {0, unit});
            return -1;
        }
    }
    return 0;
}

} // namespace

// The list is empty from the load on.
int bcm_dax_iptunnel_init()
{
    return 0;
}

int bcm_dax_ipinip_tunnel_add(const IpTunnelRequest& request)
{
    // First, so that a want of memory leaves the chips alone.
    Owned<IpTunnelRecord> tunnel = allocate<IpTunnelRecord>(Tag::Tunnel);
    if (!tunnel) {
        DAX_ERR(Tunnel, "malloc staIpTunnel fail\r\n");
        return BCM_E_MEMORY;
    }
    FAIL_IF(bcm_dax_ip_tunnel_ingress_set(request) != 0, Tunnel, "bcm_dax_ip_tunnel_ingress_set fail !!\r\n");
    Undo clear_initiators([&] { bcm_dax_ip_tunnel_ingress_del(request.intfIdx); });
    FAIL_IF(bcm_dax_ip_tunnel_egress_set(request) != 0, Tunnel, "bcm_dax_ip_tunnel_egress_set fail !!\r\n");
    clear_initiators.cancel();

    *tunnel = {.tunnelIdx = request.tunnelIdx, .intfIdx = request.intfIdx, .exit_vlan = request.ulExitVlan};
    m_lstIpTunnelInfo.push_back(*tunnel.release());
    return 0;
}

int bcm_dax_ipinip_tunnel_del(const IpTunnelRequest& request)
{
    IpTunnelRecord* const tunnel = bcm_iptunnel_find(request.intfIdx);
    if (!tunnel) {
        DAX_NOTICE(Tunnel, "tunnel not exsit!\r\n");
        return 0;
    }
    const int status = bcm_dax_ip_tunnel_ingress_del(tunnel->intfIdx);
    bcm_dax_ip_tunnel_egress_del(request);
    m_lstIpTunnelInfo.remove(*tunnel);
    destroy(*tunnel);
    return status;
}

void bcm_dax_iptunnel_ref_init()
{
    staIpTunnelTerminator.fill({});
}

u32 _IpTunnelTerminatorRefAdd(const TerminatorKey& key, u32 value, u32& count)
{
    TerminatorRef* const known = find_reference(key, value);
    return count_reference(known ? known : claim_reference(key, value), +1, count);
}

u32 _IpTunnelTerminatorRefDel(const TerminatorKey& key, u32 value, u32& count)
{
    return count_reference(find_reference(key, value), -1, count);
}

} // namespace dax
