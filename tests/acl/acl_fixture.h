/*
 * Gives the ACL tests short makers for rules and frames, and a two-chip switch that tells a test's
 * own rules from those of the start-up.
 */
#pragma once

#include "tests/support/rules.h"

namespace dax::test {

using sim::Action;
using sim::Field;

inline AclRuleRec rule(RuleType type = RuleType::MacIpv4, u32 number = 1, s32 priority = 10)
{
    return AclRuleRec::of(type, priority, number);
}

inline Frame udp_frame(u16 port = 2000)
{
    return ethernet().ipv4().udp(1000, port);
}

// Two ports of the first chip and one of the second are up.
class AclSwitch : public TwoChipSwitch {
protected:
    void SetUp() override
    {
        TwoChipSwitch::SetUp();
        bring_up({"eth1101", "eth1102", "eth1125"});
        // new_rules skips this many entries, so once a test has deleted a start-up rule its answer
        // is one short.
        for (const int unit : {0, 1})
            m_system_rules[unit] = sim::installed_rules(unit).size();
    }

    static bool passes(const Frame& frame, std::string_view port = "eth1101")
    {
        // One port that sends the frame is enough.
        return !receive(port, frame).out.empty();
    }

    // Those installed since the start-up.
    std::vector<sim::Rule> new_rules(int unit = 0) const
    {
        const std::vector<sim::Rule> rules = sim::installed_rules(unit);
        return {rules.begin() + static_cast<std::ptrdiff_t>(m_system_rules[unit]), rules.end()};
    }

private:
    std::array<size_t, 2> m_system_rules{};
};

} // namespace dax::test
