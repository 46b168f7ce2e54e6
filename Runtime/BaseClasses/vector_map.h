#pragma once

#include "Runtime/Utilities/dynamic_array.h"

#include <algorithm>
#include <utility>

// A sorted vector of key-value pairs: filled in any order with push_unsorted, then sorted once;
// lookups search by halving. Keys are expected to be unique.
template <class Key, class Value> class vector_map
{
  public:
    typedef std::pair<Key, Value> value_type;
    typedef typename dynamic_array<value_type>::const_iterator const_iterator;
    typedef typename dynamic_array<value_type>::iterator iterator;

    explicit vector_map(MemLabelId label = kMemDynamicArray)
        : m_Data(label)
    {
    }

    void reserve(size_t count) { m_Data.reserve(count); }
    void push_unsorted(const Key& key, const Value& value) { m_Data.push_back(value_type(key, value)); }
    // Appends as push_unsorted does: the serialized readers fill a map stored already sorted.
    void insert(const value_type& element) { m_Data.push_back(element); }
    void sort()
    {
        std::sort(m_Data.begin(), m_Data.end(),
                  [](const value_type& a, const value_type& b) { return a.first < b.first; });
    }
    // Needs a sorted map.
    const_iterator find(const Key& key) const
    {
        const_iterator it = std::lower_bound(m_Data.begin(), m_Data.end(), key,
                                             [](const value_type& a, const Key& k) { return a.first < k; });
        return it != m_Data.end() && !(key < it->first) ? it : m_Data.end();
    }

    // The lookup for writing: a missing key gets a default value at its sorted place.
    Value& find_or_insert(const Key& key)
    {
        iterator it = std::lower_bound(m_Data.begin(), m_Data.end(), key,
                                       [](const value_type& a, const Key& k) { return a.first < k; });
        if (it == m_Data.end() || key < it->first)
            it = m_Data.insert(it, value_type(key, Value()));
        return it->second;
    }

    size_t size() const { return m_Data.size(); }
    bool empty() const { return m_Data.empty(); }
    void clear() { m_Data.clear(); }
    const_iterator begin() const { return m_Data.begin(); }
    const_iterator end() const { return m_Data.end(); }
    iterator begin() { return m_Data.begin(); }
    iterator end() { return m_Data.end(); }
    const value_type& operator[](size_t index) const { return m_Data[index]; }

  private:
    dynamic_array<value_type> m_Data;
};
