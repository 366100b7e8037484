// The factory tests that an operator judges at the front panel: the VLAN chain and the LEDs.
#include "bcm_dax/diag/debug_line.h"
#include "bcm_dax/diag/factory.h"
#include "bcm_dax/diag/test_vlan.h"
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/vlan/vlan.h"
#include "kel/cage.h"
#include "kernel/time.h"
#include "sdk/diag.h"
#include "sdk/link.h"
#include "sdk/port.h"
#include "sdk/switch.h"

namespace dax {
namespace {

// The SDK's number of a control that the chain test clears on this port. What it means is the SDK's.
constexpr int chain_test_control = 218;
constexpr int chain_test_control_port = 0;

constexpr u32 row_pause_ms = 10;

// An odd number, so that the last one leaves everything off.
constexpr u32 blink_rounds = 11;
constexpr u32 blink_ms = 1000;

std::span<const VlanChainRow> chain_rows()
{
    const ChipDesc* const chips = dax_get()->ic_desc;
    const VlanChainRow* const rows = chips ? chips->vlan_chain : nullptr;
    size_t count = 0;
    while (rows && rows[count].vlan != 0)
        ++count;
    return {rows, count};
}

bool add_chain_end(u32 vlan, u32 slot, u32 port)
{
    const PortDesc* const desc = port_desc_of(slot, port);
    const int status = desc ? move_port({desc->unit, desc->chip_port}, home_vlan, vlan) : BCM_E_PARAM;
    if (status != 0)
        print("vlan%d add port failed, return: %d\n", vlan, status);
    return status == 0;
}

int vlan_chain_creat()
{
    for (const int unit : Range(0, soc_device_count()))
        bcm_vlan_destroy_all(unit);
    for (const VlanChainRow& row : chain_rows()) {
        if (const int status = bcm_dax_vlan_create(row.vlan); status != 0) {
            print("create vlan%d failed, return: %d\n", row.vlan, status);
            return 1;
        }
        if (!add_chain_end(row.vlan, row.slot_a, row.port_a) || !add_chain_end(row.vlan, row.slot_b, row.port_b))
            return 1;
    }
    return 0;
}

void vlan_table_print()
{
    print("\n%-4s  %s\n", "vlan", "ports in vlan");
    for (const VlanChainRow& row : chain_rows()) {
        msleep(row_pause_ms);
        print("\r\n%-4d  1/%d/%d  1/%d/%d\n", row.vlan, row.slot_a, row.port_a, row.slot_b, row.port_b);
    }
    print("\nConnection diagram\n  @:tester point   --/|:connection cable \n");
    if (const ChipDesc* const chips = dax_get()->ic_desc; chips && chips->diagram)
        print("%s\n", chips->diagram);
}

void set_link_led(const dev_priv_t& port, bool on)
{
    const bcm_port_info_t info = {.link = on};
    ledproc_linkscan_update(port.swi_unit, port.swi_port, &info);
}

// Whether there is any combo port.
bool set_combo_leds(u32 medium)
{
    bool found = false;
    for (const net_device& dev : all_devices()) {
        if (is_local_port(dev) && is_combo(*priv_of(dev))) {
            hal_port_combo_led_set(priv_of(dev)->usp_slot, priv_of(dev)->usp_port, medium);
            found = true;
        }
    }
    return found;
}

void led_test()
{
    for (const u32 round : Range(0U, blink_rounds)) {
        const bool on = round & 1;
        for (const net_device& dev : all_devices()) {
            if (!is_local_port(dev))
                continue;
            const dev_priv_t& port = *priv_of(dev);
            set_link_led(port, on);
            bcm_port_loopback_set(port.swi_unit, port.swi_port, on ? BCM_PORT_LOOPBACK_MAC : BCM_PORT_LOOPBACK_NONE);
        }
        hal_alarm_set(dax_get()->bsp, on);
        hal_mgmt_led_set(dax_get()->bsp, on);
        msleep(blink_ms);
    }
}

} // namespace

int bcm_vlan_chain_test()
{
    print_test_start("vlan chain");
    int status = 0;
    for (net_device& dev : all_devices()) {
        if (is_routed(dev) && has_priv(dev))
            status |= bcm_dax_port_learn_set(dev, kel_enabled);
    }
    status |= vlan_chain_creat();
    for (const int unit : Range(0, soc_device_count()))
        status |= bcm_switch_control_port_set(unit, chain_test_control_port, chain_test_control, 0);
    vlan_table_print();
    return status;
}

int bcm_led_test()
{
    print_test_start("led");
    // The loopbacks bring links up, which KEL must not hear of.
    set_link_updates(nullptr, 0);

    const bool has_combo_ports = set_combo_leds(media_copper);
    led_test();
    if (has_combo_ports) {
        set_combo_leds(media_fibre);
        led_test();
    }

    set_link_updates(nullptr, update_by_interrupt | update_by_poll);
    for (const net_device& dev : all_devices()) {
        if (is_local_port(dev) && netif_carrier_ok(&dev))
            set_link_led(*priv_of(dev), true);
    }
    return 0;
}

} // namespace dax
