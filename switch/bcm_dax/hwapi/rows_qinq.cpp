// The kernel commands of QinQ and VLAN translation.
#include "bcm_dax/hwapi/rows.h"
#include "bcm_dax/vlan/vlan.h"

namespace dax {

namespace {

template<typename Handler>
int at_ingress(const Request& request, Handler handler)
{
    return request.on_device(handler, request.optional_record(), XlateDirection::Ingress);
}

template<typename Handler>
int at_egress(const Request& request, Handler handler)
{
    return request.on_device(handler, request.optional_record(), XlateDirection::Egress);
}

// KEL gets the value back in place of the VLAN.
u32 untag_value(BothTagsRequest& record)
{
    return record.outer_vid |= record.outer_cos << untag_priority_shift;
}

Answer set_rows(const Request& request)
{
    switch (request.command) {
    case Command::Qinq: return request.on_device(bcm_dax_qinq_add, request.optional_record());
    case Command::QinqCos: return request.on_device(bcm_dax_qinq_cos_add, request.optional_record());
    case Command::VlanMappingIngress: return at_ingress(request, bcm_dax_vlan_mapping_add);
    case Command::VlanMappingEgress: return at_egress(request, bcm_dax_vlan_mapping_add);
    case Command::VlanMappingCos: return at_egress(request, bcm_dax_vlan_mapping_cos_add);
    case Command::QinqBothIngress:
    case Command::QinqBothIngressAlias: return at_ingress(request, bcm_dax_qinq_both_add);
    case Command::QinqBothEgress:
    case Command::QinqBothEgressAlias: return at_egress(request, bcm_dax_qinq_both_add);
    case Command::VlanMappingBothIngress:
    case Command::VlanMappingBothIngressAlias: return at_ingress(request, bcm_dax_vlan_mapping_both_add);
    case Command::VlanMappingBothEgress:
    case Command::VlanMappingBothEgressAlias: return at_egress(request, bcm_dax_vlan_mapping_both_add);
    case Command::Nto1Vlan: return bcm_dax_port_nto1_vlan_set(request.device.get(), request.optional_record());
    case Command::Nto1VlanAcl: return bcm_dax_port_nto1_vlan_trans_acl_set(request.optional_record(), true);
    case Command::DefaultCvlan: return request.on_record(bcm_dax_port_def_vlan_set, request.record());
    case Command::QinqUntag: return request.on_record(bcm_dax_qinq_untag_set, untag_value(request.record()));
    case Command::QinqEthertype: return bcm_dax_port_qinq_ether_set(request.optional_record());
    case Command::QinqEnable: return request.on_record(bcm_dax_qinq_enable, request.value());
    case Command::QinqTrust: return request.on_device(bcm_dax_qinq_trust_mode, request.value());
    case Command::TranslateMissDrop: return request.on_record(bcm_dax_port_vt_miss_drop, request.value());
    case Command::QinqNopC501:
    case Command::QinqNopC506:
    case Command::QinqNopC507:
    case Command::QinqNopC508:
    case Command::QinqNopC50A:
    case Command::QinqNopC50D:
    case Command::QinqNopC50E:
    case Command::QinqNopC50F:
    case Command::QinqNopC512:
    case Command::QinqConstant: return 0;
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::QinqNopC501:
    case Command::Nto1Vlan:
    case Command::QinqNopC506:
    case Command::QinqNopC507:
    case Command::QinqNopC508:
    case Command::QinqEthertype:
    case Command::QinqNopC50A:
    case Command::QinqNopC50D:
    case Command::QinqNopC50E:
    case Command::QinqNopC50F:
    case Command::QinqNopC512:
    case Command::QinqTrust: return 0;
    case Command::QinqConstant: return request.reply(kel_disabled);
    case Command::TranslateMissDrop:
        return request.on_record(vlan_word_get<&VlanWords::vt_miss_drop>, request.record());
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    switch (request.command) {
    case Command::Qinq: return request.on_device(bcm_dax_qinq_del, request.optional_record());
    case Command::QinqCos: return request.on_device(bcm_dax_qinq_cos_del, request.optional_record());
    case Command::VlanMappingIngress: return at_ingress(request, bcm_dax_vlan_mapping_del);
    case Command::VlanMappingEgress: return at_egress(request, bcm_dax_vlan_mapping_del);
    case Command::VlanMappingCos: return at_egress(request, bcm_dax_vlan_mapping_cos_del);
    case Command::QinqBothIngress:
    case Command::QinqBothIngressAlias: return at_ingress(request, bcm_dax_qinq_both_del);
    case Command::QinqBothEgress:
    case Command::QinqBothEgressAlias: return at_egress(request, bcm_dax_qinq_both_del);
    case Command::VlanMappingBothIngress:
    case Command::VlanMappingBothIngressAlias: return at_ingress(request, bcm_dax_vlan_mapping_both_del);
    case Command::VlanMappingBothEgress:
    case Command::VlanMappingBothEgressAlias: return at_egress(request, bcm_dax_vlan_mapping_both_del);
    case Command::Nto1Vlan: return bcm_dax_port_nto1_vlan_del(request.device.get(), request.optional_record());
    case Command::Nto1VlanAcl: return bcm_dax_port_nto1_vlan_trans_acl_set(request.optional_record(), false);
    case Command::DefaultCvlan: return request.on_device(bcm_dax_port_def_vlan_del, request.record());
    case Command::QinqUntag: return request.on_device(bcm_dax_qinq_untag_del, untag_value(request.record()));
    case Command::QinqEthertype: return bcm_dax_port_qinq_ether_del(request.optional_record());
    case Command::QinqNopC501:
    case Command::QinqNopC506:
    case Command::QinqNopC507:
    case Command::QinqNopC508:
    case Command::QinqNopC50A:
    case Command::QinqNopC50D:
    case Command::QinqNopC50E:
    case Command::QinqNopC50F:
    case Command::QinqNopC512:
    case Command::QinqConstant:
    case Command::TranslateMissDrop:
    case Command::QinqTrust: return 0;
    default: return not_mine;
    }
}

} // namespace

const FeatureRows qinq_rows = {set_rows, get_rows, del_rows};

} // namespace dax
