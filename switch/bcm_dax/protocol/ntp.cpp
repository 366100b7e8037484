// The VLANs in which NTP runs. A type's rule is on for as long as the type has a record.
//
// The protocol table has no row for any of the types, so switching one on fails.
#include "bcm_dax/protocol/rules.h"
#include "common/list.h"

namespace dax {
namespace {

struct NtpRecord {
    ListLink<NtpRecord> link;
    u32 vlan;
};

constexpr u32 recorded_types = 2;
std::array<List<NtpRecord>, recorded_types> g_NtpRecordGroup;
bool m_bNtpInited;

NtpRecord* record_of(u32 type, u32 vlan)
{
    if (type >= recorded_types)
        return nullptr;
    return g_NtpRecordGroup[type].find([vlan](const NtpRecord& record) { return record.vlan == vlan; });
}

int set_rule_if_unrecorded(u32 type, bool enable)
{
    const std::optional<Protocol> protocol = bcm_ntp_acl_type_get(type);
    if (!protocol || type >= recorded_types)
        return -1;
    return g_NtpRecordGroup[type].empty() ? bcm_lom_protocol_enable_set(*protocol, whole_switch, enable) : 0;
}

} // namespace

int bcm_lom_ntp_Init()
{
    if (!std::exchange(m_bNtpInited, true))
        g_NtpRecordGroup.fill({});
    return 0;
}

std::optional<Protocol> bcm_ntp_acl_type_get(u32 type)
{
    constexpr std::array protocols = {Protocol::NtpType0, Protocol::NtpType1, Protocol::NtpType2};
    if (type >= protocols.size())
        return {};
    return protocols[type];
}

bool bcm_ntp_find_record(u32 type, u32 vlan)
{
    return record_of(type, vlan) != nullptr;
}

int bcm_ntp_add_record(u32 type, u32 vlan)
{
    if (type >= recorded_types)
        return -1;
    if (bcm_ntp_find_record(type, vlan))
        return 0;
    Owned<NtpRecord> record = allocate<NtpRecord>(Tag::SystemRule);
    FAIL_IF(!record, Ntp, "get memory failed failed.");
    record->vlan = vlan;
    g_NtpRecordGroup[type].push_back(*record.release());
    DAX_NOTICE(Ntp, "Add Record: iNtpType=%d, ulvlan=%lu", type, vlan);
    return 0;
}

int bcm_ntp_del_record(u32 type, u32 vlan)
{
    if (NtpRecord* const record = record_of(type, vlan)) {
        g_NtpRecordGroup[type].remove(*record);
        destroy(*record);
        DAX_NOTICE(Ntp, "Del Record:iNtpType=%d, ulvlan=%lu", type, vlan);
    }
    return 0;
}

int bcm_ntp_set_to_cpu(u32 type, u32 vlan)
{
    TRY(set_rule_if_unrecorded(type, true));
    return bcm_ntp_add_record(type, vlan);
}

int bcm_ntp_del_to_cpu(u32 type, u32 vlan)
{
    bcm_ntp_del_record(type, vlan);
    return set_rule_if_unrecorded(type, false);
}

int bcm_lom_ntp_set(u32 type, u32 vlan, u32 mode)
{
    FAIL_IF(vlan == 0, Ntp, "Invalid input parameter.");
    DAX_NOTICE(Ntp, "Entry, iNtpType=%d, ulvlan=%lu,ulInterfaceEn=%lu.", type, vlan, mode);
    if (type >= recorded_types) {
        DAX_WARN(Ntp, "Error: entry parameter iNtpType error!");
        return -1;
    }
    if (!is_on_or_off(mode)) {
        DAX_WARN(Ntp, "Error: entry parameter ulNtpEnFlag error!");
        return -1;
    }
    const int status = mode == kel_enabled ? bcm_ntp_set_to_cpu(type, vlan) : bcm_ntp_del_to_cpu(type, vlan);
    DAX_NOTICE(Ntp, "Exit, rc=%d.", status);
    return status;
}

} // namespace dax
