// CPU CAR of a CPU queue or of the whole CPU port.
#include "bcm_dax/qos/cpu_car.h"

#include "sdk/cosq.h"
#include "sdk/rate.h"
#include "wal/linux/wal.h"

namespace dax {

// Limits how fast packets reach the CPU, for one queue or the whole CPU port, in packets per
// second or in kbit/s. A request is resolved to a queue, divided among the chips, converted to
// what the chip can limit and written to every unit. Reading adds the chips' shares up and
// converts them back. m_stCpcarCmicCosInfo keeps the mode and the values as asked, which reading
// needs to choose the same limiter and a change of packet length needs to apply the limit again.
// bcm_lom_cpupro_init must run first, since it fills the type map and the packet lengths.
constinit std::array<s32, cpu_car_types> g_iCpcarPktType2Queue{};

namespace {

constexpr u32 default_packet_bytes = 124;
constexpr u32 bursts_per_second = 8;
constexpr u32 bits_per_byte = 8;
constexpr u32 kilo = 1000;
constexpr s32 no_queue = -1;

// By CPU CAR type.
constexpr std::array<std::optional<CpuPacket>, cpu_car_types> g_stCpcarType2CpuqType = {
    std::nullopt,    std::nullopt,          CpuPacket::ArpBroadcast, CpuPacket::Dhcp, CpuPacket::Icmp, CpuPacket::Igmp,
    CpuPacket::Bpdu, std::nullopt,          CpuPacket::Mld,          CpuPacket::Stp,  CpuPacket::Lacp, CpuPacket::Lldp,
    CpuPacket::Oam,  CpuPacket::ArpUnicast,
};

// What KEL last asked for, before it was divided and converted: packets in one mode, kbit/s and kbytes in the other.
struct CpcarCosInfo {
    CpuCarMode ulMode;
    u32 ulCir;
    u32 ulCbs;
    u32 ulPktLen;
};

// By queue, with the whole port at the end.
constinit std::array<CpcarCosInfo, whole_cpu_port + 1> m_stCpcarCmicCosInfo{};

// The SDK's queue bandwidth has no burst, so the one that KEL reads back is kept here.
constinit std::array<CosqLimit, few_cpu_queues> cosq_record_8{};
constinit std::array<CosqLimit, whole_cpu_port + 1> cosq_record_48{};

// The table for eight queues has no entry for the whole port. It needs none, because limiter_of
// sends the port to EgressRate on those chips and bursts are recorded for Bandwidth only.
u32& recorded_burst(u32 queue)
{
    return has_eight_cpu_queues() ? cosq_record_8[queue].burst : cosq_record_48[queue].burst;
}

// The units follow the limiter: packets for Packets, otherwise kbit/s with a burst in kbytes.
struct Rate {
    u32 rate;
    u32 burst;
};

// The means by which a chip limits a queue or the port.
enum class Limiter { Packets, Bandwidth, EgressRate };

// Writing and reading must come to the same answer, so a reader passes the recorded mode. On a
// chip with 48 queues, a limit in packets is held as such, and one in kbit/s goes to the
// bandwidth, save for the whole port of a Bcm56860, which has an egress rate.
Limiter limiter_of(u32 queue, CpuCarMode mode)
{
    if (mode == CpuCarMode::Pps && !has_eight_cpu_queues())
        return Limiter::Packets;
    const bool port_has_rate = has_eight_cpu_queues() || bcm_dax_switch_name_cmp() == ChipFamily::Bcm56860;
    return queue == whole_cpu_port && port_has_rate ? Limiter::EgressRate : Limiter::Bandwidth;
}

constexpr int bandwidth_queue(u32 queue)
{
    return queue == whole_cpu_port ? BCM_COSQ_WHOLE_PORT : static_cast<int>(queue);
}

int write_limit(int unit, Limiter limiter, u32 queue, Rate limit)
{
    if (limiter == Limiter::Bandwidth)
        return bcm_cosq_port_bandwidth_set(unit, soc_cpu_port(unit), bandwidth_queue(queue), 0, limit.rate, 0);
    if (limiter == Limiter::EgressRate)
        return bcm_port_rate_egress_set(unit, soc_cpu_port(unit), limit.rate, limit.burst * kbit_per_kbyte);
    return queue == whole_cpu_port ? bcm_rx_rate_set(unit, limit.rate) : bcm_rx_cos_rate_set(unit, queue, limit.rate);
}

int read_limit(int unit, Limiter limiter, u32 queue, Rate& limit)
{
    if (limiter == Limiter::Bandwidth) {
        u32 minimum = 0;
        u32 flags = 0;
        limit.burst = recorded_burst(queue);
        return bcm_cosq_port_bandwidth_get(unit, soc_cpu_port(unit), bandwidth_queue(queue), &minimum, &limit.rate,
                                           &flags);
    }
    if (limiter == Limiter::EgressRate) {
        const int status = bcm_port_rate_egress_get(unit, soc_cpu_port(unit), &limit.rate, &limit.burst);
        limit.burst /= kbit_per_kbyte;
        return status;
    }
    const bool whole = queue == whole_cpu_port;
    const int status = whole ? bcm_rx_rate_get(unit, &limit.rate) : bcm_rx_cos_rate_get(unit, queue, &limit.rate);
    // Rate and burst are read by separate calls, and the combined status shows a failure of
    // either.
    return status | (whole ? bcm_rx_burst_get(unit, &limit.burst) : bcm_rx_cos_burst_get(unit, queue, &limit.burst));
}

// Never 0, which would lift the limit.
Rate share_of_one_chip(Rate limit, CpuCarMode mode, u32 packet_bytes)
{
    // Half, rounded up: 1001 becomes 501 on each chip, so it reads back as 1002.
    if (bcm_dax_switch_num_get() > 1)
        limit = {limit.rate - limit.rate / 2, limit.burst - limit.burst / 2};
    // Chips with eight queues cannot count packets, so the packet length turns them into bits. At
    // 124 bytes, 1000 packets per second become 992 kbit/s, and a burst of 125 packets becomes 15
    // kbytes.
    if (mode == CpuCarMode::Pps && has_eight_cpu_queues())
        limit = {limit.rate * packet_bytes * bits_per_byte / kilo, limit.burst * packet_bytes / kilo};
    // Small values do round down to 0 above: a burst of one packet of 124 bytes is 124 / 1000
    // kbytes.
    return {std::max(limit.rate, 1U), std::max(limit.burst, 1U)};
}

std::nullopt_t refuse_queue(u32 queue)
{
    DAX_ERR(CpuPro, "Error, cpucos=%d is invalid", queue);
    return std::nullopt;
}

// Every chip counts in 48 queues, but only those that it has can be limited.
std::optional<u32> limited_queue(const CpcarHw& request)
{
    // On a chip with eight queues, queue 20 is a valid number but is refused here. The whole port
    // is exempt from the comparison, as its index lies beyond the queues.
    const std::optional<u32> queue = requested_queue(request.ulType, request.ulQueueId);
    if (queue && *queue != whole_cpu_port && *queue >= cpu_queue_count())
        return refuse_queue(*queue);
    return queue;
}

} // namespace

std::optional<u32> requested_queue(CpuCarType type, u32 queue_id)
{
    const auto index = static_cast<u32>(type);
    // The caller's queue number counts only for ByQueue. A type without a queue yields -1, which
    // as an unsigned number exceeds whole_cpu_port and is refused below.
    if (type != CpuCarType::ByQueue)
        queue_id = index < cpu_car_types ? g_iCpcarPktType2Queue[index] : no_queue;
    return queue_id <= whole_cpu_port ? std::optional(queue_id) : refuse_queue(queue_id);
}

int bcm_lom_cpupro_init()
{
    cosq_record_8 = cosq_limit_8;
    std::copy(cosq_limit_48.begin(), cosq_limit_48.end(), cosq_record_48.begin());
    for (const net_device& dev : all_devices()) {
        if (has_chip_port(dev) && has_priv(dev))
            priv_of(dev)->cpu_car = {};
    }
    // Each chip starts in the mode that it limits without conversion. The length must not be 0,
    // because reading divides by it.
    m_stCpcarCmicCosInfo.fill(
        {has_eight_cpu_queues() ? CpuCarMode::Kbps : CpuCarMode::Pps, 0, 0, default_packet_bytes});

    g_iCpcarPktType2Queue[static_cast<u32>(CpuCarType::All)] = whole_cpu_port;
    for (const u32 type : protocol_car_types) {
        const std::optional<CpuPacket>& row = g_stCpcarType2CpuqType[type];
        g_iCpcarPktType2Queue[type] = row ? static_cast<s32>(cpu_queue_of(*row)) : no_queue;
    }
    return 0;
}

int bcm_lom_cpu_protect_car_global_enable(const CpcarHw* request)
{
    FAIL_IF(!request, CpuPro, "Error, invalid parameters: pstCphw=%p", request);
    const CpuCarMode mode = request->ulMode;
    FAIL_IF(mode != CpuCarMode::Pps && mode != CpuCarMode::Kbps, CpuPro, "Error, invalid parameters: mode=%lu", mode);
    DAX_NOTICE(CpuPro, "Global: Type=%u, QueueId=%lu, Mode=%lu, Cir=%lu, Cbs=%lu, Pps=%lu", request->ulType,
               request->ulQueueId, mode, request->ulCir, request->ulCbs, request->ulPps);
    const std::optional<u32> queue = limited_queue(*request);
    if (!queue)
        return -1;

    CpcarCosInfo& info = m_stCpcarCmicCosInfo[*queue];
    // KEL gives no burst in packets, so an eighth of a second's worth is taken, rounded up: 125
    // for 1000 packets per second, 13 for 100.
    const Rate asked = mode == CpuCarMode::Pps
                           ? Rate{request->ulPps, static_cast<u32>(wal_ceil_func(request->ulPps, bursts_per_second))}
                           : Rate{request->ulCir, request->ulCbs};
    const Rate share = share_of_one_chip(asked, mode, info.ulPktLen);
    const Limiter limiter = limiter_of(*queue, mode);
    // What is recorded is one chip's share, since reading adds it once for each unit.
    if (limiter == Limiter::Bandwidth)
        recorded_burst(*queue) = share.burst;

    int status = 0;
    // A failing unit does not stop the loop, so the others still get the new limit before the
    // failure is reported.
    for (const int unit : units())
        status |= write_limit(unit, limiter, *queue, share);
    FAIL_IF(status != 0, CpuPro, "Failure, set cpucos=%d cir=%lu cbs=%lu failed, rv=%d", *queue, share.rate,
            share.burst, status);
    // The undivided, unconverted values are kept, and only after success. Storing the share
    // instead would halve the limit again each time bcm_cpucar_pktlen_set applies it.
    info = {mode, asked.rate, asked.burst, info.ulPktLen};
    DAX_NOTICE(CpuPro, "Success, set cpucos=%d cir=%lu cbs=%lu succeed", *queue, share.rate, share.burst);
    return 0;
}

int bcm_lom_cpu_protect_car_cos_rate_get(CpcarHw* request)
{
    FAIL_IF(!request, CpuPro, "Error, invalid parameters: pstCarphw=%p", request);
    const std::optional<u32> queue = limited_queue(*request);
    if (!queue)
        return -1;

    const CpcarCosInfo& info = m_stCpcarCmicCosInfo[*queue];
    Rate sum{};
    int status = 0;
    for (const int unit : units()) {
        Rate share{};
        status |= read_limit(unit, limiter_of(*queue, info.ulMode), *queue, share);
        sum = {sum.rate + share.rate, sum.burst + share.burst};
    }
    FAIL_IF(status != 0, CpuPro, "Failure, get cpucos=%d cir cbs failed, rv=%d", *queue, status);

    // The way back from kbit/s: 992 * 1000 / 8 / 124 gives 1000 packets per second. The burst is
    // not reported in this mode.
    const bool in_packets = info.ulMode == CpuCarMode::Pps;
    // One division after the other, since the bits of a packet need not fit in a word.
    if (in_packets && has_eight_cpu_queues())
        sum.rate = sum.rate * kilo / bits_per_byte / info.ulPktLen;
    request->ulMode = info.ulMode;
    request->ulPps = in_packets ? sum.rate : 0;
    request->ulCir = in_packets ? 0 : sum.rate;
    request->ulCbs = in_packets ? 0 : sum.burst;
    DAX_NOTICE(CpuPro, "Success, get cpucos=%d mode=%lu cir=%lu cbs=%lu pps=%lu succeed", *queue, request->ulMode,
               request->ulCir, request->ulCbs, request->ulPps);
    return 0;
}

int bcm_lom_cpu_protect_type_to_queue(TypeCos* request)
{
    FAIL_IF(!request, CpuPro, "Error, invalid parameters: stTypeCos=%p", request);
    const auto type = static_cast<u32>(request->ulType);
    FAIL_IF(type >= cpu_car_types, CpuPro, "Error, cpucos=%d is invalid", no_queue);
    // A type without a queue is no error here: the call succeeds and hands over the map's -1.
    request->queue = g_iCpcarPktType2Queue[type];
    DAX_NOTICE(CpuPro, "Global: pkttype=%d, queue id=%lu", type, request->queue);
    return 0;
}

int bcm_cpucar_pktlen_set(u32 queue, u32 length)
{
    // Any of the 48 numbers is accepted, even on a chip with eight queues, where the length of a
    // queue that it lacks is merely stored.
    FAIL_IF(queue > whole_cpu_port, CpuPro, "Error, cpucos=%lu is invalid", queue);
    FAIL_IF(length == 0, CpuPro, "Error, len=%lu is invalid", length);
    DAX_NOTICE(CpuPro, "Package Length set QueueId=%lu, PktLen=%lu", queue, length);
    CpcarCosInfo& info = m_stCpcarCmicCosInfo[queue];
    if (length == info.ulPktLen)
        return 0;

    // The new length has to be in place before the limit is applied again, because
    // bcm_lom_cpu_protect_car_global_enable takes it from this record. The old one is kept for the
    // case that this fails.
    const u32 old_length = std::exchange(info.ulPktLen, length);
    const CpuCarMode foreign_mode = has_eight_cpu_queues() ? CpuCarMode::Pps : CpuCarMode::Kbps;
    // ulCir fills both rate fields, since in packet mode the record holds packets per second
    // there. The callee reads only the field of its mode.
    const CpcarHw again = {
        .ulQueueId = queue, .ulMode = info.ulMode, .ulCir = info.ulCir, .ulCbs = info.ulCbs, .ulPps = info.ulCir};
    if (info.ulMode == foreign_mode && bcm_lom_cpu_protect_car_global_enable(&again) != 0) {
        info.ulPktLen = old_length;
        DAX_ERR(CpuPro, "Package Length set failed, bcm_lom_cpu_protect_car_global_enable() failed");
        return -1;
    }
    DAX_NOTICE(CpuPro, "Success, m_stCpcarCmicCosInfo[%lu].ulPktLen = %lu", queue, length);
    return 0;
}

int bcm_cpucar_pktlen_show(u32 queue)
{
    FAIL_IF(queue > whole_cpu_port, CpuPro, "Error, cpucos=%lu is invalid", queue);
    if (queue == whole_cpu_port)
        kel_printf("\r\n%7s%8lu\r\n", "global", m_stCpcarCmicCosInfo[queue].ulPktLen);
    else
        kel_printf("\r\n%5lu%10lu\r\n", queue, m_stCpcarCmicCosInfo[queue].ulPktLen);
    return 0;
}

} // namespace dax
