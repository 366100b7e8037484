// One run of the loopback test: a thread sends broadcasts out of each port, and the port must count them all back in.
#include "bcm_dax/diag/factory.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/port/port.h"
#include "common/memory.h"
#include "common/undo.h"
#include "common/wire.h"
#include "common/wire_ids.h"
#include "kernel/time.h"

namespace dax {

u32 loopback_test_packet_sending;

namespace {

constexpr u32 max_test_ports = 64;
constexpr u32 run_timeout_jiffies = 30'000;

// The thread busy-waits between frames, and sleeps now and then so as not to hold the CPU.
constexpr u32 frame_gap_us = 30;
constexpr u32 frames_between_sleeps = 8192;
constexpr s32 sleep_jiffies = 2;
constexpr s32 last_frames_jiffies = 20;

// A test frame looks like an ARP request.
constexpr std::array<u8, 8> arp_request_start = {0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x01};
constexpr std::string_view marker = "packet send....";
constexpr u32 marker_offset = 32;
constexpr u32 payload_offset = 50;
constexpr u32 spare_buffer_bytes = 64;
constexpr u8 test_frame_cos = 1;

enum class TestError { None, Link, Counter };

// Lives on the caller's stack until the thread has ended.
struct LoopbackRun {
    const LoopbackTestRecord& record;
    std::array<DeviceRef, max_test_ports> test_dev{};
    TestError net_test_error = TestError::None;
    u32 loopback_test_jiffies = 0; // stays 0 if the run times out
    completion all_sent{};

