#include "tests/support/groups.h"

namespace dax::test {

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

int destroy_group(Interface group)
{
    return user_ioctl(Command::GroupDestroy, group);
}

} // namespace dax::test
