// The module's log: one switch and one level threshold for each log module.
#pragma once

#include "common/format.h"

#include <array>

namespace dax {

// The numbers are stored in the configuration file.
enum class LogModule : u32 {
    Trunk = 0,
    Rate = 1,
    Dev = 2,
    Vlan = 3,
    Port = 4,
    Mac = 8,
    Mcast = 9,
    Sec = 10,
    Ptp = 11,
    Oam = 12,
    Cfm = 13,
    Syscfg = 14,
    Alarm = 15,
    DigitalDiag = 16,
    Mirror = 17,
    Storm = 18,
    Lacp = 19,
    Route = 20,
    Exps = 21,
    Stp = 22,
    RxTx = 23,
    Qos = 24,
    Qinq = 25,
    Dot1x = 26,
    Ipsg = 27,
    DhcpSp = 28,
    Igmp = 29,
    Gmrp = 30,
    Vrrp = 31,
    CpuPro = 32,
    Pvlan = 33,
    Cml = 34,
    Ering = 35,
    Acl = 36,
    Mdev = 37,
    Serial = 38,
    Dai = 39,
    Pppoe = 40,
    Mrp = 42,
    Sntp = 43,
    Fp = 45,
    Ntp = 46,
    Stack = 47,
    Hwapi = 48,
    Ndp = 50,
    CpuRate = 49,
    L3Packet = 52,
    Vxlan = 53,
    Bfd = 54,
    Perf = 55,
    Poe = 56,
    Tunnel = 57,
};

constexpr u32 log_module_count = 59;

enum class LogLevel : u32 { Emerg, Alert, Crit, Err, Warning, Notice, Info, Debug };

inline constexpr std::array<const char*, 8> dax_log_level_desc = {"EMERG",   "ALERT",  "CRIT", "ERR",
                                                                  "WARNING", "NOTICE", "INFO", "DEBUG"};

// Read by every log site without a lock; a change takes effect at the next message.
inline std::array<u32, log_module_count> dax_log_on_off;
inline std::array<u32, log_module_count> dax_log_level;

inline bool log_enabled(LogModule module, LogLevel level)
{
    const auto index = static_cast<u32>(module);
    return dax_log_on_off[index] != 0 && dax_log_level[index] >= static_cast<u32>(level);
}

} // namespace dax

// One log line, to which the line end is added. A line that is switched off evaluates no argument.
#define DAX_LOG(module, level, format, ...)                                                                            \
    do {                                                                                                               \
        if (::dax::log_enabled(module, level)) [[unlikely]]                                                            \
            ::dax::printk("<6>\n[DRV_%s][%s, %d, %s] " format "\n",                                                    \
                          ::dax::dax_log_level_desc[static_cast<u32>(level)], __FILE_NAME__, __LINE__,                 \
                          __func__ __VA_OPT__(, ) __VA_ARGS__);                                                        \
    } while (false)

#define DAX_ERR(module, ...) DAX_LOG(::dax::LogModule::module, ::dax::LogLevel::Err, __VA_ARGS__)
#define DAX_WARN(module, ...) DAX_LOG(::dax::LogModule::module, ::dax::LogLevel::Warning, __VA_ARGS__)
#define DAX_NOTICE(module, ...) DAX_LOG(::dax::LogModule::module, ::dax::LogLevel::Notice, __VA_ARGS__)
#define DAX_INFO(module, ...) DAX_LOG(::dax::LogModule::module, ::dax::LogLevel::Info, __VA_ARGS__)
#define DAX_DEBUG(module, ...) DAX_LOG(::dax::LogModule::module, ::dax::LogLevel::Debug, __VA_ARGS__)

// An error that reaches the console whatever the log switches say. The second form adds the line end.
#define DAX_BANNER_TEXT(format, ...)                                                                                   \
    ::dax::print("\r\n[DRV_%s]file:%s -func:%s -Line:%d:\r\n" format, "LOG", __FILE__, __func__,                       \
                 __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define DAX_BANNER(format, ...) DAX_BANNER_TEXT(format "\r\n" __VA_OPT__(, ) __VA_ARGS__)
