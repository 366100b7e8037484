// The SDK's VLAN translation: what is done to the tags of a frame that matches a key.
#pragma once

#include "sdk/types.h"

enum bcm_vlan_action_t : int { bcmVlanActionNone, bcmVlanActionAdd, bcmVlanActionReplace, bcmVlanActionDelete };

// The actions go by how the frame is tagged: double (dt), outer only (ot), inner only (it) or not at all (ut).
struct bcm_vlan_action_set_t {
    u16 new_outer_vlan;
    u16 new_inner_vlan;
    u8 new_inner_pkt_prio;
    int priority; // -1: unchanged
    bcm_vlan_action_t dt_outer, dt_outer_prio, dt_outer_pkt_prio, dt_inner, dt_inner_prio, dt_inner_pkt_prio;
    bcm_vlan_action_t ot_outer, ot_outer_prio, ot_outer_pkt_prio, ot_inner, ot_inner_pkt_prio;
    bcm_vlan_action_t it_outer, it_outer_pkt_prio, it_inner, it_inner_prio;
    bcm_vlan_action_t ut_outer, ut_outer_pkt_prio, ut_inner;

    bool operator==(const bcm_vlan_action_set_t&) const = default;
};

// Key types of ingress entries.
inline constexpr int bcmVlanTranslateKeyPortDouble = 7;
inline constexpr int bcmVlanTranslateKeyPortOuter = 8;
inline constexpr int bcmVlanTranslateKeyPortInner = 9;
inline constexpr int bcmVlanTranslateKeyPortOuterTag = 10; // this and the next take the tag with its priority
inline constexpr int bcmVlanTranslateKeyPortInnerTag = 11;

// A port looks its frames up twice, by these two items of its configuration.
inline constexpr int _bcmPortVTKeyTypeFirst = 10;
inline constexpr int _bcmPortVTKeyTypeSecond = 12;

// Their values.
inline constexpr int TR_VLXLT_HASH_KEY_TYPE_IVID_OVID = 0;
inline constexpr int TR_VLXLT_HASH_KEY_TYPE_OTAG = 1;
inline constexpr int TR_VLXLT_HASH_KEY_TYPE_ITAG = 2;
inline constexpr int TR_VLXLT_HASH_KEY_TYPE_OVID = 4;
inline constexpr int TR_VLXLT_HASH_KEY_TYPE_IVID = 5;

// The kind of port class that egress entries go by. A port's is its own number at first.
inline constexpr int bcmPortClassVlanTranslateEgress = 3;

// The "bcmx" forms act on every unit.
extern "C" {

int bcm_port_class_set(int unit, int port, int kind, int port_class);
int _bcm_esw_port_config_set(int unit, int port, int item, int value);

int bcmx_vlan_translate_action_add(bcm_gport_t port, int key_type, u16 outer_vlan, u16 inner_vlan,
                                   const bcm_vlan_action_set_t* action);
int bcmx_vlan_translate_action_delete(bcm_gport_t port, int key_type, u16 outer_vlan, u16 inner_vlan);
// The short forms for an entry that replaces the outer VLAN.
int bcmx_vlan_translate_add(bcm_gport_t port, u16 old_vlan, u16 new_vlan, int priority);
int bcmx_vlan_translate_delete(bcm_gport_t port, u16 old_vlan);

// `port_class` may also be a virtual port. An add replaces the action of an entry that exists.
int bcm_vlan_translate_egress_action_add(int unit, int port_class, u16 outer_vlan, u16 inner_vlan,
                                         const bcm_vlan_action_set_t* action);
int bcm_vlan_translate_egress_action_delete(int unit, int port_class, u16 outer_vlan, u16 inner_vlan);
int bcmx_vlan_translate_egress_action_add(int port_class, u16 outer_vlan, u16 inner_vlan,
                                          const bcm_vlan_action_set_t* action);
int bcmx_vlan_translate_egress_action_delete(int port_class, u16 outer_vlan, u16 inner_vlan);
}
