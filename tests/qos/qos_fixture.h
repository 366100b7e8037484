// What the tests of this folder share.
#pragma once

#include "bcm_dax/qos/qos.h"
#include "sim/kel/interface.h"
#include "sim/sdk/rate.h"
#include "tests/support/groups.h"
#include "tests/support/rules.h"

namespace dax::test {

// Three ports in VLANs 10 and 11; eth1125 is on the second chip.
class Qos : public TwoChipSwitch {
protected:
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        bring_up({"eth1101", "eth1102", "eth1125"});
        for (const u32 vlan : {10, 11})
            create_vlan(vlan, {"eth1101", "eth1102", "eth1125"});
    }
};

// A little less than 8 kbit, which is a burst of one kbyte.
inline Frame large_frame(u16 vlan, u8 cos = 0, const Mac& destination = peer_mac)
{
    return ethernet(destination).tag(vlan, cos).type(0x88b5).pad_to(990);
}

// How many of ten frames that arrive at once leave through any port.
inline int passing(std::string_view port, const Frame& frame)
{
    int passed = 0;
    for (int i = 0; i < 10; ++i)
        passed += !receive(port, frame).out.empty();
    return passed;
}

} // namespace dax::test
