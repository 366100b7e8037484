// The entries for KEL's kernel callers, and the chip-independent commands that they answer themselves.
#include "bcm_dax/core/core.h"
#include "bcm_dax/hwapi/hwapi.h"
#include "bcm_dax/hwapi/rows.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/port/port.h"
#include "common/debug.h"
#include "common/log.h"
#include "common/switch_drv.h"
#include "common/text.h"
#include "kel/hwapi.h"

namespace dax {

namespace {

int start_up_done(bsp_t* bsp)
{
    dax_dbg_init_wtd_enable();
    switch_startup_ok_cb(bsp);
    return 0;
}

int link_delay_set(net_device&, dev_priv_t& port, u32 seconds)
{
    LinkDelayWords& delay = port.link_delay;
    delay.LINK_DELAY_CFG = seconds;
    delay.LINK_DELAY_TIME = seconds;
    delay.LINK_DELAY_RUN = 1;
    return 0;
}

int quick_linkscan_set(net_device& dev, dev_priv_t&, u32 enable)
{
    return call_slot(switch_drv.swd_quick_linkscan, dev, enable);
}

int port_device_create(const Request& request)
{
    return request.ifindex == 0 ? remote_netdev_create(request.record()) : ap_create(request.ifindex, nullptr);
}

int port_device_destroy(DeviceRef dev)
{
    if (!dev)
        return Request::refuse_without_device();
    return is_any_of(*dev, IFF_KIND_LOCAL) ? ap_destroy(std::move(dev)) : remote_netdev_destroy(std::move(dev));
}

int port_block_get(const net_device&, const dev_priv_t& port, PortBlock& block)
{
    const u8* const words = reinterpret_cast<const u8*>(&port) + port_block_offset;
    std::fill(std::copy_n(words, port_block_used, block.begin()), block.end(), 0);
    return 0;
}

int port_identity_get(const net_device& dev, PortIdentity& identity)
{
    if (!is_port(dev))
        return 0;
    const dev_priv_t& port = *priv_of(dev);

    // KEL keeps the last byte to itself, so a name of the full length goes without a terminator.
    const size_t length = std::min(text_of(port.long_name).size() + 1, identity.long_name.size() - 1);
    std::copy_n(port.long_name.begin(), length, identity.long_name.begin());
    identity.usp_unit = port.usp_unit;
    identity.usp_slot = port.usp_slot;
    identity.usp_port = port.usp_port;
    identity.snmpport = port.snmpport;
    identity.swi_unit = port.swi_unit;
    identity.swi_modid = port.swi_modid;
    identity.swi_port = port.swi_port;
    return port_block_get(dev, port, identity.block);
}

template<typename Query>
int mau_query(const Request& request, int (*handler)(const net_device*, Query&))
{
    return request.device ? handler(request.device.get(), request.record()) : Request::refuse_without_device();
}

Answer set_rows(const Request& request, bsp_t* bsp)
{
    switch (request.command) {
    case Command::StartupDone: return start_up_done(bsp);
    case Command::EnterpriseOid: return hal_sys_enterprise_oid_set(request.value());
    case Command::RemoteShutdown: return request.on_device(remote_netdev_shutdown, request.value());
    case Command::PortType: return request.on_device(com_dax_port_type_set, request.value());
    case Command::Speed: return request.on_device(com_dax_port_speed_set, request.setting<SpeedCode>());
    case Command::Duplex: return request.on_device(com_dax_port_duplex_set, request.setting<DuplexCode>());
    case Command::PortActive: return request.on_record(com_dax_port_active);
    case Command::QuickLinkscan: return request.on_record(quick_linkscan_set, request.value());
    case Command::LinkDelay: return request.on_record(link_delay_set, request.value());
    case Command::PortDevice: return port_device_create(request);
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::SystemInfo: return request.reply(sys_info);
    case Command::PortState: return request.on_record(port_block_get, request.record());
    case Command::PortIdentity: return request.on_device(port_identity_get, request.record());
    case Command::MauStatus: return mau_query(request, com_dax_port_mau_status_get);
    case Command::MauConnectorStatus: return mau_query(request, com_dax_port_mau_connector_status_get);
    case Command::MauConnectorType: return mau_query(request, com_dax_port_mau_connector_type_get);
    case Command::SfpAbility: return request.on_record(com_dax_sfp_port_support_ability_get, request.record());
    case Command::SfpPresence: return request.device ? com_dax_sfp_exist_get(*request.device, request.record()) : -1;
    case Command::SfpLos: return request.on_device(com_dax_sfp_los_get, request.record());
    case Command::SfpType: return request.on_device(com_dax_sfp_type_get, request.record());
    case Command::SfpTxFault: return request.on_device(com_dax_sfp_tx_fault_get, request.record());
    case Command::SubcardInfo: return com_scard_info_get(&request.as<SubcardState>());
    default: return is_kept_by_kel(request.command) ? Answer(0) : not_mine;
    }
}

Answer del_rows(Request& request)
{
    switch (request.command) {
    case Command::PortDevice: return port_device_destroy(std::move(request.device));
    default: return not_mine;
    }
}

void announce(const Request& request)
{
    DAX_NOTICE(Hwapi, "cmd=0x%x(module:%d, subcmd:%d) ifindex=0x%x", request.command, module_of(request.command),
               operation_of(request.command), request.ifindex);
}

} // namespace

int dax_hwapi_set(u32 command, u32 ifindex, void* record)
{
    bsp_t* const bsp = bsp_get(0);
    if (!bsp)
        return -1;
    Request request{Command{command}, ifindex, record};
    if (!request.find_device_for_set())
        return request.refuse_unknown_interface();
    announce(request);
    const Answer answer = set_rows(request, bsp);
    return answer ? *answer : call_slot(switch_drv.swd_hwapi_set, command, ifindex, record);
}

int dax_hwapi_get(u32 command, u32 ifindex, void* record)
{
    Request request{Command{command}, ifindex, record};
    if (!request.find_device_for_get())
        return request.refuse_unknown_interface();
    announce(request);
    const Answer answer = get_rows(request);
    return answer ? *answer : call_slot(switch_drv.swd_hwapi_get, command, ifindex, record);
}

int dax_hwapi_del(u32 command, u32 ifindex, void* record)
{
    Request request{Command{command}, ifindex, record};
    if (!request.find_device())
        return request.refuse_unknown_interface();
    announce(request);
    const Answer answer = del_rows(request);
    return answer ? *answer : call_slot(switch_drv.swd_hwapi_del, command, ifindex, record);
}

int dax_hwapi_init()
{
    const kel_hwapi_functions entries = {.get = dax_hwapi_get, .set = dax_hwapi_set, .del = dax_hwapi_del};
    return KEL_hwapiModuleFuncReg(&entries, 0);
}

int dax_hwapi_destroy()
{
    const kel_hwapi_functions none = {};
    return KEL_hwapiModuleFuncReg(&none, 0);
}

} // namespace dax
