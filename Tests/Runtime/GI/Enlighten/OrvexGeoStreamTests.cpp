/*
 * Checks a stream that puts a single cached window between small reads or writes and a file, and
 * the saving and loading of normal textures through such streams. A spy accessor stands in for the
 * file system and records each positioned request, so the tests can tell cached access from direct
 * access by counting calls. SpyFile ties the accessor to an open FileAccessor, on which the stream
 * is then built. Written bytes reach the file only by a flush, by a write that does not fit the
 * buffered run, or directly when they exceed the window.
 */
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "Runtime/GI/Enlighten/RadiosityNormalTexture.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A file in memory that records every absolute read and write it serves.
class SpyAccessor : public FileAccessorHandler
{
  public:
    // One request as position and size in bytes, comparable so that a test can state the exact
    // call it expects.
    struct Call
    {
        UInt64 position, size;
        bool operator==(const Call& o) const { return position == o.position && size == o.size; }
    };
    std::vector<UInt8> bytes;
    std::vector<Call> reads, writes;
    // Makes positioned reads fail with zero bytes delivered; the attempt is still recorded.
    bool failReads = false;

    bool Open(FileEntryData&, FilePermission, FileAutoBehavior) override { return true; }
    bool Read(FileEntryData&, UInt64 position, UInt64 size, void* destination, UInt64* read) override
    {
        reads.push_back({position, size});
        *read = 0;
        if (failReads)
            return false;
        // Reading across the end is a short read and not a failure: the call returns true with
        // fewer bytes, or with none from the end onwards.
        if (position < bytes.size())
            *read = std::min<UInt64>(size, bytes.size() - position);
        if (*read > 0)
            memcpy(destination, bytes.data() + position, (size_t)*read);
        return true;
    }
    // The overloads without a position fail, so a stream that relied on the file's own cursor
    // would not get through these tests.
    bool Read(FileEntryData&, UInt64, void*, UInt64*) override { return false; }
    bool Write(FileEntryData&, UInt64 position, UInt64 size, const void* source, UInt64* written) override
    {
        writes.push_back({position, size});
        // Writing past the end grows the file, and any gap is filled with zeros.
        if (bytes.size() < position + size)
            bytes.resize((size_t)(position + size));
        memcpy(bytes.data() + position, source, (size_t)size);
        *written = size;
        return true;
    }
    bool Write(FileEntryData&, UInt64, const void*, UInt64*) override { return false; }
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, SInt64, FileOrigin) override { return false; }
    UInt64 Size(const FileEntryData&) override { return bytes.size(); }
};

// The open file keeps a pointer to the spy member, so an instance must stay in place and outlive
// the streams built on it.
struct SpyFile
{
    SpyAccessor spy;
    FileAccessor file;

    explicit SpyFile(size_t size)
    {
        spy.bytes.resize(size);
        // Since 7 is odd the pattern repeats only after 256 bytes, so data taken from a slightly
        // wrong offset shows up.
        for (size_t i = 0; i < size; ++i)
            spy.bytes[i] = (UInt8)(i * 7);
        FileEntryData entry = {};
        entry.accessor = &spy;
        file.Open(entry, kReadWritePermission, kNoAutoBehavior);
    }
};
} // namespace

