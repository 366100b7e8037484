// The central dispatch: finds the feature whose rows have a kernel command.
#include "bcm_dax/hwapi/hwapi.h"
#include "bcm_dax/hwapi/rows.h"
#include "common/log.h"
#include "common/undo.h"
#include "kel/board.h"
#include "kel/hwapi.h"

namespace dax {

namespace {

// No two features have a row for the same command (a test holds that), so the order only favours those that KEL
// sends in bulk.
constexpr NamedFeatureRows features[] = {
    {"route", &route_rows},   {"mac", &mac_rows},     {"mcast", &mcast_rows},       {"vlan", &vlan_rows},
    {"port", &port_rows},     {"acl", &acl_rows},     {"protocol", &protocol_rows}, {"qos", &qos_rows},
    {"qinq", &qinq_rows},     {"trunk", &trunk_rows}, {"oam", &oam_rows},           {"diag", &diag_rows},
    {"system", &system_rows},
};

template<auto Rows>
int dispatch(const Request& request)
{
    for (const NamedFeatureRows& feature : features) {
        if (const Answer answer = (feature.rows->*Rows)(request))
            return *answer;
    }
    DAX_ERR(Hwapi, "Unknown HWAPI CMD: %#x \n", request.command);
    return 0;
}

} // namespace

const std::span<const NamedFeatureRows> all_feature_rows = features;

int bcm_dax_hwapi_set(u32 command, u32 ifindex, void* record)
{
    if (!bsp_get(0))
        return -1;
    kel_tick_time_trace(__func__, __LINE__);
    const Undo trace_exit([function = __func__] { kel_tick_time_trace(function, __LINE__); });

    Request request{Command{command}, ifindex, record};
    if (!request.find_device_for_set())
        return request.refuse_unknown_interface();
    return dispatch<&FeatureRows::set>(request);
}

int bcm_dax_hwapi_get(u32 command, u32 ifindex, void* record)
{
    Request request{Command{command}, ifindex, record};
    if (!request.find_device_for_get())
        return request.refuse_unknown_interface();
    return dispatch<&FeatureRows::get>(request);
}

int bcm_dax_hwapi_del(u32 command, u32 ifindex, void* record)
{
    Request request{Command{command}, ifindex, record};
    if (!request.find_device())
        return request.refuse_unknown_interface();
    return dispatch<&FeatureRows::del>(request);
}

} // namespace dax
