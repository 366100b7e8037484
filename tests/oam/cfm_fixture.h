// CFM objects as KEL describes them, and a two-chip switch with CFM on.
#pragma once

#include "bcm_dax/oam/oam.h"
#include "sim/sdk/oam.h"
#include "tests/support/groups.h"
#include "tests/support/rules.h"

namespace dax::test {

inline constexpr u32 service_vlan = 10;
inline constexpr u32 service_level = 5;
inline constexpr u32 every_second = 4;
inline constexpr MacAddress mep_mac = {0x02, 0, 0, 0, 0, 0xcc};

// The CPU queues of CCMs and of the other messages, on chips with 48.
inline constexpr int ccm_queue = 6;
inline constexpr int message_queue = 4;

inline MaInfo ieee_ma(u8 index = 1)
{
    MaInfo ma{};
    ma.key = {7, index};
    ma.level = service_level;
    ma.interval = every_second;
    ma.vlan = service_vlan;
    ma.priority = 3;
    ma.maid = {4, 2, 'm', 'd', 2, 1, index};
    return ma;
}

inline MaInfo itu_ma(u8 index = 1)
{
    MaInfo ma = ieee_ma(index);
    ma.maid = {0, 0, 0, 1, index};
    return ma;
}

inline LocalMepInfo local_mep(const MaInfo& ma, u16 id, Interface interface)
{
    LocalMepInfo mep{};
    mep.ma = ma.key;
    mep.mep_id = id;
    mep.ifindex = interface.ifindex;
    mep.interval = ma.interval;
    return mep;
}

inline LocalMepInfo measured(LocalMepInfo mep)
{
    mep.performance_monitoring = kel_enabled;
    return mep;
}

inline RemoteMepInfo remote_mep(const MaInfo& ma, u16 id, Interface interface)
{
    RemoteMepInfo mep{};
    mep.ma = ma.key;
    mep.mep_id = id;
    mep.ifindex = interface.ifindex;
    mep.interval = ma.interval;
    mep.vlan = ma.vlan;
    mep.level = ma.level;
    return mep;
}

// The CCM that this MEP would send, if its MA were `ma`.
inline Frame ccm(const MaInfo& ma, u8 mep_id, std::optional<u16> inner_vlan = {})
{
    Frame message = {static_cast<u8>(ma.level << 5), 1, static_cast<u8>(ma.interval), 70, 0, 0, 0, 1, 0, mep_id};
    message.insert(message.end(), ma.maid.begin(), ma.maid.end());
    FrameBuilder frame = ethernet(MacAddress{0x01, 0x80, 0xc2, 0, 0, static_cast<u8>(0x30 + ma.level)}, peer_mac);
    frame.tag(static_cast<u16>(ma.vlan));
    if (inner_vlan)
        frame.tag(*inner_vlan);
    return frame.type(0x8902).payload(message).pad_to(97);
}

inline bcm_oam_endpoint_info_t endpoint_of(int unit, u16 mep_id)
{
    for (const auto& [id, endpoint] : sim::oam_state[unit].endpoints) {
        if (endpoint.name == mep_id)
            return endpoint;
    }
    ADD_FAILURE() << "unit " << unit << " has no endpoint for MEP " << mep_id;
    return {};
}

class CfmSwitch : public TwoChipSwitch {
protected:
    // One port of each chip, and a third.
    static constexpr const char* near = "eth1101";
    static constexpr const char* far = "eth1125";
    static constexpr const char* other = "eth1102";

    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        bring_up({near, far, other});
        create_vlan(service_vlan, {near, far, other});
        ASSERT_EQ(set(Command::StackCpuMac, no_interface, mep_mac), 0);
        ASSERT_EQ(set(Command::CfmEnable, no_interface, kel_enabled), 0);
        for (const char* port : {near, far})
            ASSERT_EQ(set(Command::CfmPortEnable, port, kel_enabled), 0);
        // From here on, whole seconds end between two passes.
        sim::advance(1100ms);
        sim::clear_events();
    }

    static int add(const MaInfo& ma) { return set(Command::CfmMa, no_interface, ma); }
    static int add(const LocalMepInfo& mep) { return set(Command::CfmLocalMep, no_interface, mep); }
    static int add(const RemoteMepInfo& mep) { return set(Command::CfmRemoteMep, no_interface, mep); }
    static int remove(const MaInfo& ma) { return del(Command::CfmMa, no_interface, ma); }
    static int remove(const LocalMepInfo& mep) { return del(Command::CfmLocalMep, no_interface, mep); }
    static int remove(const RemoteMepInfo& mep) { return del(Command::CfmRemoteMep, no_interface, mep); }

    // Stops at the first failure.
    template<typename... Objects>
    static int add_all(const Objects&... objects)
    {
        return (... || (add(objects) != 0)) ? -1 : 0;
    }
};

} // namespace dax::test
