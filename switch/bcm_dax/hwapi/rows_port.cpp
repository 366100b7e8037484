// The kernel commands of port attributes, transceivers and time stamping.
#include "bcm_dax/hwapi/rows.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/port/port.h"
#include "common/text.h"

namespace dax {

namespace {

int interface_shut(net_device& dev, u32 shut)
{
    return text_of(dev.name) == management_port_name ? dev_shut_obs(dev, shut) : dev_shut(dev, shut);
}

Answer set_rows(const Request& request)
{
    switch (request.command) {
    case Command::Shutdown: return request.on_device(interface_shut, request.value());
    case Command::ComboMedium: return request.on_device(bcm_dax_combo_port_medium_set, request.as<ComboMedium>());
    case Command::ComboPriority: return request.on_record(bcm_dax_combo_port_prio_set, request.value());
    case Command::FrameMax: return request.on_device(bcm_dax_port_frame_max_set, request.value());
    case Command::RxPause: return request.on_device(bcm_dax_port_fc_set, request.setting(), PauseDirection::Receive);
    case Command::TxPause: return request.on_device(bcm_dax_port_fc_set, request.setting(), PauseDirection::Transmit);
    case Command::Mdix: return request.on_record(bcm_dax_port_mdix_set, request.setting());
    case Command::Eee: return request.on_device(bcm_dax_port_eee, request.value());
    case Command::AutoPowerDown: return request.on_device(bcm_dax_port_auto_power_down_enable_set, request.value());
    case Command::Fefi: return request.on_device(bcm_dax_port_fefi_set, request.value());
    case Command::Unidirectional: return request.on_record(bcm_dax_port_unidirection_send_set, request.value());
    case Command::OamUnidirectional: return request.on_record(oam_unidirection_send_set, request.value());
    case Command::PortStatistics: return request.on_device(bcm_dax_port_stats_clear);
    case Command::UnidirectionalDetect: return bcm_dax_unidirecitonal_enable(request.value());
    case Command::PortSplit: return bcm_dax_port_divide_set(request.device.get(), request.value());
    case Command::CableDiag: return request.on_device(bcm_dax_cable_diag_check, request.record(), 0);
    case Command::CableDiagNoShut: return cable_diag_no_shut_set(request.value());
    case Command::PtpEnable: return request.on_record(bcm_dax_port_ptp_enable, request.value());
    case Command::PtpLinkDelay: return request.on_record(bcm_dax_port_linkdelay_set, request.value());
    case Command::PtpMode: return bcm_dax_ptp_mode_set(request.value());
    case Command::PtpStep: return bcm_dax_ptp_step_set(request.value());
    case Command::PtpNopAD02:
    case Command::PtpNopAD09:
    case Command::PortNopBB0C:
    case Command::SfpNop14000:
    case Command::SfpNop14002:
    case Command::SfpNop14005:
    case Command::SfpNop14008:
    case Command::SfpNop1400A:
    case Command::SfpNop1400B:
    case Command::SfpNop1400D:
    case Command::SfpNop1400E:
    case Command::SfpNop14010:
    case Command::SfpNop14013: return 0;
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::AutoPowerDown: return request.on_device(bcm_dax_port_auto_power_down_enable_get, request.record());
    case Command::PortStatistics: return request.on_device(bcm_dax_port_stats_get, request.record());
    case Command::PortTimestamp: return request.on_record(bcm_dax_port_timestmap_get, request.optional_record());
    case Command::SfpDiagInfo: return request.on_device(bcm_dax_digitdiag_info_get, request.optional_record());
    case Command::SfpDiagAdditional: return request.on_device(bcm_dax_digitdiag_addi_get, request.optional_record());
    case Command::SfpDiagVerify: return request.on_device(bcm_dax_digitdiag_verify_get, request.optional_record());
    case Command::SfpNop14001:
    case Command::SfpNop14004:
    case Command::SfpNop14006:
    case Command::SfpNop14009:
    case Command::SfpNop1400C:
    case Command::SfpNop1400F:
    case Command::SfpNop14012:
    case Command::SfpNop14015: return 0;
    default: return is_kept_by_kel(request.command) ? Answer(0) : not_mine;
    }
}

Answer del_rows(const Request& request)
{
    switch (request.command) {
    default: return not_mine;
    }
}

} // namespace

const FeatureRows port_rows = {set_rows, get_rows, del_rows};

bool is_kept_by_kel(Command command)
{
    switch (command) {
    case Command::Shutdown:
    case Command::ComboMedium:
    case Command::ComboPriority:
    case Command::FrameMax:
    case Command::PortNopBB0C:
    case Command::Unidirectional:
    case Command::Speed:
    case Command::Duplex:
    case Command::RxPause:
    case Command::TxPause:
    case Command::Mdix: return true;
    default: return false;
    }
}

} // namespace dax
