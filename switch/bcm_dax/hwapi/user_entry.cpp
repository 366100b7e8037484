// The entry for KEL's user processes: copies a request in, routes it by its module, and copies it back.
#include "bcm_dax/hwapi/hwapi.h"
#include "bcm_dax/hwapi/user_rows.h"
#include "common/format.h"
#include "common/memory.h"
#include "kel/hwapi.h"
#include "kernel/errors.h"
#include "kernel/uaccess.h"

namespace dax {

namespace {

// Handlers read and write records of their own fixed size, and read texts, whatever length the user gave. So the
// buffer always has the greatest length and a terminator, and is zero beyond what was copied in.
constexpr size_t record_buffer_size = KEL_HWAPI_RECORD_MAX + 1;

// The modules that user space may address. Where no command of a module is known, its number names it.
enum class Module : s32 {
    System = 0x2d,
    L2Mcast = 0x35,
    Vlan = 0x80,
    Port = 0x81,
    Mac = 0x82,
    Group = 0x83,
    Ipv6 = 0x86,
    Mcast96 = 0x96,
    ArpInspection = 0x9c,
    Dot1x = 0xa6,
    MiscAc = 0xac,
    Ptp = 0xad,
    Cfm = 0xae,
    OamAf = 0xaf,
    LinkOam = 0xb0,
    Pppoe = 0xb2,
    Management = 0xb3,
    Mirror = 0xbc,
    McastC0 = 0xc0,
    Exps = 0xc1,
    VlanC4 = 0xc4,
    Qinq = 0xc5,
    Acl = 0xc7,
    Qos = 0xc8,
    LoopDetect = 0xcf,
    MiscD7 = 0xd7,
    DhcpSnooping = 0xe0,
    Dhcp6Snooping = 0xe5,
    MiscFe = 0xfe,
    Garp = 0x100,
    Loopback = 0x101,
    Pim = 0x118,
    Interface = 0x12f,
    Mroute = 0x143,
};

Answer route(Request& request)
{
    switch (Module{module_of(request.command)}) {
    case Module::System:
    case Module::Ipv6:
    case Module::Dot1x:
    case Module::MiscAc:
    case Module::Ptp:
    case Module::Cfm:
    case Module::OamAf:
    case Module::LinkOam:
    case Module::Management:
    case Module::Mirror:
    case Module::Exps:
    case Module::LoopDetect:
    case Module::MiscD7:
    case Module::DhcpSnooping:
    case Module::Dhcp6Snooping:
    case Module::MiscFe:
    case Module::Loopback: return dax_misc_ioctl(request);
    case Module::L2Mcast:
    case Module::Mcast96:
    case Module::McastC0:
    case Module::Garp:
    case Module::Pim:
    case Module::Mroute: return dax_mcast_ioctl(request);
    case Module::Vlan:
    case Module::VlanC4:
    case Module::Qinq: return dax_vlan_ioctl(request);
    case Module::Port:
    case Module::Group:
    case Module::Pppoe: return dax_port_ioctl(request);
    case Module::Mac: return dax_mac_ioctl(request);
    case Module::ArpInspection: return dax_dai_ioctl(request);
    case Module::Interface: return dax_ifm_ioctl(request);
    case Module::Acl:
    case Module::Qos: return 0;
    }
    return not_mine;
}

// Tries the record even if the header cannot be written.
bool copy_back(u32 header_address, const kel_hwapi_header& header, const u8* record)
{
    size_t missed = copy_to_user(header_address, &header, sizeof(header));
    if (header.record_length > 0)
        missed += copy_to_user(header.record_address, record, header.record_length);
    return missed == 0;
}

} // namespace

int hwapi_ioctl_handler(u32 header_address)
{
    kel_hwapi_header header;
    if (copy_from_user(&header, header_address, sizeof(header)) != 0 || header.record_length < 0)
        return error_fault;
    if (header.record_length > KEL_HWAPI_RECORD_MAX) {
        printk("<6>%s:struct is too long!len:%d\n", __func__, header.record_length);
        return error_fault;
    }

    const Owned<u8> record = allocate<u8>(Tag::Hwapi, record_buffer_size);
    if (!record) {
        printk("<6>malloc error!\r\n");
        return error_fault;
    }
    if (header.record_length > 0 && copy_from_user(record.get(), header.record_address, header.record_length) != 0)
        return error_fault;

    Request request{Command{header.command}, static_cast<u32>(std::max(header.ifindex, 0)), record.get()};
    if (!request.find_device())
        return request.refuse_unknown_interface();
    const Answer answer = route(request);
    if (!answer)
        printk("<6>%s:Unknown HWAPI MOD: %#x \n", __func__, module_of(request.command));
    request.device.reset();

    return copy_back(header_address, header, record.get()) ? answer.value_or(0) : error_fault;
}

} // namespace dax
