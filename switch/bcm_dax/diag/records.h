// The records of the factory tests and debug commands. Other features get these through diag.h.
#pragma once

#include "kel/hwapi.h"
#include "kernel/uaccess.h"

#include <array>
#include <cstddef>

namespace dax {

enum class TestItem : u32 {
    Switch = 20,
    Phy = 21,
    Sfp = 22,
    VlanChain = 23,
    Led = 24,
    Extra = 25,
    Poe = 26,
    Oid = 28,
};

struct SubcardTestRecord {
    u32 slot;
    u32 unused;
    u32 failure_count;                            // counted up from what the caller sends
    std::array<std::array<char, 15>, 3> failures; // the names of the parts that failed
};
static_assert(offsetof(SubcardTestRecord, failures) == 12 && sizeof(SubcardTestRecord) == 60);

// Any other mode sets no loopback.
enum class TestLoop : u32 { Mac = 0, Phy = 1, External = 2 };

// Any other fill leaves the payload zero.
enum class PayloadFill : u32 { Constant = 0, Incrementing = 1 };

inline constexpr u32 all_slots = 0xffffffff;

struct LoopbackTestRecord {
    u32 ifindex = 0; // 0: all ports that pass the two filters
    TestLoop mode = TestLoop::Mac;
    u32 frame_bytes = 0;
    u32 frame_count = 0; // for each port
    PayloadFill fill = PayloadFill::Constant;
    u32 fill_byte = 0;
    u32 slot = all_slots;
    u32 combo_only = 0;
};
static_assert(sizeof(LoopbackTestRecord) == 32);

// Only the first action that is asked for is taken.
struct AgingTestRecord {
    u32 aging_value; // arms the test
    u32 show;
    u32 remove;
    u32 minutes;
};
static_assert(sizeof(AgingTestRecord) == 16);

using EnvironmentValue = std::array<char, KEL_HWAPI_RECORD_MAX>;

struct DebugShowRequest {
    user_address_t buffer; // holds the command and receives the answer
};
static_assert(sizeof(DebugShowRequest) == 4);

struct DebugCmdRequest {
    u32 command_class = 0;
    std::array<u32, 3> unused_4{};
    u32 id1 = 0;
    u32 id2 = 0;
    std::array<u32, 3> unused_24{};
    u32 first_argument = 0;
    u32 second_argument = 0;
    std::array<u32, 8> unused_44{};
    user_address_t buffer = 0;
    u32 buffer_bytes = 0;
};
static_assert(offsetof(DebugCmdRequest, id1) == 16 && offsetof(DebugCmdRequest, first_argument) == 36);
static_assert(offsetof(DebugCmdRequest, buffer) == 76 && sizeof(DebugCmdRequest) == 84);

inline constexpr u32 cpu_rate_whole_port = 0xffffffff;

struct CpuRateRequest {
    u32 unused_0 = 0;
    u32 queue = 0; // 0..7, or cpu_rate_whole_port; any other is passed on
    std::array<u32, 2> unused_8{};
    u32 cir = 0;
    u32 cbs = 0;
};
static_assert(offsetof(CpuRateRequest, cir) == 16 && sizeof(CpuRateRequest) == 24);

} // namespace dax
