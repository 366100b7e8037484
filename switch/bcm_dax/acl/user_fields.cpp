// User-defined fields. A group has only eight, so requests share the fields that cover them.
#include "bcm_dax/acl/engine.h"
#include "common/undo.h"

// Gives ACL groups user-defined match fields. bcm_fp_udf_id_get() looks up the template's group
// and either builds a new user group with a field per request or extends a group, reusing fields
// that cover a request and creating the rest. Requests are rewritten in place, so the caller gets
// back the id, offset and length of the real field, which may start earlier than asked. New fields
// belong to a NewFields object until the group takes them, so a failure on the way destroys them.
// Ids fill a group's udf_id from the front, and the first 0 ends them.
#define TRY_UDF(call) TRY_SDK(call, Fp, "error code: %d, %s.", rv, bcm_errmsg(rv))

namespace dax {
namespace {

// What a group of user fields matches besides, in the SDK's numbers.
constexpr u16 user_group_qualifiers[] = {13, 18};
// The row for FP_TMPLT_IFP_UDF in templates.cpp has priority 4, so the two ways of making such a
// group differ in priority.
constexpr int user_group_priority = 0;

// Fields that start up to here lie in front of the VLAN tags.
constexpr u32 last_offset_before_tags = 9;

UdfBase base_code_of(UserFieldBase base)
{
    switch (base) {
    case UserFieldBase::EtherType: return FP_UDF_BASE_L2;
    case UserFieldBase::AfterIpv4Header: return FP_UDF_BASE_L3;
    case UserFieldBase::Frame: return FP_UDF_BASE_FRAME;
    }
    // Reached when the value is none of the named bases.
    return FP_UDF_BASE_NONE;
}

// Tells the chip where the field lies for untagged, single-tagged and double-tagged frames. The
// shift starts at 0 and grows after each format, so 4 bytes per tag give 0, 4 and 8, while 0 bytes
// per tag leave the field in place.
int add_packet_formats(int id, int bytes_per_tag)
{
    constexpr u16 tag_formats[] = {BCM_FIELD_DATA_FORMAT_UNTAGGED, BCM_FIELD_DATA_FORMAT_ONE_TAG,
                                   BCM_FIELD_DATA_FORMAT_TWO_TAGS};
    bcm_field_data_packet_format_t format{};
    // The tag format alone selects the offset; the other selectors accept whatever the frame has.
    std::fill(std::begin(format.other_selectors), std::end(format.other_selectors), BCM_FIELD_DATA_FORMAT_ANY);
    for (const u16 tag_format : tag_formats) {
        format.tag_format = tag_format;
        TRY_FIELD(on_units([&](int unit) { return bcm_field_data_qualifier_packet_format_add(unit, id, &format); }));
        format.relative_offset += bytes_per_tag;
    }
    return 0;
}

// The field moves with the frame's tags.
int _bcm_fp_udf_packetformat_set(int id)
{
    DAX_NOTICE(Fp, "Entry, udf id:%d.", id);
    TRY(add_packet_formats(id, vlan_tag_bytes));
    DAX_NOTICE(Fp, "Exit, OK.");
    return 0;
}

// The field stays where it is.
int _bcm_fp_udf_packetformat_l2_head_set(int id)
{
    DAX_NOTICE(Fp, "Entry, udf id:%d.", id);
    TRY(add_packet_formats(id, 0));
    DAX_NOTICE(Fp, "Exit, OK.");
    return 0;
}

// The chip cuts a frame into a first piece of two bytes and then pieces of four; a field starts with a piece.
void align(UdfRequest& request)
{
    // Pieces start at 0, 2, 6, 10, 14 and so on. Offset 13 gives (13 + 2) % 4 = 3, so the field
    // starts at 10 and grows by 3 bytes; offset 14 gives 0 and stays. Below 2 the piece starts at
    // 0.
    const u32 lead = request.offset < 2 ? request.offset : (request.offset + 2) % 4;
    request.offset -= lead;
    request.length += lead;
}

// The fields that one call creates. They are destroyed again unless a group takes them.
class NewFields {
public:
    explicit NewFields(UdfBase base) : m_base(base) {}
    NewFields(const NewFields&) = delete;
    NewFields& operator=(const NewFields&) = delete;

    ~NewFields()
    {
        // Slots that were not filled, or that hand_to() has cleared, hold 0.
        for (int& id : m_ids)
            discard_on_units(id, bcm_field_data_qualifier_destroy);
    }

    u32 count() const { return m_count; }

    // Changes the request to the aligned offset and length. One object has room for
    // max_user_fields calls.
    int add(UdfRequest& request, bcm_field_qset_t& qset)
    {
        align(request);
        TRY_UDF(_bcm_fp_udf_create(m_base, request.offset, request.length, request.id));
        // Recorded before the next step, so that the destructor also finds the field when adding
        // it to the set fails.
        m_ids[m_count++] = request.id;
        TRY_UDF(on_units([&](int unit) { return bcm_field_qset_data_qualifier_add(unit, &qset, request.id); }));
        return 0;
    }

