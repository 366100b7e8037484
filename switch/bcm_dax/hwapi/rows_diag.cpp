// The kernel commands of diagnostics: the chip temperature.
#include "bcm_dax/hwapi/rows.h"

namespace dax {

namespace {

Answer set_rows(const Request& request)
{
    switch (request.command) {
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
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

const FeatureRows diag_rows = {set_rows, get_rows, del_rows};

} // namespace dax
