#include "PlatformDependent/Linux/GIKit/KitBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Counts the blocks that pass through it, over the default allocator.
class CountingAllocator : public Geo::MemoryAllocator
{
  public:
    int live = 0;
    void* AlignedMalloc(size_t size, size_t alignment) override
    {
        ++live;
        return m_Ansi.AlignedMalloc(size, alignment);
    }
    void AlignedFree(void* pointer) override
    {
        --live;
        m_Ansi.AlignedFree(pointer);
    }

  private:
    Geo::AnsiAllocator m_Ansi;
};
} // namespace

TEST(GIKitBlocks, MemoryGoesThroughTheInstalledAllocator)
{
    CountingAllocator counting;
    Geo::SetMemoryAllocator(&counting);
    void* block = Geo::AlignedMalloc(100, 64);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, (uintptr_t)block % 64);
    EXPECT_EQ(1, counting.live);
    Geo::AlignedFree(block);
    Geo::AlignedFree(nullptr);
    EXPECT_EQ(0, counting.live);
    Geo::SetMemoryAllocator(nullptr);
    block = Geo::AlignedMalloc(8, 1); // below a pointer's alignment: raised
    ASSERT_NE(nullptr, block);
    Geo::AlignedFree(block);
    EXPECT_EQ(0, counting.live);
}

TEST(GIKitBlocks, GuidsOrderAsLittleEndianWordsAndPrintInByteOrder)
{
    Geo::GeoGuid low, high;
    low.bytes[7] = 1;   // low word 2^56
    high.bytes[8] = 1;  // high word 1, low word 0
    EXPECT_TRUE(high < low);
    EXPECT_FALSE(low < high);
    EXPECT_FALSE(low < low);
    EXPECT_EQ("00000000000000000100000000000000", high.ToHexString());
    EXPECT_EQ(Geo::GeoGuid::Invalid(), Geo::GeoGuid());
    EXPECT_NE(low, high);
}

TEST(GIKitBlocks, BlocksRoundTripThroughTheWriterAndTheirDeletesNullThePointer)
{
    Geo::GeoGuid guid;
    guid.bytes[0] = 0x11;
    GIBlockWriter writer(Enlighten::kRadSystemCoreVersion, 1);
    writer.SetCore(guid, {8, 11, 11});
    const UInt8 extra[3] = {1, 2, 3};
    writer.AddSection(1, extra, sizeof(extra));
    Geo::MemoryGeoStream stream;
    ASSERT_TRUE(writer.Write(stream));
    Geo::MemoryGeoStream in(stream.GetBytes().data(), stream.GetBytes().size());
    Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(in, 2);
    ASSERT_NE(nullptr, core);
    EXPECT_EQ(guid, core->guid);
    int width = 0, height = 0;
    EXPECT_TRUE(Enlighten::GetTextureAlbedoSize(core, width, height));
    EXPECT_EQ(11, width);
    EXPECT_EQ(nullptr, core->FindSection(1)); // not in the mask
    Enlighten::DeleteBlock(core);
    EXPECT_EQ(nullptr, core);
    EXPECT_FALSE(Enlighten::GetTextureAlbedoSize(nullptr, width, height));

    // Every length read is bounded by the bytes left: a cut block reads null.
    const std::vector<UInt8>& bytes = stream.GetBytes();
    for (size_t cut = 0; cut < bytes.size(); cut += 3)
    {
        Geo::MemoryGeoStream shortStream(bytes.data(), cut);
        EXPECT_EQ(nullptr, Enlighten::ReadRadSystemCore(shortStream, 0xFFFFFFFFu)) << cut;
    }
}

TEST(GIKitBlocks, VisibilityDataChecksItsLengthAndStreamsRefuseOverflowingWrites)
{
    const UInt32 lengths[] = {0x80000000u, 41};
    for (UInt32 length : lengths)
    {
        std::vector<UInt8> bytes(40, 0);
        memcpy(bytes.data(), &length, 4);
        Geo::MemoryGeoStream stream(bytes.data(), bytes.size());
        EXPECT_EQ(nullptr, Enlighten::ReadPrecomputedVisibilityData(stream)) << length;
    }
    std::vector<UInt8> ok(8, 0);
    ok[0] = 4;
    Geo::MemoryGeoStream stream(ok.data(), ok.size());
    Enlighten::PrecomputedVisibilityData* visibility = Enlighten::ReadPrecomputedVisibilityData(stream);
    ASSERT_NE(nullptr, visibility);
    EXPECT_EQ(4u, visibility->length);
    Enlighten::DeleteVisibilityData(visibility);
    EXPECT_EQ(nullptr, visibility);

    Geo::MemoryGeoStream out;
    EXPECT_EQ(0u, out.Write(ok.data(), SIZE_MAX / 2, 3));
    EXPECT_FALSE(out.IsOk());
}
