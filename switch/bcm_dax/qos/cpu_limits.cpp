// The CPU's limits as the chips hold them: lifting them for an upgrade, and showing them.
#include "bcm_dax/qos/cpu_car.h"
#include "sdk/cosq.h"
#include "sdk/rate.h"

namespace dax {
namespace {

// The limits that a software download runs into.
struct UpgradeLimits {
    // Limit of the whole CPU port, written under whole_cpu_port. The two below belong to single
    // queues, whose numbers come from UpgradeQueues.
    CpuLimit cpu;
    CpuLimit ip2me;
    CpuLimit ibc;
};

// As the last suspend found them on unit 0.
constinit UpgradeLimits saved_limits{};

// Looked up afresh on each call and handed down, so the limits are kept without the numbers of the
// queues they belong to.
struct UpgradeQueues {
    u32 ip2me;
    u32 ibc;
};

// Goes on after a failed write, so one bad queue does not keep the others from being set. The
// results are ORed: nonzero says that something failed, but the value need not be one of the SDK's
// codes.
int write_limits(int unit, UpgradeQueues queues, const UpgradeLimits& limits)
{
    int status = cpu_limit_set(unit, whole_cpu_port, limits.cpu);
    status |= cpu_limit_set(unit, queues.ip2me, limits.ip2me);
    return status | cpu_limit_set(unit, queues.ibc, limits.ibc);
}

// Reads into a local and copies it over at the end, so a read that fails halfway leaves the
// previously saved limits whole.
int save_limits(UpgradeQueues queues)
{
    UpgradeLimits found{};
    TRY(cpu_limit_get(whole_cpu_port, found.cpu));
    TRY(cpu_limit_get(queues.ip2me, found.ip2me));
    TRY(cpu_limit_get(queues.ibc, found.ibc));
    saved_limits = found;
    DAX_NOTICE(CpuPro, "kbps_cpu:%d, burst_cpu:%d \r\n", found.cpu.rate, found.cpu.burst);
    DAX_NOTICE(CpuPro, "kbps_ip2me:%d, burst_ip2me:%d \r\n", found.ip2me.rate, found.ip2me.burst);
    return 0;
}

int lift_limits(UpgradeQueues queues)
{
    // The empty braces are an UpgradeLimits of zeros, so rate 0 and burst 0 are what this path
    // writes to mean no limit.
    const int status = on_all_units([queues](int unit) { return write_limits(unit, queues, {}); });
    DAX_NOTICE(CpuPro, "Disable cpu car! \r\n");
    return status;
}

// Needs a successful suspend before it, because saved_limits starts as zeros, the same values that
// lift_limits writes. Every unit gets the numbers read from unit 0.
int restore_limits(UpgradeQueues queues)
{
    const int status = on_all_units([queues](int unit) {
        const int written = write_limits(unit, queues, saved_limits);
        // The queue between stack members gets its packet limit on every kind of chip.
        if (!has_shaped_cpu_port(unit))
            return written;
        // On a shaped chip write_limits has gone through the port bandwidth call, so the packet
        // limit still has to be set here. On the others it has already been set, hence the early
        // return above.
        return written | bcm_rate_cpu_cos_set(unit, queues.ibc, saved_limits.ibc.rate, saved_limits.ibc.burst);
    });
    DAX_NOTICE(CpuPro, "Enable cpu car! \r\n");
    return status;
}

using LimitLine = std::array<char, 80>;

int describe_limit(u32 queue, LimitLine& line)
{
    // Queue numbers and the whole port share one range: 0 to 47 are queues, 48 is the port, and 49
    // is the first number refused.
    FAIL_IF(queue > whole_cpu_port, CpuPro, "Error, cpucos=%lu is invalid", queue);
    CpuLimit limit{};
    TRY_CPUPRO(cpu_limit_get(queue, limit));
    // Asks unit 0 because cpu_limit_get reads unit 0; the units in the text must fit the chip that
    // the numbers came from.
    const bool shaped = has_shaped_cpu_port(0);
    if (queue == whole_cpu_port && shaped)
        format_to(line, "cpu port: rate %10d kbps, burst %10d kbits\r\n", limit.rate, limit.burst);
    else if (queue == whole_cpu_port)
        format_to(line, "cpu port: rate %10d pps, burst %10d pps\r\n", limit.rate, limit.burst);
    else if (shaped)
        format_to(line, "cos %4lu: min rate %10d kbps, max rate %10d kbps\r\n", queue, limit.rate, limit.burst);
    else
        format_to(line, "cos %4lu: rate %10d pps, burst %10d pps\r\n", queue, limit.rate, limit.burst);
    return 0;
}

} // namespace

// Picks one of four SDK reads, by the kind of chip and by queue or whole port. The bandwidth call
// demands a place for its flags, which nobody here uses.
int cpu_limit_get(u32 queue, CpuLimit& limit)
{
    constexpr int unit = 0;
    u32 flags = 0;
    if (!has_shaped_cpu_port(unit)) {
        return queue == whole_cpu_port ? bcm_rate_cpu_port_get(unit, limit.rate, limit.burst)
                                       : bcm_rate_cpu_cos_get(unit, queue, limit.rate, limit.burst);
    }
    return queue == whole_cpu_port
               ? bcm_port_rate_egress_get(unit, soc_cpu_port(unit), &limit.rate, &limit.burst)
               : bcm_cosq_port_bandwidth_get(unit, soc_cpu_port(unit), queue, &limit.rate, &limit.burst, &flags);
}

int cpu_queue_limit_set(int unit, u32 queue, CpuLimit limit)
{
    if (!has_shaped_cpu_port(unit))
        return bcm_rate_cpu_cos_set(unit, queue, limit.rate, limit.burst);
    // The two members change their meaning here: {500, 1000} guarantees the queue 500 kbit/s and
    // caps it at 1000.
    return bcm_cosq_port_bandwidth_set(unit, soc_cpu_port(unit), static_cast<int>(queue), limit.rate, limit.burst, 0);
}

// Sorts out whole_cpu_port first and leaves real queues to cpu_queue_limit_set, which does not
// treat that number specially.
int cpu_limit_set(int unit, u32 queue, CpuLimit limit)
{
    if (queue != whole_cpu_port)
        return cpu_queue_limit_set(unit, queue, limit);
    if (!has_shaped_cpu_port(unit))
        return bcm_rate_cpu_port_set(unit, limit.rate, limit.burst);
    return bcm_port_rate_egress_set(unit, soc_cpu_port(unit), limit.rate, limit.burst);
}

int bcm_dax_upgrade_cpucar_set(u32 mode)
{
    UpgradeQueues queues{};
    TRY(bcm_pkt2cpuq_get(CpuPacket::Ip2Me, queues.ip2me));
    TRY(bcm_pkt2cpuq_get(CpuPacket::Ibc, queues.ibc));
    DAX_NOTICE(CpuPro, "cpu_cos_ip2me %d, cpu_cos_ibc %d", queues.ip2me, queues.ibc);

    const bool suspend = mode == cpu_car_suspend;
    // Saving comes before lifting, and a failed save ends the call with the limits still in force.
    // On a restore the short circuit skips the save, which would otherwise overwrite the values
    // about to be written back.
    FAIL_IF(suspend && save_limits(queues) != 0, CpuPro, "Get cpu car value error! \r\n");
    TRY_SDK(suspend ? lift_limits(queues) : restore_limits(queues), CpuPro, "Set bcm_dax_upgrade_cpucar error! \r\n");
    return 0;
}

int bcm_cpucar_cosinfo_show(u32 queue)
{
    LimitLine line;
    TRY(describe_limit(queue, line));
    printk("<6>%s", line.data());
    return 0;
}

int bcm_cpucar_cosinfo_show_new(DebugOutBuf* out, u32 queue)
{
    LimitLine line;
    TRY(describe_limit(queue, line));
    append_line(out, "%s", line.data());
    return 0;
}

// The range excludes its end, so the +1 brings in the whole port as the last line. A queue that
// cannot be read adds no line and makes the result nonzero, but the ones after it are still shown.
int bcm_cpucos_info_all_show(DebugOutBuf* out)
{
    int status = 0;
    for (const u32 queue : Range(0U, whole_cpu_port + 1))
        status |= bcm_cpucar_cosinfo_show_new(out, queue);
    return status;
}

} // namespace dax
