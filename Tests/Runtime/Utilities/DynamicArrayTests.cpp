/*
 * Exercises dynamic_array where its memory handling matters: inserting from its own elements,
 * elements with constructors, borrowed storage, the growth policy and failed allocation. The
 * growth tests watch capacity(), which changes only when the array reallocates. The failure test
 * registers an allocator that returns null for everything and checks that the array stays empty
 * and no element is constructed.
 */
#include "Runtime/Utilities/dynamic_array.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Types.h"

#include <gtest/gtest.h>
#include <string>

TEST(DynamicArray, GrowsInsertsAndErasesKeepingOrder)
{
    dynamic_array<int> a(kMemTempAlloc);
    for (int i = 0; i < 10; ++i)
        a.push_back(i);
    // Opening the gap moves the tail, and may reallocate, while the source 5, 6 lies in that tail,
    // so the insert must not read it from its old place afterwards. The result is 0 1 5 6 2 3 and
    // so on; the erase then drops the 0, leaving 10 + 2 - 1 = 11 elements.
    a.insert(a.begin() + 2, a.begin() + 5, a.begin() + 7); // source inside the array itself
    a.erase(a.begin(), a.begin() + 1);
    const int expected[] = {1, 5, 6, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(sizeof(expected) / sizeof(int), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(expected[i], a[i]);
    EXPECT_EQ(kMemTempAlloc, a.get_memory_label());
}

TEST(DynamicArray, NonTrivialElementsSurviveGrowthAndCopy)
{
    dynamic_array<std::string> a;
    // Forty characters exceed the in-object storage of common std::string implementations, so the
    // elements own heap memory and depend on being moved, copied and destroyed properly.
    for (int i = 0; i < 20; ++i)
        a.emplace_back(std::string(40, char('a' + i)));
    // Copied before the erase, so b keeps 'd' at index 3 while 'e' moves down to that index in a.
    dynamic_array<std::string> b(a);
    a.erase(a.begin() + 3);
    EXPECT_EQ(19u, a.size());
    EXPECT_EQ(std::string(40, 'e'), a[3]);
    EXPECT_EQ(std::string(40, 'd'), b[3]);
}

TEST(DynamicArray, ExternalMemoryIsNotFreed)
{
    int storage[3] = {7, 8, 9};
    {
        dynamic_array<int> a;
        // The array only borrows this storage, which is on the stack and must never reach an
        // allocator.
        a.assign_external(storage, storage + 3);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(8, a[1]);
        a.push_back(10); // copies out into owned memory
        EXPECT_TRUE(a.owns_data());
        EXPECT_EQ(4u, a.size());
    }
    EXPECT_EQ(9, storage[2]);
}

// Growing for a size doubles at least: one-at-a-time appends through every sized path
// reallocate a logarithmic number of times, not once per element.
TEST(DynamicArray, SizedGrowthIsGeometricAndLargeRunsGrowExactly)
{
    typedef void (*AppendOne)(dynamic_array<UInt8>&);
    const struct
    {
        const char* path;
        AppendOne append;
    } paths[] = {
        {"insert",
         [](dynamic_array<UInt8>& a)
         {
             const UInt8 v = 1;
             a.insert(a.end(), &v, &v + 1);
         }},
        {"resize_uninitialized", [](dynamic_array<UInt8>& a) { a.resize_uninitialized(a.size() + 1); }},
        {"resize_initialized", [](dynamic_array<UInt8>& a) { a.resize_initialized(a.size() + 1, 1); }},
    };
    const size_t kCount = 100000;
    for (const auto& path : paths)
    {
        dynamic_array<UInt8> a(kMemTempAlloc);
        size_t growths = 0;
        for (size_t i = 0; i < kCount; ++i)
        {
            // A reallocation is recognised by a change of capacity; the size changes on every
            // append and would say nothing.
            const size_t before = a.capacity();
            path.append(a);
            if (a.capacity() != before)
            {
                ++growths;
                EXPECT_GE(a.capacity(), before * 2) << path.path << " at " << i;
            }
        }
        EXPECT_EQ(kCount, a.size()) << path.path;
        // Doubling from 1 passes through 1, 2, 4 and so on up to 131072, the first power of two to
        // hold 100000: 18 growths.
        EXPECT_LE(growths, 18u) << path.path; // log2(100000) + 1
    }

    // A run longer than the capacity grows to exactly what it needs; reserve stays exact.
    dynamic_array<int> b(kMemTempAlloc);
    ASSERT_TRUE(b.reserve(3));
    EXPECT_EQ(3u, b.capacity());
    b.resize_initialized(3, 7);
    int run[100] = {};
    // Doubling 3 gives 6, short of the 103 elements needed, so the exact need decides.
    b.insert(b.end(), run, run + 100);
    EXPECT_EQ(103u, b.capacity());
    EXPECT_EQ(7, b[2]);
    // Now 105 elements are needed and doubling 103 gives 206, so doubling decides. The copied pair
    // is 7, 0, and the old third element 7 moves to index 4.
    b.insert(b.begin(), b.begin() + 2, b.begin() + 4); // own elements, across a growth
    EXPECT_EQ(206u, b.capacity());
    EXPECT_EQ(7, b[0]);
    EXPECT_EQ(0, b[1]);
    EXPECT_EQ(7, b[4]);
}

namespace
{
class RefusingAllocator : public BaseAllocator
{
  public:
    RefusingAllocator()
        : BaseAllocator("ALLOC_REFUSING")
    {
    }
    void* Allocate(size_t, int) override { return nullptr; }
    void* Reallocate(void*, size_t, int) override { return nullptr; }
    void Deallocate(void*) override {}
    bool Contains(const void*) const override { return false; }
    size_t GetPtrSize(const void*) const override { return 0; }
};

struct Counted
{
    // Counts constructor runs, which shows whether emplace_back tried to build an element even
    // though it had no memory for one.
    static int constructed;
    explicit Counted(int v)
        : value(v)
    {
        ++constructed;
    }
    int value;
};
int Counted::constructed = 0;

bool SwallowConsole(LogType, const char*, va_list)
{
    return true;
}
} // namespace

// Growth that finds no memory constructs nothing and leaves the array as it was.
TEST(DynamicArray, EmplaceBackWithoutMemoryWritesNothing)
{
    RefusingAllocator refusing;
    const MemLabelId label = GetMemoryManager().AddCustomAllocator(&refusing);
    {
        SetLogEntryHandler(SwallowConsole); // the out-of-memory report
        // The array lives in an inner scope so that it is destroyed before its label is removed
        // from the memory manager.
        dynamic_array<Counted> a(label);
        Counted::constructed = 0;
        EXPECT_EQ(nullptr, a.emplace_back(7));
        EXPECT_EQ(0, Counted::constructed);
        EXPECT_EQ(0u, a.size());
        EXPECT_EQ(nullptr, a.data());
        SetLogEntryHandler(nullptr);
    }
    GetMemoryManager().RemoveCustomAllocator(label);

    dynamic_array<Counted> b(kMemTempAlloc);
    // On success the returned pointer is the new last element; on failure it is null, so callers
    // must test it before use.
    Counted* added = b.emplace_back(3);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(&b.back(), added);
    EXPECT_EQ(3, b[0].value);
}
