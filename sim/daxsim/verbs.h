// What a script can do. A verb reads its whole line before it acts, and reports with `say`.
#pragma once

#include "sim/daxsim/line.h"

namespace daxsim {

void run_verb(Line& line);

// Prints a line, in order with what the box prints on its console.
void say(const std::string& text);

void cable(Line& line);
void plug(Line& line);
void sfp(Line& line);

// The subjects of "show", each in a file of its own.
void show_devices();
void show_rules();
void show_macs();
void show_groups();
void show_ports();
void show_routes();
void show_vlans();

// "cpu", the name of one of this box's ports, or the two numbers.
std::string describe_module_port(int modid, int port);
// Dotted, from an address in host order.
std::string ipv4_text(u32 address);

} // namespace daxsim
