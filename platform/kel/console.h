// KEL's operator console.
#pragma once

extern "C" {

int print(const char* format, ...);
int kel_printf(const char* format, ...);

// Non-zero once the operator has pressed Ctrl-C.
int ctrl_c();
}
