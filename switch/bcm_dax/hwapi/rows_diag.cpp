// The kernel commands of diagnostics: the chip temperature.
#include "bcm_dax/diag/diag.h"
#include "bcm_dax/hwapi/rows.h"

namespace dax {

namespace {

Answer set_rows(const Request& request)
{
    switch (request.command) {
    case Command::TemperatureAdjust: return bcm_temperature_adjust_set(request.as<s32>());
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::Temperature: return switch_temperature_get(request.value());
    default: return not_mine;
    }
}

Answer del_rows(const Request&)
{
    return not_mine;
}

} // namespace

const FeatureRows diag_rows = {set_rows, get_rows, del_rows};

} // namespace dax
