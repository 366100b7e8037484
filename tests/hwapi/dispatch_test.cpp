// The central dispatch's table, as the features' rows make it up.
#include "bcm_dax/hwapi/rows.h"
#include "sim/kernel/scheduler.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

using Dispatch = TwoChipSwitch;

constexpr std::pair<Answer (*FeatureRows::*)(const Request&), const char*> dispatch_entries[] = {
    {&FeatureRows::set, "set"}, {&FeatureRows::get, "get"}, {&FeatureRows::del, "del"}};

// The features that answer a command on one entry. Each that does runs its handler, here without an interface and
// with a zeroed record, as any caller may send it.
std::vector<std::string> claims(Answer (*FeatureRows::*entry)(const Request&), Command command)
{
    std::vector<u8> record(64 * 1024);
    std::vector<std::string> features;
    for (const NamedFeatureRows& feature : all_feature_rows) {
        const Answer answer = sim::run_command("a hwapi command", [&] {
            return (feature.rows->*entry)(Request{command, no_interface, record.data()});
        });
        if (answer)
            features.emplace_back(feature.feature);
        sim::settle();
    }
    return features;
}

// The dispatch asks the features in turn and takes the first answer, so a second row would never be reached.
TEST_F(Dispatch, NoTwoFeaturesAnswerTheSameCommand)
{
    std::set<Command> commands;
    for (const CommandName& name : command_names)
        commands.insert(name.command);
    size_t claimed = 0;
    for (const auto& [entry, entry_name] : dispatch_entries) {
        for (const Command command : commands) {
            const std::vector<std::string> features = claims(entry, command);
            EXPECT_LE(features.size(), 1U)
                << entry_name << sim::format(" %#x: ", number_of(command)) << testing::PrintToString(features);
            claimed += features.size();
        }
    }
    EXPECT_GT(claimed, 400U) << "the walk reaches the rows";
}

} // namespace
} // namespace dax::test
