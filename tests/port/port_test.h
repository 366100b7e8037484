// What the port tests share.
#pragma once

#include "bcm_dax/hwapi/hwapi.h"
#include "bcm_dax/net/net.h"
#include "bcm_dax/port/port.h"
#include "sim/kel/cage.h"
#include "sim/sdk/link.h"
#include "tests/support/fixture.h"

namespace dax::test {

// Cages on the chip's SerDes from eth1101, combo ports from eth1121, and 10G cages of PHY type 11 from eth1125.
inline constexpr const char* fibre_board = "alder_gf_4c";
// TSCE cages: 10G at eth1101, 40G at eth1103. Sub-cards in slots 2 to 5, and loss-of-signal interrupts.
inline constexpr const char* card_board = "hazel_g";

// The link, presence and media events since the last call, such as "eth1101 up".
inline std::vector<std::string> take_events()
{
    std::vector<std::string> texts;
    for (const sim::Event& event : sim::events()) {
        const std::vector<u32> words = event.words();
        const auto tell = [&](const char* what) {
            texts.push_back(sim::find_device(words[0])->name + std::string(what));
        };
        switch (event.number) {
        case KEL_HW_EVENT_LINK_STATE: tell(words[1] == 0 ? " up" : " down"); break;
        case KEL_HW_EVENT_SFP_PRESENCE: tell(words[1] == 1 ? " inserted" : " removed"); break;
        case KEL_HW_EVENT_PORT_MEDIA: tell(" media"); break;
        default: texts.push_back("event " + std::to_string(event.number));
        }
    }
    sim::clear_events();
    return texts;
}

inline void cable(std::string_view port, bool plugged)
{
    sim::set_panel_cable(panel_port(port), plugged);
    sim::settle();
}

// Waits for the five polls after which the driver accepts the module.
inline void insert(std::string_view port, const sim::Transceiver& transceiver)
{
    sim::set_transceiver(panel_port(port), transceiver);
    sim::advance(5500ms);
}

inline void insert(std::string_view port, std::string_view kind)
{
    insert(port, sim::make_transceiver(kind));
}

inline sim::Cage& cage(std::string_view port)
{
    return sim::cage_of(panel_port(port));
}

inline const sim::PortMode& chip_mode(std::string_view port)
{
    return sim::port_mode(chip_port(port).unit, chip_port(port).port);
}

inline bool is_enabled(std::string_view port)
{
    return chip_setup(port).enabled;
}

inline const if_media_t& medium_of(std::string_view port)
{
    return current_medium(record_of(port));
}

template<typename Value>
PortSetting<Value> setting(Value value)
{
    return {.value = value};
}

} // namespace dax::test
