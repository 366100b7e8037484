// The keyword lines of the debug console.
#include "bcm_dax/acl/acl.h"
#include "bcm_dax/diag/debug_line.h"
#include "bcm_dax/port/port.h"
#include "bcm_dax/qos/qos.h"
#include "bcm_dax/trunk/trunk.h"
#include "common/config.h"
#include "common/debug.h"
#include "common/log.h"
#include "kel/debug.h"
#include "sdk/diag.h"
#include "sdk/port_mode.h"
#include "sdk/soc.h"

namespace dax {
namespace {

constexpr u32 jumbo_buffer_bytes = 16384;

std::array<u32, log_module_count> g_aulDaxDbg;

struct KeywordLine {
    net_device* dev; // may be null
    const char* argument;
    bool on; // false in the negative form
};

template<typename... Args>
void run_in_shell(int unit, Format<Args...> format, Args... arguments)
{
    std::array<char, 80> command;
    format_to(command, format, arguments...);
    sh_process_command(unit, command.data());
}

// The dump's output would starve the watchdog.
void arm_packet_dump(const KeywordLine& line, const char* direction)
{
    dax_dbg_rxtx(line.dev, direction, integer_at(line.argument));
    hal_wtd_disable();
}

u32 update_mode_named(std::string_view name)
{
    if (name == "poll")
        return update_by_poll;
    if (name == "intr")
        return update_by_interrupt;
    return name == "both" ? update_by_interrupt | update_by_poll : 0;
}

void set_port_link_updates(net_device& dev, u32 mode)
{
    if (dev_priv_t* const port = priv_of(dev)) {
        port->update_mode = mode;
        bcm_port_interrupt_enable(dev, mode & update_by_interrupt);
    }
}

// Puts the PHY into the test mode in which its eye diagram is measured.
void start_eye_test(const KeywordLine& line)
{
    const dev_priv_t* const port = line.dev ? priv_of(*line.dev) : nullptr;
    if (!port)
        return;
    if (port->combo) {
        const bcm_medium_config_t only_this = {.action = BCM_MEDIUM_USE, .autoneg = 0};
        bcm_port_medium_config_set(port->swi_unit, port->swi_port, BCM_MEDIUM_COPPER, &only_this);
    }
    const char* const phy = soc_phy_name_get(port->swi_unit, port->swi_port);
    run_in_shell(port->swi_unit, "phy %s 0x0 0x40", phy);
    run_in_shell(port->swi_unit, "phy %s 0x9 0x2600", phy);
}

void set_higig_encapsulation(const KeywordLine& line)
{
    const std::string_view name = line.argument;
    if (name == "higig")
        encap_mode_set(hg_code_higig);
    else if (name == "higig2")
        encap_mode_set(hg_code_higig2);
}

// The receive buffers get their new size at the next start.
void jumno_frame_enable(std::string_view argument)
{
    const bool enable = argument == "enable";
    dax_config_set_ulong(dax_config_file, "rx_dma_buf_len", enable ? jumbo_buffer_bytes : 0);
    if (bcm_dax_switch_name_cmp() != ChipFamily::Bcm56334) {
        print("\r\nDo not support this command!\r\n");
        return;
    }
    if (!enable && argument != "disable")
        return;

    const auto set_queue_limit = [&](int unit, const char* ports) {
        run_in_shell(unit, "m op_queue_config_cell.%s q_limit_enable_cell=%d", ports, enable ? 0 : 1);
    };
    for (const int unit : units()) {
        set_queue_limit(unit, "ge");
        set_queue_limit(unit, "xe");
    }
    if (!dax_get()->higig_desc)
        return;
    for (const int unit : units())
        set_queue_limit(unit, "hg");
    encap_mode_set(enable ? hg_code_higig : hg_code_higig2);
}

struct Keyword {
    std::string_view word;
    void (*run)(const KeywordLine& line);
};

constexpr Keyword keywords[] = {
    {"receive", [](const KeywordLine& line) { arm_packet_dump(line, "receive"); }},
    {"send", [](const KeywordLine& line) { arm_packet_dump(line, "send"); }},
    {"updown", [](const KeywordLine& line) { kel_link_messages_set(line.on); }},
    {"linkscan", [](const KeywordLine& line) { set_link_updates(line.dev, update_mode_named(line.argument)); }},
    {"eye", start_eye_test},
    {"acl-clear", [](const KeywordLine& line) { bcm_acl_debug_clear(integer_at(line.argument)); }},
    {"acl-show", [](const KeywordLine&) { bcm_acl_debug_show(); }},
    {"storm-vlan-show", [](const KeywordLine&) { bcm_storm_vlan_debug_show(); }},
    {"hg-port", set_higig_encapsulation},
    {"jumbo", [](const KeywordLine& line) { jumno_frame_enable(line.argument); }},
    {"rx_cpu_idle", [](const KeywordLine&) {}},
};

// Any other word names a log module.
void run_keyword(net_device* dev, const char* text, bool on)
{
    const std::string_view word = first_word(text);
    const KeywordLine line = {dev, next_word(text), on};
    for (const Keyword& keyword : keywords) {
        if (keyword.word == word)
            return keyword.run(line);
    }
    std::array<char, 128> module;
    copy_text(module, word);
    drv_dbg_ctrl(module.data(), line.argument, on);
}

// Queue -1: what any scope word but "global" and "queue", or none, names. The setter refuses it.
constexpr u32 no_queue = static_cast<u32>(-1);

u32 queue_of_scope(const char* scope)
{
    switch (*scope) {
    case 'g': return whole_cpu_port;
    case 'q': return integer_at(next_word(scope));
    default: return no_queue;
    }
}

// "cpucos global len 100" or "cpucos queue 5 len 100".
void set_cpu_packet_length(const char* text)
{
    const char* const after_len = after_first(text, 'n');
    if (after_len)
        bcm_cpucar_pktlen_set(queue_of_scope(next_word(text)), integer_at(skip_characters(after_len, 1)));
}

} // namespace

void set_link_updates(net_device* dev, u32 mode)
{
    if (dev)
        return set_port_link_updates(*dev, mode);
    for (net_device& each : all_devices()) {
        if (is_port(each))
            set_port_link_updates(each, mode);
    }
}

void drv_dbg(net_device* dev, const char* text)
{
    const std::string_view line = text;
    const bool has_second_word = after_first(text, ' ') != nullptr;
    if (line.starts_with('n')) {
        if (has_second_word)
            run_keyword(dev, next_word(text), false);
    } else if (line.starts_with("show")) {
        if (has_second_word)
            debug_show_dispatch(next_word(text), text);
    } else if (line.starts_with("cpucos")) {
        set_cpu_packet_length(text);
    } else {
        run_keyword(dev, text, true);
    }
}

u32 dax_dbg_get_value(u32 index)
{
    return index < g_aulDaxDbg.size() ? g_aulDaxDbg[index] : 0;
}

void dax_dbg_set_value(u32 index, u32 value)
{
    if (index < g_aulDaxDbg.size())
        g_aulDaxDbg[index] = value;
}

} // namespace dax