    bool tests(const DeviceRef& dev) const { return dev && passes_combo_filter(*priv_of(*dev), record); }
};

// False, with nothing changed, if the record names an interface that cannot be tested.
bool test_port_carrier(LoopbackRun& run)
{
    if (run.record.ifindex != 0) {
        const DeviceRef& dev = run.test_dev[0] = device_by_index(run.record.ifindex);
        if (!dev)
            run.net_test_error = TestError::Link;
        return !dev || can_loop_back(*dev);
    }
    u32 count = 0;
    for (net_device& dev : all_devices()) {
        if (count < max_test_ports && is_port(dev) && is_in_slot(*priv_of(dev), run.record.slot))
            run.test_dev[count++] = hold_device(dev);
    }
    return true;
}

void test_packet_build(sk_buff& skb, net_device& dev, const LoopbackTestRecord& record)
{
    const std::span frame(skb_put(&skb, record.frame_bytes), record.frame_bytes);
    std::fill(frame.begin(), frame.end(), 0);

    MacAddress source = sys_info.system_mac;
    source.back() += loopback_test_mac_step;
    store_mac(&frame[frame_offset::destination], broadcast_mac);
    store_mac(&frame[frame_offset::source], source);
    store_be16(&frame[frame_offset::tpid], ethertype::arp);
    std::copy(arp_request_start.begin(), arp_request_start.end(), &frame[ether_header_size]);
    std::copy(marker.begin(), marker.end(), &frame[marker_offset]);

    const std::span payload = frame.subspan(payload_offset);
    if (record.fill == PayloadFill::Constant)
        std::fill(payload.begin(), payload.end(), static_cast<u8>(record.fill_byte));
    for (size_t i = 0; record.fill == PayloadFill::Incrementing && i < payload.size(); ++i)
        payload[i] = static_cast<u8>(i);

    skb.protocol = ethertype::ipv4;
    skb.dev = &dev;
    skb.pkt_info.flag = static_cast<u32>(TxKind::DestIf);
    skb.pkt_info.apindex = dev.ifindex;
    skb.pkt_info.cos = test_frame_cos;
}

void send_frame(net_device& dev, const LoopbackTestRecord& record)
{
    Owned<sk_buff, kfree_skb> skb(dev_alloc_skb(record.frame_bytes + spare_buffer_bytes));
    if (!skb) {
        print("%s: dev_alloc_skb fail!\n", "test_packet_send");
        return;
    }
    test_packet_build(*skb, dev, record);
    if (dev.netdev_ops->ndo_start_xmit(skb.get(), &dev) == 0)
        skb.release();
}

void send_burst(net_device& dev, const LoopbackTestRecord& record)
{
    for (u32 frame = 0; frame < record.frame_count && !kthread_should_stop(); ++frame) {
        send_frame(dev, record);
        if (frame % frames_between_sleeps == 0)
            schedule_timeout_uninterruptible(sleep_jiffies);
        else
            udelay(frame_gap_us);
    }
    schedule_timeout_uninterruptible(sleep_jiffies);
}

// The state is set before the test, so that a request between the two is not slept through.
void sleep_until_stopped()
{
    for (set_current_state(task_interruptible); !kthread_should_stop(); set_current_state(task_interruptible))
        schedule();
    set_current_state(task_running);
}

int test_packet_send(void* argument)
{
    LoopbackRun& run = *static_cast<LoopbackRun*>(argument);
    const u32 start = jiffies();
    for (const DeviceRef& dev : run.test_dev) {
        if (run.tests(dev) && !kthread_should_stop())
            send_burst(*dev, run.record);
    }
    schedule_timeout_uninterruptible(last_frames_jiffies);
    run.loopback_test_jiffies = jiffies() - start;
    complete(&run.all_sent);
    sleep_until_stopped();
    return 0;
}

void print_duration(u32 duration_jiffies)
{
    constexpr u32 minute = 60;
    constexpr u32 hour = 3600;
    const u32 seconds = duration_jiffies / jiffies_per_second;
    print("\r\n");
    if (seconds < minute)
        print("test continue time: 00h:00m:%02lds:%03dms\n", seconds,
              duration_jiffies % jiffies_per_second * msecs_per_jiffy);
    else if (seconds < hour)
        print("test continue time:00h:%02ldm:%02lds\n", seconds / minute, seconds % minute);
    else
        print("test continus time:%02ld:%02ld:%02ld\n", seconds / hour, seconds % hour / minute, seconds % minute);
}

void print_ruler()
{
    print("%s\n", ruler<'=', 59>.data());
}

// Adds the run to the port's test counters; true if nothing was lost.
bool book_run(const net_device& dev, u32 frame_count)
{
    const auto missing_from = [&](u64 counted) { return counted < frame_count ? frame_count - counted : 0; };
    const u64 not_sent = missing_from(dev.stats.tx_packets);
    const u64 not_received = missing_from(dev.stats.rx_packets);

    FactoryTestWords& counters = priv_of(dev)->factory_test;
    counters.total += frame_count;
    counters.send_loss += not_sent;
    counters.receive_loss += not_received;
    return not_sent == 0 && not_received == 0;
}

void print_port_counts(const net_device& dev)
{
    const char* const name = priv_of(dev)->long_name.data();
    print("[%s->%s] \t", name, name);
    print("(packets):%10lld->%-10lld", dev.stats.tx_packets, dev.stats.rx_packets);
    print("(bytes):%15lld->%-15lld\n", dev.stats.tx_bytes, dev.stats.rx_bytes);
}

int test_result_print(LoopbackRun& run)
{
    const WatchdogPause pause;
    if (!aging_flag) {
        print_duration(run.loopback_test_jiffies);
        print_ruler();
    }
    for (const DeviceRef& dev : run.test_dev) {
        if (!run.tests(dev))
            continue;
        if (!book_run(*dev, run.record.frame_count))
            run.net_test_error = TestError::Counter;
        if (!aging_flag)
            print_port_counts(*dev);
    }
    print_ruler();
    if (run.net_test_error == TestError::None) {
        print("Loopback test: OK!\n");
        return 0;
    }
    print("Loopback test: %s ERROR!\n", run.net_test_error == TestError::Counter ? "Counter" : "Link");
    return -1;
}

} // namespace

int equip_loopback_test(const LoopbackTestRecord& record)
{
    if (record.frame_bytes < payload_offset || record.frame_bytes > UINT32_MAX - spare_buffer_bytes)
        return -1;
    LoopbackRun run{.record = record};
    if (!test_port_carrier(run))
        return -1;

    // Set before the counters are cleared, so that no other frame is sent in between.
    loopback_test_packet_sending = 1;
    const Undo resume_traffic([] { loopback_test_packet_sending = 0; });
    for (const DeviceRef& dev : run.test_dev) {
        if (dev)
            bcm_dax_port_stats_clear(*dev);
    }

    task_struct* const sender = kthread_create(test_packet_send, &run, "loopback_test");
    if (!sender)
        return -1;
    const Undo stop_sender([&] { kthread_stop(sender); });
    wake_up_process(sender);
    wait_for_completion_timeout(&run.all_sent, run_timeout_jiffies);
    return test_result_print(run);
}

} // namespace dax
