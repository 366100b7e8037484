// CFM's start-up, and switching it on and off for the switch and for a port.
#include "bcm_dax/oam/cfm.h"
#include "bcm_dax/protocol/protocol.h"
#include "bcm_dax/trunk/trunk.h"
#include "sdk/port.h"

namespace dax {

bool m_bCfmEnable;

namespace {

// The first is set on the CPU port before the engine starts; its meaning is not known.
constexpr int port_control_oam_start = 16;
constexpr int port_control_cfm = 52;
constexpr int start_port = 0;

bool isRegisterInterrupt;

constexpr u32 state_word(bool enable)
{
    return enable ? kel_enabled : kel_disabled;
}

int switch_port_cfm(const dev_priv_t& port, bool enable)
{
    return bcm_port_control_set(port.swi_unit, port.swi_port, port_control_cfm, enable);
}

int start_engines()
{
    for (const int unit : units()) {
        bcm_port_control_set(unit, start_port, port_control_oam_start, 1);
        TRY_SDK(bcm_oam_init(unit), Oam, "bcm_oam_init failed.");
    }
    return 0;
}

int start_interfaces_disabled()
{
    const DeviceListGuard device_list;
    for (const net_device& dev : all_devices()) {
        if (is_local_port(dev)) {
            dev_priv_t& port = *priv_of(dev);
            TRY_SDK(switch_port_cfm(port, false), Oam, "port cfm disable fail.");
            port.cfm.cfm_lmep_active = 1;
            port.cfm.port_enable = kel_disabled;
        } else if (is_group(dev) && !is_port(dev)) {
            priv_of(dev)->cfm.ag_enable = kel_disabled;
        }
    }
    return 0;
}

int register_for_engine_events()
{
    if (isRegisterInterrupt)
        return 0;
    for (const int unit : units()) {
        TRY_SDK(bcm_oam_event_register(unit, BCM_OAM_ALL_EVENTS, RegisterFunc, nullptr), Oam,
                "bcm_oam_event_register failed. rc = %d", rv);
    }
    isRegisterInterrupt = true;
    return 0;
}

// The callback and the timer outlast a disable, so that KEL still hears of faults that clear.
int switch_cfm(bool enable)
{
    m_bCfmEnable = enable;
    if (enable) {
        TRY(register_for_engine_events());
        restart_one_second_timer();
    }
    bcm_cfm_not_check_stg_tx(enable);
    bcm_lom_protocol_enable_set(Protocol::CfmSlm, whole_switch, enable);
    bcm_lom_protocol_enable_set(Protocol::CfmSlr, whole_switch, enable);
    set_global_cfm_rules(enable);
    return 0;
}

enum class LtmRules { Follow, Stay };

// False when a member has no device, which ends the walk.
bool switch_group(const net_device& dev, bool enable, LtmRules ltm_rules)
{
    dev_priv_t& group = *priv_of(dev);
    group.cfm.ag_enable = state_word(enable);
    const char* const caller = __func__;
    const int walk = for_each_member_port(dev, [&](int unit, int port) {
        bcm_port_control_set(unit, port, port_control_cfm, enable);
        if (ltm_rules == LtmRules::Follow)
            bcm_dax_ltm_acl_set(enable, dev, ltm_index(unit, port));
        const DeviceRef member = device_by_unit_port(unit, port, caller);
        if (!member)
            return -1;
        priv_of(*member)->cfm.port_enable = state_word(enable);
        return 0;
    });
    return walk == 0;
}

// Whether the port's local MEPs have to follow.
bool switch_port(const net_device& dev, bool enable)
{
    dev_priv_t& port = *priv_of(dev);
    TRY_SDK_AS(false, switch_port_cfm(port, enable), Oam, "%s: port cfm set fail. rc = %d", dev.name, rv);
    bcm_dax_ltm_acl_set(enable, dev, ltm_index(port.swi_unit, port.swi_port));
    port.cfm.port_enable = state_word(enable);
    const u32 active = enable;
    return std::exchange(port.cfm.cfm_lmep_active, active) != active;
}

void rebuild_local_meps(u32 ifindex, bool send_ccms)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    for (const MaRecord& ma : m_lstCfm) {
        for (LmepRecord& mep : ma.lmeps) {
            if (mep.info.interface() != ifindex)
                continue;
            if (mep.info.interval != 0)
                mep.saved_interval = mep.info.interval;
            mep.info.interval = send_ccms ? mep.saved_interval : 0;
            // The set writes into its request, and then copies that onto this record.
            LocalMepInfo request = mep.info;
            bcm_lom_cfm_lmep_set(request);
        }
    }
}

template<typename Mep>
void release_endpoints_on(u32 ifindex, const List<Mep>& meps)
{
    for (Mep& mep : meps) {
        if (mep.info.interface() == ifindex)
            release_endpoint(mep);
    }
}

} // namespace

int bcm_lom_cfm_init()
{
    // Start-up goes on whatever the chips say, so what the commands rely on comes first.
    init_measurement();
    bcmCfmDataInit();
    forget_ccm_rule_ids();
    prepare_one_second_timer();

    TRY(start_engines());
    TRY(start_interfaces_disabled());
    bcm_lom_protocol_enable_set(Protocol::CfmReserved, whole_switch, false);
    return switch_cfm(false);
}

int bcm_lom_cfm_global_enable_set(const u32* enable)
{
    return enable ? switch_cfm(*enable == kel_enabled) : -1;
}

int _bcm_lom_cfm_enable_set(const net_device& dev, bool enable)
{
    if (is_group(dev) ? switch_group(dev, enable, LtmRules::Follow) : is_local_port(dev) && switch_port(dev, enable))
        rebuild_local_meps(dev.ifindex, enable);
    return 0;
}

int _bcm_lom_cfm_disable_set(const net_device& dev)
{
    if (is_group(dev)) {
        switch_group(dev, false, LtmRules::Stay);
    } else if (is_local_port(dev)) {
        TRY_SDK(switch_port_cfm(*priv_of(dev), false), Oam, "port cfm disable fail.");
        priv_of(dev)->cfm.port_enable = kel_disabled;
    }

    const SdkMutexGuard lock(m_ulCfmSemMa);
    for (const MaRecord& ma : m_lstCfm) {
        release_endpoints_on(dev.ifindex, ma.lmeps);
        release_endpoints_on(dev.ifindex, ma.rmeps);
    }
    return 0;
}

int bcm_lom_port_cfm_enable_set(const net_device* dev, u32 enable)
{
    if (!dev || (is_port(*dev) && priv_of(*dev)->cfm.port_enable == enable) ||
        (is_group(*dev) && priv_of(*dev)->cfm.ag_enable == enable))
        return 0;
    return _bcm_lom_cfm_enable_set(*dev, enable == kel_enabled);
}

int bcm_lom_port_cfm_enable_get(const net_device& dev, u32& state)
{
    if (is_local_port(dev))
        state = priv_of(dev)->cfm.port_enable;
    return 0;
}

} // namespace dax
