// Programs the qualifiers of an entry.
#include "bcm_dax/acl/engine.h"

namespace dax {
namespace {

using Q = FpQualifier;
using Kind = FieldKind;

// One qualifier of an entry on one unit.
struct Job {
    int unit;
    AceNode& ace;
    const FpMatch& match;
    const char* name;
    Kind kind;
    bool has_mask;

    template<typename T>
    const T& mask(const T& given) const
    {
        return has_mask ? given : all_ones<T>;
    }
};

void log_values(Kind kind, u32 data, u32 mask)
{
    switch (kind) {
    case Kind::Byte: DAX_DEBUG(Fp, "Data:0x%02X, Mask:0x%02X", data, mask); break;
    case Kind::Half:
    case Kind::L4Port: DAX_DEBUG(Fp, "Data:0x%04X, Mask:0x%04X", data, mask); break;
    case Kind::Port:
    case Kind::Trunk: DAX_DEBUG(Fp, "Data:%d, Mask:0x%08X", data, mask); break;
    case Kind::Vlan: DAX_DEBUG(Fp, "Data:%d, Mask:0x%04X", data, mask); break;
    case Kind::Ipv4: DAX_DEBUG(Fp, "Data:0x%x, Mask:0x%x", data, mask); break;
    case Kind::Word: DAX_DEBUG(Fp, "Data:0x%08X, Mask:0x%08X", data, mask); break;
    default: DAX_DEBUG(Fp, "Unkown param type."); break;
    }
}

// One overload for each shape of field and SDK call.
template<typename T>
int program(const Job& job, int (*call)(int, int, T, T), T data, T mask = all_ones<T>)
{
    log_values(job.kind, data, mask);
    return call(job.unit, job.ace.entry_id, data, mask);
}

template<typename T>
int program(const Job& job, int (*call)(int, int, T, T), const Masked<T>& field)
{
    return program(job, call, field.value, job.mask(field.mask));
}

int program(const Job& job, int (*call)(int, int, u32, u32), const std::array<u32, max_units>& port_by_unit)
{
    return program(job, call, port_by_unit[job.unit]);
}

template<typename T>
int program(const Job& job, int (*call)(int, int, T), T data)
{
    DAX_DEBUG(Fp, "Data:%d", data);
    return call(job.unit, job.ace.entry_id, data);
}

template<size_t Size>
int program(const Job& job, int (*call)(int, int, const u8*, const u8*), const Masked<std::array<u8, Size>>& address)
{
    const u8* const mask = job.mask(address.mask).data();
    if (job.kind == Kind::Mac)
        DAX_DEBUG(Fp, "Data:%pM, Mask:%pM", address.value.data(), mask);
    else
        DAX_DEBUG(Fp, "Data:%pI6, Mask:%pI6", address.value.data(), mask);
    return call(job.unit, job.ace.entry_id, address.value.data(), mask);
}

int program(const Job& job, int (*call)(int, int, u32, u32, u32, u32), const FpModulePort& place)
{
    DAX_DEBUG(Fp, "Data:%d", place.port);
    return call(job.unit, job.ace.entry_id, place.modid, all_ones<u32>, place.port, all_ones<u32>);
}

int program(const Job& job, int (*call)(int, int, bcm_pbmp_t, bcm_pbmp_t), const UnitPorts& ports)
{
    PortBitmap mask;
    std::fill(std::begin(mask.pbits), std::end(mask.pbits), all_ones<u32>);
    DAX_DEBUG(Fp, "Data:%s, Mask:%s", hex_text(ports[job.unit]).data(), hex_text(mask).data());
    return call(job.unit, job.ace.entry_id, ports[job.unit], mask);
}

// An entry keeps its range of a type until a rematch frees it, so an update cannot move the bounds.
int _bcm_fp_range_create(const FpRange& range, AceNode& ace)
{
    static constexpr u32 flag_by_type[fp_range_types] = {BCM_FIELD_RANGE_SOURCE_PORT, BCM_FIELD_RANGE_DESTINATION_PORT,
                                                         BCM_FIELD_RANGE_OUTER_VLAN};
    const auto type = static_cast<u32>(range.type);
    FAIL_IF(type >= fp_range_types, Fp, "err, unknown range type.");
    int& id = ace.range_id[type];
    if (id != 0)
        return 0;
    DAX_NOTICE(Fp, "type:%d, lower:%lu, upper:%lu.", type, range.lower, range.upper);
    TRY_FIELD(create_on_units(id, bcm_field_range_destroy, [&](int unit) {
        return unit == 0 ? bcm_field_range_create(unit, &id, flag_by_type[type], range.lower, range.upper)
                         : bcm_field_range_create_id(unit, id, flag_by_type[type], range.lower, range.upper);
    }));
    ace.range[type] = range;
    return 0;
}

int program(const Job& job, int (*call)(int, int, int, int), const std::array<FpRange, fp_range_types>& ranges)
{
    for (const FpRange& range : ranges) {
        if (range.lower == range.upper)
            continue;
        TRY_STEP(_bcm_fp_range_create(range, job.ace), Fp, "_bcm_fp_range_create(&rng_chk[i], ace)");
        const int id = job.ace.range_id[static_cast<u32>(range.type)];
        DAX_DEBUG(Fp, "range id:%d", id);
        TRY(call(job.unit, job.ace.entry_id, id, false));
    }
    return 0;
}

int program(const Job& job, int (*call)(int, int, int, const u8*, const u8*, u32), const FpUserData& user)
{
    for (const u32 i : Range(0U, std::min(user.count, max_user_fields))) {
        const u32 length = user.length[i];
        FAIL_IF(length > max_user_field_bytes, Fp, "Error: Udf data length %ld exceeds the maximum limit.", length);
        const u8* const data = user.data[i].data();
        const u8* const mask = job.mask(user.mask[i]).data();
        DAX_DEBUG(Fp, "udf %d id:%ld Data:0x%s, Mask:0x%s", i, user.id[i], hex_text({data, length}).data(),
                  hex_text({mask, length}).data());
        TRY(call(job.unit, job.ace.entry_id, user.id[i], data, mask, length));
    }
    return 0;
}

template<auto Field, auto Call>
int with(const Job& job)
{
    const auto& field = job.match.*Field;
    u32 mask_offset = 0;
    if constexpr (requires { field.mask; })
        mask_offset = offset_in(job.match, field.mask);
    DAX_DEBUG(Fp, "Unit: %d, Match field: %s, Field offset: %ld, Mask offset:%ld.", job.unit, job.name,
              offset_in(job.match, field), mask_offset);
    return program(job, Call, field);
}

struct QualifierRow {
    Q qualifier;
    const char* name;
    Kind kind;
    int (*qualify)(const Job& job);
};

// A qualifier that shares its name with its field and its SDK call.
#define QUALIFIER(name, kind)                                                                                          \
    {                                                                                                                  \
        Q::name, #name, Kind::kind, with<&FpMatch::name, bcm_field_qualify_##name>                                     \
    }

constexpr QualifierRow fp_match_map[] = {
    QUALIFIER(InPorts, Ports),
    QUALIFIER(InPort, Port),
    QUALIFIER(SrcTrunk, Trunk),
    QUALIFIER(OutPort, Port),
    QUALIFIER(DstMac, Mac),
    QUALIFIER(SrcMac, Mac),
    QUALIFIER(OuterVlanId, Vlan),
    QUALIFIER(OuterVlanPri, Byte),
    QUALIFIER(InnerVlanId, Vlan),
    QUALIFIER(InnerVlanPri, Byte),
    QUALIFIER(EtherType, Half),
    QUALIFIER(IngressStpState, Byte),
    QUALIFIER(L2SrcHit, Byte),
    QUALIFIER(DSCP, Byte),
    QUALIFIER(Ttl, Byte),
    QUALIFIER(PacketRes, Word),
    QUALIFIER(InterfaceClassL2, Word),
    QUALIFIER(IpProtocol, Byte),
    QUALIFIER(SrcIp, Ipv4),
    QUALIFIER(DstIp, Ipv4),
    QUALIFIER(IpFrag, Fragment),
    QUALIFIER(Ip6TrafficClass, Byte),
    QUALIFIER(Ip6FlowLabel, Word),
    QUALIFIER(Ip6NextHeader, Byte),
    QUALIFIER(ExtensionHeaderType, Byte),
    QUALIFIER(SrcIp6, Ipv6),
    QUALIFIER(DstIp6, Ipv6),
    QUALIFIER(L4SrcPort, L4Port),
    QUALIFIER(L4DstPort, L4Port),
    QUALIFIER(TcpControl, Byte),
    QUALIFIER(SrcPort, ModulePort),
    QUALIFIER(DstPort, ModulePort),
    {Q::PacketResAgain, "PacketRes", Kind::Word, with<&FpMatch::PacketRes, bcm_field_qualify_PacketRes>},
    QUALIFIER(ForwardingVlanValid, Byte),
    QUALIFIER(Drop, Byte),
    QUALIFIER(DstClassField, Word),
    QUALIFIER(InterfaceClassPort, Word),
    QUALIFIER(HiGig, Byte),
    {Q::RangeCheck, "RangeCheck", Kind::Range, with<&FpMatch::rng_chk, bcm_field_qualify_RangeCheck>},
    {Q::Data, "data", Kind::UserData, with<&FpMatch::user, bcm_field_qualify_data>},
    QUALIFIER(SrcModPortGport, Gport),
    QUALIFIER(SrcModuleGport, Gport),
    QUALIFIER(VxlanNetworkId, Word),
    QUALIFIER(VlanFormat, Byte),
};
static_assert(std::size(fp_match_map) == static_cast<size_t>(Q::Count));

} // namespace

int _bcm_fp_match_qualify(AceNode& ace, const FpMatch& match)
{
    DAX_NOTICE(Fp, "entry, eid:%d.", ace.entry_id);
    for (const int unit : units()) {
        for (const QualifierRow& row : fp_match_map) {
            if (match.qualifiers.has(row.qualifier))
                TRY_FIELD(row.qualify({unit, ace, match, row.name, row.kind, match.masks.has(row.qualifier)}));
        }
    }
    DAX_NOTICE(Fp, "Exit, OK.");
    return 0;
}

} // namespace dax
