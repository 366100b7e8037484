// Hardware events, which the driver reports to KEL. Each payload is defined by the feature that raises it.
#pragma once

#include "kernel/types.h"

enum : u32 {
    KEL_HW_EVENT_PORT_MEDIA = 1,
    KEL_HW_EVENT_PORT_TYPE = 2,
    KEL_HW_EVENT_MAC_MOVE = 3,
    KEL_HW_EVENT_POWER_OFF = 4,
    KEL_HW_EVENT_MAC_SECURITY = 5,
    KEL_HW_EVENT_CFM_FAULT = 7,
    KEL_HW_EVENT_SFP_PRESENCE = 10,
    KEL_HW_EVENT_POE_PORT_STATE = 13,
    KEL_HW_EVENT_MAC_SYNC = 14,
    KEL_HW_EVENT_QINQ_VLAN_TRANS = 15,
    KEL_HW_EVENT_SCARD_STATE = 16,
    KEL_HW_EVENT_SCARD_PORT = 17,
    KEL_HW_EVENT_LINK_STATE = 18,
    KEL_HW_EVENT_STP_VLANLIST = 19,
};

// KEL copies the payload. Non-zero: the event was refused.
extern "C" int KEL_hwEventInvoke(u32 event, const void* payload, u32 length);
