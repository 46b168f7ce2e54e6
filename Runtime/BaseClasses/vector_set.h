/*
 * Every value enters through insert and iterators are const, so the order by operator< that both
 * binary searches rely on cannot be disturbed from outside.
 */
#pragma once

#include <algorithm>
#include <vector>

// A sorted vector of unique values: ordered iteration, logarithmic lookup, cheap to walk.
template <class T> class vector_set
{
  public:
    typedef T value_type;
    typedef typename std::vector<T>::const_iterator const_iterator;
    typedef const_iterator iterator;

    // True when the value was not present yet.
    bool insert(const T& value)
    {
        typename std::vector<T>::iterator it = std::lower_bound(m_Data.begin(), m_Data.end(), value);
        // lower_bound finds the first element not less than value, so one reverse comparison
        // settles equality: with 2 and 5 stored, 5 is refused while 4 goes in before 5.
        if (it != m_Data.end() && !(value < *it))
            return false;
        m_Data.insert(it, value);
        return true;
    }
    bool contains(const T& value) const { return std::binary_search(m_Data.begin(), m_Data.end(), value); }
    size_t size() const { return m_Data.size(); }
    bool empty() const { return m_Data.empty(); }
    void clear() { m_Data.clear(); }
    const_iterator begin() const { return m_Data.begin(); }
    const_iterator end() const { return m_Data.end(); }
    const T& operator[](size_t index) const { return m_Data[index]; }
    bool operator==(const vector_set& other) const { return m_Data == other.m_Data; }

  private:
    std::vector<T> m_Data;
};
