#include "common/avl.h"

#include "kernel/string.h"
#include "wal/linux/wal.h"

// The recursions below are as deep as the tree is high: 20 levels at most for 16384 records.

namespace dax {
namespace {

// A side's value is the balance of an entry that is higher on that side.
enum Side : int { Left = -1, Right = 1 };

enum class Insertion { TreeFull, SameHeight, Higher };
enum class Removal { NotFound, SameHeight, Lower };

Side opposite(Side side)
{
    return side == Left ? Right : Left;
}

Side side_of(int order)
{
    return order < 0 ? Left : Right;
}

AvlEntry*& child(AvlEntry& entry, Side side)
{
    return side == Left ? entry.left : entry.right;
}

void copy_record(const AvlTree& tree, void* to, const void* from)
{
    if (tree.datum_copy)
        tree.datum_copy(tree.user_data, to, from);
    else
        memmove(to, from, tree.datum_bytes); // a walk may insert the very record it was shown
}

void push_free(AvlTree& tree, AvlEntry& entry)
{
    entry.left = tree.free_list;
    tree.free_list = &entry;
}

void release_entry(AvlTree* avl, AvlEntry& entry)
{
    push_free(*avl, entry);
    if (WAL_ASSERT(avl->count > 0))
        --avl->count;
}

void release_subtree(AvlTree& tree, AvlEntry* entry)
{
    if (!entry)
        return;
    release_subtree(tree, entry->left);
    release_subtree(tree, entry->right);
    release_entry(&tree, *entry);
}

// Makes the child on `side` the root of the subtree at `link`.
void raise_child(AvlEntry*& link, Side side)
{
    AvlEntry* const top = link;
    link = child(*top, side);
    child(*top, side) = child(*link, opposite(side));
    child(*link, opposite(side)) = top;
}

// Mends a subtree that is two levels higher on its `heavy` side.
void rotate(AvlEntry*& link, Side heavy)
{
    const Side light = opposite(heavy);
    AvlEntry& top = *link;
    AvlEntry& middle = *child(top, heavy);
    if (middle.balance != light) {
        const bool was_even = middle.balance == 0; // only after a delete
        top.balance = was_even ? heavy : 0;
        middle.balance = was_even ? light : 0;
    } else {
        AvlEntry& bottom = *child(middle, light);
        top.balance = bottom.balance == heavy ? light : 0;
        middle.balance = bottom.balance == light ? heavy : 0;
        bottom.balance = 0;
        raise_child(child(top, heavy), light);
    }
    raise_child(link, heavy);
}

// Books one more level on `side`, relative to the other side. True if the subtree is even afterwards,
// which after an insert means that it did not grow, and after a delete that it shrank.
bool tilt(AvlEntry*& link, Side side)
{
    if (link->balance == side)
        rotate(link, side);
    else
        link->balance += side;
    return link->balance == 0;
}

Insertion insert_below(AvlTree& tree, AvlEntry*& link, AvlCompare compare, const void* record)
{
    if (!link) {
        if (!tree.free_list)
            return Insertion::TreeFull;
        link = tree.free_list;
        tree.free_list = link->left;
        *link = {};
        copy_record(tree, avl_record(*link), record);
        ++tree.count;
        return Insertion::Higher;
    }
    const int order = compare(tree.user_data, record, avl_record(*link));
    if (order == 0) {
        copy_record(tree, avl_record(*link), record);
        return Insertion::SameHeight;
    }
    const Insertion result = insert_below(tree, child(*link, side_of(order)), compare, record);
    if (result != Insertion::Higher)
        return result;
    return tilt(link, side_of(order)) ? Insertion::SameHeight : Insertion::Higher;
}

Removal rebalance_after(Removal below, AvlEntry*& link, Side side)
{
    if (below != Removal::Lower)
        return below;
    return tilt(link, opposite(side)) ? Removal::Lower : Removal::SameHeight;
}

// Removes an entry that has one child at most.
Removal splice_out(AvlTree& tree, AvlEntry*& link)
{
    AvlEntry& entry = *link;
    link = entry.left ? entry.left : entry.right;
    release_entry(&tree, entry);
    return Removal::Lower;
}

Removal move_largest_record(AvlTree& tree, AvlEntry*& link, AvlEntry& target)
{
    if (link->right)
        return rebalance_after(move_largest_record(tree, link->right, target), link, Right);
    copy_record(tree, avl_record(target), avl_record(*link));
    return splice_out(tree, link);
}

Removal delete_below(AvlTree& tree, AvlEntry*& link, AvlCompare compare, const void* key)
{
    if (!link)
        return Removal::NotFound;
    const int order = compare(tree.user_data, key, avl_record(*link));
    if (order != 0) {
        const Side side = side_of(order);
        return rebalance_after(delete_below(tree, child(*link, side), compare, key), link, side);
    }
    if (!link->left || !link->right)
        return splice_out(tree, link);
    return rebalance_after(move_largest_record(tree, link->left, *link), link, Left);
}

int look_up(const AvlTree& tree, void* record, auto compare_with)
{
    for (AvlEntry* entry = tree.root; entry;) {
        const int order = compare_with(avl_record(*entry));
        if (order == 0) {
            copy_record(tree, record, avl_record(*entry));
            return 1;
        }
        entry = child(*entry, side_of(order));
    }
    return 0;
}

int copy_outermost(const AvlTree& tree, Side side, void* record)
{
    AvlEntry* entry = tree.root;
    if (!entry)
        return -1;
    while (child(*entry, side))
        entry = child(*entry, side);
    copy_record(tree, record, avl_record(*entry));
    return 0;
}

int visit_in_order(const AvlTree& tree, AvlEntry* entry, AvlVisit visit, void* user_arg)
{
    for (; entry; entry = entry->right) {
        int result = visit_in_order(tree, entry->left, visit, user_arg);
        if (result == 0)
            result = visit(tree.user_data, avl_record(*entry), user_arg);
        if (result < 0)
            return result;
    }
    return 0;
}

} // namespace

int dax_avl_create(AvlTree** tree, void* user_data, u32 datum_bytes, u32 datum_max)
{
    *tree = nullptr;
    // Rounded up, so that the links of every entry are aligned.
    const u64 entry_bytes = (u64{datum_bytes} + sizeof(AvlEntry) + alignof(AvlEntry) - 1) & ~u64{alignof(AvlEntry) - 1};
    u32 array_bytes = 0;
    if (__builtin_mul_overflow(entry_bytes, datum_max, &array_bytes))
        return -1;

    auto* const avl = static_cast<AvlTree*>(sal_alloc(sizeof(AvlTree), "avl"));
    if (!avl)
        return -1;
    *avl = {};
    avl->user_data = user_data;
    avl->datum_bytes = datum_bytes;
    avl->datum_max = datum_max;
    avl->entry_bytes = static_cast<u32>(entry_bytes);
    avl->entries = static_cast<u8*>(sal_alloc(array_bytes, "avl_ent"));
    if (avl->entries)
        avl->lock = sal_mutex_create("avl_mutex");
    if (!avl->lock) {
        dax_avl_destroy(avl);
        return -1;
    }
    for (u32 offset = 0; offset < array_bytes; offset += avl->entry_bytes)
        push_free(*avl, *reinterpret_cast<AvlEntry*>(avl->entries + offset));
    *tree = avl;
    return 0;
}

int dax_avl_destroy(AvlTree* tree)
{
    if (!tree)
        return 0;
    if (tree->lock)
        sal_mutex_destroy(tree->lock);
    if (tree->entries)
        sal_free(tree->entries);
    sal_free(tree);
    return 0;
}

int dax_avl_insert(AvlTree* tree, AvlCompare compare, const void* record)
{
    return insert_below(*tree, tree->root, compare, record) == Insertion::TreeFull ? -1 : 0;
}

int dax_avl_delete(AvlTree* tree, AvlCompare compare, const void* key)
{
    return delete_below(*tree, tree->root, compare, key) == Removal::NotFound ? 0 : 1;
}

int dax_avl_delete_all(AvlTree* avl)
{
    release_subtree(*avl, avl->root);
    avl->root = nullptr;
    if (!WAL_ASSERT(avl->count == 0))
        avl->count = 0;
    return 0;
}

int dax_avl_lookup(const AvlTree* tree, AvlCompare compare, void* record)
{
    return look_up(*tree, record, [&](const void* stored) { return compare(tree->user_data, record, stored); });
}

int dax_avl_lookup_lkupdata(const AvlTree* tree, AvlCompareWithData compare, void* record, void* extra)
{
    return look_up(*tree, record, [&](const void* stored) { return compare(tree->user_data, record, stored, extra); });
}

int dax_avl_lookup_min(const AvlTree* tree, void* record)
{
    return copy_outermost(*tree, Left, record);
}

int dax_avl_lookup_max(const AvlTree* tree, void* record)
{
    return copy_outermost(*tree, Right, record);
}

int dax_avl_traverse(AvlTree* tree, AvlVisit visit, void* user_arg)
{
    return tree ? visit_in_order(*tree, tree->root, visit, user_arg) : 0;
}

int dax_avl_count(const AvlTree* tree)
{
    return tree ? tree->count : 0;
}

} // namespace dax
