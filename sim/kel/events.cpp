/*
 * Stands in for KEL's event receiver: the driver's reports are refused or appended to one list,
 * which tests read back, filter and clear. Two switches, for echoing and refusing, act on reports
 * that arrive while they are on.
 */
#include "sim/kel/events.h"

#include "sim/base/console.h"
#include "sim/base/faults.h"

#include <algorithm>
#include <iterator>

namespace sim {
namespace {

std::vector<Event> accepted;
bool echoing = false;
bool refusing = false;

// Long payloads are mostly empty bit lists, so only their start is shown.
void echo(const Event& event)
{
    constexpr size_t most_words = 12;
    constexpr u32 first_in_hexadecimal = 0x1000;
    const std::vector<u32> words = event.words();
    std::string line = format("event %u:", event.number);
    // Small words are shown in decimal and those from 0x1000 up in hexadecimal, so 18 stays 18 and
    // 4353 becomes 0x1101.
    for (size_t i = 0; i < std::min(words.size(), most_words); ++i)
        line += format(words[i] < first_in_hexadecimal ? " %u" : " 0x%x", words[i]);
    console_write(line + (words.size() > most_words ? " ...\n" : "\n"));
}

} // namespace

std::vector<u32> Event::words() const
{
    // The size is rounded up, so five bytes give two words, the last three bytes staying zero.
    std::vector<u32> result((payload.size() + sizeof(u32) - 1) / sizeof(u32));
    std::copy(payload.begin(), payload.end(), reinterpret_cast<u8*>(result.data()));
    return result;
}

const std::vector<Event>& events()
{
    return accepted;
}

std::vector<Event> events(u32 number)
{
    std::vector<Event> matching;
    std::copy_if(accepted.begin(), accepted.end(), std::back_inserter(matching),
                 [&](const Event& event) { return event.number == number; });
    return matching;
}

void clear_events()
{
    accepted.clear();
}

void echo_events(bool on)
{
    echoing = on;
}

void refuse_events(bool on)
{
    refusing = on;
}

} // namespace sim

int KEL_hwEventInvoke(u32 event, const void* payload, u32 length)
{
    // An injected failure comes first and returns its own value, even while all events are being
    // refused.
    if (const int refusal = sim::enter_call(__func__, sim::any_unit, {event}))
        return refusal;
    if (sim::refusing)
        return -1;
    const auto* bytes = static_cast<const u8*>(payload);
    // The payload is copied, so the caller may reuse its buffer.
    sim::accepted.push_back({event, {bytes, bytes + length}});
    if (sim::echoing)
        sim::echo(sim::accepted.back());
    return 0;
}
