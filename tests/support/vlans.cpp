/*
 * Sends VLAN and spanning-tree commands for the tests. The functions that return int hand back the
 * driver's status, for tests that expect a refusal; the void ones check it with EXPECT_EQ, so a
 * failure is recorded with the VLAN's number and the test runs on.
 */
#include "tests/support/vlans.h"

#include <cstring>

namespace dax::test {

int send_vlan_members(Entry entry, const VlanList& vlans, const Interfaces& members, const Interfaces& untagged)
{
    // Room for the header comes first, so that words.size() already gives the offset of the first
    // port list.
    std::vector<u32> words(sizeof(VlanPortRequest) / sizeof(u32));
    const auto append = [&](const Interfaces& ports) {
        // The offset is in bytes from the record's start and must be taken before the ports are
        // pushed.
        const VlanPortRequest::Ports place{static_cast<u32>(ports.size()),
                                           static_cast<u32>(words.size() * sizeof(u32))};
        for (const Interface& port : ports)
            words.push_back(port.ifindex);
        return place;
    };
    // Braces are evaluated left to right, so the members are laid down before the untagged ports:
    // with two members, the untagged list starts 8 bytes after theirs.
    const VlanPortRequest request{vlans, vlans, append(members), append(untagged)};
    std::memcpy(words.data(), &request, sizeof(request));
    return send_command(entry, Command::VlanMembers, no_interface,
                        {reinterpret_cast<u8*>(words.data()), words.size() * sizeof(u32)});
}

int map_instance(const VlanList& vlans)
{
    return set(Command::StgMap, no_interface, StgRequest{.vlans = vlans});
}

int unmap_instance(const VlanList& vlans)
{
    return set(Command::StgUnmap, no_interface, StgRequest{.vlans = vlans});
}

int set_stp_state(Interface interface, const VlanList& instance, StpState state)
{
    return set(Command::StgState, no_interface,
               StgRequest{.state = state, .ifindex = interface.ifindex, .vlans = instance});
}

void create_vlan(u32 vlan, const Interfaces& tagged, const Interfaces& untagged)
{
    EXPECT_EQ(set(Command::Vlans, no_interface, vlan_list({vlan})), 0) << "VLAN " << vlan;
    add_to_vlan(vlan, tagged, untagged);
}

void add_to_vlan(u32 vlan, const Interfaces& tagged, const Interfaces& untagged)
{
    // The request names an untagged port twice, as a member and as untagged; callers pass it in
    // `untagged` alone.
    Interfaces members = tagged;
    members.insert(members.end(), untagged.begin(), untagged.end());
    EXPECT_EQ(send_vlan_members(Entry::Set, vlan_list({vlan}), members, untagged), 0) << "VLAN " << vlan;
}

void remove_from_vlan(u32 vlan, const Interfaces& ports)
{
    EXPECT_EQ(send_vlan_members(Entry::Del, vlan_list({vlan}), ports), 0) << "VLAN " << vlan;
}

void delete_vlan(u32 vlan)
{
    EXPECT_EQ(del(Command::Vlans, no_interface, vlan_list({vlan})), 0) << "VLAN " << vlan;
}

} // namespace dax::test