    // Appends behind the ids the group already has, which needs enough free slots. Clearing the
    // own ids passes ownership on; otherwise the destructor would destroy fields in use.
    void hand_to(FpGroupNode& group)
    {
        std::copy_n(m_ids.begin(), m_count, std::find(group.udf_id.begin(), group.udf_id.end(), 0));
        m_ids = {};
    }

private:
    UdfBase m_base;
    std::array<int, max_user_fields> m_ids{};
    u32 m_count = 0;
};

int create_user_group(UdfBase base, std::span<UdfRequest> requests)
{
    bcm_field_qset_t qset{};
    for (const u16 qualifier : user_group_qualifiers)
        qset.add(qualifier);
    NewFields fields(base);
    for (UdfRequest& request : requests)
        TRY(fields.add(request, qset));

    int gid = 0;
    // Unit 0 chooses the group id and the other units are told to use the same one, so a single
    // gid names the group everywhere.
    const auto create = [&](int unit) {
        return unit == 0 ? bcm_field_group_create(unit, qset, user_group_priority, &gid)
                         : bcm_field_group_create_id(unit, qset, user_group_priority, gid);
    };
    TRY_SDK(create_on_units(gid, bcm_field_group_destroy, create), Fp, "err, field group create error.rc:%d.", rv);
    // Declared after fields, so on failure it runs first: the group goes before the fields it
    // refers to.
    Undo destroy_group([&] { discard_on_units(gid, bcm_field_group_destroy); });

    FpGroupNode* const group = allocate<FpGroupNode>(Tag::Acl).release();
    FAIL_IF(!group, Fp, "gnode malloc fail.");
    destroy_group.cancel();
    group->gid = gid;
    group->tmplt = FP_TMPLT_IFP_UDF;
    fields.hand_to(*group);
    fp_ctrl.push_back(*group);
    return 0;
}

// Leaves the request's id 0 when none of the fields covers it.
int reuse_field(std::span<const int> ids, UdfRequest& request)
{
    request.id = 0;
    for (const int id : ids) {
        bcm_field_data_qualifier_t field{};
        // Asking unit 0 is enough, because the other units create their fields with unit 0's id.
        TRY_UDF(bcm_field_data_qualifier_get(0, id, &field));
        // A field at 10 with 8 bytes covers a request for 4 bytes at 12, since 12 >= 10 and 16 <=
        // 18. The sum is taken in 64 bits so that a large request cannot wrap round and seem to
        // fit.
        if (request.offset >= field.offset && u64{request.offset} + request.length <= field.offset + field.length) {
            request = {id, field.offset, field.length};
            break;
        }
    }
    return 0;
}

int extend_group(FpGroupNode& group, UdfBase base, std::span<UdfRequest> requests)
{
    // Fixed before the loop, so a request can reuse fields from earlier calls but not one created
    // for its neighbour in this call.
    const std::span<const int> used(group.udf_id.begin(), std::find(group.udf_id.begin(), group.udf_id.end(), 0));
    bcm_field_qset_t qset{};
    NewFields fields(base);
    for (UdfRequest& request : requests) {
        TRY(reuse_field(used, request));
        if (request.id != 0)
            continue;
        // With six fields in use and two created in this call, a further one fails here, and the
        // two are destroyed again.
        FAIL_IF(used.size() + fields.count() == max_user_fields, Fp, "No udf resource.");
        DAX_NOTICE(Fp, "unit:%d, tmplt:%d, uid = 0.", 0, group.tmplt);
        TRY(fields.add(request, qset));
    }
    // When existing fields cover the requests, the set is empty and the group on the chip is left
    // alone.
    if (fields.count() != 0)
        TRY_UDF(on_units([&](int unit) { return bcm_field_group_set(unit, group.gid, qset); }));
    fields.hand_to(group);
    return 0;
}

} // namespace

int bcm_fp_udf_id_get(FpTemplate tmplt, UserFieldBase ulStrType, std::span<UdfRequest> requests)
{
    DAX_DEBUG(Acl, "udf_num %d", static_cast<u32>(requests.size()));
    const UdfBase base = base_code_of(ulStrType);
    FpGroupNode* group = _bcm_fp_group_get(tmplt);
    if (!group && tmplt == FP_TMPLT_IFP_UDF)
        return create_user_group(base, requests);
    // Other templates get their regular group first, which may bring a built-in field that
    // extend_group() can then share.
    if (!group)
        TRY_UDF(_bcm_fp_group_create(tmplt, false, &group));
    return extend_group(*group, base, requests);
}

// The offset counts from the start of the frame whatever the base; the base merely helps to decide
// whether the field moves with the tags. id is written on success alone.
int _bcm_fp_udf_create(UdfBase base, u32 offset, u32 length, int& id)
{
    DAX_NOTICE(Fp, "Entry, eBase:%d, ulOffset:%lu, ulDataLen:%lu.", base, offset, length);
    bcm_field_data_qualifier_t field{
        .offset_base = BCM_FIELD_DATA_FROM_FRAME_START, .offset = offset, .length = length};
    TRY_FIELD(create_on_units(field.id, bcm_field_data_qualifier_destroy, [&](int unit) {
        DAX_NOTICE(Fp, "Entry, ulOffset:%d,ulDataLen:%d.", offset, length);
        // Unit 0 allocates the id into field, and the following units receive it through the same
        // structure.
        field.flags = unit == 0 ? 0 : BCM_FIELD_DATA_QUALIFIER_WITH_ID;
        return bcm_field_data_qualifier_create(unit, &field);
    }));
    Undo destroy_field([&] { discard_on_units(field.id, bcm_field_data_qualifier_destroy); });

    // A field at offset 10 moves with the tags, one at 9 does not. With the frame base it stays
    // put at every offset.
    const bool behind_tags = offset > last_offset_before_tags && base != FP_UDF_BASE_FRAME;
    TRY(behind_tags ? _bcm_fp_udf_packetformat_set(field.id) : _bcm_fp_udf_packetformat_l2_head_set(field.id));
    destroy_field.cancel();
    id = field.id;
    DAX_NOTICE(Fp, "Exit, udf id:%lu.", id);
    return 0;
}

} // namespace dax
