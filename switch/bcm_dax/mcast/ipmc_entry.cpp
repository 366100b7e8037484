// The chips' IP-multicast entries, for streams and routes alike.
#include "bcm_dax/mcast/internal.h"

namespace dax {

bcm_ipmc_addr_t ipmc_entry_for(const Flow& flow, u32 ingress_if, bcm_multicast_t group)
{
    bcm_ipmc_addr_t entry;
    // Must come first, as the flags below are only added to what it sets.
    bcm_ipmc_addr_t_init(&entry);
    if (flow.type == McastIpType::Ipv4) {
        // Word 0 holds the whole IPv4 address, as Flow::of puts it there.
        entry.source = flow.source[0];
        entry.destination = flow.group[0];
    } else {
        entry.source6 = std::bit_cast<Ipv6Address>(flow.source);
        entry.destination6 = std::bit_cast<Ipv6Address>(flow.group);
        entry.flags |= BCM_IPMC_IPV6;
    }
    // The ingress interface travels in the field named for the VLAN.
    entry.vid = ingress_if;
    entry.valid = 1;
    entry.flags |= BCM_IPMC_EVERY_ENTRY;
    entry.group = group;
    return entry;
}

int add_ipmc_entry(const bcm_ipmc_addr_t& entry)
{
    for (const int unit : units()) {
        const int status = bcm_ipmc_add(unit, &entry);
        if (status < 0) {
            // The failing unit is the limit and is not touched itself: a failure on unit 1 removes
            // the entry from unit 0 only. The caller gets the code of the failed add, whatever the
            // removal answers.
            take_back_ipmc_entry(entry, unit);
            return status;
        }
        DAX_NOTICE(Mcast, "rc = %d bcm_ipmc_add ok.", status);
    }
    return 0;
}

void take_back_ipmc_entry(const bcm_ipmc_addr_t& entry, int limit)
{
    for (const int unit : Range(0, limit))
        bcm_ipmc_remove(unit, &entry);
}

} // namespace dax
