#pragma once

#include "wal/linux/wal.h"

#include <string>
#include <utility>
#include <vector>

namespace dax::test {

// Collects failed assertions, in place of halting, while it lives.
class Assertions {
public:
    Assertions()
    {
        wal_assert_set([](const char* condition, const char*, int) { m_failed.emplace_back(condition); });
    }
    ~Assertions() { wal_assert_set(nullptr); }

    // The conditions that failed since the last call.
    std::vector<std::string> take() { return std::exchange(m_failed, {}); }

private:
    static inline std::vector<std::string> m_failed;
};

} // namespace dax::test
