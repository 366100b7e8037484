#include "sim/base/console.h"
#include "sim/daxsim/verbs.h"

namespace daxsim {

void show_devices()
{
    say("device      ifindex     kind   address            carrier");
    for (const net_device* dev = first_net_device(); dev; dev = next_net_device(dev)) {
        say(sim::format("%-11s 0x%08x  0x%03x  %pM  %s", dev->name, dev->ifindex, dev->ifflags, dev->dev_addr,
                        netif_carrier_ok(dev) ? "on" : "off"));
    }
}

} // namespace daxsim
