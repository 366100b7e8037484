// Start-up of the MAC area.
#include "bcm_dax/mac/internal.h"
#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/workaround/workaround.h"
#include "common/wire_ids.h"
#include "sdk/port.h"
#include "sdk/soc.h"
#include "sdk/switch.h"

namespace dax {
namespace {

// The meaning of these is unknown; they are named after where they are set.
constexpr int switch_control_cleared_at_start = 611;
constexpr int cpu_port_control_set_at_start = 71;
constexpr int port_0_switch_control = 266;
constexpr int port_0_switch_control_value = 6;

void empty_l2_caches()
{
    for (const int unit : units()) {
        bcm_l2_cache_delete_all(unit);
        bcm_l2_cache_delete(unit, 0);
    }
}

void bcm_sdk_resve_mac()
{
    const L2CacheUserReq request{.flags = BCM_L2_CACHE_NO_LEARNING | BCM_L2_CACHE_PROTOCOL_FRAME,
                                 .mac = group_mac::bridges};
    if (const int rc = bcm_dax_l2cache_add(&request, "sdk"); rc != 0)
        printk("<6>bcm_sdk_resve_mac: exit rc = %d\r\n", rc);
}

void reset_cml_words()
{
    for (const net_device& dev : all_devices()) {
        if (is_port(dev))
            priv_of(dev)->cml_words = {learn_and_forward, learn_and_forward, learn_and_forward};
    }
}

int stop_learning_from_cpu(int unit)
{
    const int port = soc_cpu_port(unit);
    for (const int control : {bcmPortControlL2Learn, bcmPortControlL2Move})
        TRY_SDK(bcm_port_control_set(unit, port, control, forward_only), Qinq, "Error, set vt_enable failed! rc= %d",
                rv);
    bcm_port_control_set(unit, port, cpu_port_control_set_at_start, 1);
    return 0;
}

} // namespace

int bcm_dax_mac_init()
{
    TRY(bcm_mcast_gid_init());
    if (bcm_dax_mac_aging_set(default_mac_aging_seconds) != 0) {
        DAX_BANNER("bcm_dax_mac_aging_set err!");
        return -1;
    }

    l2cache_reset();
    wa_mac_russia_mac_exclude_init();
    empty_l2_caches();
    if (const int rc = bcmx_switch_control_set(switch_control_cleared_at_start, 0); rc < 0)
        DAX_BANNER("bcmx_switch_control_set failed, rc=%d!", rc);
    bcm_sdk_resve_mac();
    reset_cml_words();

    int status = 0;
    for (const int unit : units()) {
        TRY(stop_learning_from_cpu(unit));
        status = bcm_l2_addr_delete_by_port(unit, static_cast<int>(module_id(unit)), soc_cpu_port(unit),
                                            BCM_L2_DELETE_DYNAMIC);
    }
    for (const int unit : units())
        bcm_switch_control_port_set(unit, 0, port_0_switch_control, port_0_switch_control_value);

    mac_sync_init();
    dot1x_init();
    l2cache_open_to_users();
    return status;
}

} // namespace dax
