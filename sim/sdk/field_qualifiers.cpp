// What the field processor's entries match: qualifiers, ranges and user-defined fields.
#include "sim/sdk/field_state.h"

using namespace sim;

namespace {

constexpr u64 every_bit = ~u64{0};
constexpr u32 user_field_reach = 128; // the chip looks no further into a frame

int qualify(int unit, int entry, Field field, u64 data, u64 mask = every_bit)
{
    return stage_change(unit, entry, [&](RuleBody& rule) {
        rule.matches[field] = {data, mask};
        return BCM_E_NONE;
    });
}

int qualify_bytes(int unit, int entry, Field field, const u8* data, const u8* mask, std::size_t count)
{
    return qualify(unit, entry, field, number_of_bytes(data, count), number_of_bytes(mask, count));
}

bool is_valid(const RangeCheck& range)
{
    return range.lower <= range.upper &&
           (range.flags == BCM_FIELD_RANGE_SOURCE_PORT || range.flags == BCM_FIELD_RANGE_DESTINATION_PORT ||
            range.flags == BCM_FIELD_RANGE_OUTER_VLAN);
}

} // namespace

#define NUMBER_QUALIFIER_AS(name, Type, field)                                                                         \
    int bcm_field_qualify_##name(int unit, int entry, Type data, Type mask)                                            \
    {                                                                                                                  \
        SDK_CALL(unit, entry, data, mask);                                                                             \
        return qualify(unit, entry, Field::field, data, mask);                                                         \
    }
#define NUMBER_QUALIFIER(name, Type) NUMBER_QUALIFIER_AS(name, Type, name)

#define EXACT_QUALIFIER(name, Type)                                                                                    \
    int bcm_field_qualify_##name(int unit, int entry, Type data)                                                       \
    {                                                                                                                  \
        SDK_CALL(unit, entry, data);                                                                                   \
        return qualify(unit, entry, Field::name, static_cast<u32>(data));                                              \
    }

#define MAC_QUALIFIER(name)                                                                                            \
    int bcm_field_qualify_##name(int unit, int entry, const u8* data, const u8* mask)                                  \
    {                                                                                                                  \
        SDK_CALL(unit, entry);                                                                                         \
        return qualify_bytes(unit, entry, Field::name, data, mask, 6);                                                 \
    }

