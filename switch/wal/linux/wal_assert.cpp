#include "common/format.h"
#include "kernel/context.h"
#include "kernel/print.h"
#include "kernel/sync.h"
#include "wal/linux/wal.h"

namespace dax {
namespace {

// Parks the caller for good, which leaves the kernel running and the evidence in place. Where
// sleeping would hang the box, the failed operation is abandoned by its own check instead.
void report_and_halt(const char* condition, const char* file, int line)
{
    printk("ERROR: Assertion failed: (%s) at %s:%d\n", condition, file, line);
    dump_stack();
    if (in_atomic() || irqs_disabled())
        return;
    completion never;
    wait_for_completion(&never);
}

AssertHook assert_hook = report_and_halt;

} // namespace

void _wal_assert(const char* condition, const char* file, int line)
{
    assert_hook(condition, file, line);
}

void wal_assert_set(AssertHook hook)
{
    assert_hook = hook ? hook : report_and_halt;
}

} // namespace dax
