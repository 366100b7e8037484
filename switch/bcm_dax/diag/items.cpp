// The numbered factory test items, and those of them that check chips and board data.
#include "bcm_dax/diag/factory.h"
#include "kernel/time.h"
#include "sdk/diag.h"
#include "sdk/port_mode.h"

namespace dax {
namespace {

constexpr u16 maple_xf_device_id = 0xb860;
constexpr u32 bypass_hold_ms = 1000;
constexpr u32 first_poe_port = 0;

struct FoundChip {
    std::string_view name;
    u16 device_id;
};

FoundChip print_chip(int unit)
{
    u16 device_id = 0;
    u8 revision = 0;
    soc_cm_get_id(unit, &device_id, &revision);
    const char* const name = soc_dev_name(unit);
    print("Chip(%d)=%s id=0x%02x Rev=0x%02x  ", unit, name, device_id, revision);
    return {name, device_id};
}

// Empty for a chip that the board should not have.
std::string_view expected_chip_name(int unit)
{
    const ChipDesc* const chips = dax_get()->ic_desc;
    return chips && units().contains(unit) && chips->chip_name[unit] ? chips->chip_name[unit] : "";
}

bool is_same_series(std::string_view name, std::string_view expected)
{
    return !expected.empty() && name.starts_with(text_up_to(expected, expected.size() - 1));
}

bool is_expected_chip(std::string_view name, std::string_view expected)
{
    return expected == "BCM5334X" ? is_same_series(name, expected) : !expected.empty() && name == expected;
}

// A wrong number of chips is one failure.
int check_chip_count()
{
    print("Chip number = %d   ", soc_device_count());
    return soc_device_count() != dax_switch_num_get() ? 1 : 0;
}

constexpr char unknown_phy[] = "RESERVED";

const char* bcm_phytype_to_phyname(PhyType type)
{
    switch (type) {
    case PhyType::Bcm52681: return "BCM52681E";
    case PhyType::Bcm54640: return "BCM54640E";
    case PhyType::Bcm8727: return "BCM8727";
    case PhyType::Serdes65lp: return "65LP";
    case PhyType::Xgxs16g: return "XGXS16G/1";
    default: return unknown_phy;
    }
}

std::string_view expected_phy_name(const dev_priv_t& port)
{
    const ChipDesc* const chips = dax_get()->ic_desc;
    const char* const listed = chips ? chips->phy_name[port.swi_unit][port.swi_port] : nullptr;
    return listed ? listed : bcm_phytype_to_phyname(port.phy_type);
}

// A PHY that cannot be judged does not fail.
int check_phy(const dev_priv_t& port)
{
    const int unit = port.swi_unit;
    const std::string_view expected = expected_phy_name(port);
    if (!soc_has_phy_info(unit) || expected.starts_with(unknown_phy))
        return 0;
    const char* const name = soc_phy_name_get(unit, port.swi_port);
    print("%5s(%3d) %5x %5x %-23s ", soc_port_name(unit, port.swi_port), port.swi_port,
          soc_phy_id0reg_get(unit, port.swi_port), soc_phy_id1reg_get(unit, port.swi_port), name);
    return print_verdict(name == expected);
}

int bcm_test_poe()
{
    poe_client* const client = poe_client_get();
    print_test_start("poe");
    u32 voltage = 0;
    const int status = client ? poe_port_current_voltage_get(client, first_poe_port, &voltage) : -1;
    print_verdict(status == 0);
    return status;
}

int dax_test_oid(const DaxInfo& info)
{
    print_test_start("oid");
    const OidTable* const oid = info.oid_table;
    if (!oid || oid->arc_count == 0)
        return -print_verdict(false);

    const size_t last = std::min<size_t>(oid->arc_count, oid->arcs.size()) - 1;
    print("\r\n{ ");
    for (const u32 arc : std::span(oid->arcs).first(last))
        print("%d, ", arc);
    print("%d }\r\n", oid->arcs[last]);
    return print_verdict(true);
}

int run_hook(int (*hook)())
{
    return hook ? hook() : 0;
}

int test_slot_loopback(u32 slot)
{
    const LoopbackTestRecord request = {.mode = TestLoop::External,
                                        .frame_bytes = 128,
                                        .frame_count = 100,
                                        .fill = PayloadFill::Incrementing,
                                        .slot = slot};
    int status = equip_loopback_cfg(request);
    mdelay(1);
    status |= equip_loopback_test(request);
    return status | equip_loopback_cfg_restore(request);
}

void note_failure(SubcardTestRecord& record, std::string_view part)
{
    if (record.failure_count < record.failures.size())
        copy_text(record.failures[record.failure_count], part);
    ++record.failure_count;
}

} // namespace

int bcm_test_switch()
{
    print_test_start("switch");
    int failures = 0;
    for (const int unit : Range(0, soc_device_count()))
        failures += print_verdict(is_expected_chip(print_chip(unit).name, expected_chip_name(unit)));
    return failures + check_chip_count();
}

int bcm_test_switch_maple_xf()
{
    print_test_start("switch");
    int failures = 0;
    for (const int unit : Range(0, soc_device_count())) {
        const FoundChip chip = print_chip(unit);
        if (chip.device_id != maple_xf_device_id || !is_same_series(chip.name, expected_chip_name(unit)))
            ++failures;
    }
    failures += check_chip_count();
    print_verdict(failures == 0);
    return failures;
}

int bcm_test_phy(u32 slot)
{
    print_test_start("phy");
    print("%10s %5s %5s %-23s\n", "port", "id0", "id1", "name");
    int failures = 0;
    for (const net_device& dev : all_devices()) {
        if (is_local_port(dev) && is_in_slot(*priv_of(dev), slot))
            failures += check_phy(*priv_of(dev));
    }
    return failures;
}

int bcm_test_bypass()
{
    print_test_start("bypass");
    hal_bypass_enable(dax_get()->bsp, 1);
    msleep(bypass_hold_ms);
    const int status = hal_bypass_enable(dax_get()->bsp, 0);
    print_verdict(status == 0);
    return status;
}

int bcm_do_test_items(const DaxInfo* info, TestItem item)
{
    if (!info)
        return -1;
    switch (item) {
    case TestItem::Switch: return run_hook(info->test_switch);
    case TestItem::Phy: return bcm_test_phy(all_slots);
    case TestItem::Sfp: return bcm_test_sfp(*info);
    case TestItem::VlanChain: return run_hook(info->test_vlan_chain);
    case TestItem::Led: return run_hook(info->test_led);
    case TestItem::Extra: return run_hook(info->test_extra);
    case TestItem::Poe: return hal_poe_check() == 1 ? bcm_test_poe() : 0;
    case TestItem::Oid: return dax_test_oid(*info);
    }
    print("NO Such Test Option \n");
    return -1;
}

int bcm_do_test_scard(SubcardTestRecord& record)
{
    const u32 slot = record.slot;
    print("\r\ntest slot :%d \r\n", slot);
    print("\r\ntest slot :%d ic phy\r\n", slot);
    if (bcm_test_phy(slot) != 0)
        note_failure(record, "phy");
    print("\r\ntest slot :%d ic sfp\r\n", slot);
    if (bcm_test_scard_sfp(slot) != 0)
        note_failure(record, "sfp");
    print("\r\ntest slot :%d ext loopback\r\n", slot);
    if (test_slot_loopback(slot) != 0)
        note_failure(record, "ext loopback");
    return 0;
}

} // namespace dax
