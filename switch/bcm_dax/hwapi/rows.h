// The command table of the central dispatch, in one piece per feature (rows_FEATURE.cpp).
#pragma once

#include "bcm_dax/hwapi/request.h"

#include <span>

namespace dax {

struct FeatureRows {
    Answer (*set)(const Request&);
    Answer (*get)(const Request&);
    Answer (*del)(const Request&);
};

extern const FeatureRows acl_rows;
extern const FeatureRows diag_rows;
extern const FeatureRows mac_rows;
extern const FeatureRows mcast_rows;
extern const FeatureRows oam_rows;
extern const FeatureRows port_rows;
extern const FeatureRows protocol_rows;
extern const FeatureRows qinq_rows;
extern const FeatureRows qos_rows;
extern const FeatureRows route_rows;
extern const FeatureRows system_rows;
extern const FeatureRows trunk_rows;
extern const FeatureRows vlan_rows;

struct NamedFeatureRows {
    const char* feature;
    const FeatureRows* rows;
};

// Every feature's rows, in the order in which the central dispatch asks them.
extern const std::span<const NamedFeatureRows> all_feature_rows;

// Record of the command that takes a member out of the stack's topology.
struct StackMemberGone {
    u32 unused;
    u32 member;
};
static_assert(sizeof(StackMemberGone) == 8);

// The port attributes that KEL reads from its own books; a get of one succeeds and leaves the record alone.
bool is_kept_by_kel(Command command);

// A get whose answer is one of the VLAN words of the port's record.
template<u32 VlanWords::*Word>
int vlan_word_get(const net_device& /*dev*/, const dev_priv_t& port, u32& answer)
{
    answer = port.vlan.*Word;
    return 0;
}

} // namespace dax
