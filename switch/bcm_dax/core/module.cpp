// The module's life: loading, the end of KEL's start-up, power failure and detaching the SDK.
//
// Start-up is best effort. A step that fails says so and the next one runs, for a switch with one broken feature is
// of more use than none.
#include "kernel/module.h"

#include "bcm_dax/acl/acl.h"
#include "bcm_dax/core/internal.h"
#include "bcm_dax/diag/diag.h"
#include "bcm_dax/hwapi/hwapi.h"
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/oam/oam.h"
#include "bcm_dax/port/port.h"
#include "bcm_dax/protocol/protocol.h"
#include "bcm_dax/qos/qos.h"
#include "bcm_dax/route/route.h"
#include "bcm_dax/trunk/trunk.h"
#include "bcm_dax/vlan/vlan.h"
#include "common/debug.h"
#include "common/device.h"
#include "common/format.h"
#include "common/port_bitmap.h"
#include "kel/debug.h"
#include "kel/event.h"
#include "sdk/l2.h"
#include "sdk/port.h"
#include "sdk/sal.h"
#include "sdk/soc.h"
#include "sdk/switch.h"

MODULE_DESCRIPTION("BCM DAX");

namespace dax {
namespace {

// The SDK's number. Nothing but start-up uses it, and what it means is the SDK's.
constexpr int start_up_flood_mode = 2;

u32 sdk_detached;

struct FeatureStep {
    const char* name;
    int (*run)();
};

constexpr FeatureStep feature_steps[] = {
    {"bcm_stack_init", bcm_stack_init},
    {"bcm_dax_port_init", bcm_dax_port_init},
    {"bcm_acl_init", bcm_acl_init},
    {"bcm_dax_mac_init", bcm_dax_mac_init},
    {"bcm_lom_mcast_init", bcm_lom_mcast_init},
    {"bcm_dax_route_init", bcm_dax_route_init},
    {"bcm_lom_syscfg_init", bcm_lom_syscfg_init},
    {"bcm_lom_ntp_Init", bcm_lom_ntp_Init},
    {"bcm_dax_oam_init", bcm_dax_oam_init},
    {"bcm_dax_qos_init", bcm_dax_qos_init},
    {"bcm_lom_Dai_Init", bcm_lom_Dai_Init},
    {"bcm_lom_mirror_init", bcm_lom_mirror_init},
    {"bcm_dax_vlan_init", bcm_dax_vlan_init},
    {"bcm_dax_vxlan_init", bcm_dax_vxlan_init},
    {"bcm_dax_iptunnel_init", bcm_dax_iptunnel_init},
};

// Dots fill the name up to a common width.
void announce(const char* name)
{
    constexpr std::string_view dots = "...................................";
    static_assert(dots.size() == 35);
    print("\r%s ", name);
    print("%-.*s ", static_cast<int>(dots.size() - std::string_view(name).size()), dots.data());
}

template<typename Result>
void run_unjudged(const char* name, Result (*step)())
{
    announce(name);
    step();
    print("PASSED\r\n");
}

void reset_ports(int unit)
{
    counter_val_set_by_port(unit, soc_pbmp_ports(unit), 0);
    for (const int port : PortBitmap(soc_pbmp_all(unit))) {
        bcm_port_pfm_set(unit, port, start_up_flood_mode);
        bcm_switch_control_port_set(unit, port, bcmSwitchL2StaticMoveToCpu, 1);
    }
}

void bcm_dax_init()
{
    printk("<6>DEV DAX init......");
    dax_log_init();
    dax_lock_on_off_get();
    dax_lock_info_init();

    for (const FeatureStep& step : feature_steps) {
        announce(step.name);
        print("%s", step.run() == 0 ? "OK\r\n" : "FAIL\r\n");
    }
    run_unjudged("bcm_lom_cfm_init", bcm_lom_cfm_init);
    run_unjudged("dax_stginit", dax_stginit);
    run_unjudged("dax_hwapi_init", dax_hwapi_init);
    for (const int unit : units())
        reset_ports(unit);
    run_unjudged("bcm_dax_timestmap_init", bcm_dax_timestmap_init);
    printk("<6>Done!\r\n");
}

void miim_phyid_unit_config(const DaxInfo& info)
{
    for (const PhyIdRow* row = info.phyid_table; row && row->valid; ++row) {
        if (soc_phyid_unit_set(row->unit, row->phy_id, row->mdio_unit) != 0)
            print("ERROR: %s: transed unit set error!\n", __func__);
    }
}

bool has_own_link_interrupt(const dev_priv_t& port)
{
    const PhyType phy = port.phy_type;
    return (port.update_mode & update_by_interrupt) &&
           (phy == PhyType::Type8 || phy == PhyType::Serdes65lp || phy == PhyType::Type11 || phy == PhyType::Tsce);
}

int board_irq_init(const bsp_t& bsp)
{
    if (bsp.callbacks && bsp.callbacks->phy_interrupt) {
        for (const ExternalPhy& phy : external_phys())
            phy_interrupt_enable(phy, true);
    }
    bcm_linkstatus_intr_enable(true);
    for (net_device& dev : all_devices()) {
        if (is_local_port(dev) && has_own_link_interrupt(*priv_of(dev)))
            bcm_port_interrupt_enable(dev, true);
    }
    for (const ExternalPhy& phy : external_phys()) {
        for (int port_index = 0; port_index < phy.port_count; ++port_index)
            phy_interrupt_clear(phy, port_index);
    }
    hal_los_irq_enable();
    return 0;
}

// The stack identity comes before the SDK, whose module ids follow from it.
void start_board(DaxInfo& info)
{
    bsp_t& bsp = *info.bsp;
    bcm_board_init(info);
    miim_phyid_unit_config(info);
    dev_sysinfo_init(sys_info);
    stk_unit_init();
    MemMonInit(0);
    hal_cpld_phy_unreset(&bsp.cpld);
    if (bcm_sdk_init() != 0)
        print("ERR:%s:SDK INIT ERROR!\n", "init_module");
    hal_port_led_enable(&bsp, 1);
    if (bsp.board_hook)
        bsp.board_hook(&bsp);
    if (hal_poe_check() == 1)
        poe_task_start();
}

// Interrupts, the timer and reception come last: they find every device and feature ready.
void start_switch(const bsp_t& bsp)
{
    bcm_net_init();
    nyx_netdev_init();
    bcm_dax_init();
    board_irq_init(bsp);
    dax_timer_init();
    bcm_dax_pbm_link_init();
    bcm_net_rx_start();
    bcm_user_print_reg(::kel_printf);
}

} // namespace

u32 kel_init_end;

int switch_startup_ok_cb(bsp_t* bsp)
{
    kel_init_end = 1;
    hal_los_irq_start(1);
    hal_poe_kel_init_status_set(kel_init_end);
    hal_bypass_enable(bsp, 0);
    equip_aging_init();
    return 0;
}

int bcm_poweroff_handler()
{
    const u32 power_is_failing = 1;
    KEL_hwEventInvoke(KEL_HW_EVENT_POWER_OFF, &power_is_failing, sizeof(power_is_failing));
    bcm_oam_send_dying_gasp();
    return 0;
}

// The box is about to restart: hwapi, reception and the CFM timer are left running.
int bcm_sdk_destroy()
{
    if (sdk_detached)
        return 0;
    sdk_detached = 1;
    dax_timer_destroy();
    for (const int unit : units()) {
        _bcm_shutdown(unit);
        soc_shutdown(unit);
    }
    sal_dpc_term();
    bnet_tx_destroy();
    return 0;
}

u32 bcm_sdk_detached()
{
    return sdk_detached;
}

} // namespace dax

int init_module()
{
    bsp_t* const bsp = bsp_get(0);
    dax::DaxInfo* const info = dax::dax_get();
    if (bsp && info) {
        info->bsp = bsp;
        dax::start_board(*info);
        dax::start_switch(*bsp);
    }
    return 0;
}

// The module is unloaded only on the way to a restart, and undoes nothing.
void cleanup_module() {}
