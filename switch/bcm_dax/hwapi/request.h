// One hwapi command on its way to its handler.
//
// A row of the dispatch names the handler and says what it is given:
//
//     case Command::MacAging:  return bcm_dax_mac_aging_set(request.value());
//     case Command::VlanLearn: return bcm_dax_vlan_learn_enable(request.record());
//     case Command::Pvid:      return request.on_record(bcm_dax_pvid_set, request.value());
#pragma once

#include "bcm_dax/hwapi/hwapi.h"
#include "common/commands.h"
#include "common/device.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace dax {

// The caller's record, which turns into whatever reference the handler takes.
class Record {
public:
    explicit Record(void* data) : m_data(data) {}

    template<typename T>
    requires(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>)
    operator T&() const // NOLINT(google-explicit-constructor)
    {
        return *static_cast<T*>(m_data);
    }

private:
    void* m_data;
};

// The same for a handler that has its own answer to a missing record, and so takes a pointer.
class OptionalRecord {
public:
    explicit OptionalRecord(void* data) : m_data(data) {}

    template<typename T>
    operator T*() const // NOLINT(google-explicit-constructor)
    {
        return static_cast<T*>(m_data);
    }

private:
    void* m_data;
};

struct Request {
    Command command;
    u32 ifindex;
    void* data;
    DeviceRef device; // none if the command names no interface

    // For the entries: looks the interface up. False if the index is not 0 and names no device.
    bool find_device(const char* caller = __builtin_FUNCTION());
    // The same for the set and get entries. The index of a port that is about to be created cannot name a device
    // yet, and KEL reads the MAC table with any interface index at all.
    bool find_device_for_set(const char* caller = __builtin_FUNCTION());
    bool find_device_for_get(const char* caller = __builtin_FUNCTION());
    int refuse_unknown_interface() const;

    Record record() const { return Record(data); }
    OptionalRecord optional_record() const { return OptionalRecord(data); }

    // For a row that takes the record apart itself.
    template<typename T>
    T& as() const
    {
        return record();
    }

    // The record's first word, which is all that many commands carry.
    u32 value() const { return as<const u32>(); }

    // What a record that is a PortSetting carries.
    template<typename Value = u32>
    Value setting() const
    {
        return as<const PortSetting<Value>>().value;
    }

    // Answers a get with one word, or with a whole record.
    template<typename T>
    int reply(const T& answer) const
    {
        __builtin_memcpy(data, &answer, sizeof(answer));
        return 0;
    }

    // handler(device, arguments...), or -1 if the command names no device.
    template<typename Handler, typename... Arguments>
    int on_device(Handler handler, Arguments&&... arguments) const
    {
        if (!device)
            return refuse_without_device();
        return handler(*device, std::forward<Arguments>(arguments)...);
    }

    // handler(device, its record, arguments...), for a handler that needs the device record: -1 also for a device
    // that has none. The signature says it, so that no other caller can reach the handler without a record.
    template<typename Handler, typename... Arguments>
    int on_record(Handler handler, Arguments&&... arguments) const
    {
        if (!device)
            return refuse_without_device();
        dev_priv_t* const record = priv_of(*device);
        if (!record)
            return -1;
        return handler(*device, *record, std::forward<Arguments>(arguments)...);
    }

    static int refuse_without_device();
};

// A status, or not_mine from a table that does not have the command.
using Answer = std::optional<int>;
inline constexpr std::nullopt_t not_mine = std::nullopt;

} // namespace dax
