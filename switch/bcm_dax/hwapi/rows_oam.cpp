// The kernel commands of CFM and link OAM.
#include "bcm_dax/hwapi/rows.h"
#include "bcm_dax/oam/oam.h"

namespace dax {

namespace {

Answer set_rows(const Request& request)
{
    switch (request.command) {
    case Command::CfmEnable: return bcm_lom_cfm_global_enable_set(request.optional_record());
    case Command::CfmPortEnable: return bcm_lom_port_cfm_enable_set(request.device.get(), request.value());
    case Command::CfmMa: return bcm_lom_cfm_ma_set(request.record());
    case Command::CfmLocalMep: return bcm_lom_cfm_lmep_set(request.record());
    case Command::CfmRemoteMep: return bcm_lom_cfm_rmep_set(request.record());
    case Command::CfmMip: return bcm_lom_cfm_mip_set();
    case Command::CfmNopAE09:
    case Command::CfmNopAE0B: return 0;
    case Command::CfmRefusedAE0D: return -1;

    case Command::OamDyingGasp: return request.on_device(bcm_dax_oam_port_dyinggasp_set, request.value());
    case Command::OamLoopback: return request.on_device(bcm_dax_oam_port_loopback_set, request.value());
    case Command::OamDiscard: return request.on_device(bcm_dax_oam_port_discard_set, OamDiscardMode{request.value()});
    case Command::OamTlv: return request.on_device(bcm_dax_oam_port_tlv_set, request.record());
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::CfmPortEnable: return request.on_device(bcm_lom_port_cfm_enable_get, request.record());
    case Command::CfmMa: return bcm_lom_cfm_ma_get(request.record());
    case Command::CfmLocalMep: return bcm_lom_cfm_lmep_get(request.record());
    case Command::CfmRemoteMep: return bcm_lom_cfm_rmep_get(request.record());
    case Command::CfmNopAE11:
    case Command::OamNopAF06: return 0;

    case Command::OamErrorFrames: return request.on_device(bcm_dax_oam_port_error_frame_get, request.record());
    case Command::OamSymbolErrors: return request.on_device(bcm_dax_oam_port_symbol_errors_get, request.record());
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    switch (request.command) {
    case Command::CfmMa: return bcm_lom_cfm_ma_del(request.record());
    case Command::CfmLocalMep: return bcm_lom_cfm_lmep_del(request.record());
    case Command::CfmRemoteMep: return bcm_lom_cfm_rmep_del(request.record());
    case Command::CfmMip: return bcm_lom_cfm_mip_del();
    default: return not_mine;
    }
}

} // namespace

const FeatureRows oam_rows = {set_rows, get_rows, del_rows};

} // namespace dax
