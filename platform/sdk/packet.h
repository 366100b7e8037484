// The SDK's packet interface: frames between the CPU and a chip.
#pragma once

#include "kernel/types.h"
#include "sdk/types.h"

#include <array>

struct sk_buff;
struct bcm_pkt_t;

// Descriptor lengths count the CRC, although no buffer holds it.
inline constexpr int BCM_CRC_BYTES = 4;

// bcm_pkt_t::flags
inline constexpr u32 BCM_TX_TAG_VALID = 0x4; // vlan_tag gives the VLAN of an untagged frame
inline constexpr u32 BCM_TX_CRC_AND_PAD = 0xf0;
inline constexpr u32 BCM_TX_SINGLE_PORT = 0x10000 | 0x20000;
inline constexpr u32 BCM_TX_ETHERNET_MODE = 0x100000;   // the chip forwards the frame itself
inline constexpr u32 BCM_TX_HIGIG_READY = 0x200000;     // ... as the descriptor's HiGig header says
inline constexpr u32 BCM_TX_SENDER_OPTION = 0x10000000; // meaning unknown; set when KEL asks for it

// bcm_pkt_t::flags2; meaning unknown, set on single-port sends.
inline constexpr u32 BCM_TX2_SINGLE_PORT = 0x1000;

// What a frame on a HiGig link is addressed to.
inline constexpr u8 BCM_OPCODE_CPU = 0; // the CPU of the chip at the other end
inline constexpr u8 BCM_OPCODE_UNICAST = 1;
inline constexpr u8 BCM_OPCODE_BROADCAST = 2;

// Bits of the receive-reason word.
inline constexpr u32 BCM_RX_STATION_MOVE = 0x8;
inline constexpr u32 BCM_RX_L2_COPY = 0x10;
inline constexpr u32 BCM_RX_SAMPLED_AT_SOURCE = 0x20;
inline constexpr u32 BCM_RX_SAMPLED_AT_DESTINATION = 0x40;
inline constexpr u32 BCM_RX_RULE_COPY = 0x1000;

// Receive reasons by number, as the reason bitmap and the CPU queue map know them.
enum bcm_rx_reason_t : u32 {
    BCM_RX_REASON_NONE = 0,
    BCM_RX_REASON_ARP = 1,
    BCM_RX_REASON_BPDU = 2,
    BCM_RX_REASON_DHCP = 9,
    BCM_RX_REASON_RULE_MATCH = 13,
    BCM_RX_REASON_IGMP = 19,
    BCM_RX_REASON_L2_TO_CPU = 27,
    BCM_RX_REASON_STATION_MOVE = 30,
    BCM_RX_REASON_SAMPLE_DESTINATION = 59,
    BCM_RX_REASON_SAMPLE_SOURCE = 60,
};
inline constexpr u32 BCM_RX_REASON_COUNT = 154;

struct bcm_rx_reasons_t {
    u32 words[(BCM_RX_REASON_COUNT + 31) / 32];

    constexpr void add(u32 reason) { words[reason / 32] |= 1U << (reason % 32); }
    constexpr bool contains(u32 reason) const { return (words[reason / 32] >> (reason % 32) & 1) != 0; }
    bool operator==(const bcm_rx_reasons_t&) const = default;
};

inline constexpr u32 BCM_RX_NO_TRUNK = 0xffffffff;

struct bcm_pkt_block_t {
    u8* data;
    int length;
};

struct soc_higig2_header_t {
    u8 bytes[16];
};

enum soc_higig2_field_t : int {
    SOC_HIGIG2_START = 0,
    SOC_HIGIG2_VLAN = 2,
    SOC_HIGIG2_TAG_PRIORITY = 3,
    SOC_HIGIG2_SOURCE_MODULE = 6,
    SOC_HIGIG2_OPCODE = 7,
    SOC_HIGIG2_SOURCE_PORT = 9,
    SOC_HIGIG2_DESTINATION_PORT = 10,
    SOC_HIGIG2_COS = 11,
    SOC_HIGIG2_DESTINATION_MODULE = 14,
    // The meaning of these two is unknown; they are named after what the CPU's frames carry in them.
    SOC_HIGIG2_SET_BY_CPU = 27,
    SOC_HIGIG2_CLEARED_BY_CPU = 37,
};
inline constexpr u32 SOC_HIGIG2_START_OF_FRAME = 0xfb;

using bcm_tx_done_t = void (*)(int unit, bcm_pkt_t* packet, void* cookie);

// One frame on its way to or from a chip.
struct bcm_pkt_t {
    bcm_pkt_block_t* blocks;
    u8 block_count;
    bcm_pkt_block_t own_block; // room for the only block of a frame that is in one piece
    sk_buff* skb;              // holds the frame; some received frames have none
    u8 unit;
    u8 cos; // of a received frame: its CPU queue
    u16 vlan;
    u16 src_module;
    u8 src_port;
    u16 dest_module;
    u8 dest_port;

    // Transmit only.
    u8 opcode;
    u32 flags;
    u32 flags2;
    bcm_pbmp_t tx_ports;
    soc_higig2_header_t higig;
    u8 vlan_tag[4];
    bcm_tx_done_t done;
    void* cookie;

    // Receive only.
    u8 rx_port;
    u8 internal_priority;
    u16 inner_vlan;
    u16 length;
    u32 src_trunk;
    u32 rx_reason;
    bcm_rx_reasons_t rx_reasons;
    u32 rx_path;
    u32 timestamp[2];
};

// A handler that answers this has taken over the socket buffer; after any other answer the SDK frees it.
inline constexpr int BCM_RX_OWNED = 3;
using bcm_rx_handler_t = int (*)(int unit, bcm_pkt_t* packet, void* cookie);

// Flags of bcm_rx_register: every CPU queue, called from the receive interrupt path.
inline constexpr u32 BCM_RX_ALL_QUEUES_FROM_INTERRUPT = 0xc0000000;

struct bcm_rx_cfg_t {
    int packet_size; // of a receive buffer, in bytes
};

// Masked by the SDK before it calls the NAPI hook, until the driver enables it again.
inline constexpr u32 SOC_INTERRUPT_RX = 0x200;

extern "C" {

// Frees the descriptor's socket buffer whatever the result. Only after success does it call `done`, later.
int bcm_tx(int unit, bcm_pkt_t* packet, void* done_cookie);
// Builds the descriptor's HiGig header from its other fields.
int bcm_tx_pkt_setup(int unit, bcm_pkt_t* packet);
void soc_higig2_field_set(int unit, soc_higig2_header_t* header, soc_higig2_field_t field, u32 value);

int bcm_rx_cfg_get(int unit, bcm_rx_cfg_t* config);
int bcm_rx_register(int unit, const char* name, bcm_rx_handler_t handler, u8 priority, void* cookie, u32 flags);
int bcm_rx_start(int unit, const bcm_rx_cfg_t* config);

// The hook is called by the receive interrupt of any unit.
void napi_hook_set(int (*schedule)(int unit));
// Hands at most `budget` received frames to the handler and returns how many.
int soc_napi_process_desc(int unit, int budget);

extern const std::array<const char*, BCM_RX_REASON_COUNT> _rx_reason_names;
}
