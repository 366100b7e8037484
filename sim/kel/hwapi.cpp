/*
 * Plays KEL's side of the hwapi: it keeps the entries that the driver registers and sends commands
 * to them. A command goes either straight to an entry with a kernel pointer, or as a user's
 * request, by way of the board layer's ioctl callback and mapped addresses.
 */
#include "sim/kel/hwapi.h"

#include "sim/base/faults.h"
#include "sim/base/stop.h"
#include "sim/kel/board.h"
#include "sim/kernel/scheduler.h"
#include "sim/kernel/user_memory.h"

namespace sim {

namespace {

kel_hwapi_functions entries;

int call(kel_hwapi_entry entry, u32 command, u32 ifindex, void* record)
{
    if (!entry)
        stop("a hwapi command was sent, but the driver has not registered its entries");
    const CommandScope scope("a hwapi command");
    return entry(command, ifindex, record);
}

} // namespace

bool hwapi_registered()
{
    // One entry is enough to count as registered, so a particular kind of command may still stop
    // the simulator in call().
    return entries.set || entries.get || entries.del;
}

int hwapi_set(u32 command, u32 ifindex, void* record)
{
    return call(entries.set, command, ifindex, record);
}

int hwapi_get(u32 command, u32 ifindex, void* record)
{
    return call(entries.get, command, ifindex, record);
}

int hwapi_del(u32 command, u32 ifindex, void* record)
{
    return call(entries.del, command, ifindex, record);
}

int hwapi_ioctl(u32 command, u32 ifindex, std::span<u8> record)
{
    // The record is mapped first because the header has to carry its address. Both mappings are
    // locals, so they last until the driver has answered, and the driver can write its result into
    // the record.
    const Mapping user_record(record);
    kel_hwapi_header header = {.ifindex = static_cast<s32>(ifindex),
                               .command = command,
                               .record_address = user_record.address(),
                               .record_length = static_cast<s32>(record.size())};
    const Mapping user_header(&header, sizeof(header));
    return hwapi_ioctl_at(user_header.address());
}

int hwapi_ioctl_at(u32 header_address)
{
    const CommandScope scope("a user's hwapi request");
    return board_callbacks().hwapi_ioctl(header_address);
}

} // namespace sim

int KEL_hwapiModuleFuncReg(const kel_hwapi_functions* functions, int module)
{
    if (const int refusal = sim::enter_call(__func__, sim::any_unit, {module}))
        return refusal;
    // A later registration replaces all the entries, and a refused one leaves them as they were.
    sim::entries = *functions;
    return 0;
}

void kel_tick_time_trace(const char*, int)
{
    sim::note_call(__func__);
}
