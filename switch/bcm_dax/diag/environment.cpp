// The chips' temperature, and two variables of the board's environment.
#include "bcm_dax/diag/diag.h"
#include "bcm_dax/route/route.h"
#include "common/log.h"
#include "sdk/diag.h"

#include <optional>

namespace dax {
namespace {

constexpr int max_samples = 20;
constexpr int tenths_per_degree = 10;

constexpr char buffer_mode_name[] = "buffer_mode";
constexpr char ipv6_length_name[] = "ipv6_length";

s32 adjust_temperature; // whole degrees, never negative

struct ChipTemperature {
    int status;
    std::optional<int> tenths; // none, after saying so, if the chip gave no sample
};

ChipTemperature read_temperature(int unit)
{
    std::array<bcm_switch_temperature_monitor_t, max_samples> samples{};
    int count = 0;
    const int status = bcm_switch_temperature_monitor_get(unit, max_samples, samples.data(), &count);
    if (count <= 0) {
        print("\n\r not support %d \n", unit);
        return {status, std::nullopt};
    }
    count = std::min(count, max_samples);
    int sum = 0;
    for (const bcm_switch_temperature_monitor_t& sample : std::span(samples).first(count))
        sum += sample.current;
    return {status, sum / count};
}

// Empty if the variable is not set.
std::string_view read_variable(const char* name, std::span<char> zeroed_buffer)
{
    hal_sys_env_get(name, zeroed_buffer.data(), zeroed_buffer.size());
    return text_of(zeroed_buffer);
}

} // namespace

int switch_temperature_get(u32 unit)
{
    if (unit >= static_cast<u32>(bcm_dax_switch_num_get())) {
        print("\n\r unit %d is invaild\n", unit);
        return 0;
    }
    const auto [status, tenths] = read_temperature(static_cast<int>(unit));
    if (!tenths)
        return status;
    const int degrees = *tenths / tenths_per_degree;
    const int fraction = (*tenths < 0 ? -*tenths : *tenths) % tenths_per_degree;
    if (*tenths < 0 && degrees == 0)
        print("\n\r unit %d current temperature is  -0.%d C\n", unit, fraction);
    else
        print("\n\r unit %d current temperature is %3d.%d C\n", unit, degrees, fraction);
    return status;
}

int bcm_temperature_adjust_set(s32 degrees)
{
    if (degrees < 0) {
        print("This temperature is unavail\r\n");
        return 0;
    }
    adjust_temperature = degrees;
    DAX_NOTICE(Serial, "This temperature is %d\r\n", degrees);
    return 0;
}

int bcm_temperature_get(u32& degrees)
{
    int sum = 0;
    for (const int unit : units()) {
        const auto [status, tenths] = read_temperature(unit);
        if (!tenths)
            return status;
        sum += *tenths / tenths_per_degree;
    }
    const int mean = sum > 0 ? sum / bcm_dax_switch_num_get() : 0;
    degrees = std::max(mean - adjust_temperature, 0);
    return 0;
}

int buffer_mode_set(const char* text)
{
    EnvironmentValue buffer{};
    return read_variable(buffer_mode_name, buffer).starts_with(text) ? 0 : hal_sys_env_set(buffer_mode_name, text);
}

int buffer_mode_get(EnvironmentValue& value)
{
    EnvironmentValue buffer{};
    const std::string_view stored = read_variable(buffer_mode_name, buffer);
    std::copy(stored.begin(), stored.end(), value.begin());
    return 0;
}

int equip_ipv6_length_set(const char* text)
{
    std::array<char, 64> buffer{};
    const std::string_view stored = read_variable(ipv6_length_name, buffer);
    ip6_mask_flag = text[0] != '8';
    return !stored.empty() && stored.starts_with(text) ? 0 : hal_sys_env_set(ipv6_length_name, text);
}

} // namespace dax
