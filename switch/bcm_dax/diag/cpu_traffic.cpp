// Debug control of the chips' own limits on what reaches the CPU, and the statistics of the CPU's traffic.
#include "bcm_dax/diag/debug_line.h"
#include "bcm_dax/diag/output.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/qos/qos.h"
#include "sdk/cosq.h"
#include "sdk/diag.h"
#include "sdk/soc.h"

namespace dax {
namespace {

// These commands know eight queues, also on a chip that has more.
constexpr u32 queue_count = 8;
constexpr Range<u32> queues{0, queue_count};
constexpr int shown_unit = 0;

// The last reading of a counter.
class Reading {
public:
    // A counter that is lower than before has been reset since.
    u64 advance_to(u64 now)
    {
        const u64 before = std::exchange(m_last, now);
        return now < before ? now : now - before;
    }

    u64 last() const { return m_last; }

private:
    u64 m_last = 0;
};

constinit std::array<Reading, queue_count> queue_packets{};
constinit std::array<Reading, queue_count> queue_drops{};
constinit Reading sent_broadcast{};
constinit Reading sent_ethernet{};

// A counter that cannot be read has not moved.
u64 queue_increase(soc_counter_t counter, u32 queue, Reading& reading)
{
    u64 now = 0;
    const int status = soc_counter_get(shown_unit, soc_cpu_port(shown_unit), counter, queue, &now);
    return reading.advance_to(status < 0 ? reading.last() : now);
}

u64 port_increase(soc_cpu_counter_t counter, Reading& reading)
{
    u64 now = 0;
    const int status = soc_port_counter_get(shown_unit, soc_cpu_port(shown_unit), counter, &now);
    return reading.advance_to(status < 0 ? reading.last() : now);
}

u64 register_value(soc_cpu_register_t reg)
{
    u64 value = 0;
    return soc_reg64_get(shown_unit, reg, soc_cpu_port(shown_unit), &value) < 0 ? 0 : value;
}

void add_transmit_counts(TextBuilder& text)
{
    text.add("TX(sw): BC = %-8d Bypass = %-8d Ether = %-8d TX_OK = %d\r\n", std::exchange(tx_bc, 0),
             std::exchange(tx_bypass, 0), std::exchange(tx_ether, 0), tx_count_get());
    text.add("TX(hw): BC = %-8llu Bypass = %-8llu Ether = %-8llu\r\n",
             port_increase(SOC_COUNTER_CPU_BROADCAST, sent_broadcast),
             register_value(SOC_REG_CPU_BYPASS_FIRST) + register_value(SOC_REG_CPU_BYPASS_SECOND),
             port_increase(SOC_COUNTER_CPU_ETHERNET, sent_ethernet));
}

void add_queue_counts(TextBuilder& text)
{
    text.add("\r\n CPU Queue Statistics(hw): \r\n");
    text.add(" Queue\t    Ok\t\t   Drop\t\t    Pkt_type\r\n");
    text.add("%s\r\n", ruler<'-', 98>.data());
    u64 all_packets = 0;
    u64 all_drops = 0;
    for (const u32 queue : queues) {
        const u64 packets = queue_increase(SOC_COUNTER_QUEUE_PACKETS, queue, queue_packets[queue]);
        const u64 drops = queue_increase(SOC_COUNTER_QUEUE_DROPPED_PACKETS, queue, queue_drops[queue]);
        if (packets == 0 && drops == 0)
            continue;
        std::array<char, 50> types{};
        cpu_cos_to_pkttype(queue, types);
        text.add(" %-3d \t    %-8llu \t    %-8llu \t    %s\r\n", queue, packets, drops, types.data());
        all_packets += packets;
        all_drops += drops;
    }
    text.add("Sum:\t    %-8llu\t    %-8llu\r\n", all_packets, all_drops);
}

void add_interrupt_counts(TextBuilder& text)
{
    napi_stat_t napi{};
    napi_stat_get(&napi);
    text.add("rx_intr:\t    %-8lu \n", napi.rx_interrupts);
    text.add("rx     :\t    %-8lu \n", napi.rx_packets);
    text.add("tx_intr:\t    %-8lu \n", napi.tx_interrupts);
    text.add("tx     :\t    %-8lu \n", napi.tx_packets);
}

CpuLimit shown_limit(u32 queue)
{
    CpuLimit limit{};
    cpu_limit_get(queue, limit);
    return limit;
}

} // namespace

void cpu_rate_limit_set(const CpuRateRequest& request)
{
    const CpuLimit limit = {request.cir, request.cbs};
    for (const int unit : units()) {
        if (request.queue == cpu_rate_whole_port)
            cpu_limit_set(unit, whole_cpu_port, limit);
        else
            cpu_queue_limit_set(unit, request.queue, limit); // any word as KEL gives it, though 0..7 alone are defined
    }
}

void cpu_rate_limit_enable(u32 value)
{
    if (value == kel_enabled) {
        bcm_rate_cpu_init();
        return;
    }
    for (const int unit : units()) {
        cpu_limit_set(unit, whole_cpu_port, {});
        for (const u32 queue : queues)
            cpu_limit_set(unit, queue, {});
    }
}

u32 cpu_rate_limit_print(std::span<char> buffer)
{
    const char* const dashes = ruler<'-', 41>.data();
    TextBuilder text(buffer);
    text.add("cpu rate-limit info:\r\n");
    text.add("%s\r\n", dashes);
    const CpuLimit port = shown_limit(whole_cpu_port);
    text.add("cpu port rate-limit:\r\n cir:%d \t cbs:%d\r\n", port.rate, port.burst);
    text.add("cpu cos rate-limit:\r\n");
    for (const u32 queue : queues) {
        const CpuLimit limit = shown_limit(queue);
        text.add("cos:%2d  cir:%5d      cbs:%5d\r\n", queue, limit.rate, limit.burst);
    }
    text.add("%s\r\n", dashes);
    return text.length();
}

u32 cpu_stats_print(std::span<char> buffer)
{
    TextBuilder text(buffer);
    text.add(" CPU counters:\r\n");
    text.add("%s\r\n", ruler<'-', 68>.data());
    add_transmit_counts(text);
    add_queue_counts(text);
    add_interrupt_counts(text);
    return text.length();
}

} // namespace dax
