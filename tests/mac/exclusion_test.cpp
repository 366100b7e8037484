// The MAC exclusion option.
#include "bcm_dax/workaround/workaround.h"
#include "common/config.h"
#include "tests/support/macs.h"

namespace dax::test {
namespace {

class MacExclusion : public OneChipSwitch {
protected:
    void SetUp() override
    {
        OneChipSwitch::SetUp();
        bring_up({"eth1101", "eth1102"});
    }

    static void drop_everything_on(const char* port)
    {
        AclGroupDesc acl = AclGroupDesc::ingress(ifindex_of(port));
        AclRuleRec rule = AclRuleRec::of(RuleType::Mac, 1).drop();
        ASSERT_EQ(bcm_dax_acl_set(acl, rule), 0);
    }

    static std::vector<MacAddress> listed()
    {
        std::vector<MacAddress> macs;
        for (const MacEntry& entry : dump_macs())
            macs.push_back(entry.mac);
        return macs;
    }

    static char stored_setting()
    {
        char value = 0;
        dax_config_get(dax_config_file, "mac_exclude_set", &value, 1);
        return value;
    }
};

TEST_F(MacExclusion, WhileItIsOffADroppedStationIsListed)
{
    EXPECT_EQ(stored_setting(), 'n');
    drop_everything_on("eth1101");
    EXPECT_EQ(announce("eth1101", station(1)), dropped());
    EXPECT_THAT(listed(), ElementsAre(station(1)));
}

TEST_F(MacExclusion, ThirtyDroppedStationsAreHiddenUntilItIsSetAgain)
{
    ASSERT_EQ(set(Command::MacExclude, no_interface, 5), 0);
    EXPECT_EQ(stored_setting(), 'y');
    drop_everything_on("eth1101");
    announce("eth1102", station(100));
    for (u32 n = 0; n <= 30; ++n) {
        ASSERT_EQ(announce("eth1101", station(n)), trapped_on(1));
        announce("eth1101", station(n));
    }
    EXPECT_THAT(listed(), ElementsAre(station(30), station(100)));

    ASSERT_EQ(set(Command::MacExclude, no_interface, 1), 0);
    EXPECT_EQ(listed().size(), 32U);

    ASSERT_EQ(set(Command::MacExclude, no_interface, 0), 0);
    EXPECT_EQ(stored_setting(), 'n');
    announce("eth1101", station(1));
    EXPECT_EQ(listed().size(), 32U);
}

TEST_F(MacExclusion, OnlyPlainDropsOfMacRulesAreAdjusted)
{
    using namespace acl_action;
    const auto adjusted = [](FpTemplate tmplt, u32 flags) {
        AclActions actions{.flags = flags, .cos = 5};
        wa_mac_russia_acl_set(tmplt, actions);
        return std::pair(actions.flags, actions.cos);
    };
    ASSERT_EQ(set(Command::MacExclude, no_interface, 1), 0);
    EXPECT_EQ(adjusted(FP_TMPLT_IFP_MAC_TR, DROP | DNSW_CPU), std::pair(DROP | COPY_TO_CPU | CPU_COSQ, 1U));
    EXPECT_EQ(adjusted(FP_TMPLT_IFP_IP_D, DROP), std::pair(DROP, 5U));
    EXPECT_EQ(adjusted(FP_TMPLT_IFP_MAC, NO_DROP), std::pair(NO_DROP, 5U));
    EXPECT_EQ(adjusted(FP_TMPLT_IFP_MAC, DROP | COPY_TO_CPU), std::pair(DROP | COPY_TO_CPU, 5U));

    ASSERT_EQ(dax_config_set(dax_config_file, "mac_exclude_set", "n"), 0);
    EXPECT_EQ(adjusted(FP_TMPLT_IFP_MAC, DROP), std::pair(DROP, 5U));
}

} // namespace
} // namespace dax::test
