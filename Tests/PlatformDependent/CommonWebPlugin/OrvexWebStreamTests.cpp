#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/FileStreamStorage.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/File.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/PlatformDependent/CommonWebPlugin/WebContainerWriter.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace
{
// A stream fed on the test's thread, as a download or an in-memory creation feeds it.
class WebStreamTest : public FileSystemTest
{
  protected:
    void TearDown() override
    {
        for (OrvexWebStream* stream : m_Streams)
            stream->Release();
        m_Streams.clear();
        FileSystemTest::TearDown();
    }
    OrvexWebStream* NewStream(UInt32 crc = 0)
    {
        OrvexWebStream* stream = ORVEX_NEW(OrvexWebStream, kMemFile)(nullptr, Hash128(), crc);
        stream->Retain();
        m_Streams.push_back(stream);
        return stream;
    }
    // Feeds in pieces of `chunk` bytes, the last with completion, and waits for the thread.
    OrvexWebStream* Consume(const std::vector<UInt8>& container, size_t chunk, UInt32 crc = 0)
    {
        OrvexWebStream* stream = NewStream(crc);
        for (size_t at = 0; at < container.size(); at += chunk)
        {
            const size_t n = std::min(chunk, container.size() - at);
            stream->FeedDownloadData(container.data() + at, (int)n, at + n == container.size());
        }
        if (container.empty())
            stream->FeedDownloadData(nullptr, 0, true);
        stream->WaitForThreadDecompression();
        return stream;
    }
    std::vector<OrvexWebStream*> m_Streams;
};

// Overwrites the big-endian word at `at`, as a corrupted download would carry it.
std::vector<UInt8> WebStreamWithWord(std::vector<UInt8> bytes, size_t at, UInt32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (UInt8)(value >> (24 - 8 * i));
    return bytes;
}

// Where the container writer puts the header-size word: after the signature, the version, both
// texts and the reserved word.
const size_t kHeaderSizeWordAt = 9 + 4 + 6 + 9 + 4;

const std::vector<WebContainerFile> kFiles = {
    {"CAB-test", WebContainerBytes(300000, 1)},
    {"CAB-test.resource", WebContainerBytes(70000, 2)},
    {"empty", ""},
};
} // namespace

