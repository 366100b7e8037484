// The kernel commands of the box as a whole: its stack identity, its LED and its alarm inputs.
#include "bcm_dax/core/core.h"
#include "bcm_dax/hwapi/hwapi.h"
#include "bcm_dax/hwapi/rows.h"

namespace dax {

namespace {

constexpr int no_such_alarm_input = -4;

bool is_alarm_input(u32 input)
{
    return input == 1 || input == 2;
}

int alarm_input_invoke(const AlarmInputRequest& alarm)
{
    if (!is_alarm_input(alarm.input))
        return no_such_alarm_input;
    return hal_di_alarm_invoke(alarm.input - 1, alarm.value);
}

int alarm_input_status_get(AlarmInputRequest& alarm)
{
    if (!is_alarm_input(alarm.input))
        return no_such_alarm_input;
    return hal_di_status_get(alarm.input - 1, &alarm.value);
}

// A refusal of the board layer reaches KEL, which would otherwise read a record that nothing filled.
int alarm_input_count_get(u32& count)
{
    return hal_di_alarm_num_get(&count);
}

int subcard_block_get(ScardInfoBlock& block)
{
    if (const ScardInfoBlock* const info = dax_get()->scard_info)
        block = *info;
    return 0;
}

Answer set_rows(const Request& request)
{
    switch (request.command) {
    case Command::StackUnit: return stk_unit_set(request.as<int>());
    case Command::StackMode: return stk_mode_set(request.as<int>());
    case Command::StackUpgrade: return stk_upgrade_start_set(request.record());
    case Command::ManagementLed: return hal_mgmt_led_set(bsp_get(0), request.as<u16>());
    case Command::AlarmInputInvoke: return alarm_input_invoke(request.record());
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::SystemInfo: return request.reply(sys_info);
    case Command::AlarmInputStatus: return alarm_input_status_get(request.record());
    case Command::AlarmInputCount: return alarm_input_count_get(request.record());
    case Command::SubcardBlock: return subcard_block_get(request.record());
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    switch (request.command) {
    default: return not_mine;
    }
}

} // namespace

const FeatureRows system_rows = {set_rows, get_rows, del_rows};

} // namespace dax