TEST(OrvexGeoStream, ReadsFillOneAlignedWindowOrGoDirect)
{
    SpyFile f(5000);
    OrvexGeoStream stream(f.file);
    UInt8 out[16];

    // 4094..4098 crosses the block at 0: read straight from the file.
    stream.SetPosition(4094);
    // The result counts elements, not bytes: one element of four bytes.
    EXPECT_EQ(1u, stream.Read(out, 4, 1));
    ASSERT_EQ(1u, f.spy.reads.size());
    EXPECT_EQ((SpyAccessor::Call{4094, 4}), f.spy.reads[0]);
    EXPECT_EQ((UInt8)(4095 * 7), out[1]);

    // The last 10 bytes: the block at 4096 is filled (904 bytes) and serves the read.
    stream.SetPosition(4990);
    EXPECT_EQ(10u, stream.Read(out, 1, 10));
    ASSERT_EQ(2u, f.spy.reads.size());
    // The whole block of 4096 bytes is requested though only 5000 - 4096 = 904 exist. The short
    // fill is no error, because the ten bytes asked for arrived.
    EXPECT_EQ((SpyAccessor::Call{4096, 4096}), f.spy.reads[1]);
    EXPECT_EQ((UInt8)(4999 * 7), out[9]);
    EXPECT_EQ(5000u, stream.GetPosition());

    // Inside the window: no file call.
    stream.SetPosition(4100);
    EXPECT_EQ(2u, stream.Read(out, 4, 2));
    EXPECT_EQ(2u, f.spy.reads.size());
    EXPECT_EQ(0u, stream.Read(out, 0, 3));
    EXPECT_EQ(0u, stream.Read(out, 4, 0));
    // 4100 plus two elements of four bytes; the two empty reads moved nothing and did not clear
    // IsOk.
    EXPECT_EQ(4108u, stream.GetPosition());
    EXPECT_TRUE(stream.IsOk());
    EXPECT_FALSE(stream.IsEof());
}

TEST(OrvexGeoStream, ShortAndFailedReadsClearIsOk)
{
    {
        // Past the end: the whole elements that arrived, position kept.
        SpyFile f(5000);
        OrvexGeoStream stream(f.file);
        std::vector<UInt8> out(8192);
        stream.SetPosition(4990);
        // 8000 bytes are wanted and 10 are left, which makes two whole elements. The position
        // stays at 4990 and does not advance by the 8 bytes delivered.
        EXPECT_EQ(2u, stream.Read(out.data(), 4, 2000));
        EXPECT_FALSE(stream.IsOk());
        EXPECT_EQ(4990u, stream.GetPosition());
    }
    {
        SpyFile f(100);
        f.spy.failReads = true;
        OrvexGeoStream stream(f.file);
        UInt8 out[4];
        EXPECT_EQ(0u, stream.Read(out, 4, 1));
        EXPECT_FALSE(stream.IsOk());
    }
    {
        // A product that overflows is refused before any file call.
        SpyFile f(100);
        OrvexGeoStream stream(f.file);
        UInt8 out[4];
        // 2^40 * 2^40 is 2^80, which wraps to 0 in 64 bits and would pass for an empty read if the
        // product were not checked.
        EXPECT_EQ(0u, stream.Read(out, (size_t)1 << 40, (size_t)1 << 40));
        EXPECT_FALSE(stream.IsOk());
        EXPECT_TRUE(f.spy.reads.empty());
    }
}

TEST(OrvexGeoStream, WritesCoalesceUntilFlushedAndAreDiscardedOtherwise)
{
    SpyFile f(0);
    std::vector<UInt8> block(100, 0xAB);
    {
        OrvexGeoStream stream(f.file);
        EXPECT_EQ(1u, stream.Write(block.data(), 100, 1));
        EXPECT_EQ(100u, stream.Write(block.data(), 1, 100));
        // Both writes adjoin, so they wait in the window and later go out as one run of 200 bytes.
        EXPECT_TRUE(f.spy.writes.empty());
        EXPECT_TRUE(stream.FlushWriteCache());
        ASSERT_EQ(1u, f.spy.writes.size());
        EXPECT_EQ((SpyAccessor::Call{0, 200}), f.spy.writes[0]);
        // Flushing with nothing buffered succeeds without a file call.
        EXPECT_TRUE(stream.FlushWriteCache());
        EXPECT_EQ(1u, f.spy.writes.size());

        // Writing before the buffered run flushes it first.
        stream.SetPosition(300);
        stream.Write(block.data(), 1, 10);
        stream.SetPosition(50);
        stream.Write(block.data(), 1, 10);
        // Position 50 lies before the run at 300, so that run is written out, while the new ten
        // bytes stay buffered.
        ASSERT_EQ(2u, f.spy.writes.size());
        EXPECT_EQ((SpyAccessor::Call{300, 10}), f.spy.writes[1]);

        // More than a window goes straight to the file, after the buffered bytes.
        std::vector<UInt8> big(5000, 1);
        stream.SetPosition(1000);
        EXPECT_EQ(1u, stream.Write(big.data(), 5000, 1));
        ASSERT_EQ(4u, f.spy.writes.size());
        // The order matters: the older bytes at 50 must reach the file before the large block
        // does.
        EXPECT_EQ((SpyAccessor::Call{50, 10}), f.spy.writes[2]);
        EXPECT_EQ((SpyAccessor::Call{1000, 5000}), f.spy.writes[3]);

        // These four bytes are still buffered when the stream goes out of scope, so the count of
        // writes must stay at 4.
        stream.SetPosition(0);
        stream.Write(block.data(), 1, 4);
    }
    EXPECT_EQ(4u, f.spy.writes.size()); // the destructor does not flush
}

