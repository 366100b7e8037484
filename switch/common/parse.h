// Parsers for numbers, addresses and number lists. They keep no state and print nothing. Each answers
// 0, or -1 for a null or bad text, and writes its result only on success unless it says otherwise.
#pragma once

#include "kernel/types.h"

namespace dax {

// Addresses are in network byte order.
struct ZonedIpv6Address {
    u8 address[16];
    u32 zone;
};
static_assert(sizeof(ZonedIpv6Address) == 20);

struct Ipv6Prefix {
    u8 address[16];
    u8 length;
};
static_assert(sizeof(Ipv6Prefix) == 17);

struct Ipv4Prefix {
    u8 address[4];
    u8 length;
};
static_assert(sizeof(Ipv4Prefix) == 5);

// Decimal digits and nothing else, at most 2147483647.
int BCM_FmtStr2In(const char* text, u32* value);
// Decimal digits, at most 4294967295; `end` receives the position behind them.
int BCM_FmtStr2UL(const char* text, const char** end, u32* value);
// An optional "0x" and up to eight hexadecimal digits; none give 0.
int BCM_FmtStr2Hex(const char* text, u32* value);

// The hexadecimal digits of a MAC address.
inline constexpr size_t mac_digits = 12;

// Twelve hexadecimal digits, bare or in groups of two or four joined by ':', '-' or '.'. Writes 6 bytes.
int BCM_FmtStr2Mac(const char* text, u8* mac);
// Write 4 and 16 bytes; with a null `address` the text is only checked.
int BCM_FmtStr2IPv4(const char* text, u8* address);
int BCM_FmtStr2IPv6(const char* text, u8* address);
// "fe80::1%3", at most 31 characters; no digits give zone 0.
int BCM_FmtStr2IPv6z(const char* text, ZonedIpv6Address* result);
// "10.0.0.0/8"; no digits give length 0. After a bad length the prefix already holds the address.
int BCM_FmtStr2IPv4Prefix(const char* text, Ipv4Prefix* prefix);
int BCM_FmtStr2IPv6Prefix(const char* text, Ipv6Prefix* prefix);

// Values in host byte order in buffers of any alignment. Storing to null gives -1, reading from it 0.
int BCM_FmtSH2Char(u8* buffer, u16 value);
int BCM_FmtUL2Char(u8* buffer, u32 value);
u16 BCM_FmtChar2SH(const u8* buffer);
u32 BCM_FmtChar2UL(const u8* buffer);

// A number list is "1,3-5,4", the empty text, or one negative number alone. Once the whole text has
// proved good, `action` sees each distinct value once, ascending; a result of it other than 0 ends
// the walk and is returned.
using NumberAction = int (*)(u32 value, void* context);
int BCM_FmtStrParse(const char* text, NumberAction action, void* context);

// `count` holds the capacity on entry and the number of values on success. A list that does not fit
// gives -1 with the array filled.
int BCM_FmtStr2Array(const char* text, u32* array, u32* count);
int BCM_FmtStr2ArrayLen(const char* text, u32* count);

// The context of the two actions below.
struct NumberArray {
    u32* values;
    u32 capacity;
    u32 count;
};

int bcmFmtStrToArrayAction(u32 value, void* context);
int bcmFmtStrToArrayLenAction(u32 value, void* context);

} // namespace dax
