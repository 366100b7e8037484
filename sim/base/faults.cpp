#include "sim/base/faults.h"

#include <ostream>
#include <utility>

namespace sim {
namespace {

// An empty name matches every call.
std::vector<std::pair<std::string, Fault>> faults;
std::string failed_call;
std::function<void()> call_hook;

bool recording = false;
std::vector<Call> calls;

bool matches(const Fault& fault, int unit, std::initializer_list<int64_t> arguments)
{
    if (fault.unit != any_unit && fault.unit != unit)
        return false;
    return !fault.first_argument || (arguments.size() > 0 && *arguments.begin() == *fault.first_argument);
}

bool strikes(Fault& fault)
{
    if (fault.skip > 0) {
        --fault.skip;
        return false;
    }
    if (fault.times == 0)
        return false;
    if (fault.times > 0)
        --fault.times;
    return true;
}

} // namespace

void fail_call(std::string name, Fault fault)
{
    faults.emplace_back(std::move(name), fault);
}

void fail_nth_call(int n)
{
    fail_call("", {.skip = n - 1, .times = 1});
}

const std::string& last_failed_call()
{
    return failed_call;
}

void clear_faults()
{
    faults.clear();
    failed_call.clear();
}

void before_each_call(std::function<void()> hook)
{
    call_hook = std::move(hook);
}

std::ostream& operator<<(std::ostream& out, const Call& call)
{
    out << call.name << "(unit " << call.unit;
    for (const int64_t argument : call.arguments)
        out << ", " << argument;
    return out << ')';
}

void record_calls()
{
    recording = true;
    calls.clear();
}

void stop_recording_calls()
{
    recording = false;
}

std::vector<Call> recorded_calls(std::string_view prefix)
{
    std::vector<Call> matching;
    for (const Call& call : calls) {
        if (call.name.starts_with(prefix))
            matching.push_back(call);
    }
    return matching;
}

void note_call(const char* name, int unit, std::initializer_list<int64_t> arguments)
{
    if (recording)
        calls.push_back({name, unit, arguments});
}

int enter_call(const char* name, int unit, std::initializer_list<int64_t> arguments)
{
    if (call_hook) {
        const std::function<void()> hook = call_hook; // which may end itself
        hook();
    }
    note_call(name, unit, arguments);
    for (auto& [wanted, fault] : faults) {
        if ((wanted.empty() || wanted == name) && matches(fault, unit, arguments) && strikes(fault)) {
            failed_call = name;
            return fault.status;
        }
    }
    return 0;
}

} // namespace sim
