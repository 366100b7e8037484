// The spanning-tree states of ports and aggregation groups.
//
// A port has a state in each STG, and above those a state as a whole: while that is blocking, the states of its lists
// are recorded and reported but do not reach the chip.
#include "bcm_dax/core/core.h"
#include "bcm_dax/vlan/internal.h"
#include "bcm_dax/vlan/stg.h"
#include "common/memory.h"
#include "common/status.h"
#include "kel/event.h"
#include "sdk/stg.h"

namespace dax {

namespace {

// By StpState.
constexpr std::array chip_states = {BCM_STP_DISABLE, BCM_STP_BLOCK, BCM_STP_LEARN,
                                    BCM_STP_FORWARD, BCM_STP_BLOCK, BCM_STP_FORWARD};
static_assert(chip_states.size() == stp_also_forwarding + 1);

constexpr u32 tgid_limit = 128;

// All three by STG first. The first then by port_column, the others by trunk id.
std::array<std::array<StpState, size_t{max_units} * max_chip_ports>, stg_max> dev_stg;
std::array<std::array<StpState, tgid_limit>, stg_max> trunk_stg;
std::array<BitSet<tgid_limit>, stg_max> trunk_set; // the groups that have been given a state

u32 port_column(const net_device& local_port)
{
    const dev_priv_t& port = *priv_of(local_port);
    return port.swi_unit * max_chip_ports + port.swi_port;
}

// None for a stack trunk: nothing is kept for it, and it always reads as forwarding.
std::optional<u32> group_column(const net_device& group)
{
    const u32 tgid = priv_of(group)->group.tgid;
    if (!is_ordinary_group(group) || !Range<u32>(1, tgid_limit).contains(tgid))
        return {};
    return tgid;
}

// Of a local port or a group.
StpState state_in(u32 stg, const net_device& dev)
{
    if (is_port(dev))
        return dev_stg[stg][port_column(dev)];
    const std::optional<u32> tgid = group_column(dev);
    return tgid ? trunk_stg[stg][*tgid] : stp_forwarding;
}

const net_device* group_of(const net_device& dev)
{
    if (!is_local_port(dev))
        return nullptr;
    const dev_priv_t& port = *priv_of(dev);
    for (const net_device& group : all_devices()) {
        if (is_group(group) && priv_of(group)->group.member_pbmp[port.swi_unit].has(port.swi_port))
            return &group;
    }
    return nullptr;
}

// Calls `visit` with each STG of each mapping of exactly this list, for as long as it answers true.
template<typename Visit>
void for_each_stg_of(const VlanList& vlans, Visit visit)
{
    for (const StgVlanListRecord& record : stgmaplist) {
        if (record.vlans != vlans)
            continue;
        for (const u32 stg : record.stgs) {
            if (!visit(stg))
                return;
        }
    }
}

// Null if there is none yet and no memory for one.
IfVlanListState* record_for(u32 ifindex, const VlanList& vlans)
{
    for (auto* record = ifvlanlist.find(ifindex); record; record = ifvlanlist.find_next(*record)) {
        if (record->vlans == vlans)
            return record;
    }
    IfVlanListState* const record = allocate<IfVlanListState>(Tag::SpanningTree).release();
    if (record) {
        record->ifindex = ifindex;
        record->vlans = vlans;
        ifvlanlist.insert(*record);
    }
    return record;
}

int stg_record_if_vlanlist(u32 ifindex, StpState state, const VlanList& vlans)
{
    if (IfVlanListState* const record = record_for(ifindex, vlans))
        record->state = state;
    const StpVlanListEvent event{ifindex, state, vlans};
    return KEL_hwEventInvoke(KEL_HW_EVENT_STP_VLANLIST, &event, sizeof(event));
}

int apply_to_port(u32 stg, const net_device& port, const StgRequest& request)
{
    const StpState as_a_whole = priv_of(port)->stp_state;
    const bool reaches_chip = as_a_whole == stp_forwarding || as_a_whole == request.state;
    const int status = reaches_chip ? dax_port_stg_set(stg, request.state, port) : 0;
    stg_record_if_vlanlist(port.ifindex, request.state, request.vlans);
    return status;
}

int set_port_list_state(const net_device& port, const StgRequest& request)
{
    const net_device* const group = group_of(port);
    int status = 0;
    for_each_stg_of(request.vlans, [&](u32 stg) {
        if (group && state_in(stg, *group) == stp_blocking) {
            DAX_NOTICE(Stp, "dax_stg_set: AP is AG member  port:%s", port.name);
            return false;
        }
        status |= apply_to_port(stg, port, request);
        return true;
    });
    return status;
}

int set_group_list_state(const net_device& group, const StgRequest& request)
{
    int status = 0;
    for_each_stg_of(request.vlans, [&](u32 stg) {
        if (const std::optional<u32> tgid = group_column(group)) {
            trunk_set[stg].add(*tgid);
            trunk_stg[stg][*tgid] = request.state;
        }
        for_each_member(group, [&](const net_device& member) {
            status |= apply_to_port(stg, member, request);
            return 0;
        });
        return true;
    });
    stg_record_if_vlanlist(group.ifindex, request.state, request.vlans);
    return status;
}

// Blocks a port again in the lists in which KEL last had it blocking.
int _dax_block_port_all_vlanist(const net_device& port)
{
    int status = 0;
    for (const auto* record = ifvlanlist.find(port.ifindex); record; record = ifvlanlist.find_next(*record)) {
        if (record->state != stp_blocking)
            continue;
        for_each_stg_of(record->vlans, [&](u32 stg) {
            status |= dax_port_stg_set(stg, stp_blocking, port);
            return true;
        });
    }
    return status;
}

// Overwrites the port's state in every STG.
int set_whole_port(const net_device& dev, StpState state)
{
    dev_priv_t& port = *priv_of(dev);
    TRY_CALL(bcm_port_stp_set(port.swi_unit, port.swi_port, chip_states[state]), Stp);
    port.stp_state = state;
    for (const u32 stg : stg_used)
        dev_stg[stg][port_column(dev)] = state;
    return 0;
}

int set_whole_group(const net_device& dev, StpState state)
{
    dev_priv_t& group = *priv_of(dev);
    // A member that is blocked in a group that is not was blocked on its own, and is also released on its own.
    const bool keep_blocked = state == stp_forwarding && group.stp_state != stp_blocking;
    TRY(for_each_member(dev, [&](const net_device& member) {
        return keep_blocked && priv_of(member)->stp_state == stp_blocking ? 0 : set_whole_port(member, state);
    }));
    group.stp_state = state;
    if (state == stp_blocking)
        return 0;

    int status = 0;
    for_each_member(dev, [&](const net_device& member) {
        status |= _dax_block_port_all_vlanist(member);
        return 0;
    });
    return status;
}

// Lets `read` look at the states of the interface, if this box knows them.
template<typename Read>
int read_states(u32 ifindex, Read read)
{
    const DeviceRef dev = device_by_index(ifindex);
    FAIL_IF(!dev, Stp, "stg_get: net dev is NULL");
    FAIL_IF(!is_port(*dev) && !is_group(*dev), Stp, "invaild dev");
    if (is_remote_port(*dev))
        DAX_NOTICE(Stp, "not local port");
    else
        read(*dev);
    return 0;
}

} // namespace

void stg_states_init()
{
    for (u32 stg = 0; stg < stg_max; ++stg) {
        dev_stg[stg].fill(stp_forwarding);
        trunk_stg[stg].fill(stp_forwarding);
    }
}

int dax_port_stg_set(u32 stg, StpState state, const net_device& dev)
{
    if (!is_local_port(dev))
        return 0;
    const dev_priv_t& port = *priv_of(dev);
    dev_stg[stg][port_column(dev)] = state;
    TRY_SDK(bcm_stg_stp_set(port.swi_unit, static_cast<int>(stg), port.swi_port, chip_states[state]), Stp,
            "set unit %d port %d STG %d state %d Err. return:%d", port.swi_unit, port.swi_port, stg, state, rv);
    return 0;
}

void stgCpyPortState(u32 from, u32 to)
{
    for (const net_device& dev : all_devices()) {
        if (is_local_port(dev))
            dax_port_stg_set(to, state_in(from, dev), dev);
    }
    trunk_stg[to] = trunk_stg[from];
    trunk_set[to] = trunk_set[from];
}

int dax_stg_set(const StgRequest& request)
{
    const DeviceRef dev = device_by_index(request.ifindex);
    if (!dev) {
        printk("<6>stg_set: net dev is NULL \n");
        return -1;
    }
    FAIL_IF(request.state >= chip_states.size(), Stp, "Error.");
    if (is_port(*dev))
        return set_port_list_state(*dev, request);
    return is_group(*dev) ? set_group_list_state(*dev, request) : 0;
}

int dax_stg_get(StgRequest& request)
{
    FAIL_IF(!VlanList::is_vlan(request.vlan), Stp, "invaild vlan");
    return read_states(request.ifindex,
                       [&](const net_device& dev) { request.state = state_in(stg_of_vlan(request.vlan), dev); });
}

int dax_vlanlist_stg_get(StgRequest& request)
{
    return read_states(request.ifindex, [&](const net_device& dev) {
        for (const u32 vlan : request.vlans) {
            if (state_in(stg_of_vlan(vlan), dev) != stp_blocking)
                request.vlans.remove(vlan);
        }
    });
}

int bcm_dax_port_stp_set(net_device& dev, u32 value)
{
    const StpState state = value == kel_disabled ? stp_blocking : stp_forwarding;
    if (is_group(dev))
        return set_whole_group(dev, state);
    if (!is_local_port(dev))
        return 0;
    TRY(set_whole_port(dev, state));
    return state == stp_blocking ? 0 : _dax_block_port_all_vlanist(dev);
}

int bcm_dax_stg_ag_reset(const net_device& group)
{
    const std::optional<u32> tgid = group_column(group);
    if (!tgid)
        return 0;
    DAX_NOTICE(Dev, "group %lu forwards in every STG again", *tgid);
    for (const u32 stg : stg_used) {
        trunk_stg[stg][*tgid] = stp_forwarding;
        trunk_set[stg].remove(*tgid);
    }
    return 0;
}

void ifvlanlist_forget(u32 ifindex)
{
    while (IfVlanListState* const record = ifvlanlist.find(ifindex)) {
        DAX_NOTICE(Stp, "list_for_each_entry\r\n");
        ifvlanlist.remove(*record);
        destroy(*record);
    }
}

} // namespace dax
