/*
 * Pins down how GI cache data is named, encoded and refused. Most tests encode a block or mask in
 * memory, read it back, then damage the bytes by a cut, a wrong header or an oversized length and
 * expect a failure without leftovers. The last test repeats this with files on disk, where the
 * hash gives the path and the readers find the file relative to the current directory. Objects
 * returned by the readers are released by hand, with DeleteBlock, DeleteVisibilityData or Release
 * according to their kind.
 */
#include "Runtime/GI/GICache.h"

#include "Runtime/File/File.h"
#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "Runtime/GI/Enlighten/RadiosityNormalTexture.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/GI/GICacheFiles.h"
#include "Tests/Runtime/GI/GIScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Bytes 0 to 15 in order, so a swapped or dropped byte shows in the file name. The first byte also
// gives the folder, here "00".
Hash128 CountingHash()
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = (UInt8)i;
    return hash;
}

Geo::GeoGuid Guid(UInt8 first)
{
    Geo::GeoGuid guid;
    guid.bytes[0] = first;
    return guid;
}

// A system core of output 6 x 4 with sections 2 and 4, which a system core keeps raw.
std::vector<UInt8> SystemCoreBytes(UInt16 version = Enlighten::kRadSystemCoreVersion)
{
    Enlighten::RadSystemCore core;
    core.guid = Guid(7);
    core.environmentResolution = 8;
    core.SetOutputSize(6, 4);
    core.sections.resize(2);
    // Section ids double as mask bits: a read with mask 4 keeps section 4 and drops section 2.
    core.sections[0].id = 2;
    core.sections[0].bytes = {1, 2, 3};
    core.sections[1].id = 4;
    core.sections[1].bytes = {9, 9};
    std::vector<UInt8> bytes = GIBlockWriter::Encode(core);
    // The version is the two bytes at offset 4, behind the magic. Patching it after encoding lets
    // a test ask for a block that is intact apart from its version.
    memcpy(bytes.data() + 4, &version, 2);
    return bytes;
}

TEST(GICache, NamesFollowTheHashAndThePlatformPostfix)
{
    const Hash128 hash = CountingHash();
    EXPECT_EQ("00/000102030405060708090a0b0c0d0e0f.rsc.sse",
              GICache::GetCachePath(hash, std::string("rsc.") + GetCurrentPlatformExtension(-1)));
    EXPECT_EQ("00/000102030405060708090a0b0c0d0e0f.ecm", GICache::GetCachePath(hash, "ecm"));
    EXPECT_EQ("00/000102030405060708090a0b0c0d0e0f", GICache::GetCachePath(hash, ""));

    // -1 stands for the current platform and gives the same postfix as 1. Numbers outside the
    // known ones, such as -2 and 6, give "nil" and not a null pointer.
    const struct
    {
        int platform;
        const char* postfix;
    } kCases[] = {{-2, "nil"}, {-1, "sse"}, {0, "ref"}, {1, "sse"}, {2, "360"}, {5, "neo"}, {6, "nil"}};
    for (const auto& c : kCases)
        EXPECT_STREQ(c.postfix, GetCurrentPlatformExtension(c.platform)) << c.platform;
    // A null core falls back to "ref"; the type of the pointer picks the overload.
    EXPECT_STREQ("ref", GetPlatformSpecificExtension(static_cast<const Enlighten::RadSystemCore*>(nullptr)));
    EXPECT_EQ(1, GetSolverTypeForBuildTarget(2));
    EXPECT_EQ(5, GetSolverTypeForBuildTarget(30));
    EXPECT_EQ(0, GetSolverTypeForBuildTarget(34));

    // The level is clamped to 0 to 5, so -4 reads back as 0 and 9 as 5. It is static, hence the
    // return to 0 at the end.
    GICache::SetCacheCompressionLevel(-4);
    EXPECT_EQ(0, GICache::GetCacheCompressionLevel());
    GICache::SetCacheCompressionLevel(9);
    EXPECT_EQ(5, GICache::GetCacheCompressionLevel());
    GICache::SetCacheCompressionLevel(0);
    EXPECT_EQ("Temp/GiCache", GICache::GetCacheTempPath());
}

