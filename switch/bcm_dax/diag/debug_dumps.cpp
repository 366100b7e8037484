// The "show" lines of the debug console.
//
// A name may be cut short, so a dump finds its arguments behind a letter near the end of its name. Without that letter
// it does nothing.
#include "bcm_dax/diag/debug_line.h"
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/qos/qos.h"
#include "bcm_dax/route/route.h"
#include "sdk/soc.h"

#include <optional>

namespace dax {
namespace {

void dax_route_show(const char* /*line*/)
{
    struct Table {
        const char* heading;
        const char* command;
    };
    static constexpr Table tables[] = {
        {"\033[2;7;1m\r\nL3_ENTRY TABLE (Mac == ZERO is normal) \r\n\033[2;7;0m", "l3 l3table show"},
        {"\r\n\033[2;7;1mDEFIP TABLE (Mac == ZERO is normal)    \r\n\033[2;7;0m", "l3 defip show"},
        {"\r\n\033[2;7;1mNEXTHOP TABLE(100001 is hidden)        \r\n\033[2;7;0m", "l3 egress show"},
        {"\r\n\033[2;7;1mL3_INTF TABLE(4095 is hidden)          \r\n\033[2;7;0m", "l3 intf show"},
    };
    for (const Table& table : tables) {
        print("%s", table.heading);
        sh_process_command(0, table.command);
    }
}

// "all", "global" or "queue 5"; only the first letter counts.
Range<u32> queues_named(const char* text)
{
    text = skip_spaces(text);
    if (*text == 'a' || *text == 'g')
        return {*text == 'a' ? 0 : whole_cpu_port, whole_cpu_port + 1};
    if (*text != 'q')
        return {0, 0};
    while (*text >= 'a' && *text <= 'z')
        ++text;
    const s32 queue = integer_at(text);
    return queue < 0 ? Range(0U, 0U) : Range<u32>(queue, queue + 1U);
}

void drv_dbg_cpucar_pktlen_show(const char* line)
{
    const char* const arguments = after_first(line, 'n');
    if (!arguments)
        return;
    kel_printf("\r\nQueue ID  Length\n");
    for (const u32 queue : queues_named(arguments))
        bcm_cpucar_pktlen_show(queue);
}

void drv_dbg_cpucar_cosinfo_show(const char* line)
{
    const char* const last_letter = after_first(line, 'f');
    if (!last_letter)
        return;
    printk("<6>\r\n");
    for (const u32 queue : queues_named(skip_characters(last_letter, 1)))
        bcm_cpucar_cosinfo_show(queue);
}

std::optional<ChipPort> chip_port_after(const char* line, char marker)
{
    const char* arguments = after_first(line, marker);
    if (!arguments)
        return std::nullopt;
    const s32 unit = take_integer(arguments);
    const s32 port = take_integer(arguments);
    return unit < 0 || port < 0 ? std::nullopt : std::optional(ChipPort{unit, port});
}

void drv_dbg_cpucar_aclid_show(const char* line)
{
    if (const std::optional<ChipPort> at = chip_port_after(line, 'd'))
        bcm_cpucar_aclid_show(at->unit, at->port);
}

void drv_dbg_cpucar_cosmapping_show(const char* line)
{
    if (const std::optional<ChipPort> at = chip_port_after(line, 'g'))
        bcm_cpucar_cosmapping_show(at->unit, at->port);
}

void dax_dot1x_ifinfo_debug_show(const char* line)
{
    if (const std::optional<ChipPort> at = chip_port_after(line, 'x'))
        bcm_dax_dot1x_ifinfo_get(at->unit, at->port);
}

struct Dump {
    std::string_view name;
    void (*show)(const char* line);
};

constexpr Dump debug_show_func[] = {
    {"route-hardware", dax_route_show},
    {"vxlan-info", [](const char*) { bcm_dax_vxlan_show(); }},
    {"cpucos-pktlen", drv_dbg_cpucar_pktlen_show},
    {"cpucos-aclid", drv_dbg_cpucar_aclid_show},
    {"cpucos-cosinfo", drv_dbg_cpucar_cosinfo_show},
    {"cpucos-cosmapping", drv_dbg_cpucar_cosmapping_show},
    {"dot1x", dax_dot1x_ifinfo_debug_show},
    {"syn-avltree", drv_dbg_avl_show},
};

} // namespace

void debug_show_dispatch(const char* name, const char* line)
{
    for (const Dump& dump : debug_show_func) {
        if (dump.name.starts_with(first_word(name)))
            return dump.show(line);
    }
}

} // namespace dax
