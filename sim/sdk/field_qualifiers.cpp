// What the field processor's entries match: qualifiers, ranges and user-defined fields.
#include "sim/sdk/field_state.h"

using namespace sim;

namespace {

// The mask of an exact match, which compares the full 64 bits of a field.
constexpr u64 every_bit = ~u64{0};
constexpr u32 user_field_reach = 128; // the chip looks no further into a frame

// Members of a qualifier set, in the numbers of the driver's sets. A group's key has room only for the fields of its
// set: the qualifiers of Ip6TrafficClass and Ip6NextHeader are those of DSCP and IpProtocol, and the whole outer
// tag holds its VLAN id and its priority.
enum : u32 {
    qualifier_src_ip6 = 0,
    qualifier_dst_ip6 = 1,
    qualifier_src_mac = 6,
    qualifier_dst_mac = 7,
    qualifier_src_ip = 9,
    qualifier_dst_ip = 10,
    qualifier_in_port = 12,
    qualifier_in_ports = 13,
    qualifier_drop = 15,
    qualifier_ip6_flow_label = 16,
    qualifier_outer_tag = 17,
    qualifier_outer_vlan_id = 18,
    qualifier_outer_vlan_pri = 19,
    qualifier_inner_vlan_id = 22,
    qualifier_inner_vlan_pri = 23,
    qualifier_l4_src_port = 27,
    qualifier_l4_dst_port = 28,
    qualifier_ether_type = 29,
    qualifier_ip_protocol = 30,
    qualifier_dscp = 31,
    qualifier_ttl = 32,
    qualifier_src_port = 35,
    qualifier_src_trunk = 36,
    qualifier_dst_port = 40,
    qualifier_tcp_control = 42,
    qualifier_packet_res = 43,
    qualifier_higig = 64,
    qualifier_interface_class_l2 = 79,
    qualifier_interface_class_port = 80,
    qualifier_dst_class_field = 81,
    qualifier_ip_frag = 83,
    qualifier_out_port = 86,
    qualifier_extension_header_type = 88,
    qualifier_vlan_format = 90,
    qualifier_ingress_stp_state = 110,
    qualifier_l2_src_hit = 111,
    qualifier_forwarding_vlan_valid = 113,
    qualifier_src_mod_port_gport = 139,
    qualifier_src_module_gport = 140,
    qualifier_vxlan_network_id = 280,
};

// Gives the member a group's set must have before an entry can use the field. The two halves of an
// IPv6 address share one member, since the driver's sets know the address as a whole. The switch
// has no default, so a compiler that warns about unhandled enumerators points to a new Field that
// lacks its line here.
constexpr u32 set_member_of(Field field)
{
    switch (field) {
    case Field::InPorts: return qualifier_in_ports;
    case Field::InPort: return qualifier_in_port;
    case Field::OutPort: return qualifier_out_port;
    case Field::SrcTrunk: return qualifier_src_trunk;
    case Field::SrcPort: return qualifier_src_port;
    case Field::DstPort: return qualifier_dst_port;
    case Field::SrcModPortGport: return qualifier_src_mod_port_gport;
    case Field::SrcModuleGport: return qualifier_src_module_gport;
    case Field::HiGig: return qualifier_higig;
    case Field::DstMac: return qualifier_dst_mac;
    case Field::SrcMac: return qualifier_src_mac;
    case Field::OuterVlanId: return qualifier_outer_vlan_id;
    case Field::OuterVlanPri: return qualifier_outer_vlan_pri;
    case Field::InnerVlanId: return qualifier_inner_vlan_id;
    case Field::InnerVlanPri: return qualifier_inner_vlan_pri;
    case Field::VlanFormat: return qualifier_vlan_format;
    case Field::EtherType: return qualifier_ether_type;
    case Field::IngressStpState: return qualifier_ingress_stp_state;
    case Field::L2SrcHit: return qualifier_l2_src_hit;
    case Field::PacketRes: return qualifier_packet_res;
    case Field::ForwardingVlanValid: return qualifier_forwarding_vlan_valid;
    case Field::Drop: return qualifier_drop;
    case Field::InterfaceClassL2: return qualifier_interface_class_l2;
    case Field::InterfaceClassPort: return qualifier_interface_class_port;
    case Field::DstClassField: return qualifier_dst_class_field;
    case Field::VxlanNetworkId: return qualifier_vxlan_network_id;
    case Field::DSCP: return qualifier_dscp;
    case Field::Ttl: return qualifier_ttl;
    case Field::IpProtocol: return qualifier_ip_protocol;
    case Field::SrcIp: return qualifier_src_ip;
    case Field::DstIp: return qualifier_dst_ip;
    case Field::IpFrag: return qualifier_ip_frag;
    case Field::Ip6FlowLabel: return qualifier_ip6_flow_label;
    case Field::ExtensionHeaderType: return qualifier_extension_header_type;
    case Field::SrcIp6High:
    case Field::SrcIp6Low: return qualifier_src_ip6;
    case Field::DstIp6High:
    case Field::DstIp6Low: return qualifier_dst_ip6;
    case Field::L4SrcPort: return qualifier_l4_src_port;
    case Field::L4DstPort: return qualifier_l4_dst_port;
    case Field::TcpControl: return qualifier_tcp_control;
    case Field::Count: break;
    }
    return BCM_FIELD_QUALIFY_COUNT;
}

// The whole outer tag makes room for the VLAN id and the priority alike. It does not work the
// other way: a set with just the VLAN id has no room for the priority.
bool has_room(const bcm_field_qset_t& qset, u32 member)
{
    const bool in_outer_tag = member == qualifier_outer_vlan_id || member == qualifier_outer_vlan_pri;
    return qset.has(member) || (in_outer_tag && qset.has(qualifier_outer_tag));
}

// Changes what is staged for an entry whose group's key has room for `member`.
template<typename Change>
int qualify_as(int unit, int entry, u32 member, Change change)
{
    // Qualifiers, ranges and user data all pass through this check, so the staged rule gains no
    // match that the group's key cannot hold. An unknown entry is reported before a missing
    // member.
    FieldState& state = field_state[unit];
    const FieldEntry* const found = state.entries.find(entry);
    if (!found)
        return BCM_E_NOT_FOUND;
    // The group is used without a null check because a group with entries in it cannot be
    // destroyed.
    if (!has_room(state.groups.find(found->group)->qset, member))
        return BCM_E_PARAM;
    // Changes the staged rule alone. Frames are judged by the new match after the entry's next
    // install.
    return stage_change(unit, entry, change);
}

// Without a mask the match is exact. Data is stored as given, including bits outside the mask;
// FieldKey ignores those when it compares, while rules_matching looks at the data as a whole.
int qualify(int unit, int entry, Field field, u64 data, u64 mask = every_bit)
{
    return qualify_as(unit, entry, set_member_of(field), [&](RuleBody& rule) {
        // Assigning replaces an earlier match on the same field, so a field qualified twice keeps
        // the later data and mask.
        rule.matches[field] = {data, mask};
        return BCM_E_NONE;
    });
}

// Turns data and mask into numbers in the same way, so that a mask byte lies over its data byte. A
// field holds 64 bits, so the count can be 8 at most.
int qualify_bytes(int unit, int entry, Field field, const u8* data, const u8* mask, std::size_t count)
{
    return qualify(unit, entry, field, number_of_bytes(data, count), number_of_bytes(mask, count));
}

// Members for user fields are numbered from the end of the driver's own. The remainder keeps them
// within one table's capacity, so ids that differ by exactly that capacity share a member. Adding
// to a set and qualifying an entry both come here, and so agree on the number.
u32 set_member_of_user_field(int unit, int id)
{
    return BCM_FIELD_QUALIFY_COUNT + id % field_state[unit].user_fields.capacity;
}

// Equal bounds are valid and cover a single value, such as 80 to 80. The flags must be one of the
// three kinds and nothing more, because in_range compares them for equality and takes what is
// neither port kind for the outer VLAN.
bool is_valid(const RangeCheck& range)
{
    return range.lower <= range.upper &&
           (range.flags == BCM_FIELD_RANGE_SOURCE_PORT || range.flags == BCM_FIELD_RANGE_DESTINATION_PORT ||
            range.flags == BCM_FIELD_RANGE_OUTER_VLAN);
}

} // namespace

