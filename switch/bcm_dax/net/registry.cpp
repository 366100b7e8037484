// The tables that lead from a chip port to its network device.
#include "bcm_dax/net/registry.h"

#include "bcm_dax/core/core.h"
#include "bcm_dax/net/net.h"
#include "common/lock.h"
#include "common/log.h"
#include "common/switch_drv.h"

namespace dax {

namespace {

struct ModuleEntry {
    net_device* dev;
    bool holds_reference;
};

// Every device with a chip port, of all stack members, by module id and port. There is no lock: an entry is read and
// written with preemption off.
std::array<std::array<ModuleEntry, max_chip_ports>, max_module_ids> dev_modlist;

// The HiGig and CPU devices, which live for ever, by unit and port.
std::array<std::array<net_device*, max_chip_ports>, max_units> dev_swilist;

void enter(net_device& dev, bool with_reference)
{
    const dev_priv_t& port = *priv_of(dev);
    if (!is_module_port(port.swi_modid, port.swi_port))
        return;
    if (with_reference)
        dev_hold(&dev);
    const PreemptionOff no_preemption;
    dev_modlist[port.swi_modid][port.swi_port] = {&dev, with_reference};
}

void enter_internal_port(net_device& dev, bool with_reference)
{
    const dev_priv_t& port = *priv_of(dev);
    enter(dev, with_reference);
    dev_swilist[port.swi_unit][port.swi_port] = &dev;
}

} // namespace

bool module_port_is_free(u32 modid, int port)
{
    return is_module_port(modid, port) && !dev_modlist[modid][port].dev;
}

void enter_port(net_device& dev)
{
    enter(dev, true);
}

void enter_higig_port(net_device& dev)
{
    enter_internal_port(dev, false);
}

void enter_cpu_port(net_device& dev)
{
    enter_internal_port(dev, true);
}

int dev_release_by_mod_port(u32 modid, int port)
{
    if (!is_module_port(modid, port)) {
        DAX_ERR(Port, "invalid module:%lu, port:%lu", modid, port);
        return -1;
    }
    const PreemptionOff no_preemption;
    const ModuleEntry entry = std::exchange(dev_modlist[modid][port], {});
    if (entry.holds_reference)
        dev_put(entry.dev);
    return 0;
}

net_device* _dev_get_by_mod_port(u32 modid, int port, const char* /*caller*/)
{
    if (!is_module_port(modid, port) || call_slot(switch_drv.swd_logic_port_invalid, port)) {
        DAX_ERR(Port, "invalid module:%lu, port:%lu", modid, port);
        dump_stack();
        return nullptr;
    }
    const PreemptionOff no_preemption;
    net_device* const dev = dev_modlist[modid][port].dev;
    if (dev)
        _kel_dev_hold(dev, __func__);
    else
        DAX_DEBUG(Port, "NULL DEV module:%lu, port:%lu", modid, port);
    return dev;
}

net_device* _dev_get_by_unit_port(int unit, int port, const char* caller)
{
    return _dev_get_by_mod_port(module_id(unit), port, caller);
}

DeviceRef dev_get_by_pbmp_index(u32 index)
{
    int unit = 0;
    int port = 0;
    if (!switch_drv.swd_port_get_by_pbmp_index || switch_drv.swd_port_get_by_pbmp_index(index, unit, port) != 0)
        return {};
    return device_by_unit_port(unit, port);
}

u32 get_stk_panel_port_by_unit(int unit)
{
    for (int port = 0; port < max_chip_ports; ++port) {
        const DeviceRef dev = device_by_unit_port(unit, port);
        if (dev && is_panel_port(*dev) && is_stacking(*dev) && is_up(*dev))
            return dev->ifindex;
    }
    return 0;
}

u32 netdev_to_uspport(net_device* dev)
{
    const dev_priv_t* const port = dev ? priv_of(*dev) : nullptr;
    return port ? port->usp_port : 0;
}

int netdev_verify(const net_device& dev, const char* function, int line)
{
    if (!has_priv(dev)) {
        printk("\r\n***************name:%s %s %d*************\r\n", dev.name, function, line);
        dump_stack();
    }
    return 0;
}

} // namespace dax