TEST(GICache, ChartMasksRoundTripAndRefuseWhatTheBytesCannotHold)
{
    ChartMask* mask = ChartMask::Create(3, 2);
    ASSERT_NE(nullptr, mask);
    for (int i = 0; i < 6; ++i)
        mask->data[i] = 10u + (UInt32)i;
    Geo::MemoryGeoStream written;
    ASSERT_TRUE(mask->Save(written));
    // Two 4-byte sizes, then 3 * 2 values of 4 bytes.
    EXPECT_EQ(8u + 24u, written.GetBytes().size());

    ChartMask* loaded = ChartMask::Create(0, 0);
    // A mask without texels holds no buffer at all, so code that uses a mask must expect null
    // data.
    EXPECT_EQ(nullptr, loaded->data);
    Geo::MemoryGeoStream in(written.GetBytes().data(), written.GetBytes().size());
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_EQ(3, loaded->width);
    EXPECT_EQ(2, loaded->height);
    EXPECT_EQ(15u, loaded->data[5]);

    // Cut inside the values: fails, and the mask keeps what it had.
    Geo::MemoryGeoStream cut(written.GetBytes().data(), written.GetBytes().size() - 1);
    EXPECT_FALSE(loaded->Load(cut));
    EXPECT_EQ(15u, loaded->data[5]);

    // The streams carry a header and no values, so a size loads when it needs none: 0 x 5 does. -1
    // x -1 has the harmless looking product 1 and is still refused, as is the pair whose product
    // overflows 32 bits.
    const struct
    {
        SInt32 width, height;
        bool loads;
    } kSizes[] = {
        {0, 5, true}, {0, 0, true}, {-1, -1, false}, {-3, 2, false}, {0x7FFFFFFF, 0x7FFFFFFF, false}};
    for (const auto& size : kSizes)
    {
        const SInt32 header[2] = {size.width, size.height};
        Geo::MemoryGeoStream stream(header, sizeof(header));
        ChartMask* empty = ChartMask::Create(0, 0);
        EXPECT_EQ(size.loads, empty->Load(stream)) << size.width << " x " << size.height;
        EXPECT_EQ(nullptr, empty->data);
        empty->Release();
    }
    // The width is whole, but just one byte of the height is there.
    Geo::MemoryGeoStream shortHeader("\1\0\0\0\1", 5);
    EXPECT_FALSE(loaded->Load(shortHeader));
    loaded->Release();
    mask->Release();
}

TEST(GICache, KitBlocksCheckTheirHeaderAndLoadOnlyTheMaskedSections)
{
    const std::vector<UInt8> bytes = SystemCoreBytes();
    {
        Geo::MemoryGeoStream stream(bytes.data(), bytes.size());
        // With mask 0 the core's own fields are read and the sections are passed over.
        Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(stream, 0);
        ASSERT_NE(nullptr, core);
        EXPECT_EQ(7, core->guid.bytes[0]);
        EXPECT_EQ(8, core->environmentResolution);
        EXPECT_EQ(6, core->outputWidth);
        EXPECT_EQ(4, core->outputHeight);
        EXPECT_EQ(1, core->solverType);
        EXPECT_STREQ("sse", GetPlatformSpecificExtension(core));
        EXPECT_TRUE(core->sections.empty());
        Enlighten::DeleteBlock(core);
        // DeleteBlock takes the pointer by reference and clears it, so a second use shows up as
        // null.
        EXPECT_EQ(nullptr, core);
    }
    {
        Geo::MemoryGeoStream stream(bytes.data(), bytes.size());
        Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(stream, 4);
        ASSERT_NE(nullptr, core);
        ASSERT_EQ(1u, core->sections.size());
        EXPECT_EQ(2u, core->FindSection(4)->bytes.size());
        EXPECT_EQ(nullptr, core->FindSection(2));
        Enlighten::DeleteBlock(core);
    }
    // Another version, another kind's version, or a wrong magic: null.
    const std::vector<UInt8> old = SystemCoreBytes(31);
    Geo::MemoryGeoStream oldStream(old.data(), old.size());
    EXPECT_EQ(nullptr, Enlighten::ReadRadSystemCore(oldStream, 0));
    Geo::MemoryGeoStream asWorkspace(bytes.data(), bytes.size());
    // The bytes are a valid system core; what differs is the kind the reader expects.
    EXPECT_EQ(nullptr, Enlighten::ReadInputWorkspace(asWorkspace, 4));
    std::vector<UInt8> badMagic = bytes;
    badMagic[0] ^= 1;
    Geo::MemoryGeoStream badStream(badMagic.data(), badMagic.size());
    EXPECT_EQ(nullptr, Enlighten::ReadRadSystemCore(badStream, 0));

    // Every cut of the block reads as null, masked sections or not.
    for (size_t length = 0; length < bytes.size(); ++length)
        for (UInt32 mask : {0u, 0xFFFFFFFFu})
        {
            // Mask 0 is tried too because sections that are not kept must still be walked and
            // checked against the end of the data.
            Geo::MemoryGeoStream stream(bytes.data(), length);
            EXPECT_EQ(nullptr, Enlighten::ReadRadSystemCore(stream, mask)) << length;
        }
    // A section longer than what follows, and a block without its core: null.
    std::vector<UInt8> longSection = bytes;
    // Counted from the end: 8 closing bytes, the section's 2 bytes, then its 4-byte length. The
    // low byte goes from 2 to 200 while just 10 bytes follow it.
    longSection[bytes.size() - 8 - 2 - 4] = 200; // the last section's length
    Geo::MemoryGeoStream longStream(longSection.data(), longSection.size());
    EXPECT_EQ(nullptr, Enlighten::ReadRadSystemCore(longStream, 0));
    // Eight bytes are the whole header, so it passes its own check and the read fails on the
    // missing core.
    const std::vector<UInt8> headerOnly(bytes.begin(), bytes.begin() + 8);
    Geo::MemoryGeoStream headerStream(headerOnly.data(), headerOnly.size());
    EXPECT_EQ(nullptr, Enlighten::ReadRadSystemCore(headerStream, 0));
}

