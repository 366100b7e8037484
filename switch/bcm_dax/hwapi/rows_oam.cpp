// The kernel commands of CFM and link OAM.
#include "bcm_dax/hwapi/rows.h"

namespace dax {

namespace {

Answer set_rows(const Request& request)
{
    switch (request.command) {
    case Command::CfmNopAE09:
    case Command::CfmNopAE0B: return 0;
    case Command::CfmRefusedAE0D: return -1;
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::CfmNopAE11:
    case Command::OamNopAF06: return 0;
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

const FeatureRows oam_rows = {set_rows, get_rows, del_rows};

} // namespace dax
