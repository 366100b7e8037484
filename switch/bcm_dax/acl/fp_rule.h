// The field-processor rule: qualifiers and actions as the chip knows them. Other features get it through acl.h.
#pragma once

#include "bcm_dax/acl/vocabulary.h"
#include "common/dev_priv.h"
#include "common/wire.h"
#include "sdk/field.h"
#include "sdk/policer.h"

#include <cstddef>

namespace dax {

enum class FpQualifier : u32 {
    InPorts = 0,
    InPort = 1,
    SrcTrunk = 2,
    OutPort = 3,
    DstMac = 4,
    SrcMac = 5,
    OuterVlanId = 6,
    OuterVlanPri = 7,
    InnerVlanId = 8,
    InnerVlanPri = 9,
    EtherType = 10,
    IngressStpState = 11,
    L2SrcHit = 12,
    DSCP = 13,
    Ttl = 14,
    PacketRes = 15,
    InterfaceClassL2 = 16,
    IpProtocol = 17,
    SrcIp = 18,
    DstIp = 19,
    IpFrag = 20,
    Ip6TrafficClass = 21,
    Ip6FlowLabel = 22,
    Ip6NextHeader = 23,
    ExtensionHeaderType = 24,
    SrcIp6 = 25,
    DstIp6 = 26,
    L4SrcPort = 27,
    L4DstPort = 28,
    TcpControl = 29,
    SrcPort = 30,
    DstPort = 31,
    PacketResAgain = 32, // the same field and effect as PacketRes
    ForwardingVlanValid = 33,
    Drop = 34,
    DstClassField = 35,
    InterfaceClassPort = 36,
    HiGig = 37,
    RangeCheck = 38,
    Data = 39,
    SrcModPortGport = 40,
    SrcModuleGport = 41,
    VxlanNetworkId = 42,
    VlanFormat = 43,
    Count = 44,
};

// Gp, Yp and Rp actions apply to green, yellow and red frames only.
enum class FpAction : u32 {
    PrioPktNew = 0,
    PrioIntNew = 1,
    DscpNew = 2,
    L3Switch = 3,
    CopyToCpu = 4,
    CopyToCpuCancel = 5,
    SwitchToCpuCancel = 6,
    YpSwitchToCpuCancel = 7,
    RpSwitchToCpuCancel = 8,
    Drop = 9,
    DropCancel = 10,
    MirrorIngress = 11,
    OuterVlanNew = 13,
    OuterVlanAdd = 14,
    InnerVlanNew = 15,
    DoNotLearn = 16,
    CosQCpuNew = 17,
    ClassDestSet = 18,
    EgressMask = 19,
    RedirectPort = 20,
    RedirectPbmp = 21,
    DoNotCheckVlan = 22,
    ReserveCounter = 23, // programs nothing, but the SDK accounts for a counter
    Meter = 24,
    MeterLinking = 25,
    DoNotCheckUrpf = 26,
    OamTx = 27,
    OamUpMep = 28,
    OamDmEnable = 29,
    OamLmEnable = 30,
    OamLmepEnable = 31,
    OamLmepMdl = 32,
    OamLmBasePtr = 33,
    OamServicePriMappingPtr = 34,
    GpPrioPktNew = 35,
    GpPrioIntNew = 36,
    GpDscpNew = 37,
    GpDropPrecedence = 38,
    GpCopyToCpu = 39,
    GpDrop = 40,
    YpPrioPktNew = 42,
    YpPrioIntNew = 43,
    YpDscpNew = 44,
    YpDropPrecedence = 45,
    YpDrop = 47,
    RpPrioPktNew = 49,
    RpPrioIntNew = 50,
    RpDscpNew = 51,
    RpDropPrecedence = 52,
    RpDrop = 54,
    UpdateCounter = 56,
    DstMacNew = 57,
    SrcMacNew = 58,
    Count = 59,
};

using UnitPorts = std::array<PortBitmap, max_units>;

struct FpModulePort {
    u32 port;
    u32 modid;
};

struct FpUserData {
    u32 count;
    std::array<int, max_user_fields> id; // id[0] == 0: the built-in field of the rule's group
    std::array<u32, max_user_fields> length;
    std::array<UserBytes, max_user_fields> data;
    std::array<UserBytes, max_user_fields> mask;
};

enum class FpRangeType : u32 { L4SrcPort = 0, L4DstPort = 1, OuterVlan = 2 };
inline constexpr u32 fp_range_types = 3;

struct FpRange {
    FpRangeType type;
    u32 lower;
    u32 upper; // equal to the lower bound: no check

