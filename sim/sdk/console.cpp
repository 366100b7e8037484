#include "sim/base/console.h"

#include "sim/sdk/soc.h"

void soc_console_write(const char* text)
{
    if (const sim::PrintHook print = sim::sdk_print_hook())
        print("%s", text);
    else
        sim::console_write(text);
}
