#include "sim/sdk/registers.h"

#include "sim/kel/board.h"

using namespace sim;

// The value that the driver holds is an index into this list, whose first entry has no fields.
static std::vector<RegisterFields> built_values(1);

// Which chip has which bits is the simulator's own choice.
soc_chip_type_t soc_chip_type(int unit)
{
    if (!is_unit(unit))
        return {};
    const std::string& chip = board().model.chips.at(unit);
    if (chip.starts_with("BCM56860"))
        return {1, 0};
    if (chip.starts_with("BCM56334") || chip.starts_with("BCM56134"))
        return {0, SOC_CHIP_CPU_BUFFER_REGISTERS};
    return {0, SOC_CHIP_SHAPED_CPU_PORT};
}

void soc_reg_field_set(int /*unit*/, int /*reg*/, u32* value, int field, u32 field_value)
{
    RegisterFields fields = built_values.at(*value);
    fields[field] = field_value;
    *value = static_cast<u32>(built_values.size());
    built_values.push_back(std::move(fields));
}

int soc_reg32_set(int unit, int reg, int port, int index, u32 value)
{
    SDK_PORT_CALL(unit, port, reg, index);
    if (value >= built_values.size())
        return BCM_E_PARAM;
    register_state[unit].values.set({reg, port, index}, built_values[value]);
    return BCM_E_NONE;
}
