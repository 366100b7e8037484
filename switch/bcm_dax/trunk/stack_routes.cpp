// Which way each chip sends the frames for another module. A stack member owns the module ids of two chips.
#include "bcm_dax/trunk/internal.h"
#include "sdk/stack.h"

namespace dax {

namespace {

// The unit without the stacking port goes through the other one. Answers with the SDK's results, or-ed.
int route_member(u32 member, int stack_unit, bcm_gport_t stack_port, bcm_gport_t chip_link)
{
    if (dax_switch_num_get() == 1)
        return bcm_stk_modport_set(0, member, stack_port);
    int status = 0;
    for (const int unit : {stack_unit, 1 - stack_unit}) {
        for (const int remote_unit : Range<int>(0, max_units))
            status |=
                bcm_stk_modport_set(unit, module_id(remote_unit, member), unit == stack_unit ? stack_port : chip_link);
    }
    return status;
}

} // namespace

int bcm_stack_topology_set()
{
    const DaxInfo& board = *dax_get();
    if (!board.mod_port_map)
        return -1;
    for (const ModPortMap& row : std::span(board.mod_port_map, board.mod_port_map_count))
        TRY_SDK_AS(rv, bcm_stk_modport_set(row.unit, module_id(row.peer_chip), row.chip_port), Port,
                   "bcm_stk_modport_set error, rv = %d\r\n\n", rv);
    return 0;
}

int bcm_dax_device_stack_topology_set(const StackTopologyRequest* request)
{
    FAIL_IF(!request || request->port_ifindex == 0 || request->member >= max_module_ids, Port, "param error");
    bcm_trunk_chip_info_t trunks{};
    TRY_CALL(bcm_trunk_chip_info_get(0, &trunks), Port);

    DAX_NOTICE(Port, "KEL UNIT %d", request->member);
    const DeviceRef dev = device_by_index(request->port_ifindex);
    FAIL_IF(!dev || !priv_of(*dev), Port, "dev is NULL");
    DAX_NOTICE(Port, "dev name is %s", dev->name);
    const dev_priv_t& port = *priv_of(*dev);
    const bcm_gport_t gport = bcm_gport(BCM_GPORT_LOCAL, port.swi_port);
    DAX_NOTICE(Port, "port unit %d gport 0x%x", port.swi_unit, gport);

    TRY_SDK(route_member(request->member, port.swi_unit, gport, bcm_gport_trunk(trunks.first_higig_id)), Port,
            "mod port set error %s", bcm_errmsg(rv));
    sys_info.stack_port_ifindex[request->member] = request->port_ifindex;
    return 0;
}

} // namespace dax
