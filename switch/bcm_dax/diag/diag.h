// Debug commands and factory tests.
//
// All of it runs in the caller's context and takes no lock of its own: one test at a time, on a box that is not in
// service. A test prints its progress on the console and answers 0 for a pass.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/diag/records.h"
#include "common/device.h"

#include <span>

namespace dax {

// Factory tests.

// An item that the board does not offer passes.
int bcm_do_test_items(const DaxInfo* info, TestItem item);
int bcm_do_test_scard(SubcardTestRecord& record);

// The hooks that a board may offer. The chain test deletes every VLAN but its own and VLAN 1.
int bcm_test_switch();
int bcm_test_switch_maple_xf();
int bcm_vlan_chain_test();
int bcm_led_test();

// No item selects this one.
int bcm_test_bypass();

// The port loopback test: set-up, any number of runs, and restore, which is also due after a set-up that failed.

int equip_loopback_cfg(const LoopbackTestRecord& record);
int equip_loopback_test(const LoopbackTestRecord& record);
int equip_loopback_cfg_restore(const LoopbackTestRecord& record);

// While this is set the packet path sends only the loopback test's frames, and only counts what it receives.
extern u32 loopback_test_packet_sending;
// A test frame's source MAC ends in the system MAC's last byte plus this.
inline constexpr u8 loopback_test_mac_step = 10;

// The aging (burn-in) test.

// Arms the test for the next start, or shows or removes its file. Always 0.
int equip_aging_test(const AgingTestRecord& record);
// Runs the test, for hours, if it is armed.
int equip_aging_init();

// Temperature and the board's environment.

// The temperature goes to the console only.
int switch_temperature_get(u32 unit);
int bcm_temperature_adjust_set(s32 degrees);
// The mean over the chips, less the adjustment; never below 0.
int bcm_temperature_get(u32& degrees);

// A text with which the stored value begins is not written.
int buffer_mode_set(const char* text);
int equip_ipv6_length_set(const char* text);
// Writes no terminator.
int buffer_mode_get(EnvironmentValue& value);

// Debug commands. The device is optional.

// A keyword line, which prints on the console.
void drv_dbg(net_device* dev, const char* text);
// These two answer into the caller's buffer in user space.
void drv_dbg_show(net_device* dev, const DebugShowRequest& request);
void dax_debug_cmd_proc(net_device* dev, const DebugCmdRequest& request);

// Words for a developer's own use. An index beyond them reads 0 and stores nothing.
u32 dax_dbg_get_value(u32 index);
void dax_dbg_set_value(u32 index, u32 value);

// kel_enabled restores the CPU's default limits; any other value lifts those of the port and its first eight queues.
void cpu_rate_limit_enable(u32 value);
void cpu_rate_limit_set(const CpuRateRequest& request);

} // namespace dax
