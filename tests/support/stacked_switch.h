#pragma once

#include "bcm_dax/core/core.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/trunk/trunk.h"
#include "common/lock.h"
#include "tests/support/fixture.h"

namespace dax::test {

// Member 1 of a stack: member 2, with its ports eth2101 and up, lies behind eth1148 on unit 1.
class StackedSwitch : public TwoChipSwitch {
protected:
    static constexpr u32 other_member = 2;
    static constexpr const char* stack_port = "eth1148";

    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        ASSERT_EQ(set(Command::PortDevice, no_interface, RemoteMemberRequest{.member = other_member}), 0);
        bring_up({"eth1101", "eth1102", "eth1125", stack_port});

        ASSERT_EQ(set(Command::PortEncapsulation, stack_port, PortEncap::Stacking), 0);
        const StackTopologyRequest route{ifindex_of(stack_port), other_member};
        ASSERT_EQ(set(Command::StackTopology, no_interface, route), 0);

        const RtnlGuard rtnl;
        dev_open(&device("eth2130"));
    }

    static sim::ModulePort module_port(std::string_view name)
    {
        return {static_cast<int>(record_of(name).swi_modid), record_of(name).swi_port};
    }
};

} // namespace dax::test
