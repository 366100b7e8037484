// daxsim as its user meets it: a program with options, a script, output and an exit status.

#include "sim/kernel/files.h"
#include "tests/support/fixture.h"

#include <sys/wait.h>

namespace dax::test {
namespace {

struct Session {
    int status;
    std::string output;
};

Session daxsim(const std::string& options, const std::string& script)
{
    sim::write_file("/script.dax", script);
    const std::string command =
        "cd " + sim::file_root().string() + " && " DAXSIM " " + options + " script.dax >output 2>&1";
    const int status = std::system(command.c_str());
    return {WEXITSTATUS(status), sim::read_file("/output").value_or("")};
}

TEST(Daxsim, NamesThePlaceAndTheCauseOfBadInput)
{
    const struct {
        const char* options;
        const char* line;
        const char* message;
    } cases[] = {
        {"--verbose", "", "daxsim: expected an option or one script, not '--verbose'"},
        {"--board oak", "", "daxsim: expected a board (--list-boards names them), not 'oak'"},
        {"--root /dev/null/root", "", "daxsim: /dev/null/root"},
        {"", "launch", "script.dax:2: expected expect or a verb (set, get, del"},
        {"", "set NoSuchCommand -", "script.dax:2: expected a command's name or number, not 'NoSuchCommand'"},
        {"", "set 0x8000", "script.dax:2: expected a device, or - for none"},
        {"", "set 0x8000 eth9999", "script.dax:2: expected a device"},
        {"", "set 0x8000 - u8:256", "script.dax:2: expected a number of 8 bits, not '256'"},
        {"", "set 0x8000 - vlans:20-10", "script.dax:2: expected VLANs from 1 to 4094"},
        {"", "set 0x8000 - @262144 1", "script.dax:2: expected a field within the record"},
        {"", "wait 5", "script.dax:2: expected a time, such as 2s or 100ms, not '5'"},
        {"", "receive cpu0 00", "script.dax:2: expected a front-panel port of this box, not 'cpu0'"},
        {"", "send eth1101 0102", "script.dax:2: expected a frame of at least 14 bytes"},
    };
    for (const auto& [options, line, message] : cases) {
        const Session session = daxsim(options, std::string("# comment\n") + line + "\n");
        EXPECT_EQ(session.status, 2) << options << line;
        EXPECT_THAT(session.output, HasSubstr(message));
    }
}

TEST(Daxsim, ExpectLooksAtThePreviousLineOnly)
{
    const Session session = daxsim("", "get VlanIdLast -\nexpect -> 0\nexpect record: 4093\nwait 1s\nexpect 4093\n");
    EXPECT_EQ(session.status, 1);
    EXPECT_THAT(session.output, HasSubstr("script.dax:5: the previous line did not print '4093'"));
}

TEST(Daxsim, FillsRecordsAsStructuresAreLaidOut)
{
    // Get 0x8003 leaves the record alone. The values read the same in both byte orders.
    const Session session =
        daxsim("", "get 0x8003 - 7 -1 u16:0x101 u8:1 u8:1 ip:10.0.0.1 mac:020202020000 5 @1024 text:\"# ##\" 9");
    EXPECT_THAT(session.output, testing::ContainsRegex(
                                    "record: 7 0xffffffff 0x1010101 0xa000001 0x2020202 0 5 @1024 0x23[23]0?.* 0 9"));
}

TEST(Daxsim, KeepsSettingsOnItsRoot)
{
    ASSERT_EQ(daxsim("--root box", "set 0x8900 - 3\nset 0x8901 - 1\n").status, 0);
    EXPECT_EQ(daxsim("--root box", "show devices\nexpect eth3101\n").status, 0);
    EXPECT_EQ(daxsim("", "show devices\nexpect eth1101\n").status, 0);
}

#ifdef DAXSIM_HAS_PCAP

// Capture files are built here by hand, in host byte order, so that libpcap is not its own judge.
std::string raw(const auto& value)
{
    return {reinterpret_cast<const char*>(&value), sizeof(value)};
}

std::string capture_header(u32 link_type = 1)
{
    constexpr u32 magic = 0xa1b2c3d4;
    return raw(magic) + raw(std::array<u16, 2>{2, 4}) + raw(std::array<u32, 4>{0, 0, 65535, link_type});
}

std::string captured(const Frame& frame, u32 seconds = 0, u32 microseconds = 0)
{
    const auto length = static_cast<u32>(frame.size());
    return raw(std::array{seconds, microseconds, length, length}) + std::string(frame.begin(), frame.end());
}

std::string in_hex(const Frame& frame)
{
    std::string digits;
    for (const u8 byte : frame)
        digits += sim::format("%02x", byte);
    return digits;
}

const Frame arp_request = ethernet(broadcast).arp(ArpOperation::Request, "10.0.0.1", "10.0.0.2");
const Frame jumbo = ethernet().ipv4().udp(1000, 2000).pad_to(9000);

TEST(Daxsim, CapturesWhatTheCpuSendsAlsoInARunThatFails)
{
    const std::string script = "send eth1101 " + in_hex(arp_request) + "\nreceive eth1102 " + in_hex(jumbo) +
                               "\nwait 1500ms\nsend eth1125 " + in_hex(jumbo) + "\nexpect the impossible\n";
    ASSERT_EQ(daxsim("--capture sent.pcap", script).status, 1);

    // Start-up takes virtual time too, so the first stamp is taken as it comes.
    const std::string file = sim::read_file("/sent.pcap").value();
    std::array<u32, 2> first{};
    file.copy(reinterpret_cast<char*>(first.data()), sizeof(first), capture_header().size());
    const u32 microseconds = first[1] + 1'500'000;
    EXPECT_EQ(file, capture_header() + captured(arp_request, first[0], first[1]) +
                        captured(jumbo, first[0] + microseconds / 1'000'000, microseconds % 1'000'000));
}

TEST(Daxsim, ReceivesEveryFrameOfACapture)
{
    sim::write_file("/wire.pcap", capture_header() + captured(arp_request) + captured(jumbo) + captured(hex("01 02")));
    const Session session = daxsim("", "receive eth1101 wire.pcap\n");
    EXPECT_EQ(session.status, 0);
    EXPECT_THAT(session.output, testing::EndsWith("frame 1: dropped\nframe 2: dropped\nframe 3: dropped\n"));
}

TEST(Daxsim, SaysWhatIsWrongWithACapture)
{
    constexpr u32 raw_ip = 101;
    sim::write_file("/ip.pcap", capture_header(raw_ip));
    sim::write_file("/cut.pcap", capture_header() + captured(arp_request) + captured(jumbo).substr(0, 100));
    const struct {
        const char* options;
        const char* line;
        const char* message;
    } cases[] = {
        {"", "receive eth1101 none.pcap", "script.dax:1: expected a frame in hex or a capture file (none.pcap"},
        {"", "receive eth1101 script.dax", "script.dax:1: expected a frame in hex or a capture file ("},
        {"", "receive eth1101 ip.pcap", "script.dax:1: expected a capture of Ethernet frames, not 'ip.pcap'"},
        {"", "receive eth1101 cut.pcap", "script.dax:1: expected a whole capture file ("},
        {"--capture none/sent.pcap", "", "daxsim: cannot write the capture none/sent.pcap"},
    };
    for (const auto& [options, line, message] : cases) {
        const Session session = daxsim(options, line);
        EXPECT_EQ(session.status, 2) << options << line;
        EXPECT_THAT(session.output, testing::AllOf(HasSubstr(message), Not(HasSubstr("frame 1:"))));
    }
}

#endif

} // namespace
} // namespace dax::test
