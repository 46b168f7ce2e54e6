/*
 * Insertion, lookup and removal all run the same binary search with the one stored comparer and
 * then test the element found, so a value counts as present when neither it nor that element
 * orders before the other. The comparer must therefore be a strict ordering. Inserting or removing
 * shifts the elements behind the position, which invalidates iterators there, and an insertion
 * that reallocates invalidates all of them.
 */
#pragma once

// A vector of distinct values kept in the comparer's order: a set with contiguous storage.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

template <class T, class Compare = std::less<T>, class Allocator = std::allocator<T>> class sorted_vector
{
  public:
    typedef std::vector<T, Allocator> container;
    typedef typename container::iterator iterator;
    typedef typename container::const_iterator const_iterator;

    // The value's position, and whether it was not there before.
    std::pair<iterator, bool> insert_one(const T& value)
    {
        iterator position = std::lower_bound(m_Values.begin(), m_Values.end(), value, m_Compare);
        // The search gives the first element not ordered before value. With 2, 5, 9 held, 5 lands
        // on the 5 and is a duplicate; 6 lands on the 9 and goes in before it.
        if (position != m_Values.end() && !m_Compare(value, *position))
            return std::make_pair(position, false);
        return std::make_pair(m_Values.insert(position, value), true);
    }
    const_iterator find(const T& value) const
    {
        const_iterator position = std::lower_bound(m_Values.begin(), m_Values.end(), value, m_Compare);
        return position != m_Values.end() && !m_Compare(value, *position) ? position : m_Values.end();
    }
    // The number of values removed, 0 or 1.
    size_t erase_one(const T& value)
    {
        iterator position = std::lower_bound(m_Values.begin(), m_Values.end(), value, m_Compare);
        if (position == m_Values.end() || m_Compare(value, *position))
            return 0;
        m_Values.erase(position);
        return 1;
    }
    void clear() { m_Values.clear(); }

    size_t size() const { return m_Values.size(); }
    bool empty() const { return m_Values.empty(); }
    const_iterator begin() const { return m_Values.begin(); }
    const_iterator end() const { return m_Values.end(); }
    const T& operator[](size_t i) const { return m_Values[i]; }

  private:
    container m_Values;
    Compare m_Compare;
};
