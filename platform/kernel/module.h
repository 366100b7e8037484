// What a loadable module gives to the kernel.
#pragma once

extern "C" {

int init_module();
void cleanup_module();
}

// The module loader reads "key=value" texts from this section.
#define MODULE_DESCRIPTION(text)                                                                                       \
    [[gnu::used, gnu::section(".modinfo")]] static const char module_description[] = "description=" text
