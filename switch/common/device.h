// Finding network devices, holding on to them, and telling their kinds apart.
#pragma once

#include "common/dev_priv.h"
#include "kel/interface.h"

#include <utility>

namespace dax {

// One counted reference to a device, or none. It is given back under its holder's name.
class [[nodiscard]] DeviceRef {
public:
    DeviceRef() = default;

    // Takes over a reference that `holder` already has.
    DeviceRef(net_device* dev, const char* holder) : m_dev(dev), m_holder(holder) {}

    DeviceRef(DeviceRef&& other) noexcept : m_dev(other.release()), m_holder(other.m_holder) {}

    DeviceRef& operator=(DeviceRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_dev = other.release();
            m_holder = other.m_holder;
        }
        return *this;
    }

    DeviceRef(const DeviceRef&) = delete;
    DeviceRef& operator=(const DeviceRef&) = delete;
    ~DeviceRef() { reset(); }

    explicit operator bool() const { return m_dev != nullptr; }
    net_device& operator*() const { return *m_dev; }
    net_device* operator->() const { return m_dev; }
    net_device* get() const { return m_dev; }

    void reset()
    {
        if (net_device* dev = release())
            _kel_dev_put(dev, m_holder);
    }

    // The reference becomes the caller's to give back.
    [[nodiscard]] net_device* release() { return std::exchange(m_dev, nullptr); }

private:
    net_device* m_dev = nullptr;
    const char* m_holder = nullptr;
};

// The registries' own lookups: a device with a reference, or null. KEL books it under the lookup's name,
// whoever the caller is. Prefer the guards below.
net_device* _dev_get_by_mod_port(u32 modid, int port, const char* caller);
net_device* _dev_get_by_unit_port(int unit, int port, const char* caller);

inline DeviceRef device_by_index(u32 ifindex, const char* caller = __builtin_FUNCTION())
{
    return {net_dev_get_by_index(&init_net, ifindex, caller), caller};
}

inline DeviceRef device_by_name(const char* name, const char* caller = __builtin_FUNCTION())
{
    return {net_dev_get_by_name(&init_net, name, caller), caller};
}

// How a handler words its complaint about a missing device: some end it with an exclamation mark.
enum class Complaint : u8 { Plain, Exclaimed };

// For an interface that a record names. If there is no such device, the console hears "<caller>, net dev is NULL".
DeviceRef device_or_complaint(u32 ifindex, Complaint complaint = Complaint::Plain,
                              const char* caller = __builtin_FUNCTION());

// A device found by chip port always has a device record.
inline DeviceRef device_by_unit_port(int unit, int port, const char* caller = __builtin_FUNCTION())
{
    return {_dev_get_by_unit_port(unit, port, caller), caller};
}

inline DeviceRef device_by_mod_port(u32 modid, int port, const char* caller = __builtin_FUNCTION())
{
    return {_dev_get_by_mod_port(modid, port, caller), caller};
}

// By KEL's port-bitmap index, which counts from 1.
DeviceRef dev_get_by_pbmp_index(u32 index);

// A further reference to a device that is in hand.
inline DeviceRef hold_device(net_device& dev, const char* caller = __builtin_FUNCTION())
{
    _kel_dev_hold(&dev, caller);
    return {&dev, caller};
}

constexpr bool is_any_of(const net_device& dev, u32 kinds)
{
    return (dev.ifflags & kinds) != 0;
}

constexpr bool is_all_of(const net_device& dev, u32 kinds)
{
    return (dev.ifflags & kinds) == kinds;
}

// A port of any stack member.
constexpr bool is_port(const net_device& dev)
{
    return is_any_of(dev, IFF_KIND_AP);
}

constexpr bool is_local_port(const net_device& dev)
{
    return is_all_of(dev, IFF_KIND_AP | IFF_KIND_LOCAL);
}

constexpr bool is_remote_port(const net_device& dev)
{
    return is_port(dev) && !is_local_port(dev);
}

constexpr bool is_panel_port(const net_device& dev)
{
    return is_any_of(dev, IFF_KIND_PANEL);
}

constexpr bool is_cpu_port(const net_device& dev)
{
    return is_any_of(dev, IFF_KIND_CPU);
}

// A stacking port, a chip-to-chip HiGig port or a stack trunk.
constexpr bool is_stacking(const net_device& dev)
{
    return is_any_of(dev, IFF_KIND_STACK);
}

constexpr bool has_chip_port(const net_device& dev)
{
    return is_any_of(dev, IFF_KIND_SWPORT);
}

// An aggregation group or a stack trunk.
constexpr bool is_group(const net_device& dev)
{
    return is_any_of(dev, IFF_KIND_AG);
}

constexpr bool is_ordinary_group(const net_device& dev)
{
    return is_group(dev) && !is_stacking(dev);
}

constexpr bool is_routed(const net_device& dev)
{
    return is_any_of(dev, IFF_KIND_ROUTED);
}

constexpr bool is_vlan_interface(const net_device& dev)
{
    return is_any_of(dev, IFF_KIND_VLANIF);
}

constexpr bool is_subinterface(const net_device& dev)
{
    return is_any_of(dev, IFF_KIND_SUBIF);
}

constexpr bool is_l2_subinterface(const net_device& dev)
{
    return is_any_of(dev, IFF_KIND_SUBIF_L2);
}

// Opened by the kernel, whatever its carrier and its administrative state.
constexpr bool is_up(const net_device& dev)
{
    return (dev.flags & netdev_flag_up) != 0;
}

// KEL's own interfaces and swi_up0 have no device record.
constexpr bool has_priv(const net_device& dev)
{
    return is_any_of(dev, IFF_KIND_AP | IFF_KIND_AG | IFF_KIND_STACK | IFF_KIND_CPU | IFF_KIND_CHANNEL);
}

// Reports, with a stack dump, a device that has no record. Always 0.
int netdev_verify(const net_device& dev, const char* function, int line);

// The device's record. Asking a device that has none is reported as the caller's fault and gives
// null: where such a device is to be expected, test its kind first.
inline dev_priv_t* priv_of(const net_device& dev, const char* caller = __builtin_FUNCTION(),
                           int line = __builtin_LINE())
{
    if (has_priv(dev))
        return static_cast<dev_priv_t*>(netdev_priv(&dev));
    netdev_verify(dev, caller, line);
    return nullptr;
}

// The kernel's devices in the order of their registration, without references:
//
//     for (net_device& dev : all_devices())
//
// The caller keeps the list still: by the rtnl lock, by a DeviceListGuard, or by being a hwapi handler.
class DeviceRange {
public:
    struct Iterator {
        net_device* dev;

        net_device& operator*() const { return *dev; }
        void operator++() { dev = next_net_device(dev); }
        bool operator==(const Iterator&) const = default;
    };

    static Iterator begin() { return {first_net_device()}; }
    static Iterator end() { return {nullptr}; }
};

constexpr DeviceRange all_devices()
{
    return {};
}

} // namespace dax
