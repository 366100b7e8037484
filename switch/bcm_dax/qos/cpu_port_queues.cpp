// The map that would give a port a CPU queue of its own for a type. No command fills it.
#include "bcm_dax/qos/cpu_car.h"

namespace dax {
namespace {

// Entry for one protocol. The lookups and the dumps ask for valid alone; the start-up pass wants
// active as well.
struct ProtocolMapping {
    u8 valid;
    u8 active;
    CpuCarType type;
};

// A queue of 0 is a real queue, so an empty entry can be told only by valid.
struct QueueMapping {
    u32 valid;
    u32 queue;
};

// Indexed by protocol, while the queue map goes by unit, port and CAR type. This table is what
// leads from the one numbering to the other.
constinit ProtocolMapping m_stSysacl2CpcarTypeMapping[protocol_count]{};
constinit QueueMapping m_stPort2CpuQMapping[max_units][max_chip_ports][cpu_car_types]{};
// Indexed by protocol and not by CAR type; 0 means that the port has no ACL for it.
constinit u32 m_ulPort2CpuQAclId[max_units][max_chip_ports][protocol_count]{};

// Both ranges start at 0 and exclude their end, so negative numbers are refused too. The tables
// are indexed without further checks, which makes this test a precondition.
constexpr bool is_chip_port(int unit, int port)
{
    return Range(0, max_units).contains(unit) && Range(0, max_chip_ports).contains(port);
}

// Checks nothing: unit, port and type must be in range already. An entry that is not valid is
// returned all the same.
const QueueMapping& mapping_of(int unit, int port, CpuCarType type)
{
    return m_stPort2CpuQMapping[unit][port][static_cast<u32>(type)];
}

// The dumps call this first, as it is their only range check before they index the tables.
int begin_dump(int unit, int port)
{
    FAIL_IF(!is_chip_port(unit, port), CpuPro, "Error, parameter is invalid, unit=%d, bcmport=%d", unit, port);
    kel_printf("\r\nUNIT: %d, BCMPORT: %d\r\n", unit, port);
    return 0;
}

} // namespace

// Refuses each request with -1. The null test has to stay in front, because the message itself
// reads the request.
int bcm_lom_cpu_protect_car_port2cpuq_mapping_set(u32 /*ifindex*/, const TypeCos* request)
{
    FAIL_IF(!request, CpuPro, "Error, parameter is invalid, stTypeCos=%p", request);
    DAX_ERR(CpuPro, "Error, parameter is invalid, QueueId=%lu, type=%d", request->queue, request->ulType);
    return -1;
}

int bcm_lom_cpu_protect_car_port2cpuq_mapping_get(const net_device* dev, const TypeCos* request)
{
    FAIL_IF(!dev || !request, CpuPro, "Error, parameter is invalid, dev=%p, stTypeCos=%p", dev, request);
    DAX_ERR(CpuPro, "Error, parameter is invalid, type=%d", request->ulType);
    return -1;
}

// Sets type only when it returns true; on false the caller's value is unchanged.
bool bcm_dax_port2cpuq_sysacl_check(Protocol protocol, CpuCarType& type)
{
    const auto index = static_cast<u32>(protocol);
    if (index >= protocol_count || !m_stSysacl2CpcarTypeMapping[index].valid)
        return false;
    type = m_stSysacl2CpcarTypeMapping[index].type;
    return true;
}

int bcm_dax_port2cpuq_queueid_get(int unit, int port, CpuCarType type)
{
    // The order counts: mapping_of indexes the table, so it may run only after the port and the
    // type have passed.
    if (!is_chip_port(unit, port) || static_cast<u32>(type) >= cpu_car_types || !mapping_of(unit, port, type).valid)
        return -1;
    const u32 queue = mapping_of(unit, port, type).queue;
    DAX_NOTICE(CpuPro, "unit=%d, bcmport=%d, type=%d, queueid=%u", unit, port, type, queue);
    return static_cast<int>(queue);
}

// Looks for an ACL that another port already has for the protocol and its queue. If port 5 asks,
// and port 9 has ACL 300 and the same queue, the answer is 300. The first such device ends the
// search.
int bcm_dax_port2cpuq_aclid_get(int unit, int port, Protocol protocol, u32* acl_id)
{
    const auto index = static_cast<u32>(protocol);
    FAIL_IF(!is_chip_port(unit, port) || index >= protocol_count || !acl_id, CpuPro,
            "Error, parameter is invalid, unit=%d, bcmport=%d, type=%d, aclidptr=%p", unit, port, protocol, acl_id);
    const CpuCarType type = m_stSysacl2CpcarTypeMapping[index].type;
    for (const net_device& dev : all_devices()) {
        const dev_priv_t* const other = local_port_of(dev);
        if (!other || (other->swi_unit == unit && other->swi_port == port))
            continue;
        const u32 id = m_ulPort2CpuQAclId[other->swi_unit][other->swi_port][index];
        // The id is tested first, since 0 marks a port without an ACL. The queues are then
        // compared as they stand, without looking at valid.
        if (id != 0 && mapping_of(other->swi_unit, other->swi_port, type).queue == mapping_of(unit, port, type).queue) {
            *acl_id = id;
            DAX_NOTICE(CpuPro, "unit=%d, bcmport=%d, type=%d, aclid=%lu", other->swi_unit, other->swi_port, protocol,
                       id);
            break;
        }
    }
    // Also 0 when nothing was found, so a caller that must know the difference has to preset
    // acl_id.
    return 0;
}

// Visits the remaining ports after a failure; a nonzero result does not tell which port failed.
int bcm_dax_port2cpuq_port_traversal(Protocol protocol, bool enable)
{
    int status = 0;
    for (const net_device& dev : all_devices()) {
        if (is_local_port(dev))
            status |= bcm_lom_protocol_enable_set(protocol, dev.ifindex, enable);
    }
    return status;
}

int bcm_lom_cpucar_port2cpuq_acl_init()
{
    int status = 0;
    for (const net_device& dev : all_devices()) {
        const dev_priv_t* const port = local_port_of(dev);
        // The port is tested in the loop condition, so a device that is no local port gets no
        // rounds at all.
        for (u32 protocol = 0; port && protocol < protocol_count; ++protocol) {
            const auto [valid, active, type] = m_stSysacl2CpcarTypeMapping[protocol];
            // The table is signed, and -1 for a type without a queue becomes 4294967295 here. Such
            // a type therefore differs from any real queue. The table must be filled before this
            // runs.
            const u32 global_queue = g_iCpcarPktType2Queue[static_cast<u32>(type)];
            // Only a port whose queue differs from the global one needs a rule of its own; the
            // rest are served by the global mapping.
            if (valid && active && mapping_of(port->swi_unit, port->swi_port, type).queue != global_queue)
                status |= bcm_lom_protocol_enable_set(Protocol{protocol}, dev.ifindex, true);
        }
    }
    return status;
}

int bcm_cpucar_cosmapping_show(int unit, int port)
{
    TRY(begin_dump(unit, port));
    for (const u32 type : protocol_car_types) {
        if (const QueueMapping& mapping = mapping_of(unit, port, CpuCarType{type}); mapping.valid)
            kel_printf("\r\ncpcartype %d: queueid=%d\r\n", type, mapping.queue);
    }
    return 0;
}

// Reads two tables with the same protocol index: the CAR type is common to all ports, the ACL id
// belongs to this one.
int bcm_cpucar_aclid_show(int unit, int port)
{
    TRY(begin_dump(unit, port));
    for (const u32 protocol : Range(0U, protocol_count)) {
        if (const ProtocolMapping& mapping = m_stSysacl2CpcarTypeMapping[protocol]; mapping.valid) {
            kel_printf("\r\nsysacltype %d: cpcartype=%u, aclid=%lu\r\n", protocol, mapping.type,
                       m_ulPort2CpuQAclId[unit][port][protocol]);
        }
    }
    return 0;
}

} // namespace dax
