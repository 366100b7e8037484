#include "sim/daxsim/verbs.h"

#include "common/commands.h"
#include "sim/base/console.h"
#include "sim/daxsim/capture.h"
#include "sim/daxsim/record.h"
#include "sim/kel/board.h"
#include "sim/kel/hwapi.h"
#include "sim/kel/panel.h"
#include "sim/kernel/network.h"
#include "sim/kernel/scheduler.h"

#include <algorithm>
#include <sstream>

namespace daxsim {
namespace {

constexpr size_t user_record_bytes = 1024;

u32 parse_command(const std::string& word)
{
    if (const auto command = dax::command_by_name(word))
        return number_of(*command);
    return parse_number(word, UINT32_MAX, "a command's name or number");
}

template<typename Send>
void send_command(std::string_view verb, Line& line, Send send)
{
    const std::string command_word = line.word("a command's name or number");
    const u32 command = parse_command(command_word);
    const std::string device = line.word("a device, or - for none");
    const u32 ifindex = device == "-" ? 0 : parse_device(device).ifindex;
    Record record = parse_record(line);
    const std::vector<u8> sent = record.bytes;

    const int status = send(command, ifindex, record);
    // KEL's own error codes are read in hex.
    const bool is_kel_code = status < -0xffff;
    say(std::string(verb) + ' ' + command_word + ' ' + device +
        sim::format(is_kel_code ? " -> %#x" : " -> %d", status));
    if (record.bytes != sent || (verb == "get" && status == 0))
        say("record: " + describe(record));
    for (const UserBuffer& buffer : record.buffers)
        sim::console_write(buffer.answer());
}

void kernel_command(std::string_view verb, Line& line, int (*entry)(u32, u32, void*))
{
    send_command(verb, line, [&](u32 command, u32 ifindex, Record& record) {
        return entry(command, ifindex, record.bytes.data());
    });
}

void user_command(Line& line)
{
    send_command("ioctl", line, [](u32 command, u32 ifindex, Record& record) {
        return sim::hwapi_ioctl(command, ifindex, {record.bytes.data(), std::max(record.filled, user_record_bytes)});
    });
}

void wait(Line& line)
{
    constexpr std::string_view what = "a time, such as 2s or 100ms";
    const std::string time = line.word(what);
    line.finish();
    const size_t digits = time.find_first_not_of("0123456789");
    const std::string unit = digits == time.npos ? "" : time.substr(digits);
    if (digits == 0 || (unit != "s" && unit != "ms"))
        reject(what, time);
    const std::chrono::milliseconds count(parse_number(time.substr(0, digits), UINT32_MAX, what));
    sim::advance(unit == "s" ? count * 1000 : count);
}

void power_fail(Line& line)
{
    line.finish();
    sim::run_command("power-fail", sim::board_callbacks().power_off);
}

void receive(Line& line)
{
    const sim::ChipPort port = parse_port(line.word("a port"));
    const std::string source = line.rest("a frame in hex or a capture file");
    const std::optional<sim::Frame> given = sim::parse_hex(source);

    int number = 0;
    for (const sim::Frame& frame : given ? std::vector<sim::Frame>(1, *given) : read_capture(source)) {
        std::ostringstream report;
        report << "frame " << ++number << ": " << sim::outcome_of(sim::receive(port.unit, port.port, frame));
        say(report.str());
        sim::settle();
    }
}

void send(Line& line)
{
    net_device& dev = parse_device(line.word("a device"));
    const std::string digits = line.rest("a frame in hex");
    const std::optional<sim::Frame> frame = sim::parse_hex(digits);
    if (!frame || frame->size() < ether_header_size)
        reject("a frame of at least 14 bytes in hex", digits);
    if (const int status = sim::transmit(&dev, sim::make_skb(*frame)); status != 0)
        say(sim::format("%s refused the frame: %d", dev.name, status));
}

struct Subject {
    std::string_view name;
    void (*show)();
};

constexpr Subject subjects[] = {
    {"devices", show_devices}, {"rules", show_rules},   {"macs", show_macs},   {"groups", show_groups},
    {"ports", show_ports},     {"routes", show_routes}, {"vlans", show_vlans},
};

void show(Line& line)
{
    const Subject& subject = parse_choice(subjects, line, "what to show");
    line.finish();
    subject.show();
}

struct Verb {
    std::string_view name;
    void (*run)(Line& line);
};

constexpr Verb verbs[] = {
    {"set", [](Line& line) { kernel_command("set", line, sim::hwapi_set); }},
    {"get", [](Line& line) { kernel_command("get", line, sim::hwapi_get); }},
    {"del", [](Line& line) { kernel_command("del", line, sim::hwapi_del); }},
    {"ioctl", user_command},
    {"cable", cable},
    {"plug", plug},
    {"sfp", sfp},
    {"power-fail", power_fail},
    {"wait", wait},
    {"receive", receive},
    {"send", send},
    {"show", show},
};

} // namespace

void say(const std::string& text)
{
    sim::console_write(text + '\n');
}

void run_verb(Line& line)
{
    parse_choice(verbs, line, "expect or a verb").run(line);
}

} // namespace daxsim
