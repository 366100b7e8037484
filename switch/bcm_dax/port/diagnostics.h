// What KEL can ask about a port's cable and module. Other features get this through port.h.
//
// A module's figures go to KEL as the module has them, laid out as SFF-8472 has them for an SFP and SFF-8636 for a
// QSFP.
#pragma once

#include "common/device.h"

namespace dax {

// Cables.

// Needs a device record. Always 0: a test that failed leaves zeros. If `forced`, the link is not spared.
int bcm_dax_cable_diag_check(net_device& dev, CableDiagResult& result, int forced);
int bcm_dax_cable_diag(const net_device* dev, CableDiagResult* result);
// For all ports. `on` is 1 or, for off, any other value.
int cable_diag_no_shut_set(u32 on);

// Modules.

using Reading = std::array<u8, 2>; // high byte first

struct Thresholds {
    Reading high_alarm;
    Reading low_alarm;
    Reading high_warning;
    Reading low_warning;
};

// The start of an SFP's diagnostics page.
struct SfpDiagnostics {
    Thresholds temperature_limits;
    Thresholds supply_limits;
    Thresholds bias_limits;
    Thresholds tx_power_limits;
    Thresholds rx_power_limits;
    std::array<u8, 56> calibration;
    Reading temperature;
    Reading supply;
    Reading bias;
    Reading tx_power;
    Reading rx_power;
};
static_assert(sizeof(SfpDiagnostics) == 106 && offsetof(SfpDiagnostics, temperature) == 96);

inline constexpr u32 qsfp_lanes = 4;

// Three pieces of a QSFP's memory.
struct QsfpDiagnostics {
    struct Monitors {
        Reading temperature;
        Reading reserved;
        Reading supply;
        std::array<Reading, 3> also_reserved;
        std::array<Reading, qsfp_lanes> rx_power;
        std::array<Reading, qsfp_lanes> bias;
        std::array<Reading, qsfp_lanes> tx_power;
    } now;
    struct ModuleLimits {
        Thresholds temperature;
        Thresholds reserved;
        Thresholds supply;
    } module_limits;
    struct LaneLimits {
        Thresholds rx_power;
        Thresholds bias;
        Thresholds tx_power;
    } lane_limits;
};
static_assert(sizeof(QsfpDiagnostics) == 84 && offsetof(QsfpDiagnostics, module_limits) == 36);

enum class Calibration : u16 { Internal = 1, External = 2 };
enum class Monitoring : u16 { Implemented = 1, Missing = 2 };
enum class Qualification : u32 { Qualified = 1, NotQualified = 2 };

// Answer to Command::SfpDiagInfo. A lane of a split QSFP is presented as an SFP.
struct DigitDiagInfo {
    std::array<u8, 8> reserved_0;
    u8 identifier; // 0: nothing was read
    u8 reserved_9;
    Calibration calibration;
    std::array<u8, 4> reserved_12;
    Monitoring monitoring;
    std::array<u8, 2> reserved_18;
    SfpDiagnostics sfp;
    std::array<u8, 42> reserved_126;
    QsfpDiagnostics qsfp;
};
static_assert(offsetof(DigitDiagInfo, calibration) == 10 && offsetof(DigitDiagInfo, monitoring) == 16);
static_assert(offsetof(DigitDiagInfo, sfp) == 20 && offsetof(DigitDiagInfo, qsfp) == 168 &&
              sizeof(DigitDiagInfo) == 252);

// Answer to Command::SfpDiagAdditional.
struct ModuleIdentity {
    std::array<u8, 8> reserved_0;
    std::array<u8, 94> base; // the start of an SFP's EEPROM; of a QSFP the fields that both have
    Monitoring monitoring;   // of an SFP
    std::array<u8, 5> qsfp_lengths_and_technology;
    std::array<u8, 5> reserved_109;
    Reading qsfp_wavelength_tolerance;
};
static_assert(offsetof(ModuleIdentity, monitoring) == 102 &&
              offsetof(ModuleIdentity, qsfp_wavelength_tolerance) == 114);

// These leave the reply alone, and answer 0, unless the device is a local port with a module. The first two pass on the
// status of a failed EEPROM access.
int bcm_dax_digitdiag_info_get(const net_device& dev, DigitDiagInfo* reply);
int bcm_dax_digitdiag_addi_get(const net_device& dev, ModuleIdentity* reply);
int bcm_dax_digitdiag_verify_get(const net_device& dev, Qualification* reply);

enum class ModulePage : u32 { SfpBase, SfpDiagnostics, QsfpPage0, QsfpSelectedPage, CopperPhy };

// Prints a part of the module's memory. -1 only for a device without a record.
int bcm_dax_sfp_info_show(const net_device& dev, ModulePage page);

} // namespace dax
