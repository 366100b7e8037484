// The SDK's trunks: groups of ports that the chips treat as one.
#pragma once

#include "sdk/types.h"

// Flag of bcm_trunk_create: the caller chooses the id.
inline constexpr u32 BCM_TRUNK_WITH_ID = 0x10;

// Flags of a member: the chip sends it nothing, or no unicast.
inline constexpr u32 BCM_TRUNK_MEMBER_NO_EGRESS = 0x2;
inline constexpr u32 BCM_TRUNK_MEMBER_NO_UNICAST = 0x8;

// In place of a member's index: the hash chooses.
inline constexpr int BCM_TRUNK_ANY_MEMBER = -1;

struct bcm_trunk_member_t {
    u32 flags = 0;
    bcm_gport_t gport = 0;

    bool operator==(const bcm_trunk_member_t&) const = default;
};

struct bcm_trunk_info_t {
    int psc = 0; // port-selection criterion: what the hash is taken of

    // The members that carry unknown unicast, multicast and IP multicast.
    int dlf_index = BCM_TRUNK_ANY_MEMBER;
    int mc_index = BCM_TRUNK_ANY_MEMBER;
    int ipmc_index = BCM_TRUNK_ANY_MEMBER;

    bool operator==(const bcm_trunk_info_t&) const = default;
};

struct bcm_trunk_chip_info_t {
    int first_higig_id; // the ids from here on are for trunks of stacking ports, and each unit has its own
};

extern "C" {

int bcm_trunk_chip_info_get(int unit, bcm_trunk_chip_info_t* info);

// A new trunk has no members.
int bcm_trunk_create(int unit, u32 flags, int trunk_id);
int bcm_trunk_destroy(int unit, int trunk_id);

// Replaces the settings and all members.
int bcm_trunk_set(int unit, int trunk_id, const bcm_trunk_info_t* info, int count, const bcm_trunk_member_t* members);
// Fills in at most `room` members, and tells how many. With no room it tells how many there are.
int bcm_trunk_get(int unit, int trunk_id, bcm_trunk_info_t* info, int room, bcm_trunk_member_t* members, int* count);

int bcm_trunk_member_add(int unit, int trunk_id, const bcm_trunk_member_t* member);
int bcm_trunk_member_delete(int unit, int trunk_id, const bcm_trunk_member_t* member);
int bcm_trunk_member_delete_all(int unit, int trunk_id);
int bcmx_trunk_member_delete_all(int trunk_id);

int bcm_trunk_psc_set(int unit, int trunk_id, int psc);
int bcmx_trunk_psc_set(int trunk_id, int psc);
int bcmx_trunk_psc_get(int trunk_id, int* psc);

// The unit's ports by which a frame that came in on the trunk may leave.
int bcm_trunk_egress_get(int unit, int trunk_id, bcm_pbmp_t* ports);
int bcm_trunk_egress_set(int unit, int trunk_id, bcm_pbmp_t ports);
}
