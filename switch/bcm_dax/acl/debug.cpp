// The engine's dumps and its tools for the debug console.
#include "bcm_dax/acl/engine.h"

namespace dax {
namespace {

constexpr u32 group_table_width = 76;

void show_entry(const AceNode& ace)
{
    printk("   RULE[%ld]:", ace.ace_id);
    printk("(entry)%d, ", ace.entry_id);
    printk("group id:%d, ", ace.group ? ace.group->gid : 0);
    printk("stat id:%d, ", ace.sid);
    printk("police id:%d, ", ace.meter[first_level].bcm_pol);
    printk("hipolice id:%d, ", ace.meter[second_level].bcm_pol);
    printk("rang data: ");
    for (const u32 type : Range(0U, fp_range_types)) {
        if (ace.range_id[type] != 0)
            printk(" [%d]=%d ", type + 1, ace.range_id[type]);
    }
    printk("\n");
}

int clear_group_entries(AclNode& acl, u32 group_id)
{
    for (AceNode& ace : acl.aces) {
        if (!ace.group || static_cast<u32>(ace.group->gid) != group_id)
            continue;
        printk("<6>   delete acl id: %ld, ace id: %ld, entry id: %d \n", acl.acl_id, ace.ace_id, ace.entry_id);
        if (remove_ace(acl, ace) != 0) {
            printk("<6>   delete error - acl id: %ld, ace id: %ld, entry id: %d \n", acl.acl_id, ace.ace_id,
                   ace.entry_id);
            return -1;
        }
    }
    remove_acl_if_empty(acl);
    return 0;
}

} // namespace

HexText hex_text(std::span<const u8> bytes)
{
    HexText text{};
    size_t length = 0;
    for (const u8 byte : bytes)
        length += format_to(std::span(text).subspan(length), "%02X", byte);
    return text;
}

HexText hex_text(const PortBitmap& ports)
{
    HexText text{};
    size_t length = format_to(text, "0x");
    for (size_t word = std::size(ports.pbits); word-- > 0;)
        length += format_to(std::span(text).subspan(length), "%08x", ports.pbits[word]);
    return text;
}

int bcm_acl_debug_show()
{
    for (const AclNode& acl : acl_control.acls) {
        printk("ACL:%ld.\n", acl.acl_id);
        for (const AceNode& ace : acl.aces)
            show_entry(ace);
        printk("\n");
    }
    return 0;
}

int bcm_acl_debug_stat_show()
{
    for (const AclNode& acl : acl_control.acls) {
        for (const AceNode& ace : acl.aces) {
            if (ace.sid == 0)
                continue;
            AclStatRequest request{.acl_id = acl.acl_id, .ace_id = ace.ace_id, .key = ace.key.rule};
            bcm_dax_acl_ace_stat_get(&request);
            const AclCounters& counters = request.counters;
            printk("\n acl id: %ld, entry id: %d, stat id: %d, stat counter <%ld, %ld, %ld, %ld> \n", acl.acl_id,
                   ace.entry_id, ace.sid, counters.passed_packets.high, counters.passed_packets.low,
                   counters.dropped_packets.high, counters.dropped_packets.low);
        }
    }
    return 0;
}

int bcm_acl_debug_group_show()
{
    printk("\n%10s%15s%10s%20s%20s", "unit", "template", "group", "total-entry-cnt", "cfg-entry-cnt");
    std::array<char, group_table_width + 1> dashes{};
    std::fill_n(dashes.begin(), group_table_width, '-');
    printk("\n%s", dashes.data());
    for (const u32 tmplt : Range<u32>(0, FP_TMPLT_COUNT)) {
        const FpGroupNode* const group = _bcm_fp_group_get(FpTemplate{tmplt});
        if (!group)
            continue;
        for (const int unit : units()) {
            bcm_field_group_status_t status{};
            TRY_FIELD(bcm_field_group_status_get(unit, group->gid, &status));
            printk("\n%10d%15d%10d%20d%20d", unit, tmplt, group->gid, status.entries_total, status.entry_count);
        }
    }
    printk("\n");
    return 0;
}

int bcm_fp_debug_show()
{
    for (const FpGroupNode& group : fp_ctrl) {
        printk("<6>\r\ngroup:%d\r\n", group.gid);
        for (const u32 slot : Range(0U, max_user_fields)) {
            if (group.udf_id[slot] != 0)
                printk("<6>\r\nudf %d:%ld\r\n", slot, group.udf_id[slot]);
        }
        printk("<6>permanent:%s\r\n", group.permanent ? "YES" : "NO");
        printk("<6>template:%d.\r\n", group.tmplt);
    }
    printk("<6>\r\nsize of fp_rule_param_t:%d.\r\n", u32{sizeof(fp_rule_param_t)});
    return 0;
}

// There is nothing to show: the engine keeps no rule records.
int bcm_fp_rule_show()
{
    return 0;
}

int bcm_acl_debug_enable(int entry_id, int enable)
{
    for (const AclNode& acl : acl_control.acls) {
        for (const AceNode& ace : acl.aces) {
            if (entry_id != 0 && ace.entry_id != entry_id)
                continue;
            printk("\n acl id: %ld, entry id: %d, valid: %d \n", acl.acl_id, ace.entry_id, enable);
            bcm_field_entry_enable_set(0, ace.entry_id, enable);
        }
    }
    return 0;
}

int bcm_acl_debug_enable_all(int enable)
{
    return bcm_acl_debug_enable(0, enable);
}

int bcm_acl_debug_clear(u32 group_id)
{
    printk("<6>\ngroup id: %ld\n", group_id);
    for (AclNode& acl : acl_control.acls)
        TRY(clear_group_entries(acl, group_id));
    return bcm_fp_debug_clear();
}

int bcm_acl_debug_init(const void* /*unused*/, u32 group_id)
{
    return bcm_acl_debug_clear(group_id);
}

int bcm_fp_debug_clear()
{
    for (FpGroupNode& group : fp_ctrl) {
        if (group.entry_count == 0)
            _bcm_fp_group_delete(group);
    }
    return 0;
}

} // namespace dax
