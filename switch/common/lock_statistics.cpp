// Counts of locks and unlocks by function, to find who leaves a lock held.
#include "common/config.h"
#include "common/debug.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/status.h"
#include "common/text.h"

namespace dax {
namespace {

constexpr char lock_key[] = "lock_on_off";

struct LockInfo {
    ListLink<LockInfo> link;
    char function[64];
    u32 lock_count;
    u32 unlock_count;
};

// Only ever grows, and without a lock: those who are counted do not run at the same time.
List<LockInfo> dax_lock_info_list;

LockInfo* find_or_add(std::string_view function)
{
    const std::string_view name = text_up_to(function, sizeof(LockInfo::function) - 1);
    if (LockInfo* known = dax_lock_info_list.find([&](const LockInfo& info) { return info.function == name; }))
        return known;

    LockInfo* const info = allocate<LockInfo>(Tag::Qos).release();
    if (info) {
        copy_text(info->function, name);
        dax_lock_info_list.push_back(*info);
    }
    return info;
}

} // namespace

u32 dax_lock_on_off;

int dax_lock_on_off_get()
{
    dax_lock_on_off = 0;
    return dax_config_get_ulong(dax_config_file, lock_key, &dax_lock_on_off);
}

int dax_lock_on_off_set(u32 value)
{
    return dax_config_set_ulong(dax_config_file, lock_key, value);
}

void dax_lock_info_init()
{
    while (LockInfo* info = dax_lock_info_list.pop_front())
        destroy(*info);
}

int dax_lock_info_set(const char* function, bool is_lock)
{
    LockInfo* const info = find_or_add(function);
    FAIL_IF(!info, Qos, "dax lock info malloc fail!");
    __atomic_add_fetch(is_lock ? &info->lock_count : &info->unlock_count, 1, __ATOMIC_RELAXED);
    return 0;
}

void dax_lock_info_show()
{
    print("\n%-64s%15s%15s", "function", "lock_cnt", "unlock_cnt");
    print("\n----------------------------------------------------------------------------------------------\n");
    for (const LockInfo& info : dax_lock_info_list)
        print("%-64s%15d%15d\n", info.function, info.lock_count, info.unlock_count);
}

int dax_lock_info_del()
{
    return 0;
}

} // namespace dax
