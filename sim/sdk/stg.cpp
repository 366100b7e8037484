// Spanning-tree groups.
#include "sim/sdk/vlan.h"

namespace sim {
namespace {

int add_stg(int unit, int stg)
{
    StgEntry states;
    states.fill(BCM_STP_FORWARD);
    return vlan_state[unit].stgs.add(stg, states);
}

bool is_stp_state(bcm_stp_state_t state)
{
    return state == BCM_STP_DISABLE || state == BCM_STP_BLOCK || state == BCM_STP_LEARN || state == BCM_STP_FORWARD;
}

} // namespace

void create_default_stg(int unit)
{
    add_stg(unit, BCM_STG_DEFAULT);
}

bcm_stp_state_t stp_state_of(int unit, u32 vlan, int port)
{
    const VlanEntry* const entry = find_vlan(unit, vlan);
    return entry ? vlan_state[unit].stgs.find(entry->stg)->at(port) : BCM_STP_DISABLE;
}

} // namespace sim

using namespace sim;

int bcm_stg_create(int unit, int* stg)
{
    SDK_CALL(unit);
    const int id = vlan_state[unit].stgs.free_id(BCM_STG_DEFAULT);
    const int status = add_stg(unit, id);
    if (status == BCM_E_NONE)
        *stg = id;
    return status;
}

int bcm_stg_create_id(int unit, int stg)
{
    SDK_CALL(unit, stg);
    return stg < BCM_STG_DEFAULT || stg > highest_stg ? BCM_E_PARAM : add_stg(unit, stg);
}

int bcm_stg_destroy(int unit, int stg)
{
    SDK_CALL(unit, stg);
    if (stg == BCM_STG_DEFAULT)
        return BCM_E_PARAM;
    for (auto& [vlan, entry] : vlan_state[unit].vlans) {
        if (entry.stg == stg)
            entry.stg = BCM_STG_DEFAULT;
    }
    return vlan_state[unit].stgs.remove(stg);
}

int bcm_vlan_stg_set(int unit, u32 vlan, int stg)
{
    SDK_CALL(unit, vlan, stg);
    VlanEntry* const entry = find_vlan(unit, vlan);
    if (!entry || !vlan_state[unit].stgs.contains(stg))
        return BCM_E_NOT_FOUND;
    entry->stg = stg;
    return BCM_E_NONE;
}

int bcm_stg_stp_set(int unit, int stg, int port, bcm_stp_state_t state)
{
    SDK_CALL(unit, stg, port, state);
    if (!port_exists(unit, port) || !is_stp_state(state))
        return BCM_E_PARAM;
    StgEntry* const states = vlan_state[unit].stgs.find(stg);
    if (!states)
        return BCM_E_NOT_FOUND;
    states->at(port) = state;
    return BCM_E_NONE;
}

int bcm_port_stp_set(int unit, int port, bcm_stp_state_t state)
{
    SDK_PORT_CALL(unit, port, state);
    if (!is_stp_state(state))
        return BCM_E_PARAM;
    for (auto& [stg, states] : vlan_state[unit].stgs)
        states.at(port) = state;
    return BCM_E_NONE;
}
