// Fault injection and call recording, for every allocation, SDK call and board-layer call.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

constexpr int any_unit = -1;

struct Fault {
    int unit = any_unit;
    int status = -1;                       // an allocator gives null instead
    int skip = 0;                          // so many matching calls succeed first
    int times = -1;                        // so many then fail; negative: all
    std::optional<int64_t> first_argument; // only calls whose first recorded argument is this
};

// Makes calls of an SDK or board-layer function or an allocator fail: fail_call("bcm_vlan_port_add", {.unit = 1}).
void fail_call(std::string name, Fault fault = {});

// Makes the nth allocation, SDK or board-layer call from now on fail, once; the first is 1.
void fail_nth_call(int n);

// The name of the last call that was made to fail since `clear_faults`; empty if there was none.
const std::string& last_failed_call();

void clear_faults();

// Calls `hook` as each allocation, SDK or board-layer call begins, before its faults are looked at; an empty one ends
// it. A hook that calls `fail_nth_call(1)` fails the call that it was called for.
void before_each_call(std::function<void()> hook);

struct Call {
    std::string name;
    int unit;                       // any_unit for a call that names none
    std::vector<int64_t> arguments; // those that the simulator thinks telling

    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Call& call);

// Starts a new record of calls.
void record_calls();
void stop_recording_calls();

// The calls recorded so far whose name begins with `prefix`, in order.
std::vector<Call> recorded_calls(std::string_view prefix = "");

// For the simulator's own functions: records the call and gives 0, or the status to fail it with.
int enter_call(const char* name, int unit = any_unit, std::initializer_list<int64_t> arguments = {});

// Records a call that cannot fail.
void note_call(const char* name, int unit = any_unit, std::initializer_list<int64_t> arguments = {});

inline bool allocation_fails(const char* allocator)
{
    return enter_call(allocator, any_unit) != 0;
}

} // namespace sim