    constexpr bool operator==(const FpRange&) const = default;
};

struct FpMatch {
    NamedBits<FpQualifier, 6> qualifiers;
    NamedBits<FpQualifier, 6> masks; // the qualifiers whose mask is given; the others compare every bit
    UnitPorts InPorts;
    u32 SrcTrunk;
    std::array<u32, max_units> InPort;
    std::array<u32, max_units> OutPort;
    Masked<MacAddress> SrcMac;
    Masked<MacAddress> DstMac;
    Masked<u8> IngressStpState;
    Masked<u8> L2SrcHit;
    FpModulePort SrcPort;
    FpModulePort DstPort;
    Masked<u16> OuterVlanId;
    u16 InnerVlanId;
    u8 OuterVlanPri;
    u8 InnerVlanPri;
    Masked<u32> VxlanNetworkId;
    Masked<u32> InterfaceClassL2;
    Masked<u16> EtherType;
    Masked<u8> DSCP; // the whole TOS byte
    u8 Ttl;
    u8 IpProtocol;
    Masked<u32> SrcIp;
    Masked<u32> DstIp;
    bcm_field_ip_frag_t IpFrag;
    Masked<u8> Ip6TrafficClass;
    u8 Ip6NextHeader;
    u8 ExtensionHeaderType;
    u32 Ip6FlowLabel;
    Masked<Ipv6Address> SrcIp6;
    Masked<Ipv6Address> DstIp6;
    Masked<u32> L4SrcPort; // also type and code of ICMP, ICMPv6 and IGMP
    Masked<u32> L4DstPort;
    Masked<u8> TcpControl;
    Masked<u32> PacketRes;
    Masked<u8> ForwardingVlanValid;
    Masked<u8> Drop;
    Masked<u32> DstClassField;
    Masked<u32> InterfaceClassPort;
    u8 HiGig;
    FpUserData user;
    std::array<FpRange, fp_range_types> rng_chk;
    bcm_gport_t SrcModPortGport;
    bcm_gport_t SrcModuleGport;
    u8 VlanFormat;
};

struct FpActions {
    u32 mirror_module_word; // stands in for every parameter that an action does not have
    NamedBits<FpAction, 8> actions;
    u32 PrioPktNew;
    u32 PrioIntNew;
    u32 DscpNew;
    u32 L3Switch;
    u32 CosQCpuNew;
    u32 OuterVlanNew;
    u32 OuterVlanAdd;
    u32 InnerVlanNew;
    u32 redirect_modid;
    u32 redirect_port;
    u32 mirror_modid;
    u32 mirror_gport;
    u32 ClassDestSet;
    u32 GpPrioPktNew, GpPrioIntNew, GpDscpNew, GpDropPrecedence;
    u32 YpPrioPktNew, YpPrioIntNew, YpDscpNew, YpDropPrecedence;
    u32 RpPrioPktNew, RpPrioIntNew, RpDscpNew, RpDropPrecedence;
    u32 OamLmBasePtr;
    u32 OamServicePriMappingPtr;
    u32 OamLmepMdl;
    u32 OamTx;
    u32 OamUpMep;
    u32 OamDmEnable;
    u32 OamLmEnable;
    u32 OamLmepEnable;
    PortBitmap EgressMask;
    PortBitmap RedirectPbmp;
    MacAddress DstMacNew;
    MacAddress SrcMacNew;
};

// A meter with one rate, whose frames are green or red. `flags` are the SDK's BCM_POLICER_ flags.
constexpr bcm_policer_config_t committed_rate(u32 rate, u32 burst, u32 flags = 0)
{
    return {.flags = flags, .mode = BCM_POLICER_COMMITTED, .committed_kbps = rate, .committed_burst_kbit = burst};
}

// The indexes of a rule's two meters.
inline constexpr u32 first_level = 0;
inline constexpr u32 second_level = 1;
inline constexpr u32 meter_levels = 2;

// Each setter fills a field together with its bit. At 1040 bytes the record is best taken from new_fp_rule():
//
//     const auto rule = new_fp_rule(Tag::TemporaryRule, FpStage::Ingress, RuleType::System, 100);
//     FAIL_IF(!rule, Dai, "no memory");
//     rule->match_in_ports(port).match_ether_type(0x0806).meter(committed_rate(64, 64)).drop_red().count();
//     TRY(bcm_dax_acl_rule_set(*rule));
//     kept_id = rule->acl_id;
struct fp_rule_param_t {
    s32 priority;
    u32 acl_id; // 0 or unknown: a new ACL, whose id is written here; 0 again once the ACL is gone
    FpStage stage;
    RuleType type;
    FpMatch stMatch;
    FpActions stAction;
    // The engine writes the ids of what it creates. A new rule that brings ids shares those objects.
    int stat_id;
    std::array<int, meter_levels> policer_id;
    std::array<bcm_policer_config_t, meter_levels> policer;

