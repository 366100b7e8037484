// What has gone through the CPU's queues, summed over the chips.
#include "bcm_dax/qos/cpu_car.h"
#include "sdk/cosq.h"

namespace dax {
namespace {

// The protocols of each queue, as bits that KEL interprets.
constexpr std::array<u32, few_cpu_queues> cpuQ2Protocol_8 = {0, 0, 0x8, 0, 0x880000, 0xA200084, 0x1002731, 0x40};
constexpr std::array<u32, many_cpu_queues> cpuQ2Protocol_48 = {
    0, 0, 0x20, 0x3C0, 0, 0x1000, 0, 0, 0, 0x2, 0x4, 0x8, 0x10, 0x1, 0, 0x2C00, 0x10000000, 0x1800000, 0xA000000};

// Those of them that have a CPU CAR type.
constexpr u32 protocols_with_car = 0x308800DD;

struct CpuStatistic {
    bcm_cosq_stat_t stat;
    AclCounter AclCounters::*counter;
    const char* name;
};
constexpr CpuStatistic cpu_statistics[] = {
    {BCM_COSQ_STAT_OUT_PACKETS, &AclCounters::passed_packets, "transt pkt"},
    {BCM_COSQ_STAT_DROPPED_PACKETS, &AclCounters::dropped_packets, "dropped pkt"},
    {BCM_COSQ_STAT_OUT_BYTES, &AclCounters::passed_bytes, "transt bytes"},
    {BCM_COSQ_STAT_DROPPED_BYTES, &AclCounters::dropped_bytes, "dropped bytes"},
};

u32 protocol_list(u32 queue)
{
    if (queue >= cpu_queue_count())
        return 0;
    const u32 protocols = has_eight_cpu_queues() ? cpuQ2Protocol_8[queue] : cpuQ2Protocol_48[queue];
    return protocols & protocols_with_car ? protocols : 0;
}

// The SDK's statistics know the whole port; the chip's counters must be taken queue by queue.
constexpr int stat_queue(u32 queue)
{
    return queue == whole_cpu_port ? BCM_COSQ_ALL : static_cast<int>(queue);
}

constexpr Range<int> counted_queues(u32 queue)
{
    return queue == whole_cpu_port ? Range<int>(0, whole_cpu_port) : Range<int>(queue, queue + 1);
}

int add_statistics(int unit, u32 queue, AclCounters& sum)
{
    for (const CpuStatistic& each : cpu_statistics) {
        u64 value = 0;
        TRY_SDK(bcm_cosq_stat_get(unit, soc_cpu_port(unit), stat_queue(queue), each.stat, &value), CpuPro,
                "Failure, Get %s error, rv=%d", each.name, rv);
        (sum.*each.counter).add(value);
    }
    return 0;
}

int add_counter(int unit, u32 queue, soc_counter_t counter, AclCounter& sum)
{
    for (const int each : counted_queues(queue)) {
        u64 value = 0;
        TRY_CPUPRO(soc_counter_get(unit, soc_cpu_port(unit), counter, each, &value));
        sum.add(value);
    }
    return 0;
}

// These chips count no drops.
int add_counters(int unit, u32 queue, AclCounters& sum)
{
    TRY(add_counter(unit, queue, SOC_COUNTER_QUEUE_PACKETS, sum.passed_packets));
    return add_counter(unit, queue, SOC_COUNTER_QUEUE_BYTES, sum.passed_bytes);
}

int clear_counters(int unit, u32 queue, std::initializer_list<soc_counter_t> counters)
{
    for (const int each : counted_queues(queue)) {
        for (const soc_counter_t counter : counters)
            TRY_CPUPRO(soc_counter_set(unit, soc_cpu_port(unit), counter, each, 0));
    }
    return 0;
}

int clear_unit(int unit, u32 queue)
{
    if (has_eight_cpu_queues())
        return clear_counters(unit, queue, {SOC_COUNTER_QUEUE_PACKETS, SOC_COUNTER_QUEUE_BYTES});
    if (queue == whole_cpu_port && bcm_dax_switch_name_cmp() == ChipFamily::Bcm56860) {
        return clear_counters(unit, queue,
                              {SOC_COUNTER_QUEUE_PACKETS, SOC_COUNTER_QUEUE_BYTES, SOC_COUNTER_QUEUE_DROPPED_PACKETS,
                               SOC_COUNTER_QUEUE_DROPPED_BYTES});
    }
    for (const CpuStatistic& each : cpu_statistics) {
        TRY_SDK(bcm_cosq_stat_set(unit, soc_cpu_port(unit), stat_queue(queue), each.stat, 0), CpuPro,
                "Failure, Set %s error, rv=%d", each.name, rv);
    }
    return 0;
}

} // namespace

int bcm_lom_cpu_protect_car_stats_global_get(CarStatics* request)
{
    FAIL_IF(!request, CpuPro, "Error, invalid parameters: pstCarStatics=%p", request);
    DAX_NOTICE(CpuPro, "Global: Type=%u, QueueId=%lu", request->ulType, request->ulQueueId);
    const std::optional<u32> queue = requested_queue(request->ulType, request->ulQueueId);
    if (!queue)
        return -1;
    request->ulProLst = protocol_list(*queue);
    DAX_NOTICE(CpuPro, "Global: ulProLst=%lu", request->ulProLst);

    AclCounters& sum = request->counters = {};
    for (const int unit : units())
        TRY(has_eight_cpu_queues() ? add_counters(unit, *queue, sum) : add_statistics(unit, *queue, sum));
    DAX_NOTICE(CpuPro,
               "Stats: passPkt_h: %lu, passPkt_l: %lu,\r\n dropPkt_h: %lu, dropPkt_l: %lu,\r\n"
               " passByte_h: %lu, passByte_l: %lu,\r\n dropByte_h: %lu, dropByte_l: %lu.\r\n",
               COUNTER_WORDS(sum));
    return 0;
}

int bcm_lom_cpu_protect_car_stats_golbal_reset(const CpcarHw* request)
{
    FAIL_IF(!request, CpuPro, "Error, invalid parameters: pstCphw=%p", request);
    DAX_NOTICE(CpuPro, "Global: QueueID=%lu, Type=%u", request->reset_queue, request->ulType);
    const std::optional<u32> queue = requested_queue(request->ulType, request->reset_queue);
    if (!queue)
        return -1;
    for (const int unit : units())
        TRY(clear_unit(unit, *queue));
    DAX_NOTICE(CpuPro, "Global: reset queue[%d] stats succeed", *queue);
    return 0;
}

int bcm_lom_cpu_cosq_current_rate_get(CosQRateHw* request)
{
    FAIL_IF(!request, CpuPro, "Error, invalid parameters: pstCosQRatehw=%p", request);
    FAIL_IF(request->queue > whole_cpu_port, CpuPro, "Error, invalid parameters: QueueId=%lu", request->queue);
    const soc_counter_t counter = has_shaped_cpu_port(0) ? SOC_COUNTER_QUEUE_BYTES : SOC_COUNTER_QUEUE_PACKETS;
    u32 sum = 0;
    for (const int unit : units()) {
        for (const int queue : counted_queues(request->queue)) {
            u64 rate = 0;
            TRY_SDK(soc_counter_get_rate(unit, soc_cpu_port(unit), counter, queue, &rate), CpuPro,
                    "Error, get cpu cosq[%lu] current rate failed, rv=%d", request->queue, rv);
            sum += static_cast<u32>(rate);
        }
    }
    request->rate = sum;
    DAX_NOTICE(CpuPro, "Success, cpu cosq[%lu] current rate=%lu", request->queue, sum);
    return 0;
}

} // namespace dax
