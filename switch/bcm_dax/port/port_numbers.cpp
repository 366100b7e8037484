// How these chips number their ports.
#include "bcm_dax/port/port.h"

namespace dax {

int bcm_port_cpu_port_get()
{
    return 0;
}

int bcm_port_logic_port_invalid(int port)
{
    return (port < 0 || port >= max_chip_ports) && port != bcm_port_cpu_port_get();
}

int bcm_port_nat_channel_support()
{
    return 0;
}

} // namespace dax
