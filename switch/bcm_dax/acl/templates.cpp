// Templates: which group a rule belongs in, and what such a group can match.
#include "bcm_dax/acl/engine.h"

namespace dax {
namespace {

// Connects a rule's stage and type with the field-processor group that holds it, and a group's
// template with what the group can match. template_of() picks the template, trunk_variant_of() may
// exchange it for a sibling, and _bcm_fp_qset_create() turns the template's row in layouts into
// the SDK's qualifier set. Some rows also carry a built-in user field, which is created on the
// chips at that moment and whose id is stored in the group. The tables are constant, so the state
// written here belongs to the caller: its qset and its group's udf_id[0].
constexpr u32 stage_count = 3;
// The index is the numeric RuleType, so the table needs a row for 3 although no type has that
// number. Arp is 17, hence 18 rows. The empty rows read as FP_TMPLT_NONE, which is 0.
constexpr u32 rule_type_count = 18;

// By rule type, then for the VLAN, the ingress and the egress stage.
constexpr FpTemplate tmplt_table[rule_type_count][stage_count] = {
    {},
    {FP_TMPLT_VFP_MAC, FP_TMPLT_IFP_MAC, FP_TMPLT_EFP_MAC},
    {FP_TMPLT_VFP_IP, FP_TMPLT_IFP_IP, FP_TMPLT_EFP_IP},
    {},
    {FP_TMPLT_NONE, FP_TMPLT_IFP_UDF, FP_TMPLT_NONE},
    {FP_TMPLT_VFP_IPV6, FP_TMPLT_IFP_IPV6, FP_TMPLT_EFP_IPV6},
    {FP_TMPLT_VFP_MAC_IP, FP_TMPLT_IFP_MAC_IP, FP_TMPLT_EFP_MAC_IP},
    {FP_TMPLT_VFP_MAC_IP, FP_TMPLT_IFP_SYS, FP_TMPLT_EFP_MAC_IP},
    {FP_TMPLT_NONE, FP_TMPLT_IPSG, FP_TMPLT_NONE},
    {FP_TMPLT_NONE, FP_TMPLT_IPSGV6, FP_TMPLT_NONE},
    {FP_TMPLT_NONE, FP_TMPLT_DAI, FP_TMPLT_NONE},
    {FP_TMPLT_NONE, FP_TMPLT_IFP_LIMIT, FP_TMPLT_EFP_LIMIT},
    {FP_TMPLT_NONE, FP_TMPLT_IFP_RSVD_MC, FP_TMPLT_NONE},
    {FP_TMPLT_NONE, FP_TMPLT_DHCP_SP, FP_TMPLT_NONE},
    {FP_TMPLT_NONE, FP_TMPLT_SLA, FP_TMPLT_NONE},
    {FP_TMPLT_NONE, FP_TMPLT_IFP_LIMIT2, FP_TMPLT_EFP_LIMIT2},
    {FP_TMPLT_NONE, FP_TMPLT_IFP_VXLAN_ARP, FP_TMPLT_NONE},
    {FP_TMPLT_NONE, FP_TMPLT_IFP_ARP, FP_TMPLT_NONE},
};

// Qualifier sets, in the SDK's numbers. The first member of each is its stage.
constexpr u16 vfp = BCM_FIELD_QUALIFY_STAGE_VLAN;
constexpr u16 ifp = BCM_FIELD_QUALIFY_STAGE_INGRESS;
constexpr u16 efp = BCM_FIELD_QUALIFY_STAGE_EGRESS;

constexpr u16 aVfpMac[] = {vfp, 12, 64, 7, 6, 18, 19, 20, 22, 23, 24, 29};
constexpr u16 aVfpIp[] = {vfp, 12, 64, 18, 19, 20, 22, 23, 24, 87, 9, 10, 31, 30, 28, 27, 83, 42, 32};
constexpr u16 aVfpMacIp[] = {vfp, 12, 64, 7, 6, 18, 19, 20, 22, 23, 24, 29, 9, 10, 31, 30, 28, 27, 83, 42, 32, 90};
constexpr u16 aVfpIpv6[] = {vfp, 12, 18, 19, 20, 88, 0, 1, 31, 31, 30, 32, 28, 27, 83, 42, 64};
constexpr u16 aIfpIp[] = {ifp, 13, 18, 19, 20, 87, 9, 10, 31, 30, 28, 27, 83, 42, 32, 26};
// The same numbers as aIfpIp with 36 added. aIfpMac_TR and aIfpSys_St differ from their plain sets
// in the same way, and aIfpIpv6_F adds 26 as well.
constexpr u16 aIfpIp_D[] = {ifp, 13, 36, 18, 19, 20, 87, 9, 10, 31, 30, 28, 27, 83, 42, 32, 26};
constexpr u16 aIfpMac[] = {ifp, 13, 7, 6, 18, 19, 20, 22, 23, 24, 29};
constexpr u16 aIfpMac_TR[] = {ifp, 13, 36, 7, 6, 18, 19, 20, 22, 23, 24, 29};
// Already contains 36, so trunk_variant_of() has no sibling to offer for this template.
constexpr u16 aIfpMacIp[] = {ifp, 13, 36, 7,  6,  18, 19, 20, 22, 23, 24,  29,
                             9,   10, 31, 30, 28, 27, 83, 42, 32, 26, 139, 140};
constexpr u16 aIfpIpv6[] = {ifp, 13, 18, 88, 0, 1, 31, 16, 31, 30, 32, 28, 27, 42, 83};
constexpr u16 aIfpIpv6_F[] = {ifp, 13, 18, 88, 0, 1, 31, 36, 16, 31, 30, 32, 28, 27, 42, 83, 26};
constexpr u16 aIfpSys[] = {ifp, 13, 7, 6, 18, 19, 20, 22, 23, 24, 29, 9, 10, 31, 30, 28, 27, 83, 32, 110, 112, 111};
constexpr u16 aIfpSys_St[] = {ifp, 13, 36, 7,  6,  18, 19, 20, 22,  23,  24, 29,
                              9,   10, 31, 30, 28, 27, 83, 32, 110, 112, 111};
constexpr u16 aIpsg[] = {ifp, 13, 36, 6, 18, 29, 9, 15};
constexpr u16 aIpsgv6[] = {ifp, 13, 18, 29, 88, 0, 6, 30, 27, 28, 92, 30, 36, 22};
constexpr u16 aDai[] = {ifp, 13, 36, 18, 29};
// Serves both rate-limit templates. They match the same things but are separate groups, so a frame
// can hit one rule in each.
constexpr u16 aIfplimit[] = {ifp, 13, 17, 7, 43, 36, 26};
constexpr u16 aIfpRsvdMc[] = {ifp, 13, 17, 43, 79, 10, 1};
constexpr u16 aIfpVxlanArp[] = {ifp, 13, 17, 29, 280};
constexpr u16 aDhcpSP[] = {ifp, 13, 36, 18, 22, 29, 30, 28, 27};
constexpr u16 aSla[] = {ifp, 13, 18, 29, 35, 40, 36, 41, 7};
constexpr u16 aIfp_ARP[] = {ifp, 13, 36, 7, 6, 29, 15};
constexpr u16 aEfpIp[] = {efp, 12, 86, 18, 87, 9, 10, 31, 30, 28, 27, 83, 42, 32};
constexpr u16 aEfpMac[] = {efp, 12, 86, 7, 6, 18, 19, 20, 22, 23, 24, 29};
constexpr u16 aEfpMacIp[] = {efp, 12, 86, 7, 6, 18, 19, 20, 22, 23, 24, 29, 9, 10, 31, 30, 28, 27, 83, 42, 32};
constexpr u16 aEfpIpv6[] = {efp, 12, 86, 18, 88, 0, 1, 31, 31, 30, 32, 28, 27, 83, 42};
constexpr u16 aEfplimit[] = {efp, 12, 86, 17};

constexpr u32 FP_OAM_SUBTYPE_OFFSET = 2;
constexpr u32 FP_ARP_OPCODE_OFFSET = 8;
// Counted from the EtherType, an ARP packet has 2 bytes of EtherType, 6 of fixed header, 2 of
// opcode, 6 + 4 of sender addresses and 6 of target MAC in front of the target IP: 26.
constexpr u32 FP_ARP_TARGET_IP_OFFSET = 26;
constexpr u32 FP_ARP_OPCODE_LEN = 2;
constexpr u32 FP_MAC_ADDR_LEN = 6;
constexpr u32 FP_IP_ADDR_LEN = 4;

// A user field that a group has from its creation on.
struct BuiltInField {
    u32 offset; // from the EtherType
    u32 length; // 0: there is none
};

constexpr BuiltInField oam_header = {FP_OAM_SUBTYPE_OFFSET, 4};
// Opcode, sender MAC and sender IP lie side by side, so one field of 2 + 6 + 4 = 12 bytes at
// offset 8 covers them.
constexpr BuiltInField arp_sender = {FP_ARP_OPCODE_OFFSET, FP_ARP_OPCODE_LEN + FP_MAC_ADDR_LEN + FP_IP_ADDR_LEN};
constexpr BuiltInField arp_target = {FP_ARP_TARGET_IP_OFFSET, FP_IP_ADDR_LEN};

// Rows may leave out the last members. A missing field has length 0, which means no built-in
// field, and missing qualifiers are an empty span. The span points into the constant arrays above,
// so a copied Layout stays valid.
struct Layout {
    FpTemplate tmplt;
    int priority;
    std::span<const u16> qualifiers;
    BuiltInField field;
};

// Searched by template number, so the order of the rows does not matter, but a second row for the
// same template would not be found.
constexpr Layout layouts[] = {
    {FP_TMPLT_VFP_MAC, 1, aVfpMac},
    {FP_TMPLT_VFP_IP, 2, aVfpIp},
    {FP_TMPLT_VFP_MAC_IP, 3, aVfpMacIp},
    {FP_TMPLT_VFP_IPV6, 2, aVfpIpv6},
    {FP_TMPLT_IFP_IP, 2, aIfpIp},
    {FP_TMPLT_IFP_IP_D, 2, aIfpIp_D},
    {FP_TMPLT_IFP_MAC, 1, aIfpMac},
    {FP_TMPLT_IFP_MAC_TR, 1, aIfpMac_TR},
    {FP_TMPLT_IFP_MAC_IP, 3, aIfpMacIp},
    {FP_TMPLT_IFP_IPV6, 2, aIfpIpv6},
    {FP_TMPLT_IFP_IPV6_F, 2, aIfpIpv6_F},
    {FP_TMPLT_IFP_SYS, 7, aIfpSys, oam_header},
    {FP_TMPLT_IFP_SYS_ST, 7, aIfpSys_St, oam_header},
    {FP_TMPLT_IPSG, 5, aIpsg},
    {FP_TMPLT_IPSGV6, 5, aIpsgv6},
    {FP_TMPLT_DAI, 5, aDai, arp_sender},
    {FP_TMPLT_IFP_LIMIT, 0, aIfplimit},
    {FP_TMPLT_IFP_LIMIT2, 0, aIfplimit},
    {FP_TMPLT_IFP_RSVD_MC, 5, aIfpRsvdMc},
    {FP_TMPLT_IFP_VXLAN_ARP, 1, aIfpVxlanArp},
    {FP_TMPLT_IFP_UDF, 4}, // for a group without user fields; bcm_fp_udf_id_get() makes the other kind
    {FP_TMPLT_DHCP_SP, 6, aDhcpSP},
    {FP_TMPLT_SLA, 0, aSla},
    {FP_TMPLT_IFP_ARP, 4, aIfp_ARP, arp_target},
    {FP_TMPLT_EFP_IP, 2, aEfpIp},
    {FP_TMPLT_EFP_MAC, 1, aEfpMac},
    {FP_TMPLT_EFP_MAC_IP, 3, aEfpMacIp},
    {FP_TMPLT_EFP_IPV6, 2, aEfpIpv6},
    {FP_TMPLT_EFP_LIMIT, 0, aEfplimit},
    {FP_TMPLT_EFP_LIMIT2, 0, aEfplimit},
};

// Empty for a number that is not in use.
Layout layout_of(FpTemplate tmplt)
{
    for (const Layout& layout : layouts) {
        if (layout.tmplt == tmplt)
            return layout;
    }
    // An unknown template thus reads as priority 0, no qualifiers and no field.
    // _bcm_fp_qset_create() then returns 0 with an empty set and reports no error.
    return {};
}

} // namespace

// Both values are checked as unsigned numbers before the lookup. Ingress with Ipv4 is row 2,
// column 1 and gives FP_TMPLT_IFP_IP. FP_TMPLT_NONE stands for a value out of range as well as for
// a type that the stage does not support.
FpTemplate template_of(FpStage stage, RuleType type)
{
    const auto row = static_cast<u32>(type);
    const auto column = static_cast<u32>(stage);
    return row < rule_type_count && column < stage_count ? tmplt_table[row][column] : FP_TMPLT_NONE;
}

// A variant is not itself a case here, so applying the function twice gives the same result as
// once.
FpTemplate trunk_variant_of(FpTemplate tmplt)
{
    switch (tmplt) {
    case FP_TMPLT_IFP_IP: return FP_TMPLT_IFP_IP_D;
    case FP_TMPLT_IFP_MAC: return FP_TMPLT_IFP_MAC_TR;
    case FP_TMPLT_IFP_IPV6: return FP_TMPLT_IFP_IPV6_F;
    case FP_TMPLT_IFP_SYS: return FP_TMPLT_IFP_SYS_ST;
    default: return tmplt;
    }
}

// Decides by number range, so a new template must get a number inside its stage's range: 1 to 4
// and above 34 are VLAN, up to 26 ingress, 27 to 34 egress. FP_TMPLT_NONE falls through to
// ingress.
FpStage _bcm_fp_stage_get(FpTemplate tmplt)
{
    if ((tmplt >= FP_TMPLT_VFP_MAC && tmplt <= FP_TMPLT_VFP_IPV6) || tmplt > FP_TMPLT_EFP_LIMIT2)
        return FpStage::Vlan;
    return tmplt <= FP_TMPLT_IFP_ARP ? FpStage::Ingress : FpStage::Egress;
}

int group_priority_of(FpTemplate tmplt)
{
    return layout_of(tmplt).priority;
}

// group.tmplt must be set before the call. A template with a built-in field creates it here,
// before the group can use the set.
int _bcm_fp_qset_create(FpGroupNode& group, bcm_field_qset_t& qset)
{
    const Layout layout = layout_of(group.tmplt);
    qset = {};
    for (const u16 qualifier : layout.qualifiers)
        qset.add(qualifier);
    if (layout.field.length == 0)
        return 0;

    // The first slot is where extend_group() begins its search, so later requests can share the
    // built-in field.
    int& id = group.udf_id[0];
    // The table counts from the EtherType, whereas _bcm_fp_udf_create() expects an offset from the
    // start of the frame.
    const u32 offset = FP_UDF_OFFSET_L2 + layout.field.offset;
    FAIL_IF(_bcm_fp_udf_create(FP_UDF_BASE_L2, offset, layout.field.length, id) != 0, Fp,
            "Error: _bcm_fp_udf_create(FP_UDF_BASE_L2, %lu, %lu, &udf_id).", offset, layout.field.length);
    TRY_FIELD(on_units([&](int unit) { return bcm_field_qset_data_qualifier_add(unit, &qset, id); }));
    return 0;
}

} // namespace dax
