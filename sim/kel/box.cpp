/*
 * Brings a box up in two stages: the driver's module is loaded for the selected board, then the
 * devices are opened and the hwapi commands that end the start-up are sent. The second stage needs
 * the first, since the driver has to register its hwapi entries before a command can reach them.
 */
#include "sim/kel/box.h"

#include "kernel/module.h"
#include "kernel/netdevice.h"
#include "sim/base/stop.h"
#include "sim/kel/board.h"
#include "sim/kel/hwapi.h"
#include "sim/kernel/scheduler.h"
#include "sim/sdk/chip.h"

#include <array>
#include <utility>

namespace sim {
namespace {

constexpr u32 command_create_vlans = 0x8001;
constexpr u32 command_start_up_done = 0x100;

void open_devices()
{
    rtnl_lock();
    for (net_device* dev = first_net_device(); dev; dev = next_net_device(dev)) {
        if (!(dev->flags & netdev_flag_up))
            dev_open(dev);
    }
    rtnl_unlock();
}

} // namespace

int load_module()
{
    static bool loaded = false;
    // The flag is set before anything can fail, so a failed load cannot be retried either.
    if (std::exchange(loaded, true))
        stop("the module can be loaded only once in a process");

    // The chip count has to be in place before init_module runs.
    unit_count = static_cast<int>(board().model.chips.size());
    const int status = run_command("init_module", init_module);
    settle();
    return status;
}

int load_module(std::string_view board_name)
{
    select_board(board_name);
    return load_module();
}

void finish_start_up()
{
    open_devices();

    // One bit per VLAN, 4096 in all, with the highest bit of the first byte standing for VLAN 1.
    alignas(u32) std::array<u8, 512> only_vlan_1{0x80};
    hwapi_set(command_create_vlans, 0, only_vlan_1.data());

    u32 unused = 0;
    hwapi_set(command_start_up_done, 0, &unused);
    settle();
}

void start_box(std::string_view board_name)
{
    load_module(board_name);
    finish_start_up();
}

} // namespace sim