TEST(ParseStreamHeader, NeedsMoreBytesUntilTheWholeHeaderIsPresentAndRefusesOthers)
{
    WebContainerOptions options;
    options.filesPerLevel = {1, 2};
    options.levelsUntilLoadable = 2;
    const std::vector<UInt8> container = WriteWebContainer(kFiles, options);
    OrvexWebStreamHeader full;
    ASSERT_EQ(0, ParseStreamHeader(full, container.data(), container.data() + container.size()));
    EXPECT_TRUE(full.parsed);
    EXPECT_TRUE(full.compressed);
    EXPECT_EQ(3u, full.version);
    EXPECT_EQ("5.0.0b18", full.secondText);
    ASSERT_EQ(2u, full.levels.size());
    EXPECT_EQ(container.size(), full.completeFileSize);
    // Every prefix of the header needs more bytes, the header-size field included.
    for (UInt32 n = 0; n < full.headerSize; ++n)
    {
        OrvexWebStreamHeader header;
        EXPECT_EQ(1, ParseStreamHeader(header, container.data(), container.data() + n)) << n;
    }

    struct Case
    {
        std::string bytes; // the container's first bytes
        int expected;
    };
    std::string tooManyLoadable((const char*)container.data(), full.headerSize);
    // levels until loadable sits 8 bytes before the level table's 16 bytes and the two words.
    const size_t loadableAt = full.headerSize - 8 - 16 - 8;
    tooManyLoadable[loadableAt + 3] = 3;
    const std::vector<UInt8> head(container.begin(), container.begin() + full.headerSize);
    auto asText = [](const std::vector<UInt8>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    const Case cases[] = {
        {std::string("OrvexArchive\0\0\0\0\5", 17), 2},
        {std::string("Orvex", 5), 1},
        {std::string("garbage without zero"), 1},
        {tooManyLoadable, 2},
        // A header size that ends inside the fields would start the payload in the header.
        {asText(WebStreamWithWord(head, kHeaderSizeWordAt, kHeaderSizeWordAt + 4)), 2},
        // A complete size below the header size would wrap the stored payload's size.
        {asText(WebStreamWithWord(head, full.headerSize - 8, full.headerSize - 1)), 2},
    };
    for (const Case& c : cases)
    {
        OrvexWebStreamHeader header;
        EXPECT_EQ(c.expected, ParseStreamHeader(header, (const UInt8*)c.bytes.data(),
                                                (const UInt8*)c.bytes.data() + c.bytes.size()));
    }
    // Version 1 has no complete size; equal loadable and level counts are accepted.
    WebContainerOptions v1;
    v1.version = 1;
    const std::vector<UInt8> old = WriteWebContainer(kFiles, v1);
    OrvexWebStreamHeader header;
    ASSERT_EQ(0, ParseStreamHeader(header, old.data(), old.data() + old.size()));
    EXPECT_EQ(0u, header.completeFileSize);
}

TEST_F(WebStreamTest, FeedingCutsBytesIntoFullBuffersAndExtendsThePartialOne)
{
    OrvexWebStream* stream = NewStream();
    stream->AbortThreadDecompression(); // nothing consumes the queue
    std::vector<UInt8> bytes(300010, 7);
    stream->FeedDownloadData(bytes.data(), 300000, false);
    EXPECT_EQ(std::vector<int>({131072, 131072, 37856}), stream->GetQueuedBufferSizes());
    stream->FeedDownloadData(bytes.data(), 10, false);
    EXPECT_EQ(std::vector<int>({131072, 131072, 37866}), stream->GetQueuedBufferSizes());
}

TEST_F(WebStreamTest, ContainersFedInPiecesWriteTheirFilesAndBecomeReady)
{
    for (bool compressed : {true, false})
    {
        WebContainerOptions options;
        options.compressed = compressed;
        const std::vector<UInt8> container = WriteWebContainer(kFiles, options);
        OrvexWebStream* stream = Consume(container, 4099, WebContainerCRC(kFiles));
        ASSERT_FALSE(stream->HasFailed()) << stream->GetError();
        stream->UpdateProgress();
        EXPECT_TRUE(stream->IsReadyToPlay());
        EXPECT_TRUE(stream->IsFinished());
        EXPECT_EQ(1.0f, stream->GetProgressForLevel(0));
        EXPECT_TRUE(stream->CanLevelBeLoaded(0));
        EXPECT_FALSE(stream->IsListed());
        FileStream* files = stream->GetFileStream();
        ASSERT_NE(nullptr, files);
        EXPECT_EQ(compressed ? 0 : 2, files->GetType());
        EXPECT_EQ("mem:/CAB-test", files->GetOutputFolder());
        for (const WebContainerFile& file : kFiles)
        {
            ASSERT_NE(nullptr, files->Find(file.name)) << file.name;
            EXPECT_TRUE(ReadMemFile("mem:/CAB-test/" + file.name) == file.bytes) << file.name;
        }
        // The in-memory files live as long as the stream.
        m_Streams.pop_back();
        stream->Release();
        EXPECT_FALSE(IsPathCreated("mem:/CAB-test"));
    }
}

TEST_F(WebStreamTest, LargeFilesAreWrittenInPlaceAndTheirStorageIsKeptForTheNextStream)
{
    const size_t kLarge = 3u << 20; // past the size that gets a mapping of its own
    const std::vector<WebContainerFile> files = {{"CAB-large", WebContainerBytes(kLarge, 5)},
                                                 {"after", "tail"}};
    for (bool compressed : {true, false})
    {
        WebContainerOptions options;
        options.compressed = compressed;
        options.lzmaLevel = 1;
        const std::vector<UInt8> container = WriteWebContainer(files, options);
        const size_t idleBefore = GetIdleFileStreamStorageBytes();
        OrvexWebStream* stream = Consume(container, 1u << 20, WebContainerCRC(files));
        ASSERT_FALSE(stream->HasFailed()) << stream->GetError();
        for (const WebContainerFile& file : files)
            EXPECT_TRUE(ReadMemFile("mem:/CAB-large/" + file.name) == file.bytes) << file.name;
        const size_t idleWhileAlive = GetIdleFileStreamStorageBytes();
        // The second stream takes the mapping the first one left.
        if (!compressed)
        {
            EXPECT_LT(idleWhileAlive, idleBefore);
        }
        m_Streams.pop_back();
        stream->Release();
        EXPECT_GE(GetIdleFileStreamStorageBytes(), idleWhileAlive + kLarge);
    }

    // A stream released in the middle of the large file gives its storage back as well.
    WebContainerOptions stored;
    stored.compressed = false;
    const std::vector<UInt8> container = WriteWebContainer(files, stored);
    OrvexWebStream* stream = NewStream();
    stream->FeedDownloadData(container.data(), (int)(kLarge / 2), false);
    auto processed = [stream]
    { return stream->GetFileStream() ? stream->GetFileStream()->GetProcessedBytes() : 0u; };
    for (int i = 0; i < 500 && processed() < kLarge / 4; ++i)
        Thread::Sleep(0.01);
    ASSERT_NE(nullptr, stream->GetFileStream());
    const size_t idleWhileWriting = GetIdleFileStreamStorageBytes();
    m_Streams.pop_back();
    stream->Release();
    EXPECT_GE(GetIdleFileStreamStorageBytes(), idleWhileWriting + kLarge);
    EXPECT_FALSE(IsPathCreated("mem:/CAB-large"));
}

TEST_F(WebStreamTest, LevelsBecomeCompleteAsTheirBytesAreProduced)
{
    WebContainerOptions options;
    options.compressed = false;
    options.filesPerLevel = {1, 1};
    const std::vector<UInt8> container =
        WriteWebContainer({{"CAB-levels", WebContainerBytes(100000, 3)}, {"big", WebContainerBytes(400000, 4)}},
                          options);
    OrvexWebStream* stream = NewStream();
    // Two full buffers cover the first level; without completion only full buffers are consumed.
    const size_t firstPart = 2 * kDownloadBufferSize;
    stream->FeedDownloadData(container.data(), (int)firstPart, false);
    for (int i = 0; i < 200 && stream->GetLevelsComplete() < 1; ++i)
    {
        Thread::Sleep(0.01);
        stream->UpdateProgress();
    }
    EXPECT_EQ(1, stream->GetLevelsComplete());
    EXPECT_TRUE(stream->IsReadyToPlay());
    EXPECT_FALSE(stream->CanLevelBeLoaded(1));
    EXPECT_LT(stream->GetProgressForLevel(1), 1.0f);
    EXPECT_EQ(0.0f, stream->GetProgressForLevel(2)); // out of range
    stream->FeedDownloadData(container.data() + firstPart, (int)(container.size() - firstPart), true);
    stream->WaitForThreadDecompression();
    EXPECT_EQ(2, stream->GetLevelsComplete());
}

TEST_F(WebStreamTest, BrokenContainersFailWithTheirMessageAndLeaveOtherStreamsAlone)
{
    const std::vector<WebContainerFile> other = {{"CAB-other", "other bytes"}};
    OrvexWebStream* good = Consume(WriteWebContainer(other), 1000);
    ASSERT_FALSE(good->HasFailed()) << good->GetError();

    WebContainerOptions stored;
    stored.compressed = false;
    const std::vector<UInt8> raw = WriteWebContainer(kFiles, stored);
    const std::vector<UInt8> web = WriteWebContainer(kFiles);
    OrvexWebStreamHeader header;
    ParseStreamHeader(header, web.data(), web.data() + web.size());
    const std::vector<UInt8> shortLzma(web.begin(), web.begin() + header.headerSize + 12);
    // The LZMA header's 64-bit size says 5 GiB: its lower half alone would read as 1 GiB.
    std::vector<UInt8> fiveGiB = web;
    for (int i = 0; i < 8; ++i)
        fiveGiB[header.headerSize + 5 + i] = (UInt8)((5ull << 30) >> (8 * i));
    // The first directory entry (after the count and "CAB-test\0" its offset) ends far past the payload.
    const size_t firstSizeAt = 4 + 9 + 4;
    std::vector<UInt8> pastTheEnd = WebContainerPayload(kFiles);
    pastTheEnd = WebStreamWithWord(pastTheEnd, firstSizeAt, 0x7FFFFFF0u);
    std::vector<UInt8> pastTheEndLzma(web.begin(), web.begin() + header.headerSize);
    const std::vector<UInt8> compressedPastTheEnd = LzmaCompress(pastTheEnd, 1, 1 << 20);
    pastTheEndLzma.insert(pastTheEndLzma.end(), compressedPastTheEnd.begin(), compressedPastTheEnd.end());

    // The LZMA properties: a first byte past the 225 valid ones, then a 1 MiB dictionary.
    std::vector<UInt8> badProps = web;
    const UInt8 props[] = {0xE1, 0x00, 0x00, 0x10, 0x00};
    std::copy(props, props + 5, badProps.begin() + header.headerSize);
    // The range coder's first byte must be 0.
    std::vector<UInt8> corruptLzma = web;
    corruptLzma[header.headerSize + 13] = 0xFF;
    // No container signature before the first zero byte.
    std::vector<UInt8> notAContainer = raw;
    std::copy(std::begin("NotOrvex"), std::end("NotOrvex"), notAContainer.begin());

    struct Case
    {
        std::vector<UInt8> container;
        UInt32 crc;
        const char* error;
    };
    const Case cases[] = {
        {web, 0x12345678, nullptr}, // message checked by prefix below
        {std::vector<UInt8>(raw.begin(), raw.end() - 100), 0, "Bad file length."},
        {shortLzma, 0, "Invalid Orvex Web File (LZMA header to short, got 12, needed 13)."},
        {WriteWebContainer({{"CAB-x", "x"}, {"../escape", "y"}}), 0,
         "Invalid Orvex Web File (Can't read Directory)."},
        {WriteWebContainer({{"CAB-x", "x"}, {"a//b", "y"}}, stored), 0,
         "Invalid Orvex Web File (Can't read Directory)."},
        {fiveGiB, 0, "Invalid Orvex Web File (Declared size 5368709120 is larger than a stream can hold)."},
        {WebStreamWithWord(raw, header.headerSize + firstSizeAt, 0x7FFFFFF0u), 0,
         "Invalid Orvex Web File (Can't read Directory)."},
        {pastTheEndLzma, 0, "Invalid Orvex Web File (Can't read Directory)."},
        {WebStreamWithWord(raw, kHeaderSizeWordAt, (UInt32)raw.size() + 1000), 0,
         "Invalid Orvex Web File (Can't parse header)."},
        {notAContainer, 0, "Invalid Orvex Web File (Can't parse header)."},
        {badProps, 0, "Invalid Orvex Web File (Couldn't Decode LZMA Header, Error 4, props: e100001000)"},
        {corruptLzma, 0, "Invalid Orvex Web File (Decompression Failure)."},
    };
    for (const Case& c : cases)
    {
        OrvexWebStream* stream = Consume(c.container, 50000, c.crc);
        EXPECT_TRUE(stream->HasFailed());
        EXPECT_TRUE(stream->IsFinished());
        const std::string expected =
            c.error != nullptr ? std::string(c.error)
                               : Format("CRC Mismatch. Provided 12345678, calculated %x from downloaded data. Will "
                                        "not load AssetBundle",
                                        WebContainerCRC(kFiles));
        EXPECT_EQ(expected, stream->GetError());
        // Without a readable header nothing reaches a file stream.
        if (expected.find("Can't parse header") != std::string::npos)
        {
            EXPECT_EQ(nullptr, stream->GetFileStream());
            EXPECT_EQ(0, stream->GetBytesFed());
        }
    }
    EXPECT_EQ("other bytes", ReadMemFile("mem:/CAB-other/CAB-other"));
}

TEST_F(WebStreamTest, DictionariesLargerThanTheOutputShrinkAndHugeOnesAreRefused)
{
    const std::vector<UInt8> web = WriteWebContainer(kFiles);
    OrvexWebStreamHeader header;
    ParseStreamHeader(header, web.data(), web.data() + web.size());
    // The LZMA properties' dictionary word and the 64-bit size, little-endian.
    auto withLzmaHeader = [&](UInt32 dictionary, UInt64 size)
    {
        std::vector<UInt8> bytes = web;
        for (int i = 0; i < 4; ++i)
            bytes[header.headerSize + 1 + i] = (UInt8)(dictionary >> (8 * i));
        for (int i = 0; i < 8; ++i)
            bytes[header.headerSize + 5 + i] = (UInt8)(size >> (8 * i));
        return bytes;
    };
    const UInt64 payloadSize = WebContainerPayload(kFiles).size();
    // A 1 GiB dictionary over a small output decodes the same with one of the output's size.
    OrvexWebStream* shrunk = Consume(withLzmaHeader(1u << 30, payloadSize), 50000, WebContainerCRC(kFiles));
    EXPECT_FALSE(shrunk->HasFailed()) << shrunk->GetError();
    EXPECT_TRUE(ReadMemFile("mem:/CAB-test/CAB-test") == kFiles[0].bytes);
    // An output that needs it in full is refused before anything is allocated.
    OrvexWebStream* refused = Consume(withLzmaHeader(1u << 30, 3ull << 30), 50000);
    EXPECT_EQ("Invalid Orvex Web File (LZMA dictionary of 1073741824 bytes is larger than a stream may use).",
              refused->GetError());
}

TEST_F(WebStreamTest, OverlappingOrOutsideRangesAreRefused)
{
    using namespace OrvexWebStream_Static;
    struct Case
    {
        UInt32 offset, size; // of the second file; the first is [directory end, +4)
    };
    const Case cases[] = {{0, 4}, {2, 4}, {0xFFFFFFF0u, 0x20}, {100, 1000}};
    for (const Case& c : cases)
    {
        std::vector<UInt8> payload;
        WriteBigEndian(payload, 2);
        WriteString(payload, "CAB-a");
        WriteBigEndian(payload, 4 + 14 + 14);
        WriteBigEndian(payload, 4);
        WriteString(payload, "CAB-b");
        WriteBigEndian(payload, (int)(c.offset == 2 ? 4 + 14 + 14 + 2 : c.offset));
        WriteBigEndian(payload, (int)c.size);
        payload.resize(200, 'z');
        UncompressedFileStream stream;
        stream.SetTotalSize((UInt32)payload.size());
        stream.Feed(payload.data(), payload.size());
        EXPECT_EQ("Invalid Orvex Web File (Can't read Directory).", stream.GetError()) << c.offset;
    }
}

// A directory need not list its files in payload order, and an empty file may lie where another
// begins: fed in pieces that straddle the files, every file is written once, whole (before, an
// entry listed ahead of the open file, or an empty one at its start, made the write loop spin).
TEST_F(WebStreamTest, FilesListedOutOfPayloadOrderAreWrittenOnceEach)
{
    using namespace OrvexWebStream_Static;
    const int directoryEnd = 4 + 3 * 14;
    std::vector<UInt8> payload;
    WriteBigEndian(payload, 3);
    WriteString(payload, "CAB-z"); // empty, where CAB-a begins
    WriteBigEndian(payload, directoryEnd);
    WriteBigEndian(payload, 0);
    WriteString(payload, "CAB-b");
    WriteBigEndian(payload, directoryEnd + 4);
    WriteBigEndian(payload, 4);
    WriteString(payload, "CAB-a");
    WriteBigEndian(payload, directoryEnd);
    WriteBigEndian(payload, 4);
    ASSERT_EQ((size_t)directoryEnd, payload.size());
    for (char c : std::string("aaaabbbb"))
        payload.push_back((UInt8)c);
    for (size_t piece : {(size_t)3, (size_t)5, payload.size()})
    {
        UncompressedFileStream stream;
        stream.SetTotalSize((UInt32)payload.size());
        for (size_t at = 0; at < payload.size(); at += piece)
            stream.Feed(payload.data() + at, std::min(piece, payload.size() - at));
        stream.Finish();
        ASSERT_EQ("", stream.GetError()) << piece;
        const std::string folder = stream.GetOutputFolder();
        EXPECT_EQ("aaaa", ReadMemFile(folder + "/CAB-a")) << piece;
        EXPECT_EQ("bbbb", ReadMemFile(folder + "/CAB-b")) << piece;
        EXPECT_EQ("", ReadMemFile(folder + "/CAB-z")) << piece;
    }
}

TEST_F(WebStreamTest, DirectoryAndFilesAcrossPiecesAndOutputFolderNames)
{
    const std::vector<WebContainerFile> files = {{"CAB-pieces", "0123456789abcdefghij"}, {"second", "XYZ"}};
    const std::vector<UInt8> payload = WebContainerPayload(files);
    UncompressedFileStream first;
    first.SetTotalSize((UInt32)payload.size());
    // Pieces of 7 bytes: the directory straddles pieces and a file spans three of them.
    for (size_t at = 0; at < payload.size(); at += 7)
    {
        first.Feed(payload.data() + at, std::min<size_t>(7, payload.size() - at));
        EXPECT_EQ("", first.GetError()) << at;
    }
    first.Finish();
    EXPECT_EQ("", first.GetError());
    EXPECT_EQ("mem:/CAB-pieces", first.GetOutputFolder());
    EXPECT_EQ("0123456789abcdefghij", ReadMemFile("mem:/CAB-pieces/CAB-pieces"));
    EXPECT_EQ("XYZ", ReadMemFile("mem:/CAB-pieces/second"));
    // The same name again, while the first folder exists: a numbered folder.
    UncompressedFileStream again;
    again.SetTotalSize((UInt32)payload.size());
    again.Feed(payload.data(), payload.size());
    EXPECT_EQ("mem:/OrvexWebStream-1", again.GetOutputFolder());
    // A payload that ends inside its directory is no container.
    UncompressedFileStream cut;
    cut.SetTotalSize(6);
    cut.Feed(payload.data(), 6);
    cut.Finish();
    EXPECT_EQ("Invalid Orvex Web File (Can't read Directory).", cut.GetError());
}
