// The number-list parser and its array front ends.
#include "common/memory.h"
#include "common/parse.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace dax {
namespace {

struct NumberRange {
    u32 low;
    u32 high;
};
static_assert(sizeof(NumberRange) == 8);

bool take_number(const char*& text, u32& value)
{
    return BCM_FmtStr2UL(text, &text, &value) == 0;
}

bool take_range(const char*& text, NumberRange& range)
{
    if (!take_number(text, range.low))
        return false;
    range.high = range.low;
    return *text != '-' || (take_number(++text, range.high) && range.low <= range.high);
}

// `ranges` has one entry for each element of the text.
bool read_ranges(const char* text, std::span<NumberRange> ranges)
{
    if (*text == '-') {
        u32 magnitude = 0;
        if (!take_number(++text, magnitude))
            return false;
        ranges[0] = {0U - magnitude, 0U - magnitude};
        return *text == '\0';
    }
    for (NumberRange& range : ranges) {
        if (!take_range(text, range) || *text++ != (&range == &ranges.back() ? '\0' : ','))
            return false;
    }
    return true;
}

int visit_distinct_values(std::span<NumberRange> ranges, NumberAction action, void* context)
{
    std::sort(ranges.begin(), ranges.end(), [](const NumberRange& a, const NumberRange& b) { return a.low < b.low; });
    u64 value = 0; // wide, so that it can pass the largest bound
    for (const NumberRange& range : ranges) {
        for (value = std::max<u64>(value, range.low); value <= range.high; ++value) {
            if (const int result = action(static_cast<u32>(value), context); result != 0)
                return result;
        }
    }
    return 0;
}

int collect(const char* text, NumberAction action, NumberArray array, u32& count)
{
    if (BCM_FmtStrParse(text, action, &array) != 0)
        return -1;
    count = array.count;
    return 0;
}

} // namespace

int BCM_FmtStrParse(const char* text, NumberAction action, void* context)
{
    if (!text || !action)
        return -1;
    const std::string_view list = text;
    const size_t count = 1 + std::count(list.begin(), list.end(), ',');
    const Owned<NumberRange> block = allocate<NumberRange>(Tag::NumberList, count);
    if (!block)
        return -1;
    if (list.empty())
        return 0;
    const std::span ranges(block.get(), count);
    return read_ranges(text, ranges) ? visit_distinct_values(ranges, action, context) : -1;
}

int BCM_FmtStr2Array(const char* text, u32* array, u32* count)
{
    return array && count ? collect(text, bcmFmtStrToArrayAction, {array, *count, 0}, *count) : -1;
}

int BCM_FmtStr2ArrayLen(const char* text, u32* count)
{
    return count ? collect(text, bcmFmtStrToArrayLenAction, {}, *count) : -1;
}

int bcmFmtStrToArrayAction(u32 value, void* context)
{
    NumberArray& array = *static_cast<NumberArray*>(context);
    if (array.count >= array.capacity)
        return -1;
    array.values[array.count++] = value;
    return 0;
}

int bcmFmtStrToArrayLenAction(u32 /*value*/, void* context)
{
    ++static_cast<NumberArray*>(context)->count;
    return 0;
}

} // namespace dax
