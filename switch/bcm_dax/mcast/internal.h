// What the multicast sources share: their locks, the pool of layer-3 interfaces and the IP-multicast entries.
#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/mcast/mcast.h"
#include "bcm_dax/vlan/vlan.h"
#include "common/lock.h"
#include "common/memory.h"
#include "common/status.h"
#include "sdk/ipmc.h"
#include "sdk/l3.h"

#include <optional>

// The arguments of the messages that begin with "%s-%s-%d", and of those that begin with "%s-%d-%s".
#define FILE_FUNC_LINE __FILE_NAME__, __func__, __LINE__
#define FILE_LINE_FUNC __FILE_NAME__, __LINE__, __func__

// For a call with a negative result: logs it as the route code does, and returns -1.
#define TRY_MRT(call) TRY_SDK(call, Mcast, "call %s err code:%d.", #call, rv)

namespace dax {

// The pool takes m_semMcast, so that one is always taken last.
inline sal_sem_t m_semMcast;    // guards the pool, and the streams while snooping works on them
inline sal_sem_t m_semVlancopy; // guards the streams while VLAN copy works on them
inline sal_sem_t m_semMrt;      // guards the routes

// Logs a handler's result and passes it on.
inline int log_exit(int status)
{
    DAX_NOTICE(Mcast, "Exit, %s.", status == 0 ? "KEL_OK" : "KEL_ERROR");
    return status;
}

constexpr int unless_gone(int status)
{
    return status == BCM_E_NOT_FOUND ? BCM_E_NONE : status;
}

// Sets switch controls on every unit. Failures are ignored.
void set_switch_controls(std::initializer_list<int> controls, bool on);

// Switch controls, named after what the driver uses them for.
inline constexpr int bcmSwitchReservedMcastFlood = 100;
inline constexpr int bcmSwitchReservedMcastFloodSecond = 103;
inline constexpr int bcmSwitchMcastFloodDefault = 127;
inline constexpr int bcmSwitchVlanCopy = 246;

inline bool is_listed(u32 ifindex, std::span<const u32> ifindexes)
{
    return std::find(ifindexes.begin(), ifindexes.end(), ifindex) != ifindexes.end();
}

// IP-multicast entries.

inline constexpr u32 ipmc_group_flags = BCM_MULTICAST_TYPE_L3 | BCM_MULTICAST_WITH_ID;

// A source and a group. The words that an IPv4 address does not use are zero.
struct Flow {
    McastIpType type;
    McastIpWords source;
    McastIpWords group;

    // Any type but IPv4 counts as IPv6.
    static constexpr Flow of(McastIpType type, const McastAddress& source, const McastAddress& group)
    {
        if (type == McastIpType::Ipv4)
            return {type, {source.ipv4}, {group.ipv4}};
        return {McastIpType::Ipv6, source.ipv6, group.ipv6};
    }

    constexpr bool operator==(const Flow&) const = default;
};

bcm_ipmc_addr_t ipmc_entry_for(const Flow& flow, u32 ingress_if, bcm_multicast_t group = 0);

inline bool unit_has_entry(int unit, bcm_ipmc_addr_t entry)
{
    return bcm_ipmc_find(unit, &entry) == BCM_E_NONE;
}

// On every unit or on none. Answers with the SDK's result.
int add_ipmc_entry(const bcm_ipmc_addr_t& entry);
// For taking back work that has failed: the units below `limit`, whatever they answer.
void take_back_ipmc_entry(const bcm_ipmc_addr_t& entry, int limit);

// The pool: one layer-3 interface for each VLAN that is replicated into, for as long as somebody uses it.

// Only the first kind has users. The last three work on one count.
enum IntfUse : u32 {
    DAX_MCAST_INTF_USE = 1,
    intf_use_second = 2,
    intf_use_join = 3,  // only beside one that was opened
    intf_use_open = 4,  // counts once however often it is taken; never released by this name
    intf_use_close = 5, // only released: ends the opened use and all that joined it
};

int _bcm_l3_intf_resource_add(u32 vlan, bcm_if_t* intf, IntfUse kind);
// The use is gone also when the interface could not be deleted.
int _bcm_l3_intf_resource_release(u32 vlan, IntfUse kind);
// Counts no use. For a VLAN without an interface: 0, and `intf` as it was. Callers clear it first: any id, 0 too, may
// be an interface's.
int _bcm_l3intf_get_by_replvlan(u32 vlan, std::optional<bcm_if_t>* intf);

} // namespace dax
