#include "sim/sdk/rate.h"

using namespace sim;

namespace {

template<typename Key>
int store(Settings<Key, Limit>& limits, const std::type_identity_t<Key>& key, Limit limit)
{
    limits.set(key, limit);
    return BCM_E_NONE;
}

int report(const Limit& limit, u32* rate, u32* burst)
{
    *rate = limit.rate;
    *burst = limit.burst;
    return BCM_E_NONE;
}

int set_packet_storm(ChipPort at, u32 kind, u32 pps, u32 flags)
{
    if (flags & ~kind)
        return BCM_E_PARAM;
    rate_state[at.unit].packet_storms.set({at.port, kind}, {pps, flags != 0});
    return BCM_E_NONE;
}

int get_packet_storm(ChipPort at, u32 kind, u32* pps, u32* flags)
{
    const PacketStorm& storm = rate_state[at.unit].packet_storms.get({at.port, kind});
    *pps = storm.pps;
    *flags = storm.in_force ? kind : 0;
    return BCM_E_NONE;
}

bool is_storm_kind(u32 kind)
{
    return kind == BCM_RATE_BCAST || kind == BCM_RATE_MCAST || kind == BCM_RATE_DLF;
}

} // namespace

int bcm_port_rate_ingress_set(int unit, int port, u32 kbps, u32 burst_kbit)
{
    SDK_PORT_CALL(unit, port, kbps, burst_kbit);
    return store(rate_state[unit].ingress, port, {kbps, burst_kbit});
}

int bcmx_port_rate_ingress_set(bcm_gport_t lport, u32 kbps, u32 burst_kbit)
{
    SDK_LPORT_CALL(at, lport, kbps, burst_kbit);
    return store(rate_state[at.unit].ingress, at.port, {kbps, burst_kbit});
}

int bcm_port_rate_ingress_get(int unit, int port, u32* kbps, u32* burst_kbit)
{
    SDK_PORT_CALL(unit, port);
    return report(rate_state[unit].ingress.get(port), kbps, burst_kbit);
}

int bcm_port_rate_egress_set(int unit, int port, u32 kbps, u32 burst_kbit)
{
    SDK_PORT_CALL(unit, port, kbps, burst_kbit);
    return store(rate_state[unit].egress, port, {kbps, burst_kbit});
}

int bcmx_port_rate_egress_set(bcm_gport_t lport, u32 kbps, u32 burst_kbit)
{
    SDK_LPORT_CALL(at, lport, kbps, burst_kbit);
    return store(rate_state[at.unit].egress, at.port, {kbps, burst_kbit});
}

int bcm_port_rate_egress_get(int unit, int port, u32* kbps, u32* burst_kbit)
{
    SDK_PORT_CALL(unit, port);
    return report(rate_state[unit].egress.get(port), kbps, burst_kbit);
}

int bcmx_rate_bcast_set(bcm_gport_t lport, u32 pps, u32 flags)
{
    SDK_LPORT_CALL(at, lport, pps, flags);
    return set_packet_storm(at, BCM_RATE_BCAST, pps, flags);
}

int bcmx_rate_bcast_get(bcm_gport_t lport, u32* pps, u32* flags)
{
    SDK_LPORT_CALL(at, lport);
    return get_packet_storm(at, BCM_RATE_BCAST, pps, flags);
}

int bcmx_rate_mcast_set(bcm_gport_t lport, u32 pps, u32 flags)
{
    SDK_LPORT_CALL(at, lport, pps, flags);
    return set_packet_storm(at, BCM_RATE_MCAST, pps, flags);
}

int bcmx_rate_mcast_get(bcm_gport_t lport, u32* pps, u32* flags)
{
    SDK_LPORT_CALL(at, lport);
    return get_packet_storm(at, BCM_RATE_MCAST, pps, flags);
}

int bcmx_rate_dlfbc_set(bcm_gport_t lport, u32 pps, u32 flags)
{
    SDK_LPORT_CALL(at, lport, pps, flags);
    return set_packet_storm(at, BCM_RATE_DLF, pps, flags);
}

int bcmx_rate_dlfbc_get(bcm_gport_t lport, u32* pps, u32* flags)
{
    SDK_LPORT_CALL(at, lport);
    return get_packet_storm(at, BCM_RATE_DLF, pps, flags);
}

int bcmx_rate_bandwidth_set(bcm_gport_t lport, u32 kind, u32 kbps, u32 burst_kbit)
{
    SDK_LPORT_CALL(at, lport, kind, kbps, burst_kbit);
    return is_storm_kind(kind) ? store(rate_state[at.unit].bit_storms, {at.port, kind}, {kbps, burst_kbit})
                               : BCM_E_PARAM;
}

int bcmx_rate_bandwidth_get(bcm_gport_t lport, u32 kind, u32* kbps, u32* burst_kbit)
{
    SDK_LPORT_CALL(at, lport, kind);
    return is_storm_kind(kind) ? report(rate_state[at.unit].bit_storms.get({at.port, kind}), kbps, burst_kbit)
                               : BCM_E_PARAM;
}