// Defines a driver function that matches a number under a mask. The field is named apart from the
// function, since two functions can share a field: Ip6TrafficClass stores its match under DSCP,
// and a later DSCP qualifier on the same entry replaces it.
#define NUMBER_QUALIFIER_AS(name, Type, field)                                                                         \
    int bcm_field_qualify_##name(int unit, int entry, Type data, Type mask)                                            \
    {                                                                                                                  \
        SDK_CALL(unit, entry, data, mask);                                                                             \
        return qualify(unit, entry, Field::field, data, mask);                                                         \
    }
// The usual case, where the function and the field share a name.
#define NUMBER_QUALIFIER(name, Type) NUMBER_QUALIFIER_AS(name, Type, name)

// For driver functions that take no mask. The cast to 32 bits keeps a signed value from spreading
// its sign into the upper half, which the full mask would then compare with the zeros that the key
// has there.
#define EXACT_QUALIFIER(name, Type)                                                                                    \
    int bcm_field_qualify_##name(int unit, int entry, Type data)                                                       \
    {                                                                                                                  \
        SDK_CALL(unit, entry, data);                                                                                   \
        return qualify(unit, entry, Field::name, static_cast<u32>(data));                                              \
    }

// The address is read from 6 bytes into one number, which leaves the upper 16 bits of data and
// mask zero.
#define MAC_QUALIFIER(name)                                                                                            \
    int bcm_field_qualify_##name(int unit, int entry, const u8* data, const u8* mask)                                  \
    {                                                                                                                  \
        SDK_CALL(unit, entry);                                                                                         \
        return qualify_bytes(unit, entry, Field::name, data, mask, 6);                                                 \
    }

