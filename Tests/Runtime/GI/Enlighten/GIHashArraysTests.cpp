/*
 * Checks arrays of records keyed by a hash, the add and remove jobs made by comparing two of them,
 * and the conversions between GUIDs, hashes, instance IDs, vectors and strings. Changing an array
 * only marks it; the next read sorts it and drops repeated keys, and the combined hash is renewed
 * when it is asked for. CompareHashes takes a loaded and a wanted array, whose element types may
 * differ as long as both have a hash key, and fills a job list with what to add and what to
 * remove.
 */
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/Enlighten/GIHashArrays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Keys ordered by their first byte.
Hash128 Key(UInt8 first, UInt8 last = 0)
{
    Hash128 hash;
    hash.hashData.bytes[0] = first;
    hash.hashData.bytes[15] = last;
    return hash;
}

// Iterating is a read, so this call sorts the array and drops repeats even through the const
// reference; NeedsSort is false afterwards.
template <class T> std::vector<Hash128> Keys(const SortedHashArray<T>& array)
{
    std::vector<Hash128> keys;
    for (const T& element : array)
        keys.push_back(DefaultHashFunctor<T>()(element));
    return keys;
}

// The GUID differs from the hash in its last byte, so a test can tell a whole record from one
// rebuilt out of its key.
LoadedSystemData System(UInt8 first)
{
    LoadedSystemData data;
    data.hash = Key(first);
    data.systemGuid = Key(first, 0x5A);
    return data;
}
} // namespace

TEST(GIHashArrays, KeysOrderAsLittleEndianWordsLowFirst)
{
    // Byte 7 outweighs byte 0, and only equal low words let the high word decide.
    Hash128 a = Key(0xFF), b;
    // Byte 7 is the top byte of the low word, which makes b's low word 1 << 56 against 0xFF for a.
    // A plain byte by byte comparison would put b first instead of last.
    b.hashData.bytes[7] = 1;
    SortedHashArray<Hash128> array(kMemTempAlloc);
    array.push_back(b);
    array.push_back(Key(0xFF, 1));
    array.push_back(a);
    const std::vector<Hash128> keys = Keys(array);
    ASSERT_EQ(3u, keys.size());
    EXPECT_EQ(a, keys[0]);
    EXPECT_EQ(Key(0xFF, 1), keys[1]);
    EXPECT_EQ(b, keys[2]);
}

TEST(GIHashArrays, ReadsSortAndDropRepeatsKeepingTheCombinedHashStale)
{
    SortedHashArray<Hash128> array(kMemTempAlloc);
    // An empty array has the default hash as its combined hash.
    EXPECT_EQ(Hash128(), array.GetCombinedHash());
    array.push_back(Key(2));
    array.push_back(Key(1));
    array.push_back(Key(2));
    EXPECT_TRUE(array.NeedsSort());
    // Keys does the read that turns 2, 1, 2 into 1, 2.
    EXPECT_EQ((std::vector<Hash128>{Key(1), Key(2)}), Keys(array));
    EXPECT_FALSE(array.NeedsSort());
    // Sorting does not renew the combined hash; only asking for it clears this second flag.
    EXPECT_TRUE(array.HashDirty());
    array.GetCombinedHash();
    EXPECT_FALSE(array.HashDirty());

    EXPECT_EQ(Key(2), *array.find(Key(2)));
    EXPECT_EQ(array.end(), array.find(Key(3)));
}

// The systems also carry GUIDs while the wanted array holds bare hashes, so equal results mean
// that nothing but the keys enters the combined hash.
TEST(GIHashArrays, CombinedHashDependsOnKeysOnlyAndChainsFromZero)
{
    SortedHashArray<LoadedSystemData> systems(kMemTempAlloc);
    systems.push_back(System(3));
    systems.push_back(System(1));
    SortedHashArray<Hash128> wanted(kMemTempAlloc);
    wanted.push_back(Key(1));
    wanted.push_back(Key(3));
    // The repeated 1 is dropped before hashing, which leaves the same 1, 3 as in the systems.
    wanted.push_back(Key(1));
    EXPECT_EQ(systems.GetCombinedHash(), wanted.GetCombinedHash());
    const Hash128 keys[] = {Key(1), Key(3)};
    EXPECT_EQ(CombineHashesOrderDependent(keys, 2), wanted.GetCombinedHash());

    JobArray<Hash128, LoadedSystemData> jobs;
    EXPECT_EQ(0, CompareHashes(systems, wanted, jobs));
    EXPECT_EQ(0u, jobs.additions.size() + jobs.removals.size());
}