    using Q = FpQualifier;
    using Self = fp_rule_param_t&;

    // For the fields that have no setter: matching(FpQualifier::Ttl, rule.stMatch.Ttl, 1).
    template<typename T>
    constexpr Self matching(Q qualifier, T& field, const std::type_identity_t<T>& value)
    {
        field = value;
        stMatch.qualifiers.add(qualifier);
        return *this;
    }

    template<typename T>
    constexpr Self matching(Q qualifier, Masked<T>& field, const std::type_identity_t<T>& value,
                            const std::type_identity_t<T>& mask = all_ones<T>)
    {
        field = {value, mask};
        stMatch.qualifiers.add(qualifier);
        stMatch.masks.add(qualifier);
        return *this;
    }

    constexpr Self with_acl_id(u32 id)
    {
        acl_id = id;
        return *this;
    }

    // Ingress stage. These add to the rule's ports; a rule that never calls one gets all ports.
    constexpr Self match_in_ports(int unit, const PortBitmap& ports)
    {
        return matching(Q::InPorts, stMatch.InPorts[unit], stMatch.InPorts[unit] | ports);
    }
    constexpr Self match_in_ports(const dev_priv_t& port)
    {
        return match_in_ports(port.swi_unit, PortBitmap::of(port.swi_port));
    }
    Self match_all_in_ports(); // of every unit, the CPU port too
    // VLAN and egress stage: one port of each unit, which is port 0 on a unit that is not named.
    constexpr Self match_in_port(const dev_priv_t& port)
    {
        return matching(Q::InPort, stMatch.InPort[port.swi_unit], port.swi_port);
    }
    constexpr Self match_out_port(const dev_priv_t& port)
    {
        return matching(Q::OutPort, stMatch.OutPort[port.swi_unit], port.swi_port);
    }
    constexpr Self match_src_trunk(u32 trunk_id) { return matching(Q::SrcTrunk, stMatch.SrcTrunk, trunk_id); }
    constexpr Self match_src_port(u32 modid, u32 port) { return matching(Q::SrcPort, stMatch.SrcPort, {port, modid}); }
    constexpr Self match_dst_port(u32 modid, u32 port) { return matching(Q::DstPort, stMatch.DstPort, {port, modid}); }
    constexpr Self match_src_gport(bcm_gport_t modport)
    {
        return matching(Q::SrcModPortGport, stMatch.SrcModPortGport, modport);
    }
    constexpr Self match_higig(bool from_higig) { return matching(Q::HiGig, stMatch.HiGig, from_higig); }

