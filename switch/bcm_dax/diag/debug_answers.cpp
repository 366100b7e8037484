// The debug commands that answer into a buffer in user space: the show command and the numbered commands.
#include "bcm_dax/acl/acl.h"
#include "bcm_dax/diag/debug_line.h"
#include "bcm_dax/diag/output.h"
#include "bcm_dax/port/port.h"
#include "bcm_dax/qos/qos.h"
#include "bcm_dax/route/route.h"
#include "common/debug_output.h"
#include "common/memory.h"
#include "sdk/diag.h"

namespace dax {
namespace {

constexpr u32 show_command_bytes = 64;
constexpr u32 show_answer_bytes = 102400;
constexpr u32 dumped_bytes_per_line = 32;

void print_bytes(std::span<const u8> bytes, Format<u8> format)
{
    u32 count = 0;
    for (const u8 byte : bytes) {
        printk(format, byte);
        if (++count % dumped_bytes_per_line == 0)
            printk("<6>\n");
    }
    printk("<6>\n");
}

// The address is the user's choice, so the kernel is asked whether all of the range can be read.
void dump_memory(const char* arguments)
{
    const u32 address = take_number(arguments, base_by_prefix);
    const u32 count = take_number(arguments, base_by_prefix);
    const auto* const bytes = static_cast<const u8*>(kernel_address_to_pointer(address, count));
    if (!bytes && count != 0)
        return;
    printk("<6>\n addr 0x%x\n", address);
    print_bytes({bytes, count}, "<6>%02x ");
    print_bytes({bytes, count}, "<6>%c ");
}

void dump_eeprom(const net_device& dev)
{
    const dev_priv_t* const port = priv_of(dev);
    if (!port)
        return;
    bcm_dax_sfp_info_show(dev, port->split_port ? ModulePage::QsfpPage0 : ModulePage::SfpBase);
    bcm_dax_sfp_info_show(dev, port->split_port ? ModulePage::QsfpSelectedPage : ModulePage::SfpDiagnostics);
}

u32 all_netdev_print(std::span<char> buffer)
{
    TextBuilder text(buffer);
    for (const net_device& dev : all_devices()) {
        const dev_priv_t* const port = is_port(dev) ? priv_of(dev) : nullptr;
        if (port)
            text.add("%s, ", port->long_name.data());
        text.add("%s, dev->flags:0x%08x, ifflags:0x%08x \n", dev.name, dev.flags, dev.ifflags);
        if (port) {
            text.add("\t unit:%d, bcmport:%d, modid:%d, usp_unit: %d, usp_slot:%d, usp_port:%d tgid: %d\n",
                     port->swi_unit, port->swi_port, port->swi_modid, port->usp_unit, port->usp_slot, port->usp_port,
                     port->trunk_id);
        }
        text.add("\t inet:%p, dev:%p, ifindex:0x%x, carrier_ok:%d, if_up:%d\n", &init_net, &dev, dev.ifindex,
                 netif_carrier_ok(&dev), is_up(dev));
    }
    return text.length();
}

// Gives the length of the answer. KEL also sends "register", "phy-reg", "mac" and "vlan", which show nothing here.
u32 run_show(const net_device* dev, const char* text, std::span<char> answer)
{
    constexpr std::string_view memory_dump = "addr";
    const std::string_view command = text;
    if (command == "cpu")
        return cpu_stats_print(answer);
    if (command == "ifp")
        return all_netdev_print(answer);
    if (command == "rate_limit")
        return cpu_rate_limit_print(answer);

    if (command.starts_with(memory_dump))
        dump_memory(text + memory_dump.size());
    else if (command == "dma")
        debug_dv();
    else if (command == "sfp-eeprom" && dev)
        dump_eeprom(*dev);
    else if (command == "csfp-phy" && dev)
        bcm_dax_sfp_info_show(*dev, ModulePage::CopperPhy);
    return 0;
}

struct DebugCmdEntry {
    u32 command_class;
    u32 id1;
    u32 id2;
    int (*handler)(DebugOutBuf* out, u32 first_argument, u32 second_argument);
};

constexpr DebugCmdEntry dax_debug_cmd_ops[] = {
    {2, 2, 7, [](DebugOutBuf* out, u32, u32) { return bcm_cpucos_info_all_show(out); }},
    {1, 0, 0, [](DebugOutBuf* out, u32 group_id, u32) { return bcm_acl_debug_init(out, group_id); }},
    {0, 3, 9, [](DebugOutBuf*, u32 size, u32) { return bcm_route_lpm_config_set(0, size); }},
    {1, 3, 0, [](DebugOutBuf*, u32, u32) { return bcm_route_lpm_config_del(); }},
};

const DebugCmdEntry* find_command(const DebugCmdRequest& request)
{
    for (const DebugCmdEntry& entry : dax_debug_cmd_ops) {
        if (entry.command_class == request.command_class && entry.id1 == request.id1 && entry.id2 == request.id2)
            return &entry;
    }
    return nullptr;
}

} // namespace

void drv_dbg_show(net_device* dev, const DebugShowRequest& request)
{
    const Owned<char> answer = allocate<char>(Tag::Debug, show_answer_bytes);
    if (!answer)
        return;
    // What cannot be read is zeroed, so the command ends there.
    std::array<char, show_command_bytes + 1> command{};
    copy_from_user(command.data(), request.buffer, show_command_bytes);
    if (const u32 length = run_show(dev, command.data(), {answer.get(), show_answer_bytes}))
        copy_to_user(request.buffer, answer.get(), length);
}

void dax_debug_cmd_proc(net_device* /*dev*/, const DebugCmdRequest& request)
{
    const Owned<char> text = allocate<char>(Tag::Debug, request.buffer_bytes);
    if (!text) {
        printk("<6>\r\n malloc err. \r\n");
        return;
    }
    DebugOutBuf out = {.used = 0, .capacity = request.buffer_bytes, .text = text.get()};
    const DebugCmdEntry* const entry = find_command(request);
    if (!entry || entry->handler(&out, request.first_argument, request.second_argument) != 0)
        return;
    if (out.used < out.capacity)
        text[out.used++] = '\n';
    copy_to_user(request.buffer, text.get(), out.used);
}

} // namespace dax
