// How an aggregation group shares its load among its members.
#include "bcm_dax/trunk/internal.h"
#include "sdk/port.h"
#include "sdk/soc.h"
#include "sdk/switch.h"

namespace dax {

namespace {

// The SDK's port-selection criterion, by KEL's share mode.
constexpr std::array<int, 16> psc_of_share_mode = {0, 1, 2, 3, 4, 5, 6};
constexpr u32 share_mode_enhanced = 8;

// The SDK's numbers for the enhanced hash, which is set up on every port number that such a chip can have.
constexpr Range<int> enhanced_hash_ports{1, 65};
constexpr int port_control_enhanced_hash = 5;
constexpr int enhanced_hash_values = 16;
constexpr int enhanced_hash_switch_controls[] = {190, 192};
constexpr int enhanced_hash_setting = 32;

void use_enhanced_hash(u32 tgid)
{
    std::array<char, 64> line;
    format_to(line, "modify trunk_group %lu 1 RTAG=7", tgid);
    for (const int unit : units())
        sh_process_command(unit, line.data());

    for (const int unit : units()) {
        for (const int port : enhanced_hash_ports) {
            bcm_port_control_set(unit, port, port_control_enhanced_hash, (port - 1) % enhanced_hash_values);
            for (const int control : enhanced_hash_switch_controls)
                bcm_switch_control_port_set(unit, port, control, enhanced_hash_setting);
        }
    }
}

} // namespace

int bcm_dax_trunk_mode_set(const TrunkModeRequest& request)
{
    FAIL_IF(request.share_mode >= psc_of_share_mode.size(), Lacp, "invalid share mode %lu.", request.share_mode);
    if (request.share_mode == share_mode_enhanced && bcm_dax_switch_name_cmp() == ChipFamily::Bcm56860) {
        use_enhanced_hash(request.tgid);
        return 0;
    }
    const int psc = psc_of_share_mode[request.share_mode];
    DAX_NOTICE(Lacp, "share mode: %lu. psc:%d", request.share_mode, psc);
    TRY_SDK(bcmx_trunk_psc_set(static_cast<int>(request.tgid), psc), Lacp, "bcm_trunk_set error.rc:%s.",
            bcm_errmsg(rv));
    return 0;
}

} // namespace dax
