// Passive groups and ports, made with the flood blocks between the ports of one chip.
#include "bcm_dax/trunk/internal.h"
#include "sdk/port_mask.h"
#include "sdk/soc.h"

namespace dax {

namespace {

constexpr u32 block_nothing = 0;
constexpr u32 block_all_floods = 0x47;

// A group's members on the first unit that has any.
struct Members {
    int unit = no_unit;
    PortBitmap ports;
};

Members members_of(const dev_priv_t& group)
{
    const std::optional<int> unit = first_member_unit(group);
    return unit ? Members{*unit, group.group.member_pbmp[*unit]} : Members{};
}

// A chip's ports all lie in the bitmap's first word.
std::array<char, sizeof("0x12345678")> as_text(const PortBitmap& ports)
{
    std::array<char, sizeof("0x12345678")> text;
    format_to(text, "0x%08x", ports.pbits[0]);
    return text;
}

// Between the members and every other port of their chip but the spared ones, in both directions.
int set_blocks(const Members& members, u32 flag, const PortBitmap& spared = {})
{
    const u32 blocks = flag == kel_enabled ? block_all_floods : block_nothing;
    for (const int member : members.ports) {
        for (const int other : PortBitmap(soc_pbmp_all(members.unit)).remove(member) - spared) {
            TRY_PORT(bcm_port_flood_block_set(members.unit, other, member, blocks));
            TRY_PORT(bcm_port_flood_block_set(members.unit, member, other, blocks));
        }
    }
    return 0;
}

} // namespace

int bcm_dax_port_passive(const PassiveRequest* request)
{
    if (!request)
        return -1;
    auto [first, second] = *request;
    DAX_NOTICE(Port, "ifindex ag %x, flag %d  ag_2 %x flag2 %d.", first.ifindex, first.flag, second.ifindex,
               second.flag);
    if (first.flag == kel_disabled && second.flag == kel_enabled)
        std::swap(first, second);

    Members done;
    if (first.ifindex != 0) {
        const DeviceRef group = device_by_index(first.ifindex);
        FAIL_IF(!group || !priv_of(*group), Lacp, "ag passive ifindex is null 0x%lx.", first.ifindex);
        done = members_of(*priv_of(*group));
        if (done.unit != no_unit)
            DAX_NOTICE(Port, "ag passive unit %d pbmp %s", done.unit, as_text(done.ports).data());
        TRY(set_blocks(done, first.flag));
    }
    if (second.ifindex == 0)
        return 0;

    const DeviceRef group = device_by_index(second.ifindex);
    FAIL_IF(!group || !priv_of(*group), Lacp, "ag no passive ifindex is null 0x%lx.", second.ifindex);
    const Members members = members_of(*priv_of(*group));
    if (members.unit != no_unit)
        DAX_NOTICE(Port, "ag no passive unit %d pbmp %s", members.unit, as_text(members.ports).data());
    // Releasing the second group must not open the way to a passive first one.
    const bool spares_first = members.unit == done.unit && first.flag == kel_enabled && second.flag == kel_disabled;
    return set_blocks(members, second.flag, spares_first ? done.ports : PortBitmap());
}

int bcm_dax_ap_passive(const net_device& dev, u32 flag)
{
    if (!is_local_port(dev)) {
        DAX_ERR(Port, "not local ap");
        return 0;
    }
    const dev_priv_t& port = *priv_of(dev);
    PortBitmap others = soc_pbmp_all(port.swi_unit);
    if (flag == 0)
        others.remove(port.swi_port).remove(soc_cpu_port(port.swi_unit));
    for (const int other : others)
        TRY_PORT(
            bcm_port_flood_block_set(port.swi_unit, port.swi_port, other, flag ? block_all_floods : block_nothing));
    return 0;
}

} // namespace dax
