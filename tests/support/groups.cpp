#include "tests/support/groups.h"

#include "sim/sdk/trunk.h"

namespace dax::test {
namespace {

u32 tgid_of(Interface group)
{
    return priv_of(*sim::find_device(group.ifindex))->group.tgid;
}

void change_member(Interface group, Interface port, bool added)
{
    EXPECT_EQ(send_group_member(group, port, added), 0);
    Interfaces selected;
    Interfaces unselected;
    for (const bcm_trunk_member_t& member : sim::find_trunk(0, static_cast<int>(tgid_of(group)))->members) {
        const DeviceRef dev =
            device_by_mod_port(bcm_gport_modid(member.gport), static_cast<int>(bcm_gport_port(member.gport)));
        const bool waits = (member.flags & BCM_TRUNK_MEMBER_NO_EGRESS) && dev->ifindex != port.ifindex;
        (waits ? unselected : selected).push_back(*dev);
    }
    EXPECT_EQ(select_members(group, selected, unselected), 0);
}

} // namespace

int request_group(std::string_view name)
{
    std::vector<u8> record(name.begin(), name.end());
    record.push_back(0);
    return send_command(Entry::User, Command::GroupCreate, no_interface, record);
}

net_device& create_group(u32 tgid)
{
    const std::string name = "ag" + std::to_string(tgid);
    EXPECT_EQ(request_group(name), 0);
    net_device& group = device(name);
    rtnl_lock();
    dev_open(&group);
    rtnl_unlock();
    return group;
}

net_device& create_group(u32 tgid, const Interfaces& members)
{
    net_device& group = create_group(tgid);
    for (const Interface member : members)
        join_group(group, member);
    return group;
}

void join_group(Interface group, Interface port)
{
    change_member(group, port, true);
}

void leave_group(Interface group, Interface port)
{
    change_member(group, port, false);
}

int send_group_member(Interface group, Interface port, bool added)
{
    return set(Command::TrunkMember, no_interface,
               TrunkMemberRequest{group.ifindex, tgid_of(group), port.ifindex, added});
}

int select_members(Interface group, const Interfaces& selected, const Interfaces& unselected)
{
    return set(Command::Trunk, no_interface, trunk_request(tgid_of(group), group, selected, unselected));
}

TrunkSetRequest trunk_request(u32 tgid, Interface group, const Interfaces& selected, const Interfaces& unselected)
{
    TrunkSetRequest request{
        tgid, group.ifindex, {}, static_cast<u32>(selected.size()), static_cast<u32>(unselected.size())};
    Interfaces members = selected;
    members.insert(members.end(), unselected.begin(), unselected.end());
    for (size_t i = 0; i < std::min(members.size(), request.members.size()); ++i)
        request.members[i] = members[i].ifindex;
    return request;
}

int destroy_group(Interface group)
{
    return user_ioctl(Command::GroupDestroy, group);
}

} // namespace dax::test
