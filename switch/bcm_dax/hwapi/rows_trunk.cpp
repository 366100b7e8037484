// The kernel commands of aggregation groups, stacking, port protection and uRPF.
#include "bcm_dax/core/core.h"
#include "bcm_dax/hwapi/rows.h"
#include "common/status.h"

namespace dax {

namespace {

// Record of the command that takes a member out of the stack's topology.
struct StackMemberGone {
    u32 unused;
    u32 member;
};
static_assert(sizeof(StackMemberGone) == 8);

int stack_member_forget(const StackMemberGone& gone)
{
    FAIL_IF(gone.member >= max_module_ids, Hwapi, "invalid stack member %u", gone.member);
    sys_info.stack_port_ifindex[gone.member] = 0;
    return 0;
}

Answer set_rows(const Request& request)
{
    switch (request.command) {
    case Command::StackNop8906: return 0;
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    switch (request.command) {
    case Command::StackTopology: return stack_member_forget(request.record());
    default: return not_mine;
    }
}

} // namespace

const FeatureRows trunk_rows = {set_rows, get_rows, del_rows};

} // namespace dax