    constexpr Self match_dst_mac(const MacAddress& mac, const MacAddress& mask = full_mac_mask)
    {
        return matching(Q::DstMac, stMatch.DstMac, mac, mask);
    }
    constexpr Self match_src_mac(const MacAddress& mac, const MacAddress& mask = full_mac_mask)
    {
        return matching(Q::SrcMac, stMatch.SrcMac, mac, mask);
    }
    constexpr Self match_ether_type(u32 ether_type)
    {
        return matching(Q::EtherType, stMatch.EtherType, static_cast<u16>(ether_type));
    }
    constexpr Self match_outer_vlan(u32 vlan)
    {
        return matching(Q::OuterVlanId, stMatch.OuterVlanId, static_cast<u16>(vlan));
    }
    constexpr Self match_outer_vlans(u32 first, u32 last)
    {
        return first == last ? match_outer_vlan(first) : match_range(FpRangeType::OuterVlan, first, last);
    }
    constexpr Self match_range(FpRangeType of, u32 lower, u32 upper)
    {
        return matching(Q::RangeCheck, stMatch.rng_chk[static_cast<u32>(of)], {of, lower, upper});
    }
    constexpr Self match_outer_priority(u32 cos)
    {
        return matching(Q::OuterVlanPri, stMatch.OuterVlanPri, static_cast<u8>(cos));
    }
    constexpr Self match_inner_vlan(u32 vlan)
    {
        return matching(Q::InnerVlanId, stMatch.InnerVlanId, static_cast<u16>(vlan));
    }
    constexpr Self match_inner_priority(u32 cos)
    {
        return matching(Q::InnerVlanPri, stMatch.InnerVlanPri, static_cast<u8>(cos));
    }
    constexpr Self match_untagged()
    {
        return matching(Q::VlanFormat, stMatch.VlanFormat, BCM_FIELD_VLAN_FORMAT_UNTAGGED);
    }

    // What the chip has found out about the frame by now.
    constexpr Self match_unknown_source() { return matching(Q::L2SrcHit, stMatch.L2SrcHit, 0, 1); }
    constexpr Self match_not_dropped() { return matching(Q::Drop, stMatch.Drop, 0, 1); }
    constexpr Self match_resolution(u32 packet_kind)
    {
        return matching(Q::PacketRes, stMatch.PacketRes, packet_kind, all_ones<u16>);
    }
    constexpr Self match_vlan_class(u32 id, u32 mask)
    {
        return matching(Q::InterfaceClassL2, stMatch.InterfaceClassL2, id, mask);
    }

    constexpr Self match_tos_byte(u32 tos, u8 mask = all_ones<u8>)
    {
        return matching(Q::DSCP, stMatch.DSCP, static_cast<u8>(tos), mask);
    }
    constexpr Self match_ip_protocol(u32 protocol)
    {
        return matching(Q::IpProtocol, stMatch.IpProtocol, static_cast<u8>(protocol));
    }
    constexpr Self match_src_ip(u32 address, u32 mask = all_ones<u32>)
    {
        return matching(Q::SrcIp, stMatch.SrcIp, address, mask);
    }
    constexpr Self match_dst_ip(u32 address, u32 mask = all_ones<u32>)
    {
        return matching(Q::DstIp, stMatch.DstIp, address, mask);
    }
    constexpr Self match_next_header(u32 protocol)
    {
        return matching(Q::Ip6NextHeader, stMatch.Ip6NextHeader, static_cast<u8>(protocol));
    }
    constexpr Self match_extension_header(u32 header)
    {
        return matching(Q::ExtensionHeaderType, stMatch.ExtensionHeaderType, static_cast<u8>(header));
    }
    constexpr Self match_src_ipv6(const Ipv6Address& address, const Ipv6Address& mask = all_ones<Ipv6Address>)
    {
        return matching(Q::SrcIp6, stMatch.SrcIp6, address, mask);
    }
    constexpr Self match_dst_ipv6(const Ipv6Address& address, const Ipv6Address& mask = all_ones<Ipv6Address>)
    {
        return matching(Q::DstIp6, stMatch.DstIp6, address, mask);
    }
    constexpr Self match_l4_src_port(u32 port, u32 mask = all_ones<u32>)
    {
        return matching(Q::L4SrcPort, stMatch.L4SrcPort, port, mask);
    }
    constexpr Self match_l4_dst_port(u32 port, u32 mask = all_ones<u32>)
    {
        return matching(Q::L4DstPort, stMatch.L4DstPort, port, mask);
    }
    constexpr Self match_message_type(u32 type_byte)
    {
        return match_l4_src_port(type_byte << 8, 0xff00);
    } // ICMP, ICMPv6 or IGMP

