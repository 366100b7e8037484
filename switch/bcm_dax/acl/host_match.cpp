// Turns a host rule's matches, and what its ACL is bound to, into qualifiers.
#include "bcm_dax/acl/engine.h"
#include "common/device.h"

namespace dax {
namespace {

using Bit = AclMatchBit;
using Q = FpQualifier;
using Kind = FieldKind;
using UserFields = std::array<AclUserField, max_user_fields>;

bool is_on_this_box(const net_device& port)
{
    return is_local_port(port) || is_cpu_port(port);
}

// A chip that has none of the rule's ports must not get it, where it would match port 0.
void bind_egress_port(Translation& t, const dev_priv_t& port)
{
    if (!t.ace.in_hardware())
        t.ace.skipped.fill(true);
    t.ace.skipped[port.swi_unit] = false;
    t.fp.match_out_port(port);
}

// The plain IPv6 set has no range check; its port-range variant has one.
void move_to_range_variant(AceNode& ace)
{
    if (ace.tmplt == FP_TMPLT_IFP_IPV6)
        ace.tmplt = FP_TMPLT_IFP_IPV6_F;
}

int bind_port(Translation& t, const net_device& dev)
{
    if (!is_on_this_box(dev))
        return bound_to_remote_port;
    const dev_priv_t& port = *priv_of(dev);
    switch (t.fp.stage) {
    case FpStage::Vlan: t.fp.match_in_port(port); break;
    case FpStage::Ingress: t.fp.match_in_ports(port); break;
    case FpStage::Egress: bind_egress_port(t, port); break;
    }
    return 0;
}

int bind_subinterface(Translation& t, const net_device& dev)
{
    const net_device* const parent = ifm_vlan_realdev_get(&dev);
    if (parent && is_port(*parent)) {
        if (t.fp.stage == FpStage::Ingress && !is_on_this_box(*parent))
            t.fp.stMatch.qualifiers.add(Q::InPorts); // none of this box's ports, rather than all
        else
            TRY(bind_port(t, *parent));
    } else if (parent && is_group(*parent)) {
        t.fp.match_src_trunk(priv_of(*parent)->group.tgid);
    }
    const int vlan = kel_subif_vid_get(&dev);
    t.fp.match_outer_vlan(vlan);
    DAX_DEBUG(Acl, "vlanid:%d.", vlan);
    return 0;
}

int bind_interface(Translation& t)
{
    const DeviceRef dev = device_by_index(t.acl.ulIfIndex);
    if (!dev) {
        DAX_DEBUG(Acl, "net dev is NULL!");
        return -1;
    }
    if (is_port(*dev) || is_cpu_port(*dev))
        return bind_port(t, *dev);
    if (is_vlan_interface(*dev)) {
        t.fp.match_outer_vlan(ifm_vlan_vid_get(dev.get()));
    } else if (is_group(*dev)) {
        t.fp.match_src_trunk(priv_of(*dev)->group.tgid);
        t.ace.tmplt = trunk_variant_of(t.ace.tmplt);
    } else if (is_subinterface(*dev)) {
        return bind_subinterface(t, *dev);
    }
    return 0;
}

struct MatchRow {
    Bit bit;
    const char* name;
    Q qualifier;
    Kind kind;
    int (*match_set)(Translation& t, const MatchRow& map);
};

// The plain copies. A narrower qualifier takes the low bits of the host's word.
template<typename Target>
void copy_field(fp_rule_param_t& fp, const MatchRow& map, u32 value, Target& target)
{
    fp.matching(map.qualifier, target, static_cast<Target>(value));
}

template<typename Source, typename Target>
void copy_field(fp_rule_param_t& fp, const MatchRow& map, const Masked<Source>& source, Masked<Target>& target)
{
    const bool exact = map.kind == Kind::Vlan && source.mask == Source{};
    fp.matching(map.qualifier, target, static_cast<Target>(source.value),
                exact ? all_ones<Target> : static_cast<Target>(source.mask));
}

// DSCP, precedence and TOS are different bits of one byte.
int _bcm_acl_match_dscp(Translation& t, const MatchRow& map, u32 value, Masked<u8>& target)
{
    const u8 mask = map.bit == Bit::Precedence ? 0xe0 : map.bit == Bit::Tos ? 0x1e : 0xfc;
    t.fp.matching(map.qualifier, target, static_cast<u8>(value << std::countr_zero(mask)), mask);
    return 0;
}

// A message's type and code lie where the source port would be.
int _bcm_acl_match_l4_hdr(Translation& t, const MatchRow& map, u32 value, Masked<u32>& target)
{
    const u32 shift = map.bit == Bit::IcmpCode || map.bit == Bit::Icmpv6Code ? 0 : 8;
    t.fp.matching(map.qualifier, target, target.value | value << shift, target.mask | u32{all_ones<u8>} << shift);
    return 0;
}

int _bcm_acl_match_l4_port(Translation& t, const MatchRow& map, const AclPortRange& ports, Masked<u32>& target)
{
    if (!ports.is_range()) {
        t.fp.matching(map.qualifier, target.value, ports.start);
        return 0;
    }
    const FpRangeType type = map.qualifier == Q::L4SrcPort ? FpRangeType::L4SrcPort : FpRangeType::L4DstPort;
    t.fp.match_range(type, ports.start, ports.end);
    move_to_range_variant(t.ace);
    return 0;
}

int _bcm_acl_match_ipfrag(Translation& t, const MatchRow& map, u32 kind, bcm_field_ip_frag_t& target)
{
    static constexpr bcm_field_ip_frag_t ip_frag[] = {BCM_FIELD_IP_FRAG_KIND_0, BCM_FIELD_IP_FRAG_KIND_1,
                                                      BCM_FIELD_IP_FRAG_KIND_0, BCM_FIELD_IP_FRAG_KIND_3,
                                                      BCM_FIELD_IP_FRAG_KIND_4, BCM_FIELD_IP_FRAG_KIND_5};
    FAIL_IF(kind >= std::size(ip_frag), Fp, "Assertion : %s.",
            "FP_CAST_UINT32(src) < (sizeof(ip_frag)/sizeof(ip_frag[0]))");
    t.fp.matching(map.qualifier, target, ip_frag[kind]);
    return 0;
}

UdfRequest request_for(const AclMatch& match, const AclUserField& field)
{
    const u32 base = match.ulStrType == UserFieldBase::EtherType         ? FP_UDF_OFFSET_L2
                     : match.ulStrType == UserFieldBase::AfterIpv4Header ? FP_UDF_OFFSET_L3
                                                                         : 0;
    return {.offset = base + field.offset, .length = field.length};
}

// Makes user field 0, as the template's group has it, the rule's only user data.
int use_first_field(Translation& t, FpTemplate tmplt, u32 compared_bytes)
{
    const AclMatch& match = t.rule.match;
    FAIL_IF(match.stAclUdf[0].length == 0, Acl, "user data len is 0");
    UdfRequest request = request_for(match, match.stAclUdf[0]);
    TRY(bcm_fp_udf_id_get(tmplt, match.ulStrType, {&request, 1}));

    FpUserData& user = t.fp.stMatch.user;
    user.id[0] = request.id;
    user.length[0] = compared_bytes;
    t.fp.matching(Q::Data, user.count, 1);
    return 0;
}

int _bcm_acl_match_opcode(Translation& t, const MatchRow& /*map*/, const UserFields& fields, FpUserData& user)
{
    TRY(use_first_field(t, FP_TMPLT_IFP_SYS, fields[0].length));
    user.data[0][1] = fields[0].data[1];
    user.mask[0] = {0, all_ones<u8>};
    t.fp.stMatch.masks.add(Q::Data);
    return 0;
}

int _bcm_acl_match_subtype(Translation& t, const MatchRow& /*map*/, const UserFields& fields, FpUserData& user)
{
    TRY(use_first_field(t, FP_TMPLT_IFP_SYS, 1));
    user.data[0][0] = fields[0].data[0];
    return 0;
}

// Each of the three ARP bits fills its part of one field.
int _bcm_acl_match_arp(Translation& t, const MatchRow& map, const UserFields& fields, FpUserData& user)
{
    constexpr u32 sender_mac = sizeof(u16);
    constexpr u32 sender_ip = sender_mac + sizeof(MacAddress);
    TRY(use_first_field(t, FP_TMPLT_DAI, sender_ip + sizeof(u32)));

    const AclMatch& match = t.rule.match;
    u8* const data = user.data[0].data();
    u8* const mask = user.mask[0].data();
    if (map.bit == Bit::ArpOperation) {
        std::copy_n(fields[0].data.begin(), sender_mac, data);
        std::copy_n(fields[0].mask.begin(), sender_mac, mask);
    } else if (map.bit == Bit::ArpSenderMac) {
        store_mac(data + sender_mac, match.ucSmac.value);
        store_mac(mask + sender_mac, full_mac_mask);
    } else {
        store_be32(data + sender_ip, match.ulSIp.value);
        store_be32(mask + sender_ip, match.ulSIp.mask);
    }
    t.fp.stMatch.masks.add(Q::Data);
    return 0;
}

int _bcm_acl_match_udf(Translation& t, const MatchRow& /*map*/, const UserFields& fields, FpUserData& user)
{
    for (const u32 i : Range(0U, max_user_fields)) {
        DAX_DEBUG(Acl, "Data%d: %s", i, hex_text(fields[i].data).data());
        DAX_DEBUG(Acl, "Mask%d: %s", i, hex_text(fields[i].mask).data());
    }
    const AclMatch& match = t.rule.match;
    std::array<UdfRequest, max_user_fields> requests{};
    u32 count = 0;
    for (; count < max_user_fields && fields[count].length != 0 && fields[count].length <= max_user_field_bytes;
         ++count)
        requests[count] = request_for(match, fields[count]);
    FAIL_IF(count == 0, Acl, "user data len is invalid");
    TRY_STEP(bcm_fp_udf_id_get(FP_TMPLT_IFP_UDF, match.ulStrType, {requests.data(), count}), Acl,
             "bcm_fp_udf_id_get(FP_TMPLT_IFP_UDF, match->ulStrType, udf_info, udf_num)");

    for (const u32 i : Range(0U, count)) {
        const u32 wanted = request_for(match, fields[i]).offset;
        FAIL_IF(wanted < requests[i].offset, Acl, "err, ace udf %d offset %ld is less than assigned offset %ld.", i + 1,
                wanted, requests[i].offset);
        // The granted field may start earlier. One that no longer fits keeps its length, for which it is refused later.
        const u32 lead = wanted - requests[i].offset;
        user.id[i] = requests[i].id;
        user.length[i] = lead + fields[i].length;
        for (const u32 byte : Range(lead, std::min(user.length[i], max_user_field_bytes))) {
            user.data[i][byte] = fields[i].data[byte - lead];
            user.mask[i][byte] = fields[i].mask[byte - lead];
        }
    }
    t.fp.stMatch.masks.add(Q::Data);
    t.fp.matching(Q::Data, user.count, count);
    return 0;
}

// Takes a host field to a qualifier, through a handler or else as a plain copy.
template<auto Source, auto Target, auto Handler = nullptr>
int from(Translation& t, const MatchRow& map)
{
    const auto& source = t.rule.match.*Source;
    auto& target = t.fp.stMatch.*Target;
    DAX_DEBUG(
        Acl, "Match field: %s, Match offset: %ld, Match Length:%ld, Field offset:%ld, Field length:%ld, param type:%d.",
        map.name, offset_in(t.rule.match, source), u32{sizeof(source)}, offset_in(t.fp.stMatch, target),
        u32{sizeof(target)}, map.kind);
    if constexpr (std::is_null_pointer_v<decltype(Handler)>) {
        copy_field(t.fp, map, source, target);
        return 0;
    } else {
        return Handler(t, map, source, target);
    }
}

using H = AclMatch;
using F = FpMatch;

// clang-format off
constexpr MatchRow match_map[] = {
    {Bit::DstMac, "ucDmac", Q::DstMac, Kind::Mac, from<&H::ucDmac, &F::DstMac>},
    {Bit::SrcMac, "ucSmac", Q::SrcMac, Kind::Mac, from<&H::ucSmac, &F::SrcMac>},
    {Bit::EtherType, "ulEType", Q::EtherType, Kind::Half, from<&H::ulEType, &F::EtherType>},
    {Bit::OuterVlan, "ulOuterVlan", Q::OuterVlanId, Kind::Vlan, from<&H::ulOuterVlan, &F::OuterVlanId>},
    {Bit::InnerVlan, "ulInnerVlan", Q::InnerVlanId, Kind::Vlan, from<&H::ulInnerVlan, &F::InnerVlanId>},
    {Bit::OuterCos, "ulOuterCos", Q::OuterVlanPri, Kind::Byte, from<&H::ulOuterCos, &F::OuterVlanPri>},
    {Bit::InnerCos, "ulInnerCos", Q::InnerVlanPri, Kind::Byte, from<&H::ulInnerCos, &F::InnerVlanPri>},
    {Bit::Opcode, "stAclUdf", Q::Data, Kind::UserData, from<&H::stAclUdf, &F::user, _bcm_acl_match_opcode>},
    {Bit::L2SrcHit, "ulL2SrcHit", Q::L2SrcHit, Kind::Byte, from<&H::ulL2SrcHit, &F::L2SrcHit>},
    {Bit::Dscp, "ulIpPri", Q::DSCP, Kind::Byte, from<&H::ulIpPri, &F::DSCP, _bcm_acl_match_dscp>},
    {Bit::Precedence, "ulIpPri", Q::DSCP, Kind::Byte, from<&H::ulIpPri, &F::DSCP, _bcm_acl_match_dscp>},
    {Bit::Tos, "ulIpPri", Q::DSCP, Kind::Byte, from<&H::ulIpPri, &F::DSCP, _bcm_acl_match_dscp>},
    {Bit::Ttl, "ulIpTtl", Q::Ttl, Kind::Byte, from<&H::ulIpTtl, &F::Ttl>},
    {Bit::IpProtocol, "ulIpProtocol", Q::IpProtocol, Kind::Byte, from<&H::ulIpProtocol, &F::IpProtocol>},
    {Bit::SrcIp, "ulSIp", Q::SrcIp, Kind::Ipv4, from<&H::ulSIp, &F::SrcIp>},
    {Bit::DstIp, "ulDIp", Q::DstIp, Kind::Ipv4, from<&H::ulDIp, &F::DstIp>},
    {Bit::L4SrcPort, "ulL4SportStart", Q::L4SrcPort, Kind::L4Port,
        from<&H::ulL4Sport, &F::L4SrcPort, _bcm_acl_match_l4_port>},
    {Bit::L4DstPort, "ulL4DportStart", Q::L4DstPort, Kind::L4Port,
        from<&H::ulL4Dport, &F::L4DstPort, _bcm_acl_match_l4_port>},
    {Bit::TcpFlags, "ulTcpFlagValue", Q::TcpControl, Kind::Byte, from<&H::ulTcpFlagValue, &F::TcpControl>},
    {Bit::IcmpType, "ulIcmpType", Q::L4SrcPort, Kind::Word, from<&H::ulIcmpType, &F::L4SrcPort, _bcm_acl_match_l4_hdr>},
    {Bit::IcmpCode, "ulIcmpCode", Q::L4SrcPort, Kind::Word, from<&H::ulIcmpCode, &F::L4SrcPort, _bcm_acl_match_l4_hdr>},
    {Bit::IgmpType, "ulIgmpType", Q::L4SrcPort, Kind::Word, from<&H::ulIgmpType, &F::L4SrcPort, _bcm_acl_match_l4_hdr>},
    {Bit::Fragment, "ulFragmentType", Q::IpFrag, Kind::Fragment,
        from<&H::ulFragmentType, &F::IpFrag, _bcm_acl_match_ipfrag>},
    {Bit::Ipv6TrafficClass, "ulIpv6TrafficClass", Q::Ip6TrafficClass, Kind::Byte,
        from<&H::ulIpv6TrafficClass, &F::Ip6TrafficClass, _bcm_acl_match_dscp>},
    {Bit::Ipv6FlowLabel, "ulIpv6FlowLabel", Q::Ip6FlowLabel, Kind::Word, from<&H::ulIpv6FlowLabel, &F::Ip6FlowLabel>},
    {Bit::Ipv6NextHeader, "ulIpv6Protocol", Q::Ip6NextHeader, Kind::Byte, from<&H::ulIpv6Protocol, &F::Ip6NextHeader>},
    {Bit::Ipv6ExtensionHeader, "ulIpv6extfeader", Q::ExtensionHeaderType, Kind::Byte,
        from<&H::ulIpv6extfeader, &F::ExtensionHeaderType>},
    {Bit::Ipv6HopLimit, "ulIPv6Ttl", Q::Ttl, Kind::Byte, from<&H::ulIPv6Ttl, &F::Ttl>},
    {Bit::SrcIpv6, "ucIpv6SrcAddr", Q::SrcIp6, Kind::Ipv6, from<&H::ucIpv6SrcAddr, &F::SrcIp6>},
    {Bit::DstIpv6, "ucIpv6DstAddr", Q::DstIp6, Kind::Ipv6, from<&H::ucIpv6DstAddr, &F::DstIp6>},
    {Bit::Ipv6L4SrcPort, "ulIpv6L4SportStart", Q::L4SrcPort, Kind::L4Port,
        from<&H::ulIpv6L4Sport, &F::L4SrcPort, _bcm_acl_match_l4_port>},
    {Bit::Ipv6L4DstPort, "ulIpv6L4DportStart", Q::L4DstPort, Kind::L4Port,
        from<&H::ulIpv6L4Dport, &F::L4DstPort, _bcm_acl_match_l4_port>},
    {Bit::Ipv6TcpFlags, "ulIpv6TcpFlagValue", Q::TcpControl, Kind::Byte, from<&H::ulIpv6TcpFlagValue, &F::TcpControl>},
    {Bit::Icmpv6Type, "ulIcmpv6Type", Q::L4SrcPort, Kind::Word,
        from<&H::ulIcmpv6Type, &F::L4SrcPort, _bcm_acl_match_l4_hdr>},
    {Bit::Icmpv6Code, "ulIcmpv6Code", Q::L4SrcPort, Kind::Word,
        from<&H::ulIcmpv6Code, &F::L4SrcPort, _bcm_acl_match_l4_hdr>},
    {Bit::Ipv6Fragment, "ulIpv6FragmentType", Q::IpFrag, Kind::Fragment,
        from<&H::ulIpv6FragmentType, &F::IpFrag, _bcm_acl_match_ipfrag>},
    {Bit::UserFields, "stAclUdf", Q::Data, Kind::UserData, from<&H::stAclUdf, &F::user, _bcm_acl_match_udf>},
    {Bit::Subtype, "ulETypeMsk", Q::Data, Kind::UserData, from<&H::stAclUdf, &F::user, _bcm_acl_match_subtype>},
    {Bit::ArpSenderMac, "ucSmac", Q::Data, Kind::UserData, from<&H::stAclUdf, &F::user, _bcm_acl_match_arp>},
    {Bit::ArpSenderIp, "ulSIp", Q::Data, Kind::UserData, from<&H::stAclUdf, &F::user, _bcm_acl_match_arp>},
    {Bit::ArpOperation, "stAclUdf", Q::Data, Kind::UserData, from<&H::stAclUdf, &F::user, _bcm_acl_match_arp>},
    {Bit::StpState, "ulStgStatus", Q::IngressStpState, Kind::Byte, from<&H::ulStgStatus, &F::IngressStpState>},
};
// clang-format on

} // namespace

int _bcm_acl_match_set(Translation& t)
{
    if (t.acl.ulIfIndex != 0)
        TRY(bind_interface(t));
    const u32 first_vlan = t.acl.ulVlanStart;
    const u32 last_vlan = t.acl.ulVlanEnd;
    if (first_vlan != 0 && first_vlan == last_vlan) {
        t.fp.match_outer_vlan(first_vlan);
    } else if (first_vlan != 0 && first_vlan < last_vlan) {
        t.fp.match_range(FpRangeType::OuterVlan, first_vlan, last_vlan);
        move_to_range_variant(t.ace);
    }

    for (const u32 number : Range(0U, static_cast<u32>(Bit::Count))) {
        const Bit bit{number};
        if (!t.rule.match.bits.has(bit))
            continue;
        const MatchRow* const map = std::find_if(std::begin(match_map), std::end(match_map),
                                                 [&](const MatchRow& row) { return row.bit == bit; });
        FAIL_IF(map == std::end(match_map), Acl, "err, unrecognized match flag: %d", bit);
        TRY_STEP(map->match_set(t, *map), Acl, "map->match_set(ace, map)");
    }
    return 0;
}

} // namespace dax
