// A port's counters, gathered from the chip into KEL's statistics block.
#include "bcm_dax/acl/acl.h"
#include "bcm_dax/port/internal.h"
#include "bcm_dax/vlan/vlan.h"
#include "sdk/stat.h"

namespace dax {

namespace {

// The SDK's number of a counter, and the byte offset at which KEL wants it.
struct CounterPlace {
    int counter;
    u32 offset;
};

constexpr CounterPlace cntr_tbl[] = {
    {0, 216},  {1, 224},  {75, 232}, {74, 240}, {56, 264},  {21, 256},  {43, 96},   {24, 328},  {33, 88},
    {25, 104}, {35, 336}, {38, 344}, {4, 248},  {6, 272},   {7, 280},   {77, 288},  {76, 296},  {57, 320},
    {10, 304}, {9, 312},  {49, 128}, {47, 352}, {48, 360},  {52, 80},   {90, 376},  {91, 384},  {92, 392},
    {93, 400}, {94, 408}, {95, 416}, {99, 424}, {100, 432}, {101, 440}, {102, 448}, {103, 456}, {104, 464},
};

u64& counter_at(net_device_stats& stats, u32 offset)
{
    return stats.chip_counters[(offset - offsetof(net_device_stats, chip_counters)) / sizeof(u64)];
}

// A counter that cannot be read keeps its last value.
int gather(net_device& dev, int (*read)(int unit, int port, int counter, u64* value), net_device_stats& stats)
{
    if (!is_local_port(dev))
        return 0;
    const dev_priv_t& port = *priv_of(dev);
    for (const CounterPlace& place : cntr_tbl) {
        u64 value = 0;
        if (const int status = read(port.swi_unit, port.swi_port, place.counter, &value); status < 0)
            DAX_WARN(Port, "Error code :%s.", bcm_errmsg(status));
        else
            counter_at(dev.stats, place.offset) = value;
    }
    stats = dev.stats;
    return 0;
}

} // namespace

int bcm_dax_port_stats_get(net_device& dev, net_device_stats& stats)
{
    if (!is_subinterface(dev) && !is_l2_subinterface(dev))
        return gather(dev, bcm_stat_get, stats);
    DAX_DEBUG(Port, "get subap stat %s", dev.name);
    return bcm_dax_ifm_stat_get(dev, stats);
}

int bcm_dax_port_stats_sync_get(net_device& dev, net_device_stats& stats)
{
    return gather(dev, bcm_stat_sync_get, stats);
}

int bcm_dax_port_stats_clear(net_device& dev)
{
    if (is_subinterface(dev)) {
        for (const u32 acl_id : {dev.rx_stat_acl_id, dev.tx_stat_acl_id}) {
            AclStatRequest request{acl_id};
            bcm_dax_acl_stat_clr(&request);
        }
        DAX_DEBUG(Port, "clear subap stat %s", dev.name);
    } else if (is_local_port(dev)) {
        TRY_PORT(bcm_stat_clear(priv_of(dev)->swi_unit, priv_of(dev)->swi_port));
    }
    dev.stats = {};
    return 0;
}

} // namespace dax
