// The log switches, and the watchdog that gives way to them.
#include "common/log.h"

#include "common/bits.h"
#include "common/config.h"
#include "common/debug.h"
#include "common/memory.h"
#include "kel/board.h"
#include "kernel/file.h"
#include "wal/linux/wal.h"

#include <algorithm>
#include <optional>

namespace dax {
namespace {

constexpr char module_key[] = "log_module";
constexpr char level_key[] = "log_level";
constexpr char on_off_key[] = "log_on_off";

constexpr u32 all_modules = log_module_count;

template<typename Value>
struct Named {
    std::string_view name;
    Value value;
};

using enum LogModule;
constexpr Named<LogModule> module_names[] = {
    {"all", LogModule{all_modules}},
    {"trunk", Trunk},
    {"rate", Rate},
    {"dev", Dev},
    {"vlan", Vlan},
    {"port", Port},
    {"mac", Mac},
    {"mcast", Mcast},
    {"sec", Sec},
    {"ptp", Ptp},
    {"oam", Oam},
    {"cfm", Cfm},
    {"syscfg", Syscfg},
    {"alarm", Alarm},
    {"digitaldiag", DigitalDiag},
    {"mirror", Mirror},
    {"storm", Storm},
    {"lacp", Lacp},
    {"route", Route},
    {"exps", Exps},
    {"stp", Stp},
    {"rxtx", RxTx},
    {"qos", Qos},
    {"qinq", Qinq},
    {"dot1x", Dot1x},
    {"ipsg", Ipsg},
    {"dhcpsp", DhcpSp},
    {"igmp", Igmp},
    {"gmrp", Gmrp},
    {"vrrp", Vrrp},
    {"cpupro", CpuPro},
    {"pvlan", Pvlan},
    {"cml", Cml},
    {"ering", Ering},
    {"acl", Acl},
    {"mdev", Mdev},
    {"serial", Serial},
    {"dai", Dai},
    {"pppoe", Pppoe},
    {"mrp", Mrp},
    {"sntp", Sntp},
    {"fp", Fp},
    {"hwapi", Hwapi},
    {"l3packet", L3Packet},
    {"vxlan", Vxlan},
    {"bfd", Bfd},
    {"perf", Perf},
    {"poe", Poe},
    {"tunnel", Tunnel},
};
static_assert(std::size(module_names) == 49);

constexpr Named<LogLevel> level_names[] = {
    {"all", LogLevel::Debug},     {"often", LogLevel::Debug},  {"info", LogLevel::Info},
    {"normal", LogLevel::Notice}, {"warn", LogLevel::Warning}, {"err", LogLevel::Err},
};

template<typename Value, size_t Count>
std::optional<u32> number_of(const Named<Value> (&names)[Count], std::string_view name)
{
    for (const Named<Value>& row : names) {
        if (row.name == name)
            return static_cast<u32>(row.value);
    }
    return std::nullopt;
}

Range<u32> modules_meant_by(u32 module)
{
    if (module == all_modules)
        return {0, log_module_count};
    return {module, module + 1};
}

void set_modules(u32 which, u32 level, u32 on)
{
    for (const u32 module : modules_meant_by(which)) {
        dax_log_level_set(module, level);
        dax_log_on_off_set(module, on);
    }
}

void start_watchdog_if_allowed()
{
    const bsp_t* const bsp = bsp_get(0);
    if (hal_wtd_get_mode() == 0 && bsp && bsp->no_watchdog != 1)
        hal_wtd_enable();
}

} // namespace

void dax_log_on_off_set(u32 module, u32 value)
{
    if (module < log_module_count)
        dax_log_on_off[module] = value;
}

void dax_log_level_set(u32 module, u32 level)
{
    if (module < log_module_count)
        dax_log_level[module] = level;
}

void dax_log_init()
{
    const u32 module = config_number(module_key);
    const u32 level = config_number(level_key);
    set_modules(module, level, config_number(on_off_key));
}

void drv_dbg_ctrl(const char* module_name, const char* level_name, u32 on)
{
    module_name = module_name ? module_name : "";
    level_name = level_name ? level_name : "";
    const std::optional<u32> which = number_of(module_names, module_name);
    const std::optional<u32> level = number_of(level_names, level_name);
    if (!which) {
        printk("<6>\r\nmodule %s not found.\r\n", module_name);
        return;
    }
    if (!level) {
        printk("<6>\r\nlevel %s not found.\r\n", level_name);
        return;
    }

    if (on) {
        set_modules(*which, *level, 1);
        dax_config_set_ulong(dax_config_file, module_key, *which);
        dax_config_set_ulong(dax_config_file, level_key, *level);
        if (hal_wtd_get_mode() == 1)
            hal_wtd_disable();
    } else {
        for (const u32 module : modules_meant_by(*which))
            dax_log_on_off_set(module, 0);
        dax_dbg_wtd_enable();
    }
    // The file has room for one choice, so switching any module off silences the next boot.
    dax_config_set_ulong(dax_config_file, on_off_key, on);
}

void dax_dbg_wtd_enable()
{
    if (std::all_of(dax_log_on_off.begin(), dax_log_on_off.end(), [](u32 on) { return on == 0; }))
        start_watchdog_if_allowed();
}

void dax_dbg_init_wtd_enable()
{
    if (config_number(on_off_key) == 0)
        start_watchdog_if_allowed();
}

int dax_log_script_create()
{
    constexpr const char* path = "config/dax.sh";
    constexpr u32 permissions = 0755;
    constexpr int log_size_kbytes = 15360;
    constexpr int old_logs_kept = 2;

    const auto script = allocate<std::array<char, 256>>(Tag::Debug);
    if (!script) {
        printk("<6>malloc error.");
        return -1;
    }
    const int length = format_to(*script,
                                 "#!/bin/sh\n"
                                 "klogd\n"
                                 "[ -d /log ] || mkdir /log\n"
                                 "syslogd -L -O /log/dax.log -s %d -b %d\n",
                                 log_size_kbytes, old_logs_kept);

    OpenFile file(path, open_write_only | open_create | open_truncate, permissions);
    if (!file) {
        printk("<6>open file error: %s", path);
        return -1;
    }
    const bool written = wal_write(*file, script->data(), length) == length && file.close() == 0;
    hal_sys_sync();
    return written ? 0 : -1;
}

} // namespace dax