TEST(GICache, VisibilityDataIsLengthPrefixedAndCheckedAgainstTheBytesLeft)
{
    // A little-endian length of 3, then the 3 bytes it counts.
    const UInt8 bytes[] = {3, 0, 0, 0, 'a', 'b', 'c'};
    Geo::MemoryGeoStream stream(bytes, sizeof(bytes));
    Enlighten::PrecomputedVisibilityData* data = Enlighten::ReadPrecomputedVisibilityData(stream);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(3u, data->length);
    // The data must start on a 16-byte boundary, although it sits at offset 4 in the stream.
    EXPECT_EQ(0u, (uintptr_t)data->data % 16);
    EXPECT_EQ('c', static_cast<const char*>(data->data)[2]);
    Enlighten::DeleteVisibilityData(data);
    Geo::MemoryGeoStream cut(bytes, sizeof(bytes) - 1);
    EXPECT_EQ(nullptr, Enlighten::ReadPrecomputedVisibilityData(cut));
    // The length claims 4294967295 bytes and one follows, so it has to be compared with what is
    // left before it is used.
    const UInt8 huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0};
    Geo::MemoryGeoStream hugeStream(huge, sizeof(huge));
    EXPECT_EQ(nullptr, Enlighten::ReadPrecomputedVisibilityData(hugeStream));
}

// Files named by their hash, relative to the current directory.
class GICacheFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Cache paths such as "00/..." are relative, so the scratch folder must be current before
        // a file is written or read.
        m_Scratch.Begin("gi-cache");
    }
    void TearDown() override
    {
        m_Scratch.End();
    }
    static void WriteFile(const std::string& path, const std::vector<UInt8>& bytes)
    {
        WriteGICacheFileAt(path, bytes);
    }
    GIScratchFolder m_Scratch;
};

TEST_F(GICacheFileTest, HashedDataReadsFromTheNamedFileAndAShortFileFailsWithNothingKept)
{
    const Hash128 hash = CountingHash();
    EXPECT_EQ(nullptr, ReadHashedRadSystemCore(hash)); // no file yet
    const std::vector<UInt8> bytes = SystemCoreBytes();
    WriteFile("00/000102030405060708090a0b0c0d0e0f.rsc.sse", bytes);
    Enlighten::RadSystemCore* core = ReadHashedRadSystemCore(hash);
    ASSERT_NE(nullptr, core);
    EXPECT_EQ(6, core->outputWidth);
    Enlighten::DeleteBlock(core);

    ChartMask* source = ChartMask::Create(2, 1);
    source->data[0] = 1;
    source->data[1] = 2;
    Geo::MemoryGeoStream mask;
    ASSERT_TRUE(source->Save(mask));
    source->Release();
    WriteFile("00/000102030405060708090a0b0c0d0e0f.ecm", mask.GetBytes());
    ChartMask* loaded = ReadHashedChartMask(hash);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(2u, loaded->data[1]);
    loaded->Release();
    // Overwrites the good file with one that lacks its last 2 bytes, so the second value is cut in
    // half. The reader returns null, not a mask with one value.
    WriteFile("00/000102030405060708090a0b0c0d0e0f.ecm",
              std::vector<UInt8>(mask.GetBytes().begin(), mask.GetBytes().end() - 2));
    EXPECT_EQ(nullptr, ReadHashedChartMask(hash));

    FileAccessor accessor;
    // The same short file still opens, because opening does not look at the content. The accessor
    // is closed before TearDown ends the scratch folder.
    EXPECT_TRUE(
        GICache::OpenGICacheFile(accessor, "00/000102030405060708090a0b0c0d0e0f.ecm", kReadPermission));
    accessor.Close();
}
} // namespace
