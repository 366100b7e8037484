// How these chips number their ports.
#include "bcm_dax/port/port.h"

namespace dax {

namespace {

// KEL numbers a 40G port once, while the port table has a row for each of its lanes.
u32 ebony_row_of(u32 index)
{
    constexpr u32 first_40g_port = 49;
    constexpr u32 lanes = 4;
    return index < first_40g_port ? index : first_40g_port + (index - first_40g_port) * lanes;
}

int port_in_row(u32 row, int& unit, int& port)
{
    const PortDesc* const desc = port_desc_of(main_slot, row);
    const CardDesc* const card = card_of_slot(main_slot);
    if (!desc || !card || card->kind != slot_fixed)
        return -1;
    unit = desc->unit;
    port = desc->chip_port;
    return 0;
}

int port_on_los_line(u32 index, int& unit, int& port)
{
    const LosInfo* const los = dax_get()->los_info;
    if (!los || index < 1 || index > los->count)
        return -1;
    unit = los->lines[index].unit;
    port = los->lines[index].chip_port;
    return 0;
}

} // namespace

int bcm_port_cpu_port_get()
{
    return 0;
}

int bcm_port_logic_port_invalid(int port)
{
    return (port < 0 || port >= max_chip_ports) && port != bcm_port_cpu_port_get();
}

int bcm_port_nat_channel_support()
{
    return 0;
}

int bcm_swi_port_get_by_pbmp_index(u32 index, int& unit, int& port)
{
    switch (hal_bsp_type_get(0) & BSP_FAMILY_MASK) {
    case BSP_FAMILY_MAPLE:
    case BSP_FAMILY_SPRUCE:
    case BSP_FAMILY_CYPRESS: return port_in_row(index, unit, port);
    case BSP_FAMILY_EBONY: return port_in_row(ebony_row_of(index), unit, port);
    case BSP_FAMILY_HAZEL:
    case BSP_FAMILY_LARCH: return port_on_los_line(index, unit, port);
    default: return -1;
    }
}

} // namespace dax
