// What the tests of the factory tests and debug commands share.
#pragma once

#include "bcm_dax/diag/diag.h"
#include "sim/kel/cage.h"
#include "sim/kernel/files.h"
#include "sim/kernel/user_memory.h"
#include "sim/sdk/diag.h"
#include "tests/support/fixture.h"

namespace dax::test {

using testing::AllOf;
using testing::EndsWith;
using testing::StartsWith;

struct Printed {
    int status;
    std::string console;
};

template<typename Record>
Printed run(Command command, Record&& record, Interface interface = no_interface)
{
    sim::take_console();
    const int status = user_ioctl(command, interface, std::forward<Record>(record));
    return {status, sim::take_console()};
}

// The text goes without its terminator.
inline Printed run_text(Command command, std::string text, Interface interface = no_interface)
{
    sim::take_console();
    const int status = send_command(Entry::User, command, interface, {reinterpret_cast<u8*>(text.data()), text.size()});
    return {status, sim::take_console()};
}

inline size_t count_of(std::string_view part, std::string_view text)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

inline std::vector<std::string> local_ports()
{
    std::vector<std::string> names;
    for (const net_device& dev : all_devices()) {
        if (is_local_port(dev))
            names.emplace_back(dev.name);
    }
    return names;
}

inline void unshut_all()
{
    for (const std::string& port : local_ports())
        ASSERT_EQ(set(Command::Shutdown, port, 0U), 0);
}

inline void plug(std::string_view port, bool plugged = true)
{
    sim::set_loopback_plug(chip_port(port).unit, chip_port(port).port, plugged);
}

inline void lose(std::string_view port, u32 frames)
{
    sim::lose_frames(chip_port(port).unit, chip_port(port).port, frames);
}

inline std::string long_name(std::string_view port)
{
    return record_of(port).long_name.data();
}

} // namespace dax::test
