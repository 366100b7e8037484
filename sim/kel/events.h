// The hardware events that the driver has reported to KEL.
#pragma once

#include "kel/event.h"
#include "sim/base/stop.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace sim {

struct Event {
    u32 number;
    std::vector<u8> payload;

    // The payload as 32-bit words, the last one padded with zeros.
    std::vector<u32> words() const;

    // The payload as records. Stops the simulator unless it is a whole number of them.
    template<typename Record>
    std::vector<Record> as_list() const
    {
        static_assert(std::is_trivially_copyable_v<Record>);
        if (payload.empty() || payload.size() % sizeof(Record) != 0)
            stop("event " + std::to_string(number) + " does not hold records of the expected size");
        std::vector<Record> records(payload.size() / sizeof(Record));
        std::memcpy(records.data(), payload.data(), payload.size());
        return records;
    }

    template<typename Record>
    Record as() const
    {
        if (payload.size() != sizeof(Record))
            stop("event " + std::to_string(number) + " does not have the expected size");
        return as_list<Record>().front();
    }
};

// The events that KEL accepted, oldest first.
const std::vector<Event>& events();
std::vector<Event> events(u32 number);
void clear_events();

// While on, each accepted event is also shown on the console: "event 18: 0x1101 0".
void echo_events(bool on);

// While on, KEL_hwEventInvoke() answers -1 and records nothing. To refuse some reports only, make the call fail like
// any other: fail_call("KEL_hwEventInvoke", {.skip = 2, .times = 1}) refuses the third, and `first_argument` names an
// event number.
void refuse_events(bool on);

} // namespace sim