// An IPv6 address does not fit in 64 bits, so it becomes two matches: bytes 0 to 7 under the High
// field and bytes 8 to 15 under the Low one. Both ask for the same set member, so a group has room
// for both halves or for neither. To leave a half open, its mask bytes are zero, and the key then
// accepts whatever it finds there.
#define IPV6_QUALIFIER(name)                                                                                           \
    int bcm_field_qualify_##name(int unit, int entry, const u8* data, const u8* mask)                                  \
    {                                                                                                                  \
        SDK_CALL(unit, entry);                                                                                         \
        qualify_bytes(unit, entry, Field::name##High, data, mask, 8);                                                  \
        return qualify_bytes(unit, entry, Field::name##Low, data + 8, mask + 8, 8);                                    \
    }

// Module and port are packed into one gport, the form in which FieldKey stores the source and the
// destination. The masks go through the same packing, so that they line up with the numbers they
// cover.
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

int bcm_field_qualify_clear(int unit, int entry)
{
    SDK_CALL(unit, entry);
    // Empties the three kinds of match and keeps the priority, the actions, the counter and the
    // policers. An installed entry goes on matching as before until it is installed again; after
    // that, with nothing left to match, it fits every frame unless new qualifiers were staged.
    return stage_change(unit, entry, [](RuleBody& rule) {
        rule.matches.clear();
        rule.ranges.clear();
        rule.user_data.clear();
        return BCM_E_NONE;
    });
}

int bcm_field_qualify_InPorts(int unit, int entry, bcm_pbmp_t data, bcm_pbmp_t mask)
{
    SDK_CALL(unit, entry, data.pbits[0]);
    // The bitmaps become numbers with a bit for each port. A port whose mask bit is clear is
    // accepted whatever its data bit says, so excluding a port takes a set mask bit and a clear
    // data bit.
    return qualify(unit, entry, Field::InPorts, port_bits(data), port_bits(mask));
}

int bcm_field_qualify_RangeCheck(int unit, int entry, int range, int invert)
{
    SDK_CALL(unit, entry, range, invert);
    // The range must exist before an entry can refer to it, as the rule keeps just its id and the
    // bounds are looked up when a frame is matched.
    if (!field_state[unit].ranges.contains(range))
        return BCM_E_NOT_FOUND;
    // Egress groups cannot have this member, so a range on an egress entry ends as a parameter
    // error.
    return qualify_as(unit, entry, qualifier_range_check, [&](RuleBody& rule) {
        // Ranges are kept by id, so naming the same one again changes its inversion and adds no
        // second check. Different ranges on an entry must all agree.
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
    // The data may be shorter than the field, and then the field's first bytes are compared: 2
    // bytes for a field of 4 leave the last 2 open. Empty data is refused.
    if (length == 0 || length > field->length)
        return BCM_E_PARAM;
    // The group must have been given this user field through its set, or the change is refused.
    return qualify_as(unit, entry, set_member_of_user_field(unit, id), [&](RuleBody& rule) {
        // The bytes are copied, so the caller's buffers are free after the call. Data and mask get
        // the same length, which has_user_data relies on when it walks both with one index.
        rule.user_data[id] = {{data, data + length}, {mask, mask + length}};
        return BCM_E_NONE;
    });
}

int bcm_field_range_create(int unit, int* range, u32 flags, u32 lower, u32 upper)
{
    SDK_CALL(unit, flags, lower, upper);
    const RangeCheck check{flags, lower, upper};
    // Bounds and flags are checked before an id is handed out, so a bad range leaves the caller's
    // id as it was.
    return is_valid(check) ? field_state[unit].ranges.create_next(range, check) : BCM_E_PARAM;
}

int bcm_field_range_create_id(int unit, int range, u32 flags, u32 lower, u32 upper)
{
    SDK_CALL(unit, range, flags, lower, upper);
    const RangeCheck check{flags, lower, upper};
    // The same check holds for an id of the caller's choice, so both ways in keep the bounds in
    // order.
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
    // The sum is made in 64 bits, since in 32 bits a huge offset could wrap round to a small
    // number and pass. Offset 120 with length 8 just reaches 128 and is accepted, offset 121 is
    // not.
    if (qualifier->length == 0 || u64{qualifier->offset} + qualifier->length > user_field_reach)
        return BCM_E_PARAM;
    const UserField field{qualifier->offset, qualifier->length};
    auto& fields = field_state[unit].user_fields;
    // With the flag the caller picks the id in the structure. Without it the new id is written
    // back there, which is why the structure is not const.
    return qualifier->flags & BCM_FIELD_DATA_QUALIFIER_WITH_ID ? fields.create(qualifier->id, field)
                                                               : fields.create_next(&qualifier->id, field);
}

int bcm_field_data_qualifier_get(int unit, int id, bcm_field_data_qualifier_t* qualifier)
{
    SDK_CALL(unit, id);
    // Needed before the call below, as user_field stops the simulator for an unknown id, while a
    // driver call has to return an error.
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
    // Formats gather in the order they were added, and adding one again keeps it twice. FieldKey
    // finds the bytes by the field's offset alone and does not consult them.
    field->formats.push_back(*format);
    return BCM_E_NONE;
}

int bcm_field_qset_data_qualifier_add(int unit, bcm_field_qset_t* qset, int id)
{
    SDK_CALL(unit, id);
    if (!field_state[unit].user_fields.contains(id))
        return BCM_E_NOT_FOUND;
    // Changes just the caller's set. The set must then go to a group's create or set call before
    // entries of that group can qualify on the field.
    qset->add(set_member_of_user_field(unit, id));
    return BCM_E_NONE;
}