    // The second byte behind the EtherType, for RuleType::System.
    constexpr Self match_opcode(u8 opcode) { return match_built_in_field({0, opcode}, {0, 0xff}, 2); }
    // For RuleType::Arp.
    constexpr Self match_arp_target_ip(u32 address, u32 mask)
    {
        return match_built_in_field(wire_bytes(address), wire_bytes(mask), sizeof(address));
    }

    // Any action that needs no value: with(FpAction::GpCopyToCpu).
    constexpr Self with(FpAction action)
    {
        stAction.actions.add(action);
        return *this;
    }
    // Any action with one: with(FpAction::OamTx, &FpActions::OamTx, 1).
    template<typename T>
    constexpr Self with(FpAction action, T FpActions::*parameter, const std::type_identity_t<T>& value)
    {
        stAction.*parameter = value;
        return with(action);
    }

    constexpr Self drop() { return with(FpAction::Drop); }
    constexpr Self permit() { return with(FpAction::DropCancel); }
    constexpr Self count() { return with(FpAction::UpdateCounter); }
    constexpr Self do_not_learn() { return with(FpAction::DoNotLearn); }
    constexpr Self do_not_check_vlan() { return with(FpAction::DoNotCheckVlan); }
    constexpr Self cancel_switch_to_cpu() { return with(FpAction::SwitchToCpuCancel); }
    constexpr Self copy_to_cpu() { return with(FpAction::CopyToCpu); }
    constexpr Self copy_to_cpu(u32 queue) { return copy_to_cpu().set_cpu_queue(queue); }
    constexpr Self set_cpu_queue(u32 queue) { return with(FpAction::CosQCpuNew, &FpActions::CosQCpuNew, queue); }
    constexpr Self set_packet_priority(u32 cos) { return with(FpAction::PrioPktNew, &FpActions::PrioPktNew, cos); }
    constexpr Self set_dscp(u32 dscp) { return with(FpAction::DscpNew, &FpActions::DscpNew, dscp); }
    constexpr Self set_outer_vlan(u32 vlan) { return with(FpAction::OuterVlanNew, &FpActions::OuterVlanNew, vlan); }
    constexpr Self add_outer_vlan(u32 vlan) { return with(FpAction::OuterVlanAdd, &FpActions::OuterVlanAdd, vlan); }
    constexpr Self set_dst_mac(const MacAddress& mac) { return with(FpAction::DstMacNew, &FpActions::DstMacNew, mac); }
    constexpr Self set_src_mac(const MacAddress& mac) { return with(FpAction::SrcMacNew, &FpActions::SrcMacNew, mac); }
    constexpr Self block_egress(const PortBitmap& ports)
    {
        return with(FpAction::EgressMask, &FpActions::EgressMask, ports);
    }
    constexpr Self redirect_to(u32 modid, u32 port)
    {
        stAction.redirect_modid = modid;
        return with(FpAction::RedirectPort, &FpActions::redirect_port, port);
    }

    constexpr Self meter(const bcm_policer_config_t& config)
    {
        policer[first_level] = config;
        return with(FpAction::Meter);
    }
    constexpr Self link_meter(const bcm_policer_config_t& parent)
    {
        policer[second_level] = parent;
        return with(FpAction::MeterLinking);
    }
    constexpr Self drop_red() { return with(FpAction::RpDrop); }
    constexpr Self mark_green(u32 precedence)
    {
        return with(FpAction::GpDropPrecedence, &FpActions::GpDropPrecedence, precedence);
    }
    constexpr Self mark_yellow(u32 precedence)
    {
        return with(FpAction::YpDropPrecedence, &FpActions::YpDropPrecedence, precedence);
    }

    // The first bytes of the user field that the rule's group brings along.
    constexpr Self match_built_in_field(const UserBytes& data, const UserBytes& mask, u32 length)
    {
        stMatch.user.length[0] = length;
        stMatch.user.data[0] = data;
        stMatch.user.mask[0] = mask;
        stMatch.masks.add(Q::Data);
        return matching(Q::Data, stMatch.user.count, 1);
    }

private:
    static constexpr UserBytes wire_bytes(u32 word)
    {
        UserBytes bytes{};
        store_be32(bytes.data(), word);
        return bytes;
    }
};
static_assert(sizeof(fp_rule_param_t) == 1040 && offsetof(fp_rule_param_t, stAction) == 704);

} // namespace dax
