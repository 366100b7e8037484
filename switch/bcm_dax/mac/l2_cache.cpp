// The shared list of L2 cache entries. Start-up and hwapi handlers change it one at a time, without a lock.
#include "bcm_dax/mac/internal.h"
#include "bcm_dax/mcast/mcast.h"
#include "common/memory.h"
#include "common/text.h"
#include "common/undo.h"
#include "sdk/multicast.h"
#include "sdk/port.h"

namespace dax {
namespace {

// An add is refused once the list holds more than this; the entry of start-up comes on top.
constexpr u32 user_entry_limit = 128;
constexpr int no_encapsulation = 0;

constinit struct {
    List<L2CacheUserNode> nodes;
    u32 maximum;
} l2u{};

constexpr bool wants_group(const L2CacheUserReq& request)
{
    return (request.flags & BCM_L2_CACHE_MULTICAST) != 0;
}

constexpr MacStation pattern_of(const L2CacheUserReq& request)
{
    MacStation pattern{request.mac, static_cast<u16>(request.vlan & request.vlan_mask)};
    for (size_t i = 0; i < pattern.mac.size(); ++i)
        pattern.mac[i] &= request.mac_mask[i];
    return pattern;
}

bcm_multicast_t group_of(const L2CacheUserNode& node)
{
    return static_cast<bcm_multicast_t>(node.group_id);
}

int add_member(int unit, bcm_multicast_t group, int port)
{
    bcm_gport_t gport = 0;
    TRY(bcm_port_gport_get(unit, port, &gport));
    return bcm_multicast_egress_add(unit, group, gport, no_encapsulation);
}

// Leaves nothing behind when it fails.
int create_group(int unit, bcm_multicast_t group, const PortBitmap& members)
{
    TRY(bcm_multicast_create(unit, BCM_MULTICAST_TYPE_L2 | BCM_MULTICAST_WITH_ID, &group));
    Undo creation([&] { bcm_multicast_destroy(unit, group); });
    for (const int port : members)
        TRY(add_member(unit, group, port));
    creation.cancel();
    return 0;
}

void destroy_group(int unit, const L2CacheUserNode& node)
{
    if (wants_group(node.request) && !is_gone(bcm_multicast_destroy(unit, group_of(node))))
        DAX_ERR(Mac, "bcm_multicast_destroy failed!");
}

int install_on(int unit, L2CacheUserNode& node)
{
    const L2CacheUserReq& request = node.request;
    bcm_l2_cache_addr_t entry{.flags = request.flags,
                              .mac = request.mac,
                              .mac_mask = request.mac_mask,
                              .vlan = request.vlan,
                              .vlan_mask = request.vlan_mask,
                              .reserved = request.reserved};
    if (wants_group(request)) {
        entry.group = group_of(node);
        TRY_SDK(create_group(unit, entry.group, request.ports[unit]), Mac, "BCM_L2_CACHE_MULTICAST failed! %d", rv);
    }
    Undo group([&] { destroy_group(unit, node); });
    int index = 0;
    TRY_SDK(bcm_l2_cache_set(unit, BCM_L2_CACHE_ANY_INDEX, &entry, &index), Mac, "bcm_l2_cache_set failed! %d", rv);
    group.cancel();
    node.index[unit] = index;
    return 0;
}

// Can be repeated after a failure. A unit that is done forgets its index, which may soon be another entry's.
int uninstall(L2CacheUserNode& node)
{
    for (const int unit : units()) {
        int& index = node.index[unit];
        if (index == L2CacheUserNode::not_installed)
            continue;
        FAIL_IF(!is_gone(bcm_l2_cache_delete(unit, index)), Mac, "bcm_l2_cache_delete failed!");
        index = L2CacheUserNode::not_installed;
        destroy_group(unit, node);
    }
    if (node.group_id != L2CacheUserNode::no_group_id)
        bcm_mcast_gid_free(group_of(node));
    return 0;
}

int add_new(const L2CacheUserReq& request, const char* user)
{
    Owned<L2CacheUserNode> node = allocate<L2CacheUserNode>(Tag::Mac);
    if (!node)
        return -1;
    node->request = request;
    node->iCount = 1;
    node->index.fill(L2CacheUserNode::not_installed);
    copy_text(node->name, user);

    // Every entry takes a group id, but only a multicast one cannot do without.
    node->group_id = L2CacheUserNode::no_group_id;
    FAIL_IF(bcm_mcast_gid_alloc(node->group_id) != 0 && wants_group(request), Mac, "no multicast group id is free");

    Undo installation([&] { uninstall(*node); });
    for (const int unit : units())
        TRY(install_on(unit, *node));
    installation.cancel();
    l2u.nodes.push_back(*node.release());
    return 0;
}

void add_again(L2CacheUserNode& node, const L2CacheUserReq& request)
{
    if (!wants_group(request)) {
        ++node.iCount;
        DAX_NOTICE(Mac, "The entry has been installed.pNode->iCount = %d", node.iCount);
        return;
    }
    for (const int unit : units()) {
        for (const int port : request.ports[unit])
            add_member(unit, group_of(node), port);
    }
}

} // namespace

void l2cache_reset()
{
    l2u = {};
}

void l2cache_open_to_users()
{
    l2u.maximum = user_entry_limit;
}

L2CacheUserNode* bcm_dax_l2cache_find(const L2CacheUserReq& request)
{
    const MacStation pattern = pattern_of(request);
    return l2u.nodes.find([&](const L2CacheUserNode& node) { return pattern_of(node.request) == pattern; });
}

int bcm_dax_l2cache_add(const L2CacheUserReq* padd, const char* pname)
{
    REQUIRE_AS("NULL != padd", padd);
    REQUIRE_AS("NULL != pname", pname);
    FAIL_IF(l2u.nodes.size() > l2u.maximum, Mac, "the l2_user_entery is full.");
    L2CacheUserNode* const node = bcm_dax_l2cache_find(*padd);
    if (!node)
        return add_new(*padd, pname);
    add_again(*node, *padd);
    return 0;
}

int bcm_dax_l2cache_del(const L2CacheUserReq* pdel)
{
    REQUIRE_AS("NULL != pdel", pdel);
    L2CacheUserNode* const node = bcm_dax_l2cache_find(*pdel);
    if (!node) {
        DAX_WARN(Mac, "Do not find the entry!");
        return 0;
    }
    if (node->iCount > 1) {
        --node->iCount;
        DAX_NOTICE(Mac, "There has other module user this entry,pnode->iCount=%d", node->iCount);
        return 0;
    }
    TRY(uninstall(*node));
    l2u.nodes.remove(*node);
    destroy(*node);
    return 0;
}

} // namespace dax
