// The kernel commands of the MAC table, learning and 802.1X.
#include "bcm_dax/hwapi/rows.h"
#include "bcm_dax/mac/mac.h"
#include "bcm_dax/workaround/workaround.h"

namespace dax {

namespace {

// What the set entry installs and the delete entry removes.
Answer dot1x_permission_rows(const Request& request, bool set)
{
    const net_device* const dev = request.device.get();
    switch (request.command) {
    case Command::Dot1xAcl: return bcm_dax_port_dot1x_acl_set(request.record(), set);
    case Command::Dot1xAccess: return bcm_dax_dot1x_access_set(dev, request.optional_record(), set);
    case Command::Dot1xGuestVlan: return bcm_dax_dot1x_guest_vlan_set(dev, request.optional_record(), set);
    case Command::Dot1xFree: return bcm_dax_dot1x_authmethod_free_set(dev, request.value(), set);
    default: return not_mine;
    }
}

Answer set_rows(const Request& request)
{
    const net_device* const dev = request.device.get();
    switch (request.command) {
    case Command::MacAging: return bcm_dax_mac_aging_set(request.value());
    case Command::MacAdd: return bcm_dax_mac_add(request.record());
    case Command::MacDelete: return bcm_dax_mac_del(request.record());
    case Command::PortLearn: return request.on_device(bcm_dax_port_learn_set, request.value());
    case Command::PortMacLimit: return request.on_record(bcm_dax_mac_limit_set, request.record());
    case Command::VlanMacLimit: return bcm_dax_vlan_mac_limit_set(request.record());
    case Command::MacSecurity: return request.on_record(bcm_dax_macsec_cml_set, MacSecurityMode{request.value()});
    case Command::MacMoveRestrain: return bcm_dax_mac_move_restrain_set(request.value());
    case Command::MacMoveNotify: return bcm_dax_mac_move_notification_set(request.value());
    case Command::StackMacSync: return bcm_dax_stack_mac_sync_set(request.value());
    case Command::StackMacSyncEntries: return bcm_dax_stack_mac_sync_mac_add(request.record());
    case Command::MacExclude: return wa_mac_russia_mac_exclude_set(request.value());
    case Command::Dot1xEnable: return bcm_dax_dot1x_enable_set(dev, request.value());
    case Command::Dot1xMethod: return bcm_dax_dot1x_authmethod_set(dev, Dot1xMethod{request.value()});
    case Command::Dot1xAuthorize: return bcm_dax_dot1x_authorize_set(dev, request.optional_record());
    default: return dot1x_permission_rows(request, true);
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::MacLookup: return bcm_dax_mac_get(request.optional_record());
    case Command::MacTableMap: return bcm_dax_mactbl_map(request.optional_record());
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    switch (request.command) {
    case Command::MacClear: return bcm_dax_mac_clr(request.as<MacEntry>());
    case Command::StackMacSyncEntries: return bcm_dax_stack_mac_sync_mac_del(request.record());
    default: return dot1x_permission_rows(request, false);
    }
}

} // namespace

const FeatureRows mac_rows = {set_rows, get_rows, del_rows};

} // namespace dax
