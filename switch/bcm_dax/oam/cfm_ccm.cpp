// The software check of trapped CCMs. It learns the peers' addresses, and finds the faults that the engine does not.
#include "bcm_dax/oam/cfm.h"
#include "common/wire.h"

namespace dax {
namespace {

constexpr u32 check_delay_jiffies = 2;

// Offsets in a CFM message.
constexpr u32 opcode_offset = 1;
constexpr u32 flags_offset = 2;
constexpr u32 mep_id_offset = 8;
constexpr u32 maid_offset = 10;

constexpr u8 interval_mask = 0x7; // of the flags
constexpr u8 level_mask = 0x7;    // of the destination's last byte

// Up to the end of the MAID behind two tags.
constexpr u32 checked_bytes = frame_offset::payload + vlan_tag_bytes + maid_offset + sizeof(Maid);
static_assert(checked_bytes == 80);

struct CcmWork {
    delayed_work work; // first: the handler is given its address
    std::array<u8, checked_bytes> frame;
    u32 port;
    u32 trunk;
};

struct Ccm {
    u16 mep_id;
    u32 interval;
    u32 level;
    u32 vlan;
    u16 port;
    u32 trunk;
    MacAddress source;
    Maid maid;
};

// `shift` is the length of the inner tag, if there is one.
bool has_ccm_opcode(const u8* frame, u32 shift)
{
    return frame[frame_offset::payload + shift + opcode_offset] == cfm_opcode::ccm;
}

// Null for any other frame.
const u8* find_ccm(const u8* frame)
{
    for (const u32 shift : {vlan_tag_bytes, 0U}) {
        if (load_be16(frame + frame_offset::ether_type + shift) == ethertype::cfm && has_ccm_opcode(frame, shift))
            return frame + frame_offset::payload + shift;
    }
    return nullptr;
}

bool came_from_place_of(const Ccm& ccm, const RmepRecord& mep, const net_device& dev)
{
    if (ccm.vlan != mep.info.vlan)
        return false;
    return is_group(dev) ? ccm.trunk == priv_of(dev)->group.tgid : ccm.port == mep.info.chip_port;
}

// For a CCM that is not the one expected of this MEP. 0: no fault, or one for the engine to find.
u32 fault_of(const Ccm& ccm, const MaRecord& ma, const RmepRecord& mep)
{
    const bool itu = ma.standard == CfmStandard::ItuY1731;
    if (ccm.level != mep.info.level)
        return itu ? ma_fault::itu_wrong_level : ma_fault::ieee_wrong_level;
    if (!itu)
        return 0;
    return ccm.mep_id == mep.info.mep_id ? ma_fault::itu_wrong_interval : ma_fault::itu_wrong_mep;
}

void report_wrong_ccm(MaRecord& ma, RmepRecord& mep, u32 fault)
{
    if (fault != ma.last_faults) {
        const CfmFaultReport report = {
            .ma = ma.info.key, .rmep_id = mep.info.mep_id, .ma_faults = fault, .mep_faults = mep_fault::ccm_loss};
        // A peer can send wrong CCMs much faster than the queue drains.
        if (!is_report_waiting(report))
            eventListAdd(report);
        // Whatever the fault: these are the marks by which the one-second pass reports its end.
        ma.last_faults |= ma_fault::itu_wrong_interval;
        mep.last_faults |= mep_fault::ccm_loss;
    }
    rmepCcm2cpuAclSet(nullptr, mep, CcmLevels::Any, false);
}

int rmepListMacSetDirec(const Ccm& ccm)
{
    const SdkMutexGuard lock(m_ulCfmSemMa);
    MaRecord* const ma = m_lstCfm.find([&](const MaRecord& record) { return record.info.maid == ccm.maid; });
    if (!ma)
        return 0;
    for (RmepRecord& mep : ma->rmeps) {
        const DeviceRef dev = device_by_index(mep.info.interface());
        FAIL_IF(!dev, Oam, "dev_get_by_index error");
        if (!came_from_place_of(ccm, mep, *dev))
            continue;
        if (ccm.level == mep.info.level && ccm.interval == mep.info.interval && ccm.mep_id == mep.info.mep_id) {
            mep.mac_learned = true;
            mep.info.mac = ccm.source;
            remove_ccm_traps(mep);
            return 0;
        }
        if (const u32 fault = fault_of(ccm, *ma, mep))
            report_wrong_ccm(*ma, mep, fault);
    }
    return 0;
}

void bcm_dax_ccm_handle(work_struct* work)
{
    const Owned<CcmWork> item(reinterpret_cast<CcmWork*>(work));
    const u8* const frame = item->frame.data();
    const u8* const message = find_ccm(frame);
    if (!message)
        return;

    Ccm ccm{};
    ccm.mep_id = load_be16(message + mep_id_offset);
    ccm.interval = message[flags_offset] & interval_mask;
    ccm.level = load_mac(frame + frame_offset::destination).back() & level_mask;
    ccm.vlan = load_be16(frame + frame_offset::tci) & vlan_id_mask;
    ccm.port = static_cast<u16>(item->port);
    ccm.trunk = item->trunk;
    ccm.source = load_mac(frame + frame_offset::source);
    std::copy_n(message + maid_offset, ccm.maid.size(), ccm.maid.begin());
    rmepListMacSetDirec(ccm);
}

} // namespace

void bcm_dax_remote_mac_handle(const u8* frame, u32 port, u32 trunk)
{
    if (!m_bCfmEnable)
        return;
    const MacAddress destination = load_mac(frame + frame_offset::destination);
    if (destination != group_mac::cfm_class1(destination.back() & level_mask) ||
        (!has_ccm_opcode(frame, 0) && !has_ccm_opcode(frame, vlan_tag_bytes)))
        return;

    CcmWork* const item = allocate<CcmWork>(Tag::Oam).release();
    if (!item)
        return;
    std::copy_n(frame, item->frame.size(), item->frame.begin());
    item->port = port;
    item->trunk = trunk;
    init_delayed_work(&item->work, bcm_dax_ccm_handle);
    schedule_delayed_work(&item->work, check_delay_jiffies);
}

} // namespace dax
