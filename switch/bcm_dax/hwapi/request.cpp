#include "bcm_dax/hwapi/request.h"

#include "common/log.h"

namespace dax {

bool Request::find_device(const char* caller)
{
    if (ifindex != 0)
        device = device_by_index(ifindex, caller);
    return ifindex == 0 || device;
}

bool Request::find_device_for_set(const char* caller)
{
    return find_device(caller) || command == Command::PortDevice;
}

bool Request::find_device_for_get(const char* caller)
{
    return command == Command::MacTableMap || find_device(caller);
}

int Request::refuse_unknown_interface() const
{
    DAX_ERR(Hwapi, "net dev is NULL, cmd=0x%x ifindex=0x%x", command, ifindex);
    return -1;
}

int Request::refuse_without_device()
{
    DAX_ERR(Hwapi, "dev is null");
    return -1;
}

} // namespace dax
