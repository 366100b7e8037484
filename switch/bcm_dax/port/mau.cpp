// A medium's MAU: its type and abilities with the module that it holds, and KEL's questions for the MAU MIB.
#include "bcm_dax/port/internal.h"

namespace dax {

namespace {

constexpr u32 always_able = ability::valid | ability::full_duplex;
constexpr u32 only_100m = always_able | ability::speed_100m;
constexpr u32 only_1g = always_able | ability::speed_1g;
constexpr u32 negotiated_1g = only_1g | ability::autoneg;
constexpr u32 fibre_to_1g = negotiated_1g | ability::speed_100m;
constexpr u32 copper_to_1g = fibre_to_1g | ability::speed_10m | ability::half_duplex;

// What the cage lets a module do, for the modules where cages differ.
struct CageLimits {
    u32 module_100m;
    u32 fibre_1g;
    u32 negotiating_copper_1g;
};

void fit_to_module(if_media_t& medium, int speed_mbps, const CageLimits& limits)
{
    const auto fit = [&medium](MauType mau, u32 abilities) {
        medium.mau = mau;
        medium.IF_CUR_FEATURE = abilities & medium.IF_FEATURE;
    };
    const SfpKind kind = medium.IF_SFP_type;
    switch (speed_mbps) {
    case speed_100m:
        return fit(kind == SfpKind::Fibre ? MauType::Base100FxFull : MauType::Base100TxFull, limits.module_100m);
    case speed_1g:
        if (!is_copper(kind))
            return fit(MauType::Base1000XFull, limits.fibre_1g);
        return fit(MauType::Base1000TFull, kind == SfpKind::Copper ? only_1g : limits.negotiating_copper_1g);
    case speed_10g: return fit(MauType::Base10GX, always_able | ability::speed_10g);
    case speed_40g: return fit(MauType::Base40G, always_able | ability::speed_40g);
    default: return fit(MauType::None, medium.IF_FEATURE);
    }
}

bool is_combo(const dev_priv_t& port)
{
    return port.mau_num == 2;
}

// On a combo port KEL's index of a MAU is that of its medium.
bool is_cage(const dev_priv_t& port, u32 index)
{
    return is_combo(port) ? index == media_fibre : current_medium(port).IF_IS_SFP != 0;
}

bool is_operational(const dev_priv_t& port, u32 index)
{
    const if_media_t& medium = current_medium(port);
    if (medium.mau == MauType::None || (is_combo(port) && index != port.media))
        return false;
    return !is_cage(port, index) || medium.IF_SFP_EXIST;
}

bool has_connector(const dev_priv_t& port, u32 index)
{
    if (is_cage(port, index))
        return current_medium(port).IF_SFP_EXIST;
    return !is_combo(port) || index == media_copper;
}

// Null, with a complaint, for any device but a local port.
const dev_priv_t* connector_owner(const net_device* dev)
{
    if (!dev) {
        DAX_ERR(Port, "ERROR:device is not existent!");
        return nullptr;
    }
    if (!is_local_port(*dev)) {
        DAX_ERR(Port, "device is not local ap!");
        return nullptr;
    }
    const dev_priv_t* const port = priv_of(*dev);
    DAX_NOTICE(Port, "mau_num:%d,IF_IS_SFP:%d,IF_SFP_EXIST:%d", port->mau_num, current_medium(*port).IF_IS_SFP,
               current_medium(*port).IF_SFP_EXIST);
    return port;
}

} // namespace

void com_port_mau_type_set(net_device& dev, int speed_mbps)
{
    dev_priv_t& port = *priv_of(dev);
    if_media_t& medium = current_medium(port);
    DAX_NOTICE(Port, " port[%d] IF_SFP_type(dev)=%d  max_speed=%d ", port.usp_port, medium.IF_SFP_type, speed_mbps);
    if (port.max_speed >= speed_10g)
        fit_to_module(medium, speed_mbps, {always_able, negotiated_1g, negotiated_1g});
    else
        fit_to_module(medium, speed_mbps,
                      {only_100m, fibre_to_1g, port.phy_type == PhyType::Type11 ? negotiated_1g : copper_to_1g});
}

void bcm_port_mau_type_set(net_device& dev, int speed_mbps)
{
    constexpr CageLimits behind_tsce = {only_100m, negotiated_1g, negotiated_1g | ability::half_duplex};
    constexpr CageLimits elsewhere = {only_100m, fibre_to_1g, copper_to_1g};
    dev_priv_t& port = *priv_of(dev);
    fit_to_module(current_medium(port), speed_mbps, port.phy_type == PhyType::Tsce ? behind_tsce : elsewhere);
}

int com_dax_port_mau_status_get(const net_device* dev, MauQuery<MauStatus>& query)
{
    FAIL_IF(!dev, Port, "ERROR:device is not existent!");
    FAIL_IF(!is_local_port(*dev), Port, "ERROR:device is not local ap!");
    const dev_priv_t& port = *priv_of(*dev);
    const if_media_t& medium = current_medium(port);
    DAX_NOTICE(Port, "mau_type:%d,mau_num:%d,IF_IS_SFP:%d,IF_SFP_EXIST:%d", medium.mau, port.mau_num, medium.IF_IS_SFP,
               medium.IF_SFP_EXIST);
    query.result = is_operational(port, query.index) ? MauStatus::Operational : MauStatus::NotOperational;
    return 0;
}

int com_dax_port_mau_connector_status_get(const net_device* dev, MauQuery<ConnectorStatus>& query)
{
    if (const dev_priv_t* const port = connector_owner(dev))
        query.result = has_connector(*port, query.index) ? ConnectorStatus::Fitted : ConnectorStatus::None;
    return 0;
}

int com_dax_port_mau_connector_type_get(const net_device* dev, MauQuery<ConnectorType>& query)
{
    if (const dev_priv_t* const port = connector_owner(dev))
        query.result = is_cage(*port, query.index) ? ConnectorType::Cage : ConnectorType::Fixed;
    return dev ? 0 : -1;
}

} // namespace dax
