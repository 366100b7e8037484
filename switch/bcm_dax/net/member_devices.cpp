// Making all the devices of a stack member: this one's at load, another's when it joins.
#include "bcm_dax/net/net.h"
#include "bcm_dax/net/port_device.h"
#include "bcm_dax/net/registry.h"
#include "bcm_dax/port/port.h"
#include "common/lock.h"
#include "common/log.h"
#include "common/switch_drv.h"
#include "common/text.h"

#include <bit>

namespace dax {

namespace {

// Brings the slot's row of the card table up to date with the card that is in it.
void read_card(u32 slot, const CardDesc& card)
{
    if (card.kind != slot_fixed)
        com_dax_subcard_info_get(slot, hal_card_type_get(dax_get()->bsp, slot));
    call_slot(switch_drv.swd_fortygige_config_init);
}

bool has_ports(const CardDesc& card)
{
    return card.kind > slot_pluggable;
}

const PortDesc* valid_row(u32 slot, u32 row)
{
    const PortDesc* const desc = port_desc_of(slot, row);
    return desc && desc->valid ? desc : nullptr;
}

int create_port(const PortPlace& place, const MacAddress& base)
{
    char name[netdev_name_size];
    format_short_name(name, place);
    return ap_create(KEL_dev_new_index(name), &base);
}

// Gives the number of ports that count for KEL.
u32 create_local_ports(u32 slot, CardDesc& card)
{
    read_card(slot, card);
    printk("\r\nslot: %d  type: 0x%x \r\n", slot, card.kind);
    if (!has_ports(card)) {
        printk("%s: skip:slot:%d\r\n", "nyx_netdev_init", slot);
        snmp_port_counter += card.port_count;
        return 0;
    }

    u32 count = 0;
    for (u32 row = 1; row <= card.port_count; ++row) {
        const PortDesc* const desc = valid_row(slot, row);
        if (!desc) {
            printk("\r\nslot: %d  port: %d invalid\r\n", slot, row);
            ++snmp_port_counter;
        } else if (create_port({local_member_id(), slot, row, *desc}, sys_info.system_mac) == 0) {
            count += !is_channel_port(*desc);
        }
    }
    card.registered_type = card.kind;
    card.registered = 1;
    return count;
}

// The device of a chip port that does not reach the panel.
NewDevice build_internal_port(u32 kind, Format<int> name, int number, ChipPort at)
{
    NewDevice dev = allocate_device(kind | IFF_KIND_SWPORT, eth_netdev_ops, sys_info.system_mac);
    if (!dev) {
        printk("Memory ERROR:%s\r\n", "nyx_netdev_init");
        return dev;
    }
    dev_priv_t& port = *priv_of(*dev);
    port.swi_unit = at.unit;
    port.swi_modid = module_id(at.unit);
    port.swi_port = at.port;
    format_to(dev->name, name, number);
    copy_text(port.long_name, text_of(dev->name));
    return dev;
}

// This and the next give false when the rest of the devices are not worth making.
bool create_higig_ports()
{
    const HigigDesc* const table = dax_get()->higig_desc;
    for (int row = 1; table && row <= higig_rows; ++row) {
        const HigigDesc& desc = table[row];
        if (!desc.valid)
            continue;
        NewDevice built = build_internal_port(IFF_KIND_STACK, "higig%d", row, {desc.unit, desc.chip_port});
        if (!built)
            continue;
        priv_of(*built)->max_speed = desc.speed;
        priv_of(*built)->hg_encap = desc.encap;
        if (register_netdev(built.get()) != 0) {
            printk("higig port[%d]Cannot register net device, aborting.\n", row);
            return false;
        }
        net_device& dev = *built.release();
        enter_higig_port(dev);
        if (call_slot(switch_drv.swd_port_enable, dev, 1) != 0) {
            printk("higig port[%d] enable set failed, aborting.\n", row);
            return false;
        }
    }
    return true;
}

bool create_cpu_ports()
{
    for (const int unit : units()) {
        NewDevice built =
            build_internal_port(IFF_KIND_CPU, "cpu%d", unit, {unit, call_slot(switch_drv.swd_cpu_port_get)});
        if (!built)
            continue;
        netif_carrier_off(built.get());
        if (register_netdev(built.get()) != 0) {
            printk("Cpu Cannot register net device, aborting.\n");
            return false;
        }
        net_device& dev = *built.release();
        enter_cpu_port(dev);
        sys_info.cpu_ifindex = dev.ifindex;
    }
    return true;
}

void print_devices()
{
    const RtnlGuard rtnl;
    for (const net_device& dev : all_devices()) {
        const dev_priv_t* const port = is_port(dev) ? priv_of(dev) : nullptr;
        if (port)
            printk("%s, ", port->long_name.data());
        printk("%s, ifindex:0x%08X,dev->flags:0x%08x, ifflags:0x%08x \n", dev.name, dev.ifindex, dev.flags,
               dev.ifflags);
        if (!port)
            continue;
        printk("\t max_speed:%d, phy_type:%d, mau:0x%X\n", port->max_speed, port->phy_type, current_medium(*port).mau);
        printk("\t unit:%d, port:%d, modid:%d, usp_slot:%d, usp_port:%d, admstat:%d, snmpport:%d\n", port->swi_unit,
               port->swi_port, port->swi_modid, port->usp_slot, port->usp_port, port->admstat, port->snmpport);
    }
}

} // namespace

void nyx_netdev_init()
{
    u32 port_count = 0;
    for (const u32 slot : slots()) {
        if (CardDesc* const card = card_of_slot(slot))
            port_count += create_local_ports(slot, *card);
    }
    sys_info.port_count = port_count;
    sys_info.last_port_number = snmp_port_counter;

    if (create_higig_ports() && create_cpu_ports())
        print_devices();
}

// The members of a stack are boards of one kind, so this board's tables describe the other's ports too.
int remote_netdev_create(const RemoteMemberRequest& request)
{
    constexpr u32 addresses = mac_alloc_first | mac_alloc_second | mac_alloc_remote_cpu | mac_alloc_ports;
    const MacAddress base = mac_plus(request.system_mac, std::popcount(dax_get()->mac_alloc_bits & addresses));

    for (const u32 slot : slots()) {
        const CardDesc* const card = card_of_slot(slot);
        if (!card)
            continue;
        read_card(slot, *card);
        for (u32 row = 1; has_ports(*card) && row <= card->port_count; ++row) {
            if (const PortDesc* const desc = valid_row(slot, row))
                create_port({request.member, slot, row, *desc}, base);
        }
    }
    return 0;
}

} // namespace dax
