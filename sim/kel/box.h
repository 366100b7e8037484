// KEL's part in starting a box.
#pragma once

#include <string_view>

namespace sim {

// Loads the module, once per process, and gives its result. The first form keeps the selected board.
int load_module();
int load_module(std::string_view board_name);

// What KEL does after loading: it opens the devices, creates VLAN 1 and reports that its start-up is done.
void finish_start_up();

// Loads the module and finishes the start-up.
void start_box(std::string_view board_name);

} // namespace sim
