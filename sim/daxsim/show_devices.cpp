#include "sim/base/console.h"
#include "sim/daxsim/verbs.h"

namespace daxsim {

void show_devices()
{
    say("device      ifindex     kind   address            carrier");
    for (const net_device* dev = first_net_device(); dev; dev = next_net_device(dev)) {
        const u8* const mac = dev->dev_addr;
        say(sim::format("%-11s 0x%08x  0x%03x  %02x:%02x:%02x:%02x:%02x:%02x  %s", dev->name, dev->ifindex,
                        dev->ifflags, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5],
                        netif_carrier_ok(dev) ? "on" : "off"));
    }
}

} // namespace daxsim
