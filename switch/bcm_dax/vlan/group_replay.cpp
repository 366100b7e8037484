// The QinQ settings of a group follow its members: a port that joins gets them in the order in which they were made,
// and one that leaves loses them.
#include "bcm_dax/vlan/xlate.h"

namespace dax {

// Holds the settings of all groups in one list, in the order in which they were first made. The
// semaphore is there only after replay_init.
constinit VlanAgReplayList vlan_map_ag{};

namespace {

// All of these run under the records' semaphore, which nothing that they call for a port takes.

int apply_ethertype(VlanAgReplayRecord& record, const net_device& port, int (*apply)(const QinqEthertypeRequest*))
{
    // The request names its device by ifindex, so the record is pointed at the port in hand before
    // each call.
    record.ethertype.ifindex = port.ifindex;
    return apply(&record.ethertype);
}

// `qinq` tells whether the records so far have switched QinQ on.
int give_setting(VlanAgReplayRecord& record, net_device& port, bool& qinq)
{
    // The setting is applied first, as the argument, and the class is entered even if that failed;
    // the OR keeps a negative result negative.
    const auto with_class = [&](int status) { return status | enter_group_class(port, record.tgid); };
    switch (record.type) {
    case ReplayType::QinqEnable:
        qinq = true;
        DAX_NOTICE(Qinq, "qinq_en %d", record.value);
        return bcm_dax_qinq_ap_enable(port, record.value);
    case ReplayType::SelectiveQinq:
    case ReplayType::MappingBothTags:
        // Nothing on the port itself is changed for egress: being in the group's class is enough.
        // Ingress instead needs the port's own lookup keys set.
        if (record.direction == XlateDirection::Egress)
            return enter_group_class(port, record.tgid);
        // Goes up for each joining local port, and take_setting brings it down again for each
        // leaving one, so the two branches must stay in step.
        ++record.call_count;
        return record.type == ReplayType::SelectiveQinq
                   ? bcm_dax_port_vtkey_type_set(port, qinq, record.direction)
                   : bcm_dax_port_vm_vtkey_type_set(port, record.flags, record.direction);
    case ReplayType::Untag: return with_class(bcm_dax_qinq_untag_ap_set(port, record.value, SettingScope::Member));
    case ReplayType::Ethertype: return apply_ethertype(record, port, bcm_dax_port_qinq_ether_ap_set);
    case ReplayType::MissDrop: return bcm_dax_port_vt_miss_ap_drop(port, record.value);
    case ReplayType::DefaultCvlan:
        return with_class(bcm_dax_port_def_vlan_ap_set(port, record.default_cvlan, SettingScope::Member));
    case ReplayType::Trust: return bcm_dax_qinq_trust_mode(port, record.value);
    }
    return 0;
}

// Undoes on one port what give_setting did, while the record stays for the remaining members.
// Settings that are a mode go back to their off or ordinary value, whatever the record holds.
int take_setting(VlanAgReplayRecord& record, net_device& port)
{
    const auto with_class = [&](int status) { return status | leave_group_class(port); };
    switch (record.type) {
    case ReplayType::QinqEnable: return bcm_dax_qinq_ap_enable(port, kel_disabled);
    case ReplayType::SelectiveQinq:
    case ReplayType::MappingBothTags:
        if (record.direction == XlateDirection::Egress)
            return leave_group_class(port);
        --record.call_count;
        return bcm_dax_port_vtkey_type_restore(port, record.direction);
    case ReplayType::Untag: return with_class(bcm_dax_qinq_untag_ap_del(port, record.value, SettingScope::Member));
    case ReplayType::Ethertype: return apply_ethertype(record, port, bcm_dax_port_qinq_ether_ap_del);
    case ReplayType::MissDrop: return bcm_dax_port_vt_miss_ap_drop(port, kel_disabled);
    case ReplayType::DefaultCvlan:
        return with_class(bcm_dax_port_def_vlan_ap_del(port, record.default_cvlan, SettingScope::Member));
    case ReplayType::Trust: return bcm_dax_qinq_trust_mode(port, qinq_trust_ordinary);
    }
    return 0;
}

} // namespace

int replay_init()
{
    // The count of 1 lets one holder in at a time. It is not recursive: a holder that took it
    // again would wait for itself.
    vlan_map_ag.semaphore = sal_sem_create("vlan_mapag_sem", sal_sem_counting, 1);
    FAIL_IF(!vlan_map_ag.semaphore, Qinq, "no semaphore for the groups' QinQ settings");
    return 0;
}

// The caller fills in the setting's value and puts the record into the list. The result is empty
// if there is no memory.
Owned<VlanAgReplayRecord> new_replay_record(const net_device& group, ReplayType type)
{
    Owned<VlanAgReplayRecord> record = allocate<VlanAgReplayRecord>(Tag::Vlan);
    if (record)
        *record = {.ifindex = group.ifindex, .tgid = priv_of(group)->group.tgid, .type = type};
    else
        DAX_ERR(Qinq, "Error, memory alloc fail invalid pNode ");
    return record;
}

// Call this with the semaphore held, and keep it for as long as the record is used.
// set_default_tag relies on it to keep one record for each default tag of a group.
VlanAgReplayRecord* find_replay_record(const net_device& group, ReplayType type)
{
    return vlan_map_ag.records.find(
        [&](const VlanAgReplayRecord& record) { return record.ifindex == group.ifindex && record.type == type; });
}

void remove_replay_record(VlanAgReplayRecord* record)
{
    if (!record)
        return;
    // Unlinked before it is destroyed, since the list holds the record itself and not a copy.
    vlan_map_ag.records.remove(*record);
    destroy(*record);
}

int bcm_dax_qinq_ag_port_change_notify(u32 group_ifindex, u32 tgid, u32 member_ifindex, bool added)
{
    const DeviceRef port = device_by_index(member_ifindex);
    // A port of another stack member is not an error; there is nothing to do for it here.
    if (!port || !is_local_port(*port))
        return 0;
    DAX_NOTICE(Qinq, "%s %s group %lu", port->name, added ? "joins" : "leaves", tgid);

    const SdkSemaphoreGuard lock(vlan_map_ag.semaphore);
    // Starts afresh with each notification and is built up in list order, so a selective QinQ
    // record sees only a QinqEnable record that stands before it.
    bool qinq = false;
    for (VlanAgReplayRecord& record : vlan_map_ag.records) {
        // Joining and leaving both walk the list forwards. An error ends the walk, and what was
        // done for earlier records stays.
        if (record.ifindex == group_ifindex)
            TRY_SDK_AS(rv, added ? give_setting(record, *port, qinq) : take_setting(record, *port), Qinq,
                       "exit rc %d mode %d", rv, record.type);
    }
    return 0;
}

} // namespace dax
