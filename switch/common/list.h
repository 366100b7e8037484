// A typed intrusive list. A zeroed list is empty, so lists can be globals and members of plain records.
#pragma once

#include "kernel/types.h"

namespace dax {

template<typename T>
struct ListLink {
    T* next;
    T* previous;
};

// The list owns nothing. A walk may remove, and free, the node that it stands on.
template<typename T, ListLink<T> T::*Link = &T::link>
class List {
public:
    class Iterator {
    public:
        explicit Iterator(T* node) : m_node(node), m_next(node ? next(*node) : nullptr) {}
        T& operator*() const { return *m_node; }
        Iterator& operator++() { return *this = Iterator(m_next); }
        bool operator==(const Iterator& other) const { return m_node == other.m_node; }

    private:
        T* m_node;
        T* m_next;
    };

    Iterator begin() const { return Iterator(m_first); }
    Iterator end() const { return Iterator(nullptr); }

    bool empty() const { return m_first == nullptr; }
    u32 size() const { return m_size; }
    T* first() const { return m_first; }
    T* last() const { return m_last; }
    static T* next(const T& node) { return (node.*Link).next; }
    static T* previous(const T& node) { return (node.*Link).previous; }

    void push_front(T& node) { insert_before(m_first, node); }
    void push_back(T& node) { insert_before(nullptr, node); }

    // A null position is the end.
    void insert_before(T* position, T& node)
    {
        T* const before = link_back_from(position);
        node.*Link = {position, before};
        link_on_from(before) = &node;
        link_back_from(position) = &node;
        ++m_size;
    }

    void remove(T& node)
    {
        const ListLink<T> link = node.*Link;
        link_on_from(link.previous) = link.next;
        link_back_from(link.next) = link.previous;
        node.*Link = {};
        --m_size;
    }

    T* pop_front()
    {
        T* const node = m_first;
        if (node)
            remove(*node);
        return node;
    }

    template<typename Predicate>
    T* find(Predicate matches) const
    {
        for (T& node : *this) {
            if (matches(node))
                return &node;
        }
        return nullptr;
    }

private:
    T*& link_on_from(T* node) { return node ? (node->*Link).next : m_first; }
    T*& link_back_from(T* node) { return node ? (node->*Link).previous : m_last; }

    T* m_first = nullptr;
    T* m_last = nullptr;
    u32 m_size = 0;
};

} // namespace dax
