// A module's identity and digital diagnostics.
#include "bcm_dax/port/internal.h"
#include "common/undo.h"

#include <algorithm>

namespace dax {

namespace {

constexpr u8 dwdm_sfp_identifier = 11;

constexpr u32 sfp_monitoring_type = 92;
constexpr u8 monitoring_implemented = 0x40;
constexpr u8 internally_calibrated = 0x20;

constexpr u32 qsfp_monitors_offset = 22;
constexpr u8 qsfp_limits_page = 3;
constexpr u32 qsfp_module_limits_offset = 128;
constexpr u32 qsfp_lane_limits_offset = 176;

// On page 0.
constexpr u32 qsfp_lengths_offset = 143;
constexpr u32 qsfp_wavelength_tolerance_offset = 188;

struct SharedField {
    u32 qsfp_offset;
    u32 sfp_offset;
    u32 size;
};

constexpr SharedField shared_fields[] = {
    {128, 0, 15},  // from the identifier to the reach on single-mode fibre
    {148, 20, 16}, // vendor name
    {184, 56, 2},  // revision
    {186, 60, 2},  // wavelength
    {196, 68, 16}, // serial number
};

template<typename Field>
int read_field(const dev_priv_t& port, u32 offset, Field& field)
{
    static_assert(alignof(Field) == 1);
    return sfp_read(port, offset, {reinterpret_cast<u8*>(&field), sizeof(field)});
}

// KEL's copy stays as it is unless the read succeeds.
template<typename Field>
int read_for_kel(const dev_priv_t& port, u32 offset, Field& field)
{
    Field bytes;
    TRY(read_field(port, offset, bytes));
    field = bytes;
    return 0;
}

constexpr bool is_sfp(u8 identifier)
{
    return identifier == sfp_identifier || identifier == dwdm_sfp_identifier;
}

constexpr Monitoring monitoring_of(u8 type)
{
    return type & monitoring_implemented ? Monitoring::Implemented : Monitoring::Missing;
}

constexpr u8 qsfp_presented_as(const dev_priv_t& port)
{
    return port.split_mode == SplitMode::Lane ? sfp_identifier : qsfp_identifier;
}

int sfp_diagnostics_get(const dev_priv_t& port, DigitDiagInfo& reply)
{
    u8 identifier = 0;
    TRY(read_field(port, sfp_identifier_offset, identifier));
    if (!is_sfp(identifier))
        return 0;
    reply.identifier = identifier;

    u8 type = 0;
    TRY(read_field(port, sfp_monitoring_type, type));
    reply.monitoring = monitoring_of(type);
    if (reply.monitoring == Monitoring::Missing)
        return 0;
    reply.calibration = type & internally_calibrated ? Calibration::Internal : Calibration::External;

    TRY(read_for_kel(port, sfp_diagnostics_offset, reply.sfp));
    const SfpDiagnostics& now = reply.sfp;
    DAX_NOTICE(DigitalDiag,
               "%s CalibrationType=%d T(now)=0x%x %x Vcc(now)=0x%x %x Tx_Bias(now)=0x%x %x Tx_PWR(now)=0x%x %x "
               "Rx_PWR(now)=0x%x %x",
               port.self->name, reply.calibration, now.temperature[0], now.temperature[1], now.supply[0], now.supply[1],
               now.bias[0], now.bias[1], now.tx_power[0], now.tx_power[1], now.rx_power[0], now.rx_power[1]);
    return 0;
}

// Leaves the page of the limits selected.
int read_qsfp_diagnostics(const dev_priv_t& port, QsfpDiagnostics& qsfp)
{
    TRY(read_field(port, qsfp_monitors_offset, qsfp.now));
    TRY(qsfp_select_page(port, qsfp_limits_page));
    TRY(read_field(port, qsfp_module_limits_offset, qsfp.module_limits));
    return read_field(port, qsfp_lane_limits_offset, qsfp.lane_limits);
}

void present_lane(const QsfpDiagnostics& qsfp, u32 lane, SfpDiagnostics& sfp)
{
    sfp.temperature_limits = qsfp.module_limits.temperature;
    sfp.supply_limits = qsfp.module_limits.supply;
    sfp.bias_limits = qsfp.lane_limits.bias;
    sfp.tx_power_limits = qsfp.lane_limits.tx_power;
    sfp.rx_power_limits = qsfp.lane_limits.rx_power;
    sfp.temperature = qsfp.now.temperature;
    sfp.supply = qsfp.now.supply;
    sfp.bias = qsfp.now.bias[lane];
    sfp.tx_power = qsfp.now.tx_power[lane];
    sfp.rx_power = qsfp.now.rx_power[lane];
}

int qsfp_diagnostics_get(const dev_priv_t& port, DigitDiagInfo& reply)
{
    reply.calibration = Calibration::Internal;
    reply.monitoring = Monitoring::Implemented;
    // Everybody else expects page 0.
    const Undo back_to_page_0([&] { qsfp_select_page(port, 0); });

    u8 identifier = 0;
    TRY(qsfp_select_page(port, 0));
    TRY(read_field(port, qsfp_identifier_offset, identifier));
    DAX_NOTICE(DigitalDiag, "fun:%s line:%d puchBuf[0]:%d", __func__, __LINE__, identifier);
    if (identifier != qsfp_identifier)
        return 0;

    QsfpDiagnostics qsfp;
    TRY(read_qsfp_diagnostics(port, qsfp));
    if (port.split_mode == SplitMode::Lane)
        present_lane(qsfp, static_cast<u32>(port.swi_port - 1) % qsfp_lanes, reply.sfp);
    else
        reply.qsfp = qsfp;
    reply.identifier = qsfp_presented_as(port);
    return 0;
}

int sfp_identity_get(const dev_priv_t& port, ModuleIdentity& reply)
{
    u8 identifier = 0;
    TRY(read_field(port, sfp_identifier_offset, identifier));
    if (!is_sfp(identifier))
        return 0;
    u8 type = 0;
    TRY(read_field(port, sfp_monitoring_type, type));
    reply.monitoring = monitoring_of(type);
    return read_for_kel(port, sfp_identifier_offset, reply.base);
}

int qsfp_identity_get(const dev_priv_t& port, ModuleIdentity& reply)
{
    decltype(reply.base) page;
    TRY(qsfp_select_page(port, 0));
    const int status = read_field(port, qsfp_identifier_offset, page);
    DAX_NOTICE(DigitalDiag, "rc = %d. uchBuf = %d.", status, page[0]);
    if (status != 0 || page[0] != qsfp_identifier)
        return status;

    const auto copy = [&](u32 offset, std::span<u8> to) {
        std::copy_n(&page[offset - qsfp_identifier_offset], to.size(), to.begin());
    };
    for (const SharedField& field : shared_fields)
        copy(field.qsfp_offset, std::span(reply.base).subspan(field.sfp_offset, field.size));
    copy(qsfp_lengths_offset, reply.qsfp_lengths_and_technology);
    copy(qsfp_wavelength_tolerance_offset, reply.qsfp_wavelength_tolerance);
    reply.base[sfp_identifier_offset] = qsfp_presented_as(port);
    return 0;
}

} // namespace

int bcm_dax_digitdiag_info_get(const net_device& dev, DigitDiagInfo* reply)
{
    if (!reply)
        return -1;
    if (!has_module(dev))
        return 0;
    const dev_priv_t& port = *priv_of(dev);
    reply->identifier = 0;
    DAX_NOTICE(DigitalDiag, "slotport:%lu,bcmport :%lu  IF_SPEED_DEFAULT(dev):%d", port.usp_port, port.swi_port,
               current_medium(port).IF_SPEED_DEFAULT);
    return port.split_port ? qsfp_diagnostics_get(port, *reply) : sfp_diagnostics_get(port, *reply);
}

int bcm_dax_digitdiag_addi_get(const net_device& dev, ModuleIdentity* reply)
{
    if (!reply)
        return -1;
    if (!has_module(dev))
        return 0;
    const dev_priv_t& port = *priv_of(dev);
    const int status = port.split_port ? qsfp_identity_get(port, *reply) : sfp_identity_get(port, *reply);
    DAX_NOTICE(DigitalDiag, "Exit,rc = %d.", status);
    return status;
}

} // namespace dax
