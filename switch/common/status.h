// Leaving a function on failure. Handlers answer 0 or -1 unless KEL expects a finer code.
#pragma once

#include "common/log.h"
#include "sdk/types.h"

// Passes any result but 0 on to the caller.
#define TRY(call)                                                                                                      \
    do {                                                                                                               \
        if (const int try_status = (call); try_status != 0)                                                            \
            return try_status;                                                                                         \
    } while (false)

// Logs an error line and returns -1:
//
//     FAIL_IF(!dev, Vlan, "no device 0x%x", ifindex);
#define FAIL_IF(condition, module, ...)                                                                                \
    do {                                                                                                               \
        if (condition) {                                                                                               \
            DAX_ERR(module, __VA_ARGS__);                                                                              \
            return -1;                                                                                                 \
        }                                                                                                              \
    } while (false)

// For a call with a negative result: logs an error line and returns `result`. Both can name the
// call's result as `rv`.
#define TRY_SDK_AS(result, call, module, ...)                                                                          \
    do {                                                                                                               \
        if (const int rv = (call); rv < 0) {                                                                           \
            DAX_ERR(module, __VA_ARGS__);                                                                              \
            return result;                                                                                             \
        }                                                                                                              \
    } while (false)

// The usual case, which returns -1:
//
//     TRY_SDK(bcm_trunk_destroy(unit, tgid), Lacp, "trunk del error:%s.", bcm_errmsg(rv));
#define TRY_SDK(call, module, ...) TRY_SDK_AS(-1, call, module, __VA_ARGS__)

// The same for a failure that has no message of its own: the line names the call and the SDK's error.
#define TRY_CALL(call, module) TRY_SDK(call, module, "%s: %s", #call, ::bcm_errmsg(rv))

// Logs a failed SDK call in the port code's usual words and returns -1.
#define TRY_PORT(call) TRY_SDK(call, Port, "port call error code: %s.", bcm_errmsg(rv))

// Prints an assertion line with the text, and returns -1, unless the pointer is given.
#define REQUIRE_AS(text, pointer)                                                                                      \
    do {                                                                                                               \
        if (!(pointer)) {                                                                                              \
            ::dax::printk("<6>Assertion:%s file %s,line%d\r\n", text, __FILE__, __LINE__);                             \
            return -1;                                                                                                 \
        }                                                                                                              \
    } while (false)
