// The CPU's queues at start-up: their default limits, the queue of each receive reason, and their buffers.
#include "bcm_dax/qos/cpu_car.h"
#include "sdk/cosq.h"
#include "sdk/rate.h"
#include "sdk/registers.h"

namespace dax {

// Each row must stand at the index of its queue, because the code that programs the limits goes by
// index and not by the queue member. A shaped chip takes the rate as kbit/s and ignores the burst.
constexpr std::array<CosqLimit, few_cpu_queues> cosq_limit_8 = {{
    {0, 500, 64, {}},
    {1, 64, 64, {378, 128}},
    {2, 64, 64, {378, 128}},
    {3, 64, 64, {378, 128}},
    {4, 64, 64, {378, 128}},
    {5, 500, 64, {378, 128}},
    {6, 500, 64, {378, 128}},
    {7, 500, 64, {378, 128}},
}};

// The queues that are not named get the defaults below.
constexpr std::array<CosqLimit, many_cpu_queues> cosq_limit_48 = [] {
    // A stretch of queues with the same limit; first and last both belong to it.
    struct Run {
        u32 first, last, rate, burst;
    };
    constexpr Run runs[] = {{0, 5, 200, 2000},   {6, 6, 100, 5000},   {7, 7, 200, 5000},   {8, 18, 200, 2000},
                            {19, 19, 200, 1000}, {27, 27, 300, 1000}, {37, 37, 800, 5000}, {39, 39, 300, 2000}};
    // Starts as zeros, and the queues between the runs, such as 20 to 26, stay so. A rate or burst
    // of 0 is what limit_cpu_packets replaces by its default.
    std::array<CosqLimit, many_cpu_queues> limits{};
    for (const Run& run : runs) {
        // The range excludes its end, hence the +1: {8, 18} fills queues 8 to 18, and {6, 6} fills
        // just queue 6.
        for (const u32 queue : Range(run.first, run.last + 1))
            limits[queue] = {queue, run.rate, run.burst, {}};
    }
    return limits;
}();

namespace {

constexpr u32 default_queue_pps = 200;
constexpr u32 default_queue_burst = 2000;
constexpr u32 cpu_port_rate = 5000;
constexpr u32 shaped_cpu_port_burst_kbit = 512;
// The four low bits, so that an entry compares the whole of a priority from 0 to 15.
constexpr u8 internal_priority_mask = 15;

// The SDK's numbers of the CPU port's buffer registers and their fields; what each means is the SDK's.
struct RegisterField {
    int field; // 0 ends the list
    u32 value;
};

// Lists may be shorter than four; the missing fields are zeros, which write_registers skips.
struct RegisterValue {
    int reg;
    std::array<RegisterField, 4> fields;
};

constexpr RegisterValue first_queue_registers[] = {
    {40820, {{{59134, 72}, {59120, 1}, {59116, 0}, {59200, 36}}}},
    {40821, {{{59143, 24}, {59121, 1}, {59117, 0}, {59201, 12}}}},
};
constexpr RegisterValue each_queue_registers[] = {{40879, {{{59169, 96}}}}, {40880, {{{59170, 32}}}}};
constexpr RegisterValue port_registers[] = {
    {40763, {{{50096, 3072}, {50099, 2048}, {55351, 1}}}},
    {40764, {{{50097, 1024}, {50100, 800}, {55352, 1}}}},
};

// The SDK's nodes cannot be given back, so a second run must not build the trees again.
bool cpu_trees_built;

// True if the chip has at least one of the kinds asked for. A failed lookup counts as no, so such
// a unit is handled as a chip that limits in packets.
bool is_chip_of_kind(int unit, u32 kinds)
{
    const soc_chip_type_t type = soc_chip_type(unit);
    return type.first == 0 && (type.second & kinds) != 0;
}

int shape_cpu_port(int unit, std::span<const CosqLimit> limits)
{
    int status = 0;
    // The rate is given as both minimum and maximum, which pins the queue to it: 500 in the table
    // guarantees 500 kbit/s and allows no more.
    for (const u32 queue : Range<u32>(0, limits.size()))
        status |=
            bcm_cosq_port_bandwidth_set(unit, soc_cpu_port(unit), queue, limits[queue].rate, limits[queue].rate, 0);
    return status | bcm_port_rate_egress_set(unit, soc_cpu_port(unit), cpu_port_rate, shaped_cpu_port_burst_kbit);
}

int limit_cpu_packets(int unit, std::span<const CosqLimit> limits)
{
    // With more than one chip, each gets half of a queue's rate, so that 200 packets a second
    // become 100. The burst and the rate of the whole port are not divided.
    const u32 sharing_chips = bcm_dax_switch_num_get() > 1 ? 2 : 1;
    int status = 0;
    u32 largest_burst = 0;
    for (const u32 queue : Range<u32>(0, limits.size())) {
        // Turns the zeros of unnamed queues into defaults, so queue 20 gets 200 packets a second
        // with a burst of 2000.
        const u32 rate = limits[queue].rate != 0 ? limits[queue].rate : default_queue_pps;
        const u32 burst = limits[queue].burst != 0 ? limits[queue].burst : default_queue_burst;
        status |= bcm_rate_cpu_cos_set(unit, queue, rate / sharing_chips, burst);
        // The whole port must let through the largest burst that a single queue may send. With the
        // 48-queue table that is 5000.
        largest_burst = std::max(largest_burst, burst);
    }
    return status | bcm_rate_cpu_port_set(unit, cpu_port_rate, largest_burst);
}

int write_registers(int unit, std::span<const RegisterValue> registers, int index)
{
    for (const auto& [reg, fields] : registers) {
        // Each word is built up from 0 without reading the register, so fields that the table does
        // not name are written as 0.
        u32 word = 0;
        for (const auto& [field, value] : fields) {
            if (field != 0)
                soc_reg_field_set(unit, reg, &word, field, value);
        }
        TRY(soc_reg32_set(unit, reg, soc_cpu_port(unit), index, word));
    }
    return 0;
}

// The index passed along is the queue for the queue registers and 0 for those of the port. The
// first failed write ends the work for the unit.
int size_cpu_buffers(int unit)
{
    TRY(write_registers(unit, first_queue_registers, 1));
    for (const int queue : Range<int>(1, whole_cpu_port))
        TRY(write_registers(unit, each_queue_registers, queue));
    return write_registers(unit, port_registers, 0);
}

} // namespace

bool has_shaped_cpu_port(int unit)
{
    return is_chip_of_kind(unit, SOC_CHIP_SHAPED_CPU_PORT);
}

int bcm_rate_cpu_init()
{
    g_swcmp = bcm_dax_switch_name_cmp();
    int status = 0;
    if (has_scheduler_trees() && !cpu_trees_built) {
        status = bcm_dax_qos_sched_cpu_node_init();
        // Set only after success, so a build that failed is tried again on the next run.
        cpu_trees_built = status == 0;
    }

    using Limits = std::span<const CosqLimit>;
    // Both tables go on as spans, and their length alone tells the functions below how many queues
    // to program.
    const Limits limits = has_eight_cpu_queues() ? Limits(cosq_limit_8) : Limits(cosq_limit_48);
    for (const int unit : units())
        status |= has_shaped_cpu_port(unit) ? shape_cpu_port(unit, limits) : limit_cpu_packets(unit, limits);

    for (const CpuCosMapEntry& row : cpu_cosmap()) {
        // A row without a reason and a type is an empty one. The type is also passed as its own
        // mask, so only the bits it names are compared.
        if (row.rx_reason != 0 || row.rx_packet_type != 0)
            status |= bcm_rate_cpu_cos_map(row.rx_map_index, row.rx_reason, row.rx_packet_type, row.rx_packet_type,
                                           row.cpu_queue);
    }

    for (const int unit : units()) {
        // Ends the loop rather than skipping the unit: after the first unit without these
        // registers, no later one is tried.
        if (!is_chip_of_kind(unit, SOC_CHIP_CPU_BUFFER_REGISTERS))
            break;
        // Returns at once, unlike the steps above, which collect their results and go on.
        TRY(size_cpu_buffers(unit));
    }
    return status;
}

// The reason serves as value and as mask, so a packet fits if it has this reason, whatever others
// it carries. The zeros leave the priority out of the comparison. A failure stops at that unit;
// earlier ones keep the new entry.
int bcm_rate_cpu_cos_map(u32 index, u32 reason, u32 packet_type, u32 packet_type_mask, u32 queue)
{
    bcm_rx_reasons_t reasons{};
    reasons.add(reason);
    for (const int unit : units()) {
        TRY_SDK(bcm_rx_cosq_mapping_set(unit, index, reasons, reasons, 0, 0, packet_type, packet_type_mask, queue),
                CpuRate, "unit:%d, Error:bcm_rx_cosq_mapping_set fail!rv=%d", unit, rv);
    }
    return 0;
}

// Fills the same kind of entry by priority alone: the empty reasons and the zero type mask compare
// nothing. It shares its index space with bcm_rate_cpu_cos_map, so the two must not be given the
// same index.
int bcm_rate_intcos_to_cpucos(u32 index, u32 priority, u32 queue)
{
    for (const int unit : units()) {
        TRY_SDK(bcm_rx_cosq_mapping_set(unit, index, {}, {}, static_cast<u8>(priority), internal_priority_mask, 0, 0,
                                        queue),
                CpuRate, "unit:%d,Error:bcm_rx_cosq_mapping_set fail!rv=%d", unit, rv);
    }
    return 0;
}

int bcm_rate_cpu_cos_set(int unit, u32 queue, u32 rate, u32 burst)
{
    // Rate and burst are separate SDK calls, and the second is made even if the first fails. On -1
    // one of them may therefore have taken effect.
    int status = bcm_rx_cos_rate_set(unit, queue, rate);
    status |= bcm_rx_cos_burst_set(unit, queue, burst);
    if (status == 0)
        return 0;
    DAX_BANNER("unit:%d,Error: set fail,rc=%d, iCpuCos=%d.", unit, status, queue);
    return -1;
}

int bcm_rate_cpu_cos_get(int unit, u32 queue, u32& rate, u32& burst)
{
    // Both results are written straight to the caller. On -1 one of them may be new and the other
    // not, so neither should be used.
    int status = bcm_rx_cos_rate_get(unit, queue, &rate);
    status |= bcm_rx_cos_burst_get(unit, queue, &burst);
    if (status == 0)
        return 0;
    DAX_BANNER("unit:%d,Error: get fail,rc=%d, iCpuCos=%d.", unit, status, queue);
    return -1;
}

// The counterpart for the whole port, counted in packets like the queues. The printed status is
// two results ORed together, so it need not be a code of the SDK.
int bcm_rate_cpu_port_set(int unit, u32 rate, u32 burst)
{
    int status = bcm_rx_rate_set(unit, rate);
    status |= bcm_rx_burst_set(unit, burst);
    if (status == 0)
        return 0;
    DAX_BANNER("unit:%d,Error: set fail,rc=%d iKbps=%d.", unit, status, rate);
    return -1;
}

int bcm_rate_cpu_port_get(int unit, u32& rate, u32& burst)
{
    // Reads what bcm_rate_cpu_port_set writes; here too, both values count only when the result is
    // 0.
    int status = bcm_rx_rate_get(unit, &rate);
    status |= bcm_rx_burst_get(unit, &burst);
    if (status == 0)
        return 0;
    DAX_BANNER("unit:%d,Error: get fail,rc=%d iKbps=%d.", unit, status, rate);
    return -1;
}

} // namespace dax
