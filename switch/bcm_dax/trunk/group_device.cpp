// The network devices of aggregation groups and stack trunks.
#include "bcm_dax/core/core.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/trunk/internal.h"
#include "bcm_dax/vlan/vlan.h"
#include "common/index.h"
#include "common/lock.h"
#include "common/memory.h"
#include "common/parse.h"
#include "common/status.h"
#include "common/text.h"
#include "common/undo.h"
#include "kernel/time.h"
#include "sdk/trunk.h"

#include <algorithm>
#include <optional>

namespace dax {

namespace {

// Bits of the device's private flags, which are the kernel's own business.
constexpr u32 priv_flag_of_groups = 0x20;
constexpr u32 priv_flag_not_for_groups = 0x400;

// This is the key by which the index below files its records, so a group's tgid must be set before
// it is inserted and stay the same until it is removed.
u32 tgid_of(const dev_priv_t& group)
{
    return group.group.tgid;
}

// For the receive path, which reads it in a software interrupt: changed with interrupts off. Holds no references.
constinit Index<dev_priv_t, tgid_of, 128, &dev_priv_t::group_link> ordinary_groups;

struct GroupName {
    u32 tgid;
    bool is_stack_trunk;
    u32 member; // of a stack trunk
};

// An ordinary group's name ends in its id. A stack trunk's is like "is1-2": member 1, id 2.
std::optional<GroupName> parse_group_name(const char* name)
{
    const std::string_view text = name;
    const auto digit = std::find_if(text.begin(), text.end(), is_decimal_digit);
    // A name must leave room for the terminating zero within netdev_name_size, and it needs a
    // digit, since the id is read from the first one on.
    if (text.size() >= netdev_name_size || digit == text.end())
        return std::nullopt;

    if (text.starts_with("is")) {
        if (text.end() - digit <= 2 || !is_decimal_digit(digit[2]))
            return std::nullopt;
        // In "is1-2" the first digit is the "1". Three characters are left from there, which
        // passes the length test, and digit[2] is the "2", so the result is tgid 2, member 1.
        return GroupName{static_cast<u32>(digit[2] - '0'), true, static_cast<u32>(digit[0] - '0')};
    }
    GroupName group{};
    // For a name like "ag12" the parser gets "12". The empty braces above have already made this
    // an ordinary group with member 0.
    if (BCM_FmtStr2In(&*digit, &group.tgid) != 0)
        return std::nullopt;
    return group;
}

int eth_ag_start_xmit(sk_buff* skb, net_device* dev)
{
    if (!priv_of(*dev)->cpu_dev) {
        printk("********file:%s,line:%d\r\n", __FILE__, __LINE__);
        mdelay(no_cpu_device_pause_ms);
        return -1;
    }
    hand_to_cpu_device(*skb, *dev);
    return 0;
}

// Touches the carrier just when it differs from what is asked for, so a repeated request changes
// nothing. Values of `shut` other than 0 and 1 are ignored.
int ag_netdev_shutdown(net_device* dev, int shut)
{
    if (shut == 1 && netif_carrier_ok(dev)) {
        carrier_down(*dev);
    } else if (shut == 0 && !netif_carrier_ok(dev)) {
        printk("byf func: %s line: %d \r\n", __func__, __LINE__);
        carrier_up(*dev);
    }
    return 0;
}

constexpr net_device_ops ag_netdev_ops = {.ndo_start_xmit = eth_ag_start_xmit, .ndo_shutdown = ag_netdev_shutdown};

void ag_dev_setup(net_device* dev)
{
    ether_setup(dev);
    dev->netdev_ops = &ag_netdev_ops;
    // alloc_netdev supplies raw memory behind the device, so the record has to be constructed
    // there. `self` leads from a record found in the index back to its device.
    new (netdev_priv(dev)) dev_priv_t{.self = dev};
    dev->priv_flags = (dev->priv_flags | priv_flag_of_groups) & ~priv_flag_not_for_groups;
    dev->flags |= netdev_flag_master | netdev_flag_multicast;
}

// Runs before register_netdevice, so that the device does not become visible with a half-filled
// record.
void fill_record(net_device& dev, const GroupName& name)
{
    dev.ifflags = IFF_KIND_AG | (name.is_stack_trunk ? IFF_KIND_STACK : 0);
    dev_priv_t& group = *priv_of(dev);
    group.cpu_dev = swi_up;
    group.info = dax_get();
    group.group.tgid = name.tgid;
    group.trunk_id = name.tgid;
    group.stp_state = stp_forwarding;
    group.protect.protect_en = kel_disabled;
    group.usp_unit = name.member;
    // Marks the trunk as one without members. read_first_member refuses a stack trunk whose unit
    // is negative.
    if (name.is_stack_trunk)
        group.swi_unit = no_unit;
}

int register_group(const char* name, const GroupName& parsed)
{
    const RtnlGuard rtnl;
    Owned<net_device, free_netdev> dev(alloc_netdev(sizeof(dev_priv_t), name, ag_dev_setup));
    if (!dev) {
        printk("<3>%s: eek! can't alloc netdev!\n", name);
        return error_no_memory;
    }
    fill_record(*dev, parsed);
    // If registration fails, `dev` still owns the device and frees it on return. Ownership is
    // given up below, once the device is registered.
    TRY(register_netdevice(dev.get()));

    dev_priv_t& group = *priv_of(*dev.release());
    if (!parsed.is_stack_trunk) {
        const InterruptsOff no_reception;
        ordinary_groups.insert(group);
    }
    return 0;
}

// A trunk that is gone already was taken by an earlier attempt that failed on a later unit.
int destroy_trunks(net_device& dev)
{
    for (const int unit : units()) {
        const int destroyed = bcm_trunk_destroy(unit, static_cast<int>(tgid_of(*priv_of(dev))));
        // The status is an OR, so the spanning tree reset runs on this unit even if destroying the
        // trunk has failed.
        const int status = (destroyed == BCM_E_NOT_FOUND ? 0 : destroyed) | bcm_dax_stg_ag_reset(dev);
        FAIL_IF(status != 0, Lacp, "trunk del error:%s.", bcm_errmsg(status));
    }
    return 0;
}

} // namespace

int ag_create(const char* name)
{
    if (!name) {
        printk("%s: name is NULL!\n", __func__);
        return -1;
    }
    const std::optional<GroupName> parsed = parse_group_name(name);
    FAIL_IF(!parsed, Lacp, "invalid group name");
    // A stack trunk gets its SDK trunk with its first members.
    if (parsed->is_stack_trunk)
        return register_group(name, *parsed);

    const int tgid = static_cast<int>(parsed->tgid);
    int units_done = 0;
    // Unless cancelled, this destroys the trunks made so far on any early return, also when
    // register_group fails. It takes unit numbers from 0 up to units_done, so it relies on units()
    // counting up from 0.
    Undo destroy_new_trunks([&] {
        for (const int unit : Range<int>(0, units_done))
            bcm_trunk_destroy(unit, tgid);
    });
    for (const int unit : units()) {
        TRY_SDK(bcm_trunk_create(unit, BCM_TRUNK_WITH_ID, tgid), Lacp, "trunk create error:%s, unit:%d, tgid:%d.",
                bcm_errmsg(rv), unit, tgid);
        ++units_done;
    }
    TRY(register_group(name, *parsed));
    destroy_new_trunks.cancel();
    return 0;
}

int ag_destory(DeviceRef group)
{
    if (!group) {
        printk("%s: dev is NULL!\n", __func__);
        return -1;
    }
    net_device& dev = *group;
    FAIL_IF(!is_group(dev), Lacp, "%s is not a group", dev.name);

    if (is_ordinary_group(dev)) {
        // Comes first because it can fail: the device is then still registered and indexed, and
        // the call can be repeated.
        TRY(destroy_trunks(dev));
        const InterruptsOff no_reception;
        ordinary_groups.remove(*priv_of(dev));
    }
    ifvlanlist_forget(dev.ifindex);
    {
        const RtnlGuard rtnl;
        // The caller's reference has to go before the RTNL lock is released, because the kernel
        // then waits for the last reference to an unregistered device. `dev` stays valid until
        // free_netdev below, which must come after that wait.
        group.reset();
        unregister_netdevice(&dev);
    }
    free_netdev(&dev);
    return 0;
}

DeviceRef ordinary_group_by_tgid(u32 tgid)
{
    // The index holds no references, so finding the group and taking a reference must not be
    // separated by preemption. An unknown tgid gives an empty DeviceRef.
    const PreemptionOff no_preemption;
    const dev_priv_t* const group = ordinary_groups.find(tgid);
    return group ? hold_device(*group->self) : DeviceRef();
}

} // namespace dax
