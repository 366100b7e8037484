// Whether a module is one that the switch is sold with. The names are settings of the build: see CMakeLists.txt.
#include "bcm_dax/port/internal.h"
#include "common/text.h"

namespace dax {

namespace {

// Padded with blanks. A QSFP is asked at the same places.
using VendorText = std::array<char, 16>;
constexpr u32 vendor_name_offset = 20;
constexpr u32 part_number_offset = 40;

constexpr std::string_view maker_name = DAX_MAKER_NAME;
constexpr std::string_view maker_suffix = DAX_MAKER_PART_SUFFIX;
constexpr std::string_view vendor_name = DAX_OPTICS_VENDOR_NAME;
constexpr std::string_view vendor_parts = DAX_OPTICS_VENDOR_PARTS;

constexpr std::string_view without_padding(std::string_view text)
{
    while (text.ends_with(' '))
        text.remove_suffix(1);
    return text;
}

constexpr bool is_named(std::string_view name, std::string_view setting)
{
    return !name.empty() && name == without_padding(setting);
}

constexpr bool begins_with_one_of(std::string_view part, std::string_view list)
{
    while (!list.empty()) {
        const auto length = static_cast<size_t>(std::find(list.begin(), list.end(), ',') - list.begin());
        const std::string_view accepted = without_padding(text_up_to(list, length));
        if (!accepted.empty() && part.starts_with(accepted))
            return true;
        list = text_after(list, length + 1);
    }
    return false;
}

constexpr bool is_qualified(std::string_view name, std::string_view part)
{
    return (is_named(name, maker_name) && !maker_suffix.empty() && part.ends_with(maker_suffix)) ||
           (is_named(name, vendor_name) && begins_with_one_of(part, vendor_parts));
}

int read_text(const dev_priv_t& port, u32 offset, VendorText& text)
{
    const int status = sfp_read(port, offset, {reinterpret_cast<u8*>(text.data()), text.size()});
    DAX_NOTICE(DigitalDiag, "rc = %d. uchBuf = %p.", status, text.data());
    return status != 0 ? -1 : 0;
}

} // namespace

int bcm_dax_digitdiag_verify_get(const net_device& dev, Qualification* reply)
{
    if (!reply)
        return -1;
    if (!has_module(dev))
        return 0;
    *reply = Qualification::Qualified;
    VendorText name;
    VendorText part;
    TRY(read_text(*priv_of(dev), vendor_name_offset, name));
    TRY(read_text(*priv_of(dev), part_number_offset, part));
    if (!is_qualified(without_padding({name.data(), name.size()}), without_padding({part.data(), part.size()})))
        *reply = Qualification::NotQualified;
    DAX_NOTICE(DigitalDiag, "Exit,rc = %d.Status = %ld.", 0, *reply);
    return 0;
}

} // namespace dax
