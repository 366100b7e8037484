// Loss and delay measurement: a pair of rules gives the engine the frames that pass a local MEP's port each way.
#include "bcm_dax/acl/acl.h"
#include "bcm_dax/oam/cfm.h"
#include "sdk/soc.h"

namespace dax {
namespace {

// The values index acl_ids, and direction_count gives its size.
enum Direction : u32 { transmitted, received, direction_count };

struct MeasurementRecord {
    ListLink<MeasurementRecord> link;
    EndpointId endpoint;
    std::array<u32, direction_count> acl_ids;
};

// Only the MEP commands use these two.
constinit List<MeasurementRecord> m_lmep_acl{};

// By MEP id, whatever the MA. A MEP keeps its counters when it is rebuilt or made again.
constexpr u16 no_counters = 0xffff;
// Needs init_measurement before use: the array starts as zeros, and 0 would read as a counter base
// that is already assigned. The index is not checked, so callers keep MEP ids below
// measured_mep_ids.
std::array<u16, measured_mep_ids> lm_counters_index;

MeasurementRecord* find_record(EndpointId endpoint)
{
    return m_lmep_acl.find([&](const MeasurementRecord& record) { return record.endpoint == endpoint; });
}

void add_engine_actions(fp_rule_param_t& rule, const bcm_oam_endpoint_info_t& endpoint, Direction direction)
{
    using A = FpAction;
    using F = FpActions;
    const bool measures_loss = endpoint.flags & BCM_OAM_ENDPOINT_LOSS_MEASUREMENT;
    rule.with(A::OamTx, &F::OamTx, direction == transmitted)
        .with(A::OamUpMep, &F::OamUpMep, 0)
        .with(A::OamDmEnable, &F::OamDmEnable, (endpoint.flags & BCM_OAM_ENDPOINT_DELAY_MEASUREMENT) != 0)
        .with(A::OamLmEnable, &F::OamLmEnable, measures_loss)
        .with(A::OamLmepEnable, &F::OamLmepEnable, 1)
        .with(A::OamLmepMdl, &F::OamLmepMdl, endpoint.level);
    if (!measures_loss)
        return;

    // The first measured build stores the base found in the endpoint, and later ones reuse it.
    // describe_local_endpoint does not ask for loss counters again once has_lm_counters is true,
    // so the endpoint's own field cannot be relied on then. The rule for received frames finds
    // what the one for transmitted frames stored.
    u16& counters = lm_counters_index[endpoint.name];
    if (counters == no_counters)
        counters = static_cast<u16>(endpoint.lm_counter_base);
    rule.with(A::OamLmBasePtr, &F::OamLmBasePtr, counters)
        .with(A::OamServicePriMappingPtr, &F::OamServicePriMappingPtr, endpoint.priority_map_id);
}

int install_rule(const bcm_oam_endpoint_info_t& endpoint, const dev_priv_t& port, Direction direction, u32& acl_id)
{
    const Owned<fp_rule_param_t> rule = new_fp_rule(Tag::Oam, FpStage::Ingress, RuleType::Sla);
    FAIL_IF(!rule, Oam, "acl_rule is NULL...");
    rule->match_outer_vlan(endpoint.vlan);
    // Both rules act at ingress. Transmitted frames are recognised by the port they are bound for,
    // whichever port of the unit they enter by; received ones by the port they come from.
    if (direction == transmitted)
        rule->match_dst_port(port.swi_modid, port.swi_port).match_in_ports(port.swi_unit, soc_pbmp_all(port.swi_unit));
    else
        rule->match_src_port(port.swi_modid, port.swi_port);
    add_engine_actions(*rule, endpoint, direction);

    const int status = bcm_dax_acl_rule_set(*rule);
    // Stored before the status is checked, so the record keeps whatever id the rule was given.
    acl_id = rule->acl_id;
    FAIL_IF(status != 0, Oam, "acl set error. i = %d", direction);
    return 0;
}

} // namespace

void init_measurement()
{
    lm_counters_index.fill(no_counters);
    m_lmep_acl = {};
}

bool has_lm_counters(u16 mep_id)
{
    return lm_counters_index[mep_id] != no_counters;
}

int bcm_lom_cfm_acl_set(const bcm_oam_endpoint_info_t& endpoint, const net_device& dev)
{
    if (!is_local_port(dev))
        return 0;
    if (!(endpoint.flags & (BCM_OAM_ENDPOINT_DELAY_MEASUREMENT | BCM_OAM_ENDPOINT_LOSS_MEASUREMENT))) {
        DAX_NOTICE(Oam, "do not set acl .");
        return 0;
    }
    const dev_priv_t& port = *priv_of(dev);
    const EndpointId id = {port.swi_unit, endpoint.id};
    if (find_record(id)) {
        DAX_NOTICE(Oam, "acl exist");
        return 0;
    }

    MeasurementRecord* const record = allocate<MeasurementRecord>(Tag::Oam).release();
    if (!record)
        return -1;
    record->endpoint = id;
    // Listed before the rules are installed: if the second fails, the record still holds the first
    // one's id for bcm_lom_cfm_acl_del.
    m_lmep_acl.push_back(*record);
    for (const Direction direction : {transmitted, received})
        TRY(install_rule(endpoint, port, direction, record->acl_ids[direction]));
    return 0;
}

int bcm_lom_cfm_acl_del(EndpointId endpoint)
{
    MeasurementRecord* const record = find_record(endpoint);
    if (!record)
        return 0;
    // A failed delete does not stop the other one. The record goes only when neither failed, and
    // otherwise keeps the ids for another attempt.
    int status = 0;
    for (u32& acl_id : record->acl_ids) {
        if (acl_id != 0)
            status |= bcm_dax_acl_rule_delete(acl_id);
    }
    if (status == 0) {
        m_lmep_acl.remove(*record);
        destroy(*record);
    }
    return status;
}

} // namespace dax
