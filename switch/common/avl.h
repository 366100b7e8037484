// A height-balanced search tree of fixed-size records. All entries are allocated with the tree, so
// inserting never allocates. Records are copied in and out; a delete may move one to another entry.
// No operation locks: whoever shares a tree between contexts holds a lock around each call.
#pragma once

#include "kernel/types.h"
#include "sdk/sal.h"

namespace dax {

// The record follows the entry directly; see avl_record().
struct AvlEntry {
    AvlEntry* left; // the next free entry while this one is unused
    AvlEntry* right;
    int balance; // height of the right subtree minus that of the left: -1, 0 or 1
};

struct AvlTree {
    void* user_data; // handed to every callback
    u32 datum_bytes;
    u32 datum_max;
    u32 entry_bytes;
    u8* entries;
    AvlEntry* root;
    AvlEntry* free_list;
    int count;
    sal_mutex_t lock;                                                // for the tree's users
    void (*datum_copy)(void* user_data, void* to, const void* from); // null: records are copied bytewise
};

// Negative when the key sorts before the stored record, 0 when they are equal, positive when after.
using AvlCompare = int (*)(void* user_data, const void* key, const void* stored);
using AvlCompareWithData = int (*)(void* user_data, const void* key, const void* stored, void* extra);
// A negative result ends the walk.
using AvlVisit = int (*)(void* user_data, void* record, void* user_arg);

inline void* avl_record(AvlEntry& entry)
{
    return &entry + 1;
}

inline const void* avl_record(const AvlEntry& entry)
{
    return &entry + 1;
}

// 0, or -1 with nothing left allocated and *tree null.
int dax_avl_create(AvlTree** tree, void* user_data, u32 datum_bytes, u32 datum_max);
// Accepts null.
int dax_avl_destroy(AvlTree* tree);

// Replaces an equal record. 0, or -1 when the tree is full.
int dax_avl_insert(AvlTree* tree, AvlCompare compare, const void* record);
// 1 when a record was removed, 0 when there was none.
int dax_avl_delete(AvlTree* tree, AvlCompare compare, const void* key);
int dax_avl_delete_all(AvlTree* avl);

// 1 with the stored record copied over `record`, 0 when there is none.
int dax_avl_lookup(const AvlTree* tree, AvlCompare compare, void* record);
int dax_avl_lookup_lkupdata(const AvlTree* tree, AvlCompareWithData compare, void* record, void* extra);
// 0, or -1 when the tree is empty.
int dax_avl_lookup_min(const AvlTree* tree, void* record);
int dax_avl_lookup_max(const AvlTree* tree, void* record);

// Visits the records in order: 0, or the first negative result. `visit` may replace a record by an
// equal one but neither add nor delete any. A null tree is empty, here and for dax_avl_count.
int dax_avl_traverse(AvlTree* tree, AvlVisit visit, void* user_arg);
int dax_avl_count(const AvlTree* tree);

} // namespace dax
