#include "common/device.h"

#include "common/format.h"

namespace dax {

DeviceRef device_or_complaint(u32 ifindex, Complaint complaint, const char* caller)
{
    DeviceRef dev = device_by_index(ifindex, caller);
    if (dev)
        return dev;
    if (complaint == Complaint::Exclaimed)
        printk("<6>%s, net dev is NULL!\n", caller);
    else
        printk("<6>%s, net dev is NULL\n", caller);
    return dev;
}

} // namespace dax