TEST(GIHashArrays, CompareHashesMergesIntoAddAndRemoveJobs)
{
    // Keys in the two input arrays, then the keys expected in the two job lists, in ascending
    // order.
    struct Case
    {
        std::vector<UInt8> loaded, wanted, added, removed;
    };
    // The fourth row traced: 0 is added, 1 and 2 are removed, 3 and 4 are added, 5 is on both
    // sides and makes no job, 6 is removed and the remaining 7 is added. That makes four additions
    // and three removals, so the call returns 7.
    const Case cases[] = {
        {{1, 3}, {2, 3}, {2}, {1}},
        {{}, {1, 2}, {1, 2}, {}},
        {{1, 2}, {}, {}, {1, 2}},
        {{1, 2, 5, 6}, {0, 3, 4, 5, 7}, {0, 3, 4, 7}, {1, 2, 6}},
        {{}, {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SortedHashArray<LoadedSystemData> loaded(kMemTempAlloc);
        for (UInt8 k : c.loaded)
            loaded.push_back(System(k));
        SortedHashArray<Hash128> wanted(kMemTempAlloc);
        for (UInt8 k : c.wanted)
            wanted.push_back(Key(k));
        JobArray<Hash128, LoadedSystemData> jobs;
        EXPECT_EQ((int)(c.added.size() + c.removed.size()), CompareHashes(loaded, wanted, jobs));
        ASSERT_EQ(c.added.size(), jobs.additions.size());
        for (size_t i = 0; i < c.added.size(); ++i)
            EXPECT_EQ(Key(c.added[i]), jobs.additions[i]);
        ASSERT_EQ(c.removed.size(), jobs.removals.size());
        for (size_t i = 0; i < c.removed.size(); ++i)
        {
            EXPECT_EQ(Key(c.removed[i]), jobs.removals[i].hash);
            EXPECT_EQ(Key(c.removed[i], 0x5A), jobs.removals[i].systemGuid); // the whole record
        }
    }
}

// An addition carries the wanted element and not just its key, so the index beside the hash has to
// come through, negative values too.
TEST(GIHashArrays, CubeMapJobsCarryTheirIndex)
{
    SortedHashArray<LoadedCubeMapData> loaded(kMemTempAlloc);
    SortedHashArray<CubeMapHash> wanted(kMemTempAlloc);
    CubeMapHash cube;
    cube.hash = Key(4);
    cube.cubeMapIndex = -7;
    wanted.push_back(cube);
    JobArray<CubeMapHash, LoadedCubeMapData> jobs;
    EXPECT_EQ(1, CompareHashes(loaded, wanted, jobs));
    ASSERT_EQ(1u, jobs.additions.size());
    EXPECT_EQ(-7, jobs.additions[0].cubeMapIndex);
}

TEST(GIHashArrays, RemoveMovesTheLastIntoTheHole)
{
    SortedHashArray<LoadedSystemData> array(kMemTempAlloc);
    for (UInt8 k : {1, 2, 3})
        array.push_back(System(k));
    // Leaves the array sorted and its hash fresh, so that the flags checked below can only come
    // from remove.
    array.GetCombinedHash();
    array.remove(Key(9)); // absent: nothing changes
    EXPECT_FALSE(array.NeedsSort());
    EXPECT_FALSE(array.HashDirty());

    // With 3 moved into the place of 1 the order is 3, 2, so the array needs a sort again.
    array.remove(Key(1));
    EXPECT_TRUE(array.NeedsSort());
    EXPECT_TRUE(array.HashDirty());
    EXPECT_EQ((std::vector<Hash128>{Key(2), Key(3)}), Keys(array));
    // The moved element keeps its GUID, so the record moved as a whole.
    EXPECT_EQ(Key(3, 0x5A), array.find(Key(3))->systemGuid);

    array.remove(Key(2));
    array.remove(Key(3));
    EXPECT_EQ(0u, array.size());
    // Removing the last element brings the combined hash back to that of an empty array.
    EXPECT_EQ(Hash128(), array.GetCombinedHash());
}

TEST(GIHashArrays, AppendAndClearMarkTheArrayChanged)
{
    SortedHashArray<Hash128> array(kMemTempAlloc);
    // Unsorted and with a repeat, to show that append leaves both to the next read, as push_back
    // does.
    const Hash128 run[] = {Key(5), Key(4), Key(5)};
    array.append(run, run + 3);
    EXPECT_EQ((std::vector<Hash128>{Key(4), Key(5)}), Keys(array));
    array.GetCombinedHash();
    array.clear();
    // Without the dirty mark the next line would still get the hash of 4 and 5.
    EXPECT_TRUE(array.NeedsSort() && array.HashDirty());
    EXPECT_EQ(Hash128(), array.GetCombinedHash());
}

TEST(GIHashArrays, GuidSetInsertsOnce)
{
    GeoGuidSet set;
    // These become the words {0, 0, 5, 0} and {0, 0, 5, 0xFFFFFFFF}, which differ in the last word
    // only.
    const Geo::GeoGuid a = InstanceIdToGuid(5), b = InstanceIdToGuid(-5);
    // The larger GUID goes in first, so finding a at index 0 later shows that the set sorts.
    EXPECT_TRUE(set.insert_one(b).second);
    EXPECT_TRUE(set.insert_one(a).second);
    // A repeat is refused, and the returned iterator points at the element already there.
    const auto again = set.insert_one(a);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(a, *again.first);
    ASSERT_EQ(2u, set.size());
    EXPECT_EQ(a, set[0]); // equal low words: the high word (sign word 0 < 0xFFFFFFFF) decides
}

TEST(GIConversions, GuidsHashesAndInstanceIds)
{
    Geo::GeoGuid guid;
    // Sixteen different byte values, so any swapped or reversed byte would show in the hash, the
    // way back or the hex string.
    for (int i = 0; i < 16; ++i)
        guid.bytes[i] = (UInt8)i;
    const Hash128 hash = GuidToHash128(guid);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i, hash.hashData.bytes[i]);
    EXPECT_EQ(guid, Hash128ToGuid(hash));
    EXPECT_EQ("000102030405060708090a0b0c0d0e0f", guid.ToHexString());
    EXPECT_EQ(Geo::GeoGuid(), Geo::GeoGuid::Invalid());

    struct Case
    {
        int id;
        UInt32 words[4];
    };
    // Word 2 holds the magnitude and word 3 the sign: -12 gives 12 and 0xFFFFFFFF. The magnitude
    // of INT_MIN, 0x80000000, fits only an unsigned word, since negating INT_MIN overflows an int.
    const Case cases[] = {{-12, {0, 0, 12, 0xFFFFFFFFu}}, {7, {0, 0, 7, 0}}, {0, {0, 0, 0, 0}},
                          {INT_MIN, {0, 0, 0x80000000u, 0xFFFFFFFFu}}, {INT_MAX, {0, 0, 0x7FFFFFFFu, 0}}};
    for (const Case& c : cases)
    {
        const Geo::GeoGuid converted = InstanceIdToGuid(c.id);
        EXPECT_EQ(0, memcmp(c.words, converted.bytes, 16)) << c.id;
        EXPECT_EQ(c.id, GuidToInstanceId(converted));
    }
}

TEST(GIConversions, VectorsMatricesAndStrings)
{
    const Geo::v128 v = Vector3fToV128(Vector3f(1, 2, 3), 0.0f);
    EXPECT_EQ(1.0f, v[0]);
    EXPECT_EQ(3.0f, v[2]);
    EXPECT_EQ(0.0f, v[3]);
    EXPECT_EQ(Vector3f(1, 2, 3), V128ToVector3f(v));
    const Vector4f v4 = V128ToVector4f(Vector3fToV128(Vector3f(1, 2, 3), 4.0f));
    EXPECT_EQ(4.0f, v4.w);

    Geo::Matrix m;
    for (int c = 0; c < 4; ++c)
        m.v[c] = Geo::v128{(float)(4 * c), (float)(4 * c + 1), (float)(4 * c + 2), (float)(4 * c + 3)};
    // Replaces the last vector with a translation and a final 1. The first three hold 0 to 11 in
    // order, so m_Data[k] == k below means that the vectors are copied one after another and not
    // transposed.
    m.v[3] = Geo::v128{5, 6, 7, 1};
    const Matrix4x4f converted = EnlightenToOrvexMatrix(m);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ((float)k, converted.m_Data[k]);
    EXPECT_EQ(5.0f, converted.m_Data[12]);
    EXPECT_EQ(1.0f, converted.m_Data[15]);

    // Covers UTF-8 sequences of one, two, three and four bytes in a single string.
    EXPECT_EQ(std::wstring(L"a\u00e9\u20ac\U0001F600"),
              StringToWideString("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80").GetString());
    // A cut sequence and an overlong one each become one replacement character.
    EXPECT_EQ(std::wstring(L"\uFFFDx\uFFFD"), StringToWideString("\xC3x\xC0\xAF").GetString());
}
