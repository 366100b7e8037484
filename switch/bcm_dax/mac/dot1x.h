// 802.1X: KEL authenticates, and ACLs enforce what it decides. Other features get this through mac.h.
#pragma once

#include "bcm_dax/acl/acl.h"
#include "common/address.h"
#include "kernel/netdevice.h"

#include <cstddef>

namespace dax {

enum class Dot1xMethod : u32 { PortBased = 1, MacBased = 2 };

// Any other state is unauthorised.
inline constexpr u32 dot1x_authorized = 1;

struct Dot1xAuthInfo {
    Dot1xMethod method{};
    MacAddress mac{};
    u16 padding = 0;
    u32 unused_vlan = 0;
    u32 state = 0;
};
static_assert(sizeof(Dot1xAuthInfo) == 20 && offsetof(Dot1xAuthInfo, state) == 16);

struct Dot1xGuestVlanInfo {
    u32 unused = 0;
    u32 unused_method = 0;
    u32 vlan = 0;
};
static_assert(sizeof(Dot1xGuestVlanInfo) == 12);

// What may pass before authentication.
struct Dot1xAccessRequest {
    static constexpr u32 arp = 0x1;
    static constexpr u32 dhcp = 0x2;
    static constexpr u32 free_ip = 0x4;

    u32 ip = 0;
    u32 mask = 0;
    u32 flags = 0;
};
static_assert(sizeof(Dot1xAccessRequest) == 12);

// An AclRuleRec without its last words.
struct Dot1xHostRule {
    RuleType type;
    AclMatch match;
    AclActions action;
    u32 number;
    AclRuleKey key;
    AclError error;
};
static_assert(sizeof(Dot1xHostRule) == 720 && offsetof(Dot1xHostRule, key) == 700);

// An ACL that KEL has put together for a port.
struct Dot1xAclGroup {
    u32 ifindex = 0;
    std::array<u32, 4> unused_4{};
    AclDirection direction{};
    std::array<u32, 2> unused_24{};
    u32 acl_id = 0;
    u32 rule_count = 0;
    AclDaxContext_t context{};
    u32 rules_address = 0; // of so many Dot1xHostRule, in the kernel
};
static_assert(sizeof(Dot1xAclGroup) == 60 && offsetof(Dot1xAclGroup, acl_id) == 32);

int bcm_dax_dot1x_enable_set(const net_device* dev, u32 enable);
int bcm_dax_dot1x_authmethod_set(const net_device* dev, Dot1xMethod method);
int bcm_dax_dot1x_authorize_set(const net_device* dev, const Dot1xAuthInfo* stAuthInfo);

// Each of these installs or, without `set`, removes.
int bcm_dax_dot1x_access_set(const net_device* dev, const Dot1xAccessRequest* access, bool set);
int bcm_dax_dot1x_guest_vlan_set(const net_device* dev, const Dot1xGuestVlanInfo* stGuestVlanInfo, bool set);
int bcm_dax_dot1x_authmethod_free_set(const net_device* dev, u32 vlan, bool set);
int bcm_dax_port_dot1x_acl_set(const Dot1xAclGroup& group, bool set);

// Prints a port's state on the console.
void bcm_dax_dot1x_ifinfo_get(u32 unit, u32 port);

} // namespace dax
