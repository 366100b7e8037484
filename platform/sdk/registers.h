// The chip below the SDK's interface: its type, and its registers, which go by number as their fields do.
#pragma once

#include "kernel/types.h"

// While the first word is 0, the bits of the second tell the kind of chip.
struct soc_chip_type_t {
    u32 first;
    u32 second;
};

// Named after what the driver does for such chips.
inline constexpr u32 SOC_CHIP_CPU_BUFFER_REGISTERS = 0x1;
inline constexpr u32 SOC_CHIP_SHAPED_CPU_PORT = 0x20000020;

extern "C" {

soc_chip_type_t soc_chip_type(int unit);

// Changes a field in `value`, which starts from 0; the chip is not touched.
void soc_reg_field_set(int unit, int reg, u32* value, int field, u32 field_value);
int soc_reg32_set(int unit, int reg, int port, int index, u32 value);
}
