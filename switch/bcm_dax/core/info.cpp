// The module information object, and the questions that it answers.
#include "bcm_dax/core/core.h"
#include "common/format.h"
#include "common/memory.h"

namespace dax {
namespace {

DaxInfo* module_info;

} // namespace

DaxInfo* dax_get()
{
    if (!module_info) [[unlikely]] {
        module_info = kernel_allocate<DaxInfo>().release();
        if (!module_info)
            printk("<6>dax info object malloc error!\n");
    }
    return module_info;
}

int dax_switch_num_get()
{
    return dax_get()->switch_num;
}

int bcm_dax_switch_num_get()
{
    return dax_switch_num_get();
}

Range<u32> slots()
{
    const DaxInfo& info = *dax_get();
    return {info.first_slot, info.first_slot + info.slot_count};
}

CardDesc* card_of_slot(u32 slot)
{
    return slots().contains(slot) ? &dax_get()->card_desc[slot] : nullptr;
}

const PortDesc* port_desc_of(u32 slot, u32 row)
{
    const CardDesc* card = card_of_slot(slot);
    if (!card || !card->if_desc || row < 1 || row > card->port_count)
        return nullptr;
    return &card->if_desc[row];
}

std::span<const ExternalPhy> external_phys()
{
    const ExternalPhy* rows = dax_get()->ex_phy_info;
    size_t count = 0;
    while (rows && rows[count].phy_type != PhyType::None)
        ++count;
    return {rows, count};
}

ChipFamily bcm_dax_switch_name_cmp()
{
    const ChipDesc* chips = dax_get()->ic_desc;
    if (chips && chips->family != ChipFamily::Unknown) [[likely]]
        return chips->family;
    print("device switch name error!!\r\n");
    return ChipFamily::Unknown;
}

} // namespace dax
