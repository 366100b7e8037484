// The kernel commands of VLANs, spanning tree and interface modes.
#include "bcm_dax/hwapi/rows.h"
#include "common/bit_list.h"

namespace dax {

namespace {

// The highest VLAN that KEL may offer to the operator.
constexpr u32 last_operator_vlan = 4093;

int pvid_get(const net_device& dev, u32& answer)
{
    answer = priv_of(dev)->vlan.pvid;
    return 0;
}

int outer_tpid_get(const net_device& dev, u32& answer)
{
    answer = priv_of(dev)->vlan.vlan_outer_tpid;
    return 0;
}

int inner_tpid_get(const net_device& dev, u32& answer)
{
    answer = priv_of(dev)->vlan.vlan_inner_tpid;
    return 0;
}

Answer set_rows(const Request& request)
{
    switch (request.command) {
    case Command::VlanNop8000:
    case Command::VlanNop8003:
    case Command::InterfaceNop12F05: return 0;
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::VlanIdFirst: return request.reply(VlanList::first_vlan);
    case Command::VlanIdLast: return request.reply(last_operator_vlan);
    case Command::VlanNop8003:
    case Command::VlanLearn: return 0;
    case Command::Pvid: return request.on_port(pvid_get, request.record());
    case Command::OuterTpid: return request.on_port(outer_tpid_get, request.record());
    case Command::InnerTpid: return request.on_port(inner_tpid_get, request.record());
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    switch (request.command) {
    case Command::InterfaceNop12F05: return 0;
    default: return not_mine;
    }
}

} // namespace

const FeatureRows vlan_rows = {set_rows, get_rows, del_rows};

} // namespace dax
