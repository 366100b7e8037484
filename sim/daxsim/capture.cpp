#include "sim/daxsim/capture.h"

#include "sim/daxsim/line.h"
#include "sim/kernel/scheduler.h"

#ifdef DAXSIM_HAS_PCAP

#include <memory>
#include <pcap/pcap.h>

namespace daxsim {

using Pcap = std::unique_ptr<pcap_t, void (*)(pcap_t*)>;

std::vector<sim::Frame> read_capture(const std::string& path)
{
    char error[PCAP_ERRBUF_SIZE] = "";
    const Pcap file(pcap_open_offline(path.c_str(), error), pcap_close);
    if (!file)
        throw UsageError("expected a frame in hex or a capture file (" + std::string(error) + ")");
    if (pcap_datalink(file.get()) != DLT_EN10MB)
        reject("a capture of Ethernet frames", path);

    std::vector<sim::Frame> frames;
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    int status = 0;
    while ((status = pcap_next_ex(file.get(), &header, &bytes)) == 1)
        frames.emplace_back(bytes, bytes + header->caplen);
    if (status == PCAP_ERROR)
        throw UsageError("expected a whole capture file (" + std::string(pcap_geterr(file.get())) + ")");
    return frames;
}

FrameSink create_capture(const std::string& path)
{
    constexpr int longest_frame_bytes = 65535;
    const Pcap format(pcap_open_dead(DLT_EN10MB, longest_frame_bytes), pcap_close);
    pcap_dumper_t* const opened = pcap_dump_open(format.get(), path.c_str());
    if (!opened)
        throw UsageError("cannot write the capture " + std::string(pcap_geterr(format.get())));
    pcap_dump_flush(opened);

    return [file = std::shared_ptr<pcap_dumper_t>(opened, pcap_dump_close)](const sim::Frame& frame) {
        const auto microseconds = sim::now().count();
        const auto length = static_cast<bpf_u_int32>(frame.size());
        const pcap_pkthdr header{{microseconds / 1'000'000, microseconds % 1'000'000}, length, length};
        pcap_dump(reinterpret_cast<u_char*>(file.get()), &header, frame.data());
        pcap_dump_flush(file.get());
    };
}

} // namespace daxsim

#else

namespace daxsim {

std::vector<sim::Frame> read_capture(const std::string& path)
{
    reject("a frame in hex (only the host build reads capture files)", path);
}

FrameSink create_capture(const std::string&)
{
    throw UsageError("only the host build writes capture files");
}

} // namespace daxsim

#endif
