// Making and destroying the device of one front-panel port, of this stack member or another.
#include "bcm_dax/net/port_device.h"

#include "bcm_dax/net/net.h"
#include "bcm_dax/net/registry.h"
#include "bcm_dax/vlan/vlan.h"
#include "common/debug.h"
#include "common/lock.h"
#include "common/log.h"
#include "common/parse.h"
#include "common/status.h"
#include "common/switch_drv.h"

namespace dax {

u32 snmp_port_counter;

namespace {

constexpr u32 panel_port_flags = IFF_KIND_AP | IFF_KIND_SWPORT | IFF_KIND_PANEL;
constexpr u32 lanes_per_40g_port = 4;

bool is_lane(const PortPlace& place)
{
    const auto is_whole = switch_drv.swd_port_is_fortygige_changed;
    return place.desc.max_speed == speed_10g && is_whole && is_whole(place.slot, place.row) == 0;
}

SplitMode split_mode_of(const PortPlace& place)
{
    if (is_lane(place))
        return SplitMode::Lane;
    return place.desc.max_speed == speed_40g ? SplitMode::Whole : SplitMode::None;
}

bool is_in_split_range(u32 slot, u32 port)
{
    const DaxInfo& info = *dax_get();
    return info.split_slot != 0 && slot >= info.split_slot && port >= info.split_port;
}

// A 40G port that can be split has four rows in the port table, one per lane; while whole it uses the last.
u32 row_of(const kel_usp& usp, const CardDesc& card)
{
    if (!is_in_split_range(usp.slot, usp.port))
        return usp.port;
    const u32 split_port = dax_get()->split_port;
    const u32 first_lane = split_port + (usp.port - split_port) * lanes_per_40g_port;
    if (usp.ulSplitNum != 0)
        return first_lane + usp.ulSplitNum - 1;
    if (card.kind == slot_fixed || card.kind == MOD_QSFP_X2)
        return first_lane + lanes_per_40g_port - 1;
    return usp.port;
}

// A sub-card brings its own addresses.
MacAddress base_mac_of(u32 slot, const CardDesc& card)
{
    MacAddress base = sys_info.port_base_mac;
    if (card.kind == slot_fixed || card.kind == slot_fixed_second)
        return base;
    char text[64] = {};
    hal_scard_macaddr_get(slot - dax_get()->bsp->first_scard_slot, text, sizeof(text) - 1);
    DAX_NOTICE(Port, "scardmac=<%s>\r\n", text);
    BCM_FmtStr2Mac(text, base.data());
    return base;
}

u32 ifflags_of(const PortPlace& place)
{
    if (is_channel_port(place.desc))
        return IFF_KIND_CHANNEL;
    return panel_port_flags | (place.member == local_member_id() ? IFF_KIND_LOCAL : IFF_KIND_REMOTE);
}

void set_identity(dev_priv_t& port, const PortPlace& place, u32 panel_port)
{
    port.usp_unit = place.member;
    port.usp_slot = place.slot;
    port.swi_unit = place.desc.unit;
    port.swi_modid = module_id(place.desc.unit, place.member);
    port.swi_port = place.desc.chip_port;
    port.snmpport = ++snmp_port_counter;

    port.split_mode = split_mode_of(place);
    port.split_port = port.split_mode != SplitMode::None;
    port.usp_port = port.split_port ? place.desc.panel_port : panel_port;
    if (port.split_mode == SplitMode::Lane)
        port.split_index = place.desc.split_index;
}

void copy_board_words(dev_priv_t& port, const PortPlace& place, const CardDesc& card, u32 panel_port)
{
    const PortDesc& desc = place.desc;
    const PortDesc* const panel_row = port_desc_of(place.slot, panel_port);
    port.max_speed = desc.max_speed;
    port.phy_type = desc.phy_type;
    port.update_mode = desc.update_mode;
    port.portpre = desc.portpre;
    port.card_type = card.kind;
    port.active = card.kind == slot_fixed;
    port.l3_support = hal_bsp_support_l3() != 0;
    port.board_words_for_kel = {1, desc.attribute_13, 1};
    port.board_words = {desc.attribute_14, panel_row ? panel_row->attribute_15 : 0, 0, desc.attribute_16};
}

// Makes the medium the current one.
void add_medium(net_device& dev, u32 media, u32 is_sfp)
{
    dev_priv_t& port = *priv_of(dev);
    port.media = media;
    current_medium(port).IF_IS_SFP = is_sfp;
    current_medium(port).IF_LINK_DOWN = 1;
    com_port_feature_set(dev);
}

void set_media(net_device& dev, const PortDesc& desc)
{
    dev_priv_t& port = *priv_of(dev);
    if (desc.medium == PortMedium::Combo) {
        port.combo = 1;
        port.combo_medium = ComboMedium::Auto;
        port.combo_prio = 1;
        port.mau_num = 2;
        add_medium(dev, media_copper, 0);
        add_medium(dev, media_fibre, desc.is_sfp);
        call_slot(switch_drv.swd_port_medium_init, dev);
    } else {
        const bool is_fibre = desc.medium == PortMedium::Fibre;
        port.mau_num = 1;
        add_medium(dev, is_fibre ? media_fibre : media_copper, desc.is_sfp);
        current_medium(port).IF_SFP_EXIST = is_fibre && !desc.is_sfp;
    }
    current_medium(port).IF_APPLY_PENDING = 1;
}

// The features' words that do not start as 0.
void set_feature_defaults(dev_priv_t& port)
{
    port.stp_state = stp_forwarding;
    port.frame_size = default_frame_size;
    port.fibre.fiber_up = 1;
    port.fiber_down_txctl = kel_disabled;
    port.cml_mode = kel_enabled;
    port.unidir = {.unidir_state = kel_disabled, .unidir_los_down = kel_disabled};
    port.protect.protect_en = kel_disabled;
    port.protect.for_kel.fill(kel_disabled);
    port.vlan.for_kel.front() = kel_enabled;
    port.vlan.pvid = 1;
    port.vlan.pvlan_for_kel.back() = kel_enabled;
    port.mac.for_kel = kel_enabled;
}

void set_long_name(dev_priv_t& port)
{
    const auto name_as = [&port](Format<u32, u32, u32> format) {
        format_to(port.long_name, format, port.usp_unit, port.usp_slot, port.usp_port);
    };
    if (port.split_mode == SplitMode::Lane) {
        format_to(port.long_name, "tengigabitethernet%d/%d/%d:%d", port.usp_unit, port.usp_slot, port.usp_port,
                  port.split_index);
        return;
    }
    switch (port.max_speed) {
    case speed_100m: return name_as("fastethernet%d/%d/%d");
    case speed_1g: return name_as("gigaethernet%d/%d/%d");
    case speed_10g: return name_as("tengigabitethernet%d/%d/%d");
    case speed_40g: return name_as("fortygigabitethernet%d/%d/%d");
    case speed_none: return name_as("%d/%d/%d");
    default: DAX_ERR(Port, "port_max_speed_get error!");
    }
}

NewDevice build_port(const PortPlace& place, const CardDesc& card, u32 panel_port, const MacAddress* remote_base)
{
    const bool is_local = place.member == local_member_id();
    const MacAddress own_base = base_mac_of(place.slot, card);
    const MacAddress& base = !is_local && remote_base ? *remote_base : own_base;
    NewDevice dev = is_local ? allocate_device(ifflags_of(place), eth_netdev_ops, sys_info.system_mac)
                             : allocate_device(ifflags_of(place), eth_remote_netdev_ops, base);
    if (!dev)
        return dev;

    dev_priv_t& port = *priv_of(*dev);
    port.port_mac = mac_plus(base, place.row - 1);
    DAX_NOTICE(Port, "slot=%d, port=%d, MAC=<%02x:%02x:%02x:%02x:%02x:%02x>\r\n", place.slot, panel_port,
               MAC_BYTES(port.port_mac));
    set_identity(port, place, panel_port);
    copy_board_words(port, place, card, panel_port);
    set_media(*dev, place.desc);
    set_feature_defaults(port);
    format_short_name(dev->name, place);
    set_long_name(port);
    netif_carrier_off(dev.get());
    return dev;
}

// A card that is plugged in while the box runs is ready once its last port has been added.
void add_to_subcard(net_device& dev, const PortPlace& place, const CardDesc& card)
{
    if (!kel_init_end || !is_subcard_slot(place.slot) || !switch_drv.swd_subcard_port_add)
        return;
    switch_drv.swd_subcard_port_add(dev);
    if (is_in_split_range(place.slot, place.row) && place.row == card.port_count)
        hal_scard_init_status_set(1);
}

int register_port(NewDevice built, const PortPlace& place, const CardDesc& card)
{
    const dev_priv_t& port = *priv_of(*built);
    enter_port(*built);
    if (const int status = register_netdev(built.get()); status != 0) {
        printk("slot port[%d] Cannot register net device, aborting.rc=%d\n", port.usp_port, status);
        dev_release_by_mod_port(port.swi_modid, port.swi_port);
        return status;
    }

    net_device& dev = *built.release();
    if (place.member == local_member_id()) {
        call_slot(switch_drv.swd_local_port_init, dev);
        ++sys_info.port_count;
    }
    call_slot(switch_drv.swd_port_if_get, dev);
    add_to_subcard(dev, place, card);
    return 0;
}

void count_rtnl_use(const char* function, bool is_lock)
{
    if (dax_lock_on_off == 1)
        dax_lock_info_set(function, is_lock);
}

int destroy_port(DeviceRef held, const dev_priv_t& port, const char* function = __builtin_FUNCTION())
{
    net_device* const dev = held.get();
    TRY(dev_release_by_mod_port(port.swi_modid, port.swi_port));

    count_rtnl_use(function, true);
    {
        const RtnlGuard rtnl;
        held.reset();
        unregister_netdevice(dev);
    }
    count_rtnl_use(function, false);
    free_netdev(dev);
    return 0;
}

} // namespace

NewDevice allocate_device(u32 ifflags, const net_device_ops& operations, const MacAddress& address)
{
    NewDevice dev(alloc_etherdev(sizeof(dev_priv_t)));
    if (dev) {
        dev->ifflags = ifflags;
        dev->netdev_ops = &operations;
        store_mac(dev->dev_addr, address);
        new (netdev_priv(dev.get())) dev_priv_t{.self = dev.get(), .cpu_dev = swi_up, .info = dax_get()};
    }
    return dev;
}

void format_short_name(std::span<char> name, const PortPlace& place)
{
    const SplitMode mode = split_mode_of(place);
    const u32 panel_port = mode == SplitMode::None ? place.row : place.desc.panel_port;
    const u32 number = place.member * 1000 + place.slot * 100 + panel_port;
    if (mode == SplitMode::Lane)
        format_to(name, "ten%d%d", number, place.desc.split_index);
    else
        format_to(name, "eth%d", number);
}

bool is_channel_port(const PortDesc& desc)
{
    return call_slot(switch_drv.swd_nat_channel_support) && switch_drv.swd_channel_port_get &&
           switch_drv.swd_channel_port_get() == desc.chip_port;
}

bool is_subcard_slot(u32 slot)
{
    const u32 first = dax_get()->bsp->first_scard_slot;
    return first != 0 && slot >= first;
}

int ap_create(u32 ifindex, const MacAddress* remote_base)
{
    if (device_by_index(ifindex)) {
        DAX_NOTICE(Port, "ifindex =%d, dev is exist", ifindex);
        return 0;
    }

    kel_usp usp{};
    KEL_USPStructGetByIfindex(ifindex, &usp);
    DAX_NOTICE(Port, "KEL_USPStructGetByIfindex :USP = %ld/%ld/%ld:%ld", usp.usp_unit, usp.slot, usp.port,
               usp.ulSplitNum);
    const CardDesc* const card = card_of_slot(usp.slot);
    FAIL_IF(!card, Port, "ifindex 0x%x: the board has no slot %d", ifindex, usp.slot);

    const u32 row = row_of(usp, *card);
    DAX_NOTICE(Port, "ifindex =%d, usp_unit=%d, slot_idx=%d, port=%d, ulSplitNum=%ld, port_idx=%d\r\n", ifindex,
               usp.usp_unit, usp.slot, usp.port, usp.ulSplitNum, row);
    const PortDesc* const desc = port_desc_of(usp.slot, row);
    FAIL_IF(!desc, Port, "ifindex 0x%x: slot %d has no port %d", ifindex, usp.slot, row);

    // The module ids of members 1 and 11 overlap, and neither may take the other's place.
    const u32 modid = module_id(desc->unit, usp.usp_unit);
    FAIL_IF(!module_port_is_free(modid, desc->chip_port), Port, "invalid module:%lu, port:%lu", modid, desc->chip_port);

    const PortPlace place{usp.usp_unit, usp.slot, row, *desc};
    NewDevice dev = build_port(place, *card, usp.port, remote_base);
    FAIL_IF(!dev, Port, "Memory ERROR!");
    dev->ifindex = ifindex;
    return register_port(std::move(dev), place, *card);
}

int ap_destroy(DeviceRef dev)
{
    const dev_priv_t* const port = priv_of(*dev);
    if (!port)
        return -1;
    DAX_NOTICE(Port, "usp_port=%d/%d/%d name=%s", port->usp_unit, port->usp_slot, port->usp_port, dev->name);
    TRY(destroy_port(std::move(dev), *port));
    --sys_info.port_count;
    return 0;
}

int remote_netdev_destroy(DeviceRef dev)
{
    const dev_priv_t* const port = is_port(*dev) ? priv_of(*dev) : nullptr;
    if (!port)
        return 0;
    if (is_routed(*dev) && switch_drv.swd_ifm_mode_set && switch_drv.swd_ifm_mac_set) {
        switch_drv.swd_ifm_mode_set(*dev, interface_mode_switched);
        switch_drv.swd_ifm_mac_set(*dev, load_mac(dev->dev_addr));
    }
    for ([[maybe_unused]] const int unit : units())
        call_slot(switch_drv.swd_mac_clear_by_port, *dev);
    DAX_NOTICE(Port, "dev: %s", dev->name);
    return destroy_port(std::move(dev), *port);
}

} // namespace dax
