// Hands one input from outside to a simulated switch. A fault ends the process through a sanitizer or `sim::stop`.
#include "bcm_dax/diag/diag.h"
#include "common/commands.h"
#include "sim/base/stop.h"
#include "sim/daxsim/verbs.h"
#include "sim/kel/box.h"
#include "sim/kel/cage.h"
#include "sim/kel/hwapi.h"
#include "sim/kel/panel.h"
#include "sim/kernel/files.h"
#include "sim/kernel/network.h"
#include "sim/kernel/scheduler.h"
#include "sim/kernel/user_memory.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define DAX_FUZZ_PURGE_ALLOCATOR
#endif
#endif

namespace {

using namespace std::chrono_literals;
using dax::Command;

// The room that the debug commands are given for their answers.
constexpr size_t answer_size = 102400;

// Gives zeros once it is used up.
class Input {
public:
    explicit Input(const char* path)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            sim::stop(std::string("cannot read ") + path);
        m_bytes.assign(std::istreambuf_iterator<char>(file), {});
    }

    bool empty() const { return m_bytes.empty(); }

    std::string take(size_t count)
    {
        std::string taken = m_bytes.substr(0, count);
        m_bytes.erase(0, count);
        return taken;
    }

    std::string take_until(char separator)
    {
        std::string taken = take(m_bytes.find(separator));
        take(1);
        return taken;
    }

    u32 number(size_t bytes)
    {
        u32 value = 0;
        for (const char byte : take(bytes))
            value = value << 8 | static_cast<u8>(byte);
        return value;
    }

    template<typename T, size_t Count>
    const T& one_of(const T (&choices)[Count])
    {
        return choices[number(1) % Count];
    }

private:
    std::string m_bytes;
};

void play(const std::string& text)
{
    if (daxsim::Line line(text); !line.at_end())
        daxsim::run_verb(line);
    sim::settle();
}

// The queries below go to the driver as KEL sends them, without the console's verbs, which would also format each
// answer: that cost more than the queries.
void get(Command command, const net_device& dev)
{
    std::vector<u8> record(KEL_HWAPI_RECORD_MAX);
    sim::hwapi_get(number_of(command), dev.ifindex, record.data());
    sim::settle();
}

void ioctl(Command command, const net_device* dev, std::initializer_list<u32> words)
{
    std::vector<u8> record(KEL_HWAPI_RECORD_MAX);
    std::memcpy(record.data(), std::data(words), words.size() * sizeof(u32));
    sim::hwapi_ioctl(number_of(command), dev ? dev->ifindex : 0, record);
    sim::settle();
}

void start_with_features()
{
    sim::start_box("ebony_g_4c");
    std::ifstream script(FEATURES_SCRIPT);
    if (!script)
        sim::stop("cannot read " FEATURES_SCRIPT);
    for (std::string line; std::getline(script, line);)
        play(line);
}

// It has SFP and QSFP cages, and ports that can be split.
constexpr const char* board_with_qsfp = "hazel_g";

void start_with_cages()
{
    sim::start_box(board_with_qsfp);
    play("set Shutdown eth1101 0");
    play("set Shutdown eth1103 0");
}

// Most numbers are no command, so those choose one.
Command command_for(u32 number)
{
    const auto& names = dax::command_names;
    const bool known = std::any_of(std::begin(names), std::end(names),
                                   [&](const auto& name) { return number_of(name.command) == number; });
    return known ? Command{number} : names[number % std::size(names)].command;
}

// Each request: three bytes of command, one of device, one of length, and the record. Two debug commands answer into a
// buffer, whose address no fuzzer would guess.
void send_requests(Input& input)
{
    constexpr const char* devices[] = {"", "eth1101", "eth1102", "eth1130", "eth1149", "ag1", "higig1", "swi_up0"};
    while (!input.empty()) {
        const Command command = command_for(input.number(3));
        const net_device* const dev = sim::find_device(std::string_view(input.one_of(devices)));
        const std::string bytes = input.take(input.number(1));
        std::vector<u8> record(bytes.begin(), bytes.end());
        std::vector<u8> answer = record;
        answer.resize(answer_size);
        const sim::Mapping buffer(answer);
        const auto put = [&](size_t offset, u32 word) {
            record.resize(std::max(record.size(), offset + sizeof(word)));
            std::memcpy(&record[offset], &word, sizeof(word));
        };
        if (command == Command::DebugShow)
            put(0, buffer.address());
        if (command == Command::DebugCommand)
            put(offsetof(dax::DebugCmdRequest, buffer), buffer.address());
        // A run of billions of frames is in order, but would look like a hang.
        if (command == Command::LoopbackTest)
            put(offsetof(dax::LoopbackTestRecord, frame_count), bytes.size());
        sim::hwapi_ioctl(number_of(command), dev ? dev->ifindex : 0, record);
        sim::settle();
    }
}

