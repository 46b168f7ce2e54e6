#include "Runtime/Utilities/dynamic_array.h"

#include <gtest/gtest.h>
#include <string>

TEST(DynamicArray, GrowsInsertsAndErasesKeepingOrder)
{
    dynamic_array<int> a(kMemTempAlloc);
    for (int i = 0; i < 10; ++i)
        a.push_back(i);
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
    for (int i = 0; i < 20; ++i)
        a.emplace_back(std::string(40, char('a' + i)));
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
        a.assign_external(storage, storage + 3);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(8, a[1]);
        a.push_back(10); // copies out into owned memory
        EXPECT_TRUE(a.owns_data());
        EXPECT_EQ(4u, a.size());
    }
    EXPECT_EQ(9, storage[2]);
}
