// The kernel commands of aggregation groups, stacking, port protection and uRPF.
#include "bcm_dax/core/core.h"
#include "bcm_dax/hwapi/rows.h"
#include "bcm_dax/route/route.h"
#include "bcm_dax/trunk/trunk.h"
#include "common/status.h"

namespace dax {

namespace {

int stack_member_forget(const StackMemberGone& gone)
{
    FAIL_IF(gone.member >= max_module_ids, Hwapi, "invalid stack member %u", gone.member);
    sys_info.stack_port_ifindex[gone.member] = 0;
    return 0;
}

Answer set_rows(const Request& request)
{
    switch (request.command) {
    case Command::Trunk: return bcm_dax_trunk_set(request.record());
    case Command::TrunkMember: return bcm_dax_trunk_member_port(request.record());
    case Command::TrunkMode: return bcm_dax_trunk_mode_set(request.record());
    case Command::TrunkLocalFirst: return bcm_dax_trunk_local_port_first_set(request.value());
    case Command::StackTrunk: return bcm_lom_hg_trunk_group_set(request.record());
    case Command::StackTrunkMode: return bcm_dax_hg_trunk_mode_set(request.record());
    case Command::StackTopology: return bcm_dax_device_stack_topology_set(request.optional_record());
    case Command::PortEncapsulation: return request.on_record(bcm_dax_port_encap_set, request.as<PortEncap>());
    case Command::GroupPassive: return bcm_dax_port_passive(request.optional_record());
    case Command::PortProtect: return request.on_record(bcm_dax_port_protect_set, request.value());
    case Command::Urpf: return request.on_device(bcm_dax_port_urpf_mode_set, request.record());
    case Command::StackNop8906: return 0;
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::StackMemberValid: return bcm_dax_stack_group_member_valid_get(request.record());
    case Command::PortStackSupport: return request.on_record(bcm_dax_port_stack_support, request.record());
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    switch (request.command) {
    case Command::Trunk: return bcm_dax_trunk_del(request.value());
    case Command::PortPassive: return request.on_device(bcm_dax_ap_passive, request.value());
    case Command::StackTopology: return stack_member_forget(request.record());
    default: return not_mine;
    }
}

} // namespace

const FeatureRows trunk_rows = {set_rows, get_rows, del_rows};

} // namespace dax
