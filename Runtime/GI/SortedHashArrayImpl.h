/*
 * Keeps an array of hash-keyed elements sorted on demand and works out the difference between two
 * such arrays. Lookups, removal and the combined hash sort first, which also drops duplicates, so
 * even const calls may move elements and spoil pointers into the array. CompareHashes needs that
 * order to pair both arrays in a single walk.
 */
#pragma once

// The sorted hash arrays' members and the set comparison, included only by the files that
// instantiate them, so the sort stays out of the headers everyone includes.

#include "Runtime/GI/GIHashing.h"

#include <algorithm>

template <class T> void SortedHashArray<T>::sort() const
{
    if (m_NeedsSort && m_Elements.size() >= 2)
    {
        std::sort(m_Elements.begin(), m_Elements.end(),
                  [this](const T& a, const T& b) { return SortByHash(m_Hash(a), m_Hash(b)); });
        // Of elements with equal hashes one survives, and std::sort is not stable, so which one is
        // unspecified. Hashes 3, 1, 3 become 1, 3, 3 and then 1, 3.
        T* last = std::unique(m_Elements.begin(), m_Elements.end(),
                              [this](const T& a, const T& b) { return m_Hash(a) == m_Hash(b); });
        m_Elements.resize_uninitialized(last - m_Elements.begin());
    }
    m_NeedsSort = false;
}

template <class T> const Hash128& SortedHashArray<T>::GetCombinedHash() const
{
    if (m_HashDirty)
    {
        // Folding in sorted order keeps the result independent of the order of insertion.
        sort();
        Hash128 combined;
        for (const T& element : m_Elements)
            FoldHash128(combined, m_Hash(element));
        m_CombinedHash = combined;
        m_HashDirty = false;
    }
    return m_CombinedHash;
}

template <class T> const T* SortedHashArray<T>::find(const Hash128& hash) const
{
    sort();
    const T* found = std::lower_bound(m_Elements.begin(), m_Elements.end(), hash,
                                      [this](const T& a, const Hash128& h) { return SortByHash(m_Hash(a), h); });
    // The lower bound is just the first element not below the hash, so equality is still checked.
    // A miss gives end(), not null.
    return found != m_Elements.end() && m_Hash(*found) == hash ? found : m_Elements.end();
}

template <class T> void SortedHashArray<T>::remove(const Hash128& hash)
{
    sort();
    T* found = std::lower_bound(m_Elements.begin(), m_Elements.end(), hash,
                                [this](const T& a, const Hash128& h) { return SortByHash(m_Hash(a), h); });
    if (found == m_Elements.end() || m_Hash(*found) != hash)
        return;
    *found = m_Elements.back();
    m_Elements.pop_back();
    // The former last element may now fill the gap out of order, so the next reader has to sort
    // again.
    m_NeedsSort = m_HashDirty = true;
}

template <class TLoaded, class TWanted>
int CompareHashes(const SortedHashArray<TLoaded>& loaded, const SortedHashArray<TWanted>& wanted,
                  JobArray<TWanted, TLoaded>& jobs)
{
    if (loaded.GetCombinedHash() == wanted.GetCombinedHash())
        return 0;
    const DefaultHashFunctor<TLoaded> loadedKey;
    const DefaultHashFunctor<TWanted> wantedKey;
    const TLoaded* l = loaded.begin();
    const TLoaded* lEnd = loaded.end();
    const TWanted* w = wanted.begin();
    const TWanted* wEnd = wanted.end();
    // With loaded 1, 3 and wanted 2, 3 the walk removes 1, adds 2, passes over 3 and ends with two
    // jobs.
    while (l != lEnd || w != wEnd)
    {
        if (l == lEnd)
            jobs.additions.push_back(*w++);
        else if (w == wEnd)
            jobs.removals.push_back(*l++);
        else if (SortByHash(wantedKey(*w), loadedKey(*l)))
            jobs.additions.push_back(*w++);
        else if (SortByHash(loadedKey(*l), wantedKey(*w)))
            jobs.removals.push_back(*l++);
        else
        {
            ++l;
            ++w;
        }
    }
    return (int)(jobs.removals.size() + jobs.additions.size());
}
