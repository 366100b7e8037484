// The kernel commands of layer-2 and layer-3 multicast.
#include "bcm_dax/hwapi/rows.h"
#include "bcm_dax/mcast/mcast.h"

namespace dax {

namespace {

int static_mcast_del(const L2McastPortListRequest* request)
{
    const bool whole_entry = request && request->delete_kind == L2McastPortListRequest::whole_entry;
    return whole_entry ? bcm_lom_l2_mcast_entry_del(request) : bcm_lom_l2_mcast_dest_portlist_del(request);
}

Answer set_rows(const Request& request)
{
    switch (request.command) {
    case Command::Igmp: return bcm_lom_igmp_enable(request.value(), IgmpVariant::Layer3);
    case Command::IgmpSnooping: return bcm_lom_igmp_enable(request.value(), IgmpVariant::Layer2);
    case Command::Mld:
    case Command::MldSnooping: return bcm_lom_mld_enable(request.value());
    case Command::IgmpQueryReport:
        return request.on_device(bcm_lom_igmp_mld_port_query_report_set, request.optional_record());
    case Command::McastRouting: return bcm_lom_mcast_l3_enable_set(request.value());
    case Command::IgmpVlanCopy: return bcm_lom_igmpl2_vlan_copy_enable(request.value());
    case Command::IgmpPortVlanCopy: return bcm_lom_igmpl2_port_vlan_copy_enable(request.value());
    case Command::L2McastAdd: return bcm_lom_l2mc_set(request.record());
    case Command::McastVlanCopy: return bcm_lom_mcast_vlan_copy_repl_set(request.record());
    case Command::StaticMcast:
        return bcm_lom_l2_mcast_dest_portlist_set(request.optional_record(), L2McastSetType::Kel);
    case Command::McastVlanFlood: return bcm_lom_mcast_vlan_flood_enable(request.optional_record());
    case Command::ReservedMcast: return bcm_lom_mcast_reserve_enable(ReservedMcastMode{request.value()});
    case Command::UnknownMroute: return bcm_lom_mcast_unknow_mroute_add(request.record());
    case Command::UnknownIpv4McastToCpu: return bcm_lom_ipmc_ipv4_unknown_tocpu_enable(request.record());
    case Command::UnknownIpv6McastToCpu: return bcm_lom_ipmc_ipv6_unknown_tocpu_enable(request.record());
    case Command::MrouteInput: return bcm_lom_mcast_mrt_iif_add(request.optional_record());
    case Command::MrouteInputUpdate: return bcm_lom_mcast_mrt_iif_update(request.optional_record());
    case Command::MrouteOutputAdd: return bcm_lom_mcast_mrt_oif_add(request.record());
    case Command::MrouteOutputUpdate: return bcm_lom_mcast_mrt_oif_update(request.record());
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::StaticMcast: return bcm_lom_l2_mcast_dest_portlist_get(request.optional_record());
    case Command::MrouteHit: return bcm_lom_mcast_hit_get(request.record());
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    switch (request.command) {
    case Command::L2McastEntryDelete: return bcm_lom_l2mc_entry_del(request.record());
    case Command::L2McastDelete: return bcm_lom_l2mc_del(request.record());
    case Command::McastVlanCopy: return bcm_lom_mcast_vlan_copy_repl_del(request.record());
    case Command::StaticMcast: return static_mcast_del(request.optional_record());
    case Command::UnknownMroute: return bcm_lom_mcast_unknow_mroute_del(request.record());
    case Command::MrouteInput: return bcm_lom_mcast_mrt_iif_del(request.record());
    default: return not_mine;
    }
}

} // namespace

const FeatureRows mcast_rows = {set_rows, get_rows, del_rows};

} // namespace dax
