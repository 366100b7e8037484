// What the factory tests share.
#pragma once

#include "bcm_dax/diag/diag.h"
#include "bcm_dax/diag/output.h"
#include "common/lock.h"

namespace dax {

inline void print_test_start(const char* name)
{
    print("\nTest %s ...\n", name);
}

// Gives the number of failures that the verdict stands for.
inline int print_verdict(bool passed)
{
    print("->Test %s !\n", passed ? "pass" : "fail");
    return passed ? 0 : 1;
}

constexpr bool is_in_slot(const dev_priv_t& port, u32 slot)
{
    return slot == all_slots || port.usp_slot == slot;
}

constexpr bool is_combo(const dev_priv_t& port)
{
    return port.combo == 1;
}

// On the willow boards a long print would starve the watchdog, so it rests until the end of the scope.
class [[nodiscard]] WatchdogPause : detail::Pinned {
public:
    WatchdogPause() : m_paused((hal_bsp_type_get(0) & BSP_FAMILY_MASK) == BSP_FAMILY_WILLOW && hal_wtd_get_mode() == 1)
    {
        if (m_paused)
            hal_wtd_disable();
    }

    ~WatchdogPause()
    {
        if (m_paused)
            hal_wtd_enable();
    }

private:
    bool m_paused;
};

// The number of ports that fail.
int bcm_test_phy(u32 slot);

// 1 if any cage fails.
int bcm_test_sfp(const DaxInfo& info);
int bcm_test_scard_sfp(u32 slot);

// KEL may name any interface, but only a chip port other than the CPU's can be looped back.
constexpr bool can_loop_back(const net_device& dev)
{
    return has_priv(dev) && !is_group(dev) && !is_cpu_port(dev);
}

constexpr bool passes_combo_filter(const dev_priv_t& port, const LoopbackTestRecord& record)
{
    return !record.combo_only || is_combo(port);
}

// Set while the aging test drives the loopback runs, which then print no more than their verdict.
inline u32 aging_flag;

} // namespace dax
