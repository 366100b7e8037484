/*
 * Keeps a process-wide list of tables, each as a name and a function that remembers its present
 * contents. A `ChipSnapshot` calls them all when it is made and later asks each result whether its
 * table still holds the same. Separately, `bcm_errmsg` puts status codes into words.
 */
#include "sim/sdk/chip.h"

namespace sim {
namespace {

auto& all_tables()
{
    // Created on first use, because tables register from constructors of global objects, whose
    // order across source files is not fixed.
    static std::vector<std::pair<const char*, std::function<Unchanged()>>> tables;
    return tables;
}

} // namespace

void register_table(const char* name, std::function<Unchanged()> remember)
{
    all_tables().emplace_back(name, std::move(remember));
}

ChipSnapshot::ChipSnapshot()
{
    for (const auto& [name, remember] : all_tables())
        m_tables.emplace_back(name, remember());
}

std::set<std::string> ChipSnapshot::changed_tables() const
{
    // A set, so that a table which differs on several units is named once.
    std::set<std::string> changed;
    for (const auto& [name, unchanged] : m_tables) {
        if (!unchanged())
            changed.insert(name);
    }
    return changed;
}

} // namespace sim

const char* bcm_errmsg(int status)
{
    switch (status) {
    case BCM_E_NONE: return "no error";
    case BCM_E_INTERNAL: return "internal error";
    case BCM_E_MEMORY: return "out of memory";
    case BCM_E_UNIT: return "no such unit";
    case BCM_E_PARAM: return "bad parameter";
    case BCM_E_FULL: return "table is full";
    case BCM_E_NOT_FOUND: return "not found";
    case BCM_E_EXISTS: return "exists already";
    case BCM_E_BUSY: return "still in use";
    case BCM_E_RESOURCE: return "no resources";
    case BCM_E_UNAVAIL: return "not available";
    default: return status < 0 && status >= BCM_E_LOWEST ? "operation failed" : "unknown error";
    }
}
