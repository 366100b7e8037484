// The aging (burn-in) test: hours of loopback runs right after a start.
//
// One file holds first the settings and then the report. The report lacks the settings' key, which disarms the test.
#include "bcm_dax/diag/factory.h"
#include "common/config.h"
#include "common/memory.h"
#include "common/undo.h"
#include "kernel/string.h"
#include "kernel/time.h"
#include "wal/linux/wal.h"

namespace dax {
namespace {

constexpr char aging_file[] = "/config/aging.test";
constexpr u32 settings_bytes = 4096;
constexpr u32 shown_bytes = 10000;

constexpr u32 seconds_per_minute = 60;
constexpr u32 default_seconds = 22 * 3600;
constexpr u32 links_settle_ms = 5000;

// A port may lose one in so many frames on receive.
constexpr u32 frames_per_tolerated_loss = 50;

// Enough for a port's line with the longest name and numbers, and for the texts around all these lines.
constexpr u32 report_line_bytes = 160;

// Zeroed, and with room for a terminator behind `length` characters.
Owned<char> allocate_text(u32 length)
{
    Owned<char> text = allocate<char>(Tag::Port, length + 1);
    if (!text)
        print("\r\n malloc error.\r\n");
    return text;
}

int report_open_error()
{
    print("\r\n file open error.\r\n");
    return -1;
}

// The length, or a negative error. A missing file is made, empty.
int read_aging_file(char* text, u32 room)
{
    const OpenFile file(aging_file, open_read_write | open_create, settings_file_permissions);
    return file ? wal_read(*file, text, room) : report_open_error();
}

int write_aging_file(const char* text, u32 length)
{
    OpenFile file(aging_file, open_read_write | open_create | open_truncate, settings_file_permissions);
    if (!file)
        return report_open_error();
    if (wal_write(*file, text, length) == static_cast<int>(length) && file.close() == 0)
        return 0;
    print("write file err\n");
    return -1;
}

int equip_aging_set(u32 aging_value, u32 seconds)
{
    const Owned<char> text = allocate_text(settings_bytes);
    if (!text)
        return -1;
    const int length =
        format_to({text.get(), settings_bytes}, "aging_test=%d\naging_time_lb=%lu", aging_value, seconds);
    const int status = write_aging_file(text.get(), length);
    hal_sys_sync();
    return status;
}

void equip_aging_result_show()
{
    const Owned<char> text = allocate_text(shown_bytes);
    if (!text)
        return;
    const int length = read_aging_file(text.get(), shown_bytes);
    const WatchdogPause pause;
    for (const int i : Range(0, length))
        print("%c", text[i]);
}

void equip_aging_result_remove()
{
    static constexpr const char* environment[] = {"HOME=/", "PATH=/sbin:/bin:/usr/sbin:/usr/bin", nullptr};
    static constexpr const char* remove[] = {"/bin/rm", "-f", aging_file, nullptr};
    static constexpr const char* sync[] = {"/bin/sync", nullptr};
    call_usermodehelper(remove[0], remove, environment, umh_wait_proc);
    call_usermodehelper(sync[0], sync, environment, umh_wait_proc);
}

// `settings` is terminated. An absent key is 0.
u32 number_of_key(const char* settings, std::string_view key)
{
    const std::optional<std::string_view> value = text_after_key(settings, key);
    return value ? simple_strtoul(value->data(), nullptr, 0) : 0;
}

// The seconds that the test is to run: 0 if it is not armed, and none if the file cannot be read.
std::optional<u32> armed_seconds()
{
    const Owned<char> settings = allocate_text(settings_bytes);
    if (!settings || read_aging_file(settings.get(), settings_bytes) < 0)
        return std::nullopt;
    if (number_of_key(settings.get(), "aging_test") == 0)
        return 0;
    const u32 seconds = number_of_key(settings.get(), "aging_time_lb");
    return seconds != 0 ? seconds : default_seconds;
}

constexpr LoopbackTestRecord all_ports_request = {.frame_bytes = 128, .frame_count = 1000};

// A cage loops back in its PHY, a jack through a plug.
LoopbackTestRecord request_for(const net_device& dev)
{
    LoopbackTestRecord request = all_ports_request;
    request.ifindex = dev.ifindex;
    request.mode = current_medium(*priv_of(dev)).IF_IS_SFP ? TestLoop::Phy : TestLoop::External;
    return request;
}

enum class Ending { TimeIsUp, Interrupted, SetupFailed };

Ending run_for(u32 seconds)
{
    const u64 end = get_jiffies_64() + u64{seconds} * jiffies_per_second;
    for (const net_device& dev : all_devices()) {
        if (is_local_port(dev) && equip_loopback_cfg(request_for(dev)) != 0)
            return Ending::SetupFailed;
    }
    msleep(links_settle_ms);
    do {
        equip_loopback_test(all_ports_request);
        if (get_jiffies_64() > end)
            return Ending::TimeIsUp;
    } while (!ctrl_c());
    return Ending::Interrupted;
}

// Gives the number of ports.
u32 restore_ports()
{
    u32 count = 0;
    for (const net_device& dev : all_devices()) {
        if (is_local_port(dev)) {
            equip_loopback_cfg_restore(request_for(dev));
            ++count;
        }
    }
    return count;
}

// True if the port passes.
bool add_port_line(TextBuilder& report, const dev_priv_t& port)
{
    const FactoryTestWords& counters = port.factory_test;
    report.add("[%s] (packets)total:%lu, send loss:%llu, receive loss:%llu\r\n", port.long_name.data(), counters.total,
               counters.send_loss, counters.receive_loss);
    return counters.send_loss == 0 && counters.receive_loss * frames_per_tolerated_loss <= counters.total;
}

int finish(Ending ending)
{
    const bool break_pending = ending != Ending::SetupFailed && ctrl_c();
    const u32 room = (restore_ports() + 1) * report_line_bytes;
    const Owned<char> text = allocate_text(room);
    if (!text)
        return -1;

    TextBuilder report({text.get(), room});
    if (break_pending)
        report.add("ctrl+c break \r\n");
    bool passed = ending == Ending::TimeIsUp;
    for (const net_device& dev : all_devices()) {
        if (is_local_port(dev))
            passed &= add_port_line(report, *priv_of(dev));
    }
    report.add("\nRam Aging: No Test\nFlash Aging: No Test\nLoopback Aging: ");
    report.add("%s", passed ? "PASS\n" : "FAIL\n");
    return write_aging_file(text.get(), report.length()) == 0 && passed ? 0 : -1;
}

} // namespace

int equip_aging_test(const AgingTestRecord& record)
{
    if (record.aging_value != 0)
        equip_aging_set(record.aging_value, record.minutes * seconds_per_minute);
    else if (record.show)
        equip_aging_result_show();
    else if (record.remove)
        equip_aging_result_remove();
    return 0;
}

int equip_aging_init()
{
    aging_flag = 1;
    const Undo clear_flag([] { aging_flag = 0; });
    const std::optional<u32> seconds = armed_seconds();
    if (!seconds)
        return -1;
    return *seconds == 0 ? 0 : finish(run_for(*seconds));
}

} // namespace dax