// Each frame: a byte for the port, one for the length, and the frame.
void receive_frames(Input& input)
{
    constexpr const char* ports[] = {"eth1101", "eth1102", "eth1125", "eth1126", "eth1130"};
    constexpr size_t header_size = 14;
    while (!input.empty()) {
        std::string line = std::string("receive ") + input.one_of(ports) + ' ';
        std::string frame = input.take(input.number(1));
        frame.resize(std::max(frame.size(), header_size));
        for (const u8 byte : frame)
            line += {"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 15]};
        play(line);
    }
}

// The four files, separated by form feeds. The driver may refuse to load on them.
void start_on_settings(Input& input)
{
    // An aging test of a day is in order, but would look like a hang: the operator breaks it off.
    constexpr sim::Duration longest_aging_test = 10min;
    for (const char* name : {"dax.conf", "config.dax", "fortygige2tengige.conf", "aging.test"})
        sim::write_file(std::string("/config/") + name, input.take_until('\f'));
    if (sim::load_module(board_with_qsfp) != 0)
        return;
    sim::board().ctrl_c_pressed_from = sim::now() + longest_aging_test;
    sim::finish_start_up();
    ioctl(Command::AgingTest, nullptr, {0, 1});
}

// A byte for the cage, one for the kind of module, and its memory.
void insert_module(Input& input)
{
    constexpr const char* cages[] = {"eth1101", "eth1103"};
    const std::string port = input.one_of(cages);
    sim::Transceiver module = input.one_of(sim::transceiver_kinds).make();
    const std::string memory = input.take(module.memory.size());
    std::copy(memory.begin(), memory.end(), module.memory.begin());
    sim::set_transceiver(*sim::find_panel_port(port), module);
    play("cable " + port + " up");
    play("wait 5s");
    const net_device& dev = *sim::find_device(port);
    for (const Command query :
         {Command::SfpType, Command::SfpLos, Command::SfpTxFault, Command::SfpAbility, Command::SfpDiagInfo,
          Command::SfpDiagAdditional, Command::SfpDiagVerify, Command::MauStatus, Command::MauConnectorType})
        get(query, dev);
    constexpr std::string_view show = "sfp-eeprom";
    std::vector<u8> answer(show.begin(), show.end());
    answer.resize(answer_size);
    const sim::Mapping buffer(answer);
    ioctl(Command::DebugShow, &dev, {buffer.address()});
    ioctl(Command::FactoryTest, nullptr, {static_cast<u32>(dax::TestItem::Sfp)});
}

struct Target {
    std::string_view name;
    void (*prepare)();
    void (*run)(Input&);
};

constexpr Target targets[] = {
    {"request", start_with_features, send_requests},
    {"frame", start_with_features, receive_frames},
    {"settings", nullptr, start_on_settings},
    {"eeprom", start_with_cages, insert_module},
};

void forget_settings()
{
    for (const auto& file : std::filesystem::directory_iterator(sim::file_root() / "config"))
        std::filesystem::remove(file);
}

} // namespace

int main(int argc, char** argv)
{
    const Target* const target = std::find_if(std::begin(targets), std::end(targets),
                                              [&](const Target& each) { return argc == 4 && each.name == argv[1]; });
    if (target == std::end(targets)) {
        std::cerr << "usage: dax_fuzz request|frame|settings|eeprom ROOT_DIRECTORY INPUT\n";
        return 2;
    }
    std::filesystem::create_directories(argv[2]);
    sim::set_file_root(argv[2]);
    forget_settings();
    if (target->prepare)
        target->prepare();
#ifdef __AFL_HAVE_MANUAL_CONTROL
#ifdef DAX_FUZZ_PURGE_ALLOCATOR
    // What the start freed waits in the sanitizer's quarantine; each fork would copy it.
    __sanitizer_purge_allocator();
#endif
    // The fuzzer forks here, so each input meets the same switch.
    __AFL_INIT();
    forget_settings();
#endif
    Input input(argv[3]);
    target->run(input);
    sim::advance(1s);
    for (const std::string& reference : sim::leaked_device_references())
        sim::stop("device reference leaked: " + reference);
#ifdef __AFL_HAVE_MANUAL_CONTROL
    // Taking the switch apart costs a fuzzed run more than the run itself, and the fuzzer does not look for leaks.
    std::cout.flush();
    _exit(0);
#endif
}
