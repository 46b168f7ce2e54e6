#pragma once

// The instance-ID map type. Heavy (sparsehash): include only where the map is walked or
// searched directly; BaseObject.h forward-declares it.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/LabelledSTLAllocator.h"

#include <cstdint>
#include <functional>
#include <sparsehash/dense_hash_map>
#include <utility>

class Object;

// Robert Jenkins' 32-bit integer hash: instance IDs run in steps of two, which a plain
// identity hash would spread poorly over a power-of-two table.
struct InstanceIDHashFunctor
{
    size_t operator()(int key) const
    {
        uint32_t a = (uint32_t)key;
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};

enum
{
    kInstanceIDMapEmptyKey = -1,   // never an instance ID
    kInstanceIDMapDeletedKey = -2, // never an instance ID
};

typedef google::dense_hash_map<int, Object*, InstanceIDHashFunctor, std::equal_to<int>,
                               labelled_stl_allocator<std::pair<const int, Object*>, kMemSTLId>>
    InstanceIdToObjectPtrHashMapBase;

// Open addressing with quadratic probing over a power-of-two bucket count; grows to stay at
// most half full and shrinks (not below 32 buckets) when fewer than a fifth are in use.
class InstanceIdToObjectPtrHashMap : public InstanceIdToObjectPtrHashMapBase
{
  public:
    // Starts with exactly `bucketCount` buckets (a power of two), so that start-up and loading
    // do not rehash. The table's own argument is the expected element count, which it keeps
    // below half the buckets, hence half minus one.
    explicit InstanceIdToObjectPtrHashMap(size_t bucketCount)
        : InstanceIdToObjectPtrHashMapBase(bucketCount >= 4 ? bucketCount / 2 - 1 : 0)
    {
        set_empty_key(kInstanceIDMapEmptyKey);
        set_deleted_key(kInstanceIDMapDeletedKey);
    }

    // Asks for the line of the bucket where a lookup of `key` starts (the table's first probe is
    // the hash masked by the bucket count). A hint only: nothing is read or changed.
    void PrefetchBucket(int key) const
    {
        const size_t buckets = bucket_count();
        const value_type* table = end().pos - buckets;
        __builtin_prefetch(table + (InstanceIDHashFunctor()(key) & (buckets - 1)));
    }

    // Calls visit(object) for every non-null object, in the table's order, which is no order of
    // the objects' addresses: each object is asked for a few slots ahead, so that the misses of
    // the visits overlap.
    template <class Visit> void ForEachObject(Visit visit) const
    {
        const size_t buckets = bucket_count();
        const value_type* table = end().pos - buckets;
        const size_t kAhead = 16;
        for (size_t i = 0; i < buckets; ++i)
        {
            if (i + kAhead < buckets && IsLiveKey(table[i + kAhead].first) &&
                table[i + kAhead].second != nullptr)
                __builtin_prefetch(table[i + kAhead].second);
            if (IsLiveKey(table[i].first) && table[i].second != nullptr)
                visit(table[i].second);
        }
    }

  private:
    static bool IsLiveKey(int key)
    {
        return key != kInstanceIDMapEmptyKey && key != kInstanceIDMapDeletedKey;
    }
};
