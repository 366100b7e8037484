/*
 * These tests misuse a simulated kernel on purpose and check how it responds. The KernelStops
 * tests each hand small misdeeds to a helper that runs them as a command and expects the process
 * to exit with a message naming the lock, wait, device or buffer at fault. The remaining two check
 * limits that are reported through return values: how far a user copy gets at the end of a
 * mapping, and which file a path with too many parent steps reaches.
 */
#include "common/lock.h"
#include "kernel/time.h"
#include "kernel/workqueue.h"
#include "sim/kernel/files.h"
#include "sim/kernel/user_memory.h"
#include "tests/support/fixture.h"

#include <array>

namespace dax::test {
namespace {

// EXPECT_EXIT runs the command in a child process, so a lock or buffer left behind by a misdeed
// does not reach the next one. The message is a pattern searched for in the child's error output,
// so a fragment is enough. A misdeed is a plain function pointer, so its lambda cannot capture.
void expect_stop(const char* message, void (*misdeed)())
{
    EXPECT_EXIT(sim::run_command("the command", misdeed), testing::ExitedWithCode(1), message);
}

net_device* new_device()
{
    return alloc_netdev(0, "test0", ether_setup);
}

TEST(KernelStops, NameTheMisusedLock)
{
    expect_stop("rtnl is taken twice by main", [] {
        const RtnlGuard guard;
        register_netdev(new_device());
    });
    expect_stop("the command returns with list_sem held",
                [] { sal_sem_take(sal_sem_create("list_sem", sal_sem_binary, 1), sal_wait_forever); });
    expect_stop("releases list_sem, which is not held",
                [] { sal_sem_give(sal_sem_create("list_sem", sal_sem_binary, 1)); });
    expect_stop("the command returns with interrupts off", [] { local_irq_save(); });
    expect_stop("a work item returns with rtnl held", [] {
        work_struct work{.func = [](work_struct*) { rtnl_lock(); }};
        schedule_work(&work);
        sim::settle();
    });
}

TEST(KernelStops, NameTheImpossibleWait)
{
    expect_stop("preemption off, holding pool_lock", [] {
        spinlock_t lock{.name = "pool_lock"};
        const SpinLockGuard guard(lock);
        msleep(1);
    });
    expect_stop("an interrupt handler waits for rtnl", [] {
        const RtnlGuard guard;
        // Main already holds rtnl here, so the handler could get it only by waiting.
        sim::run_in_interrupt(rtnl_lock);
    });
    expect_stop("all threads are blocked; main waits for a completion", [] {
        // The timer rearms itself one second ahead, so there is a next event forever. The stop
        // must come all the same, because no timer here completes what main waits for. It is
        // static so that the captureless lambda can name it.
        static timer_list periodic{
            .function = [](unsigned long) { mod_timer(&periodic, jiffies() + jiffies_per_second); }};
        add_timer(&periodic);
        completion never;
        wait_for_completion(&never);
    });
}

TEST(KernelStops, NameTheMisusedDeviceOrBuffer)
{
    expect_stop("test0 is released by second, but nobody holds it", [] {
        net_device* dev = new_device();
        // This unnamed reference is still out when second releases, so a bare count would not
        // notice the mistake; holders have to be tracked by name.
        dev_hold(dev);
        sim::hold_device(dev, "first");
        sim::release_device(dev, "first");
        sim::release_device(dev, "second");
    });
    expect_stop("test0 is freed while held by careless", [] {
        net_device* dev = new_device();
        sim::hold_device(dev, "careless");
        sim::hold_device(dev, "careful");
        sim::release_device(dev, "careful");
        free_netdev(dev);
    });
    expect_stop("socket buffer is freed twice", [] {
        sk_buff* skb = dev_alloc_skb(64);
        kfree_skb(skb);
        kfree_skb(skb);
    });
    expect_stop("skb_put overruns", [] { skb_put(dev_alloc_skb(64), 65); });
}

TEST(UserMemory, CopiesEndWhereTheMappingEnds)
{
    std::array<u8, 3> user{1, 2, 3};
    const sim::Mapping writable(user);
    const sim::Mapping read_only(user, sim::AddressSpace::UserReadOnly);
    const sim::Mapping kernel(user, sim::AddressSpace::Kernel);

    std::array<u8, 4> copy{9, 9, 9, 9};
    // Offset 1 of a 3-byte mapping leaves 2 readable bytes, so 2 of the 4 requested are reported
    // as not copied. The rest of the destination is zeroed, which is why the nines vanish.
    EXPECT_EQ(copy_from_user(copy.data(), read_only.address() + 1, 4), 2u);
    EXPECT_THAT(copy, ElementsAre(2, 3, 0, 0));
    EXPECT_EQ(copy_to_user(writable.address(), copy.data(), 4), 1u);
    EXPECT_EQ(copy_to_user(read_only.address(), copy.data(), 1), 1u);
    EXPECT_EQ(copy_from_user(copy.data(), kernel.address(), 1), 1u);
    // Bytes 1 and 2 fit the mapping; a length of 3 would need byte 3, one past its end, and yields
    // null.
    EXPECT_EQ(kernel_address_to_pointer(kernel.address() + 1, 2), &user[1]);
    EXPECT_EQ(kernel_address_to_pointer(kernel.address() + 1, 3), nullptr);
}

TEST(Files, NoPathLeavesTheRoot)
{
    // The surplus parent steps stop at the root, so this names /config/notes, the file read back
    // at the end.
    const char* const path = "/config/../../../config/notes";
    file* handle = filp_open(path, open_read_write | open_create, 0);
    ASSERT_NE(handle, nullptr);
    // Without the guard below, a kernel buffer is refused as a user address. Had this write stored
    // anything, the final content would hold a second b line.
    EXPECT_EQ(vfs_write(handle, "a\nb\n", 4), error_fault);
    const KernelBuffersAllowed limit;
    EXPECT_EQ(vfs_write(handle, "a\nb\n", 4), 4);
    filp_close(handle);

    const char* const environment[] = {nullptr};
    const char* const deletion[] = {"/bin/sed", "-ie", "/a/d", path, nullptr};
    // This script would pull in another file, so it must fail and leave the notes as the deletion
    // left them.
    const char* const escape[] = {"/bin/sed", "-ie", "r /etc/passwd", path, nullptr};
    EXPECT_EQ(call_usermodehelper("/bin/sed", deletion, environment, umh_wait_proc), 0);
    EXPECT_NE(call_usermodehelper("/bin/sed", escape, environment, umh_wait_proc), 0);
    EXPECT_EQ(sim::read_file("/config/notes"), "b\n");
}

} // namespace
} // namespace dax::test