#define IPV6_QUALIFIER(name)                                                                                           \
    int bcm_field_qualify_##name(int unit, int entry, const u8* data, const u8* mask)                                  \
    {                                                                                                                  \
        SDK_CALL(unit, entry);                                                                                         \
        qualify_bytes(unit, entry, Field::name##High, data, mask, 8);                                                  \
        return qualify_bytes(unit, entry, Field::name##Low, data + 8, mask + 8, 8);                                    \
    }

#define MODULE_PORT_QUALIFIER(name)                                                                                    \
    int bcm_field_qualify_##name(int unit, int entry, u32 module, u32 module_mask, u32 port, u32 port_mask)            \
    {                                                                                                                  \
        SDK_CALL(unit, entry, module, port);                                                                           \
        return qualify(unit, entry, Field::name, bcm_gport_modport(module, port),                                      \
                       bcm_gport_modport(module_mask, port_mask));                                                     \
    }

// clang-format off
NUMBER_QUALIFIER(InPort, u32)
NUMBER_QUALIFIER(OutPort, u32)
NUMBER_QUALIFIER(SrcTrunk, u32)
NUMBER_QUALIFIER(PacketRes, u32)
NUMBER_QUALIFIER(InterfaceClassL2, u32)
NUMBER_QUALIFIER(InterfaceClassPort, u32)
NUMBER_QUALIFIER(DstClassField, u32)
NUMBER_QUALIFIER(VxlanNetworkId, u32)
NUMBER_QUALIFIER(SrcIp, u32)
NUMBER_QUALIFIER(DstIp, u32)
NUMBER_QUALIFIER(Ip6FlowLabel, u32)
NUMBER_QUALIFIER(L4SrcPort, u32)
NUMBER_QUALIFIER(L4DstPort, u32)
NUMBER_QUALIFIER(OuterVlanId, u16)
NUMBER_QUALIFIER(InnerVlanId, u16)
NUMBER_QUALIFIER(EtherType, u16)
NUMBER_QUALIFIER(OuterVlanPri, u8)
NUMBER_QUALIFIER(InnerVlanPri, u8)
NUMBER_QUALIFIER(VlanFormat, u8)
NUMBER_QUALIFIER(IngressStpState, u8)
NUMBER_QUALIFIER(L2SrcHit, u8)
NUMBER_QUALIFIER(ForwardingVlanValid, u8)
NUMBER_QUALIFIER(Drop, u8)
NUMBER_QUALIFIER(HiGig, u8)
NUMBER_QUALIFIER(DSCP, u8)
NUMBER_QUALIFIER(Ttl, u8)
NUMBER_QUALIFIER(IpProtocol, u8)
NUMBER_QUALIFIER(ExtensionHeaderType, u8)
NUMBER_QUALIFIER(TcpControl, u8)
NUMBER_QUALIFIER_AS(Ip6TrafficClass, u8, DSCP)
NUMBER_QUALIFIER_AS(Ip6NextHeader, u8, IpProtocol)
EXACT_QUALIFIER(SrcModPortGport, bcm_gport_t)
EXACT_QUALIFIER(SrcModuleGport, bcm_gport_t)
EXACT_QUALIFIER(IpFrag, bcm_field_ip_frag_t)
MAC_QUALIFIER(DstMac)
MAC_QUALIFIER(SrcMac)
IPV6_QUALIFIER(SrcIp6)
IPV6_QUALIFIER(DstIp6)
MODULE_PORT_QUALIFIER(SrcPort)
MODULE_PORT_QUALIFIER(DstPort)
// clang-format on

int bcm_field_qualify_InPorts(int unit, int entry, bcm_pbmp_t data, bcm_pbmp_t mask)
{
    SDK_CALL(unit, entry, data.pbits[0]);
    return qualify(unit, entry, Field::InPorts, port_bits(data), port_bits(mask));
}

int bcm_field_qualify_RangeCheck(int unit, int entry, int range, int invert)
{
    SDK_CALL(unit, entry, range, invert);
    if (!field_state[unit].ranges.contains(range))
        return BCM_E_NOT_FOUND;
    return stage_change(unit, entry, [&](RuleBody& rule) {
        rule.ranges[range] = invert != 0;
        return BCM_E_NONE;
    });
}

int bcm_field_qualify_data(int unit, int entry, int id, const u8* data, const u8* mask, u32 length)
{
    SDK_CALL(unit, entry, id, length);
    const UserField* const field = field_state[unit].user_fields.find(id);
    if (!field)
        return BCM_E_NOT_FOUND;
    if (length == 0 || length > field->length)
        return BCM_E_PARAM;
    return stage_change(unit, entry, [&](RuleBody& rule) {
        rule.user_data[id] = {{data, data + length}, {mask, mask + length}};
        return BCM_E_NONE;
    });
}

int bcm_field_range_create(int unit, int* range, u32 flags, u32 lower, u32 upper)
{
    SDK_CALL(unit, flags, lower, upper);
    const RangeCheck check{flags, lower, upper};
    return is_valid(check) ? field_state[unit].ranges.create_next(range, check) : BCM_E_PARAM;
}

int bcm_field_range_create_id(int unit, int range, u32 flags, u32 lower, u32 upper)
{
    SDK_CALL(unit, range, flags, lower, upper);
    const RangeCheck check{flags, lower, upper};
    return is_valid(check) ? field_state[unit].ranges.create(range, check) : BCM_E_PARAM;
}

int bcm_field_range_destroy(int unit, int range)
{
    SDK_CALL(unit, range);
    return field_state[unit].ranges.destroy(range);
}

int bcm_field_data_qualifier_create(int unit, bcm_field_data_qualifier_t* qualifier)
{
    SDK_CALL(unit, qualifier->offset, qualifier->length);
    if (qualifier->length == 0 || u64{qualifier->offset} + qualifier->length > user_field_reach)
        return BCM_E_PARAM;
    const UserField field{qualifier->offset, qualifier->length};
    auto& fields = field_state[unit].user_fields;
    return qualifier->flags & BCM_FIELD_DATA_QUALIFIER_WITH_ID ? fields.create(qualifier->id, field)
                                                               : fields.create_next(&qualifier->id, field);
}

int bcm_field_data_qualifier_get(int unit, int id, bcm_field_data_qualifier_t* qualifier)
{
    SDK_CALL(unit, id);
    if (!field_state[unit].user_fields.contains(id))
        return BCM_E_NOT_FOUND;
    *qualifier = user_field(unit, id);
    return BCM_E_NONE;
}

int bcm_field_data_qualifier_destroy(int unit, int id)
{
    SDK_CALL(unit, id);
    return field_state[unit].user_fields.destroy(id);
}

int bcm_field_data_qualifier_packet_format_add(int unit, int id, const bcm_field_data_packet_format_t* format)
{
    SDK_CALL(unit, id, format->tag_format, format->relative_offset);
    UserField* const field = field_state[unit].user_fields.find(id);
    if (!field)
        return BCM_E_NOT_FOUND;
    field->formats.push_back(*format);
    return BCM_E_NONE;
}

int bcm_field_qset_data_qualifier_add(int unit, bcm_field_qset_t* qset, int id)
{
    SDK_CALL(unit, id);
    if (!field_state[unit].user_fields.contains(id))
        return BCM_E_NOT_FOUND;
    qset->add(BCM_FIELD_QUALIFY_COUNT + id % field_state[unit].user_fields.capacity);
    return BCM_E_NONE;
}