TEST(OrvexGeoStream, NormalTexturesRoundTripAndCutOnesReadNull)
{
    RadiosityNormalTexture* texture = CreateRadiosityNormalTexture(3, 2);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(0u, (uintptr_t)texture % 16);
    // The texels follow a 16-byte header in the same block, which keeps them aligned to 16 bytes
    // as well.
    EXPECT_EQ(reinterpret_cast<UInt8*>(texture) + 16, texture->data);
    for (int i = 0; i < 24; ++i)
        texture->data[i] = (UInt8)(i + 1);
    Geo::MemoryGeoStream out;
    ASSERT_TRUE(WriteRadiosityNormalTexture(texture, out));
    // Width and height take 4 bytes each, then come 3 * 2 texels of 4 bytes; the data pointer is
    // not stored.
    EXPECT_EQ(8u + 24u, out.GetBytes().size());

    SpyFile f(0);
    f.spy.bytes = out.GetBytes();
    OrvexGeoStream in(f.file);
    RadiosityNormalTexture* read = ReadRadiosityNormalTexture(in);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(3, read->width);
    EXPECT_EQ(2, read->height);
    EXPECT_EQ(0, memcmp(texture->data, read->data, 24));
    DeleteRadiosityNormalTexture(read);

    // A texture without texels is valid: it is stored as the 8 bytes of its sides and reads back
    // as an object, not as null.
    RadiosityNormalTexture* empty = CreateRadiosityNormalTexture(0, 0);
    Geo::MemoryGeoStream emptyOut;
    ASSERT_TRUE(WriteRadiosityNormalTexture(empty, emptyOut));
    EXPECT_EQ(8u, emptyOut.GetBytes().size());
    Geo::MemoryGeoStream emptyIn(emptyOut.GetBytes().data(), 8);
    RadiosityNormalTexture* emptyRead = ReadRadiosityNormalTexture(emptyIn);
    ASSERT_NE(nullptr, emptyRead);
    EXPECT_EQ(0u, emptyRead->GetTexelCount());
    DeleteRadiosityNormalTexture(emptyRead);
    DeleteRadiosityNormalTexture(empty);

    // Cut texels, negative sides and a count far beyond the bytes left all read null.
    Geo::MemoryGeoStream cut(out.GetBytes().data(), out.GetBytes().size() - 1);
    EXPECT_EQ(nullptr, ReadRadiosityNormalTexture(cut));
    // The last pair asks for 2^31 texels, one more than a signed 32-bit count can hold, with only
    // 32 bytes behind the sides.
    const SInt32 bad[][2] = {{-1, 2}, {2, -1}, {1 << 16, 1 << 15}};
    for (const auto& sides : bad)
    {
        std::vector<UInt8> bytes(40, 0);
        memcpy(bytes.data(), sides, 8);
        Geo::MemoryGeoStream stream(bytes.data(), bytes.size());
        EXPECT_EQ(nullptr, ReadRadiosityNormalTexture(stream));
    }
    DeleteRadiosityNormalTexture(texture);
    // Deleting null is allowed and does nothing.
    DeleteRadiosityNormalTexture(nullptr);
}
