/*
 * Opens an archive in either of two header layouts and serves random reads from its uncompressed
 * data. Initialize must succeed before any read: ParseHeader turns both layouts into one node list
 * and one block table, which the reads then use without a lock because they never change them.
 * Read splits a range by block, and ReadBlock goes straight to the file for uncompressed blocks
 * and through a cache of decompressed data for the others. The cache mutex guards the list and the
 * choice of a block, a block's own lock guards its filling or its stream position, and its
 * reference count keeps it from being reused. File reads and decompression run outside the cache
 * mutex.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystemStorage.h"

#include "PlatformDependent/Linux/MachTime/TimeSinceStartup.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Compression.h"

#include <algorithm>
#include <cstring>

const char* const ArchiveFileSystemStorage::kSignature = "OrvexArchive";

namespace
{
const char kWebSignature[] = "OrvexWeb";
const char kRawSignature[] = "OrvexRaw";
// Length of kSignature, the longest of the three, without its NUL. A longer signature added here
// must raise it, or ParseHeader cuts the string short and never matches it.
const size_t kLongestSignature = 12;
// Smallest stored forms, which bound the counts a file of a given size can hold.
const UInt64 kMinArchiveNodeBytes = 8 + 8 + 4 + 1;
const UInt64 kMinStreamNodeBytes = 1 + 4 + 4;
// One boundary plus one storage record. The two tables lie one after the other in the file, but
// both have the same number of entries, so 24 bytes per entry bounds them together.
const UInt64 kBlockTableEntryBytes = 8 + 8 + 4 + 4;

// Reads the header through a small window of the file, so byte-wise string reads cost no call
// each. Positions are absolute; every read must come in full.
class HeaderReader
{
  public:
    HeaderReader(FileAccessor& file)
        : m_File(file)
        , m_FileSize(file.Size())
        , m_Position(0)
        , m_WindowStart(0)
        , m_WindowLength(0)
    {
    }

    UInt64 FileSize() const { return m_FileSize; }
    UInt64 Position() const { return m_Position; }
    // Bounds the counts read from the header before memory is reserved for them, so a huge count
    // in a small file fails early.
    UInt64 Remaining() const { return m_Position < m_FileSize ? m_FileSize - m_Position : 0; }

    // The end of the file itself is a valid target; the next read then fails. The window needs no
    // reset, since Fill checks it against the position each time.
    bool Seek(UInt64 position)
    {
        if (position > m_FileSize)
            return false;
        m_Position = position;
        return true;
    }

    // Copies window by window, so a read may cross a window edge or be longer than the window. On
    // failure the position stays after the bytes already copied.
    bool ReadBytes(void* destination, size_t size)
    {
        UInt8* out = static_cast<UInt8*>(destination);
        while (size > 0)
        {
            if (!Fill())
                return false;
            const size_t offset = (size_t)(m_Position - m_WindowStart);
            const size_t part = std::min(size, m_WindowLength - offset);
            memcpy(out, m_Window + offset, part);
            out += part;
            size -= part;
            m_Position += part;
        }
        return true;
    }

    bool ReadU32(UInt32& value)
    {
        UInt8 b[4];
        if (!ReadBytes(b, 4))
            return false;
        // Most significant byte first: the bytes 00 00 01 2F give 303.
        value = ((UInt32)b[0] << 24) | ((UInt32)b[1] << 16) | ((UInt32)b[2] << 8) | b[3];
        return true;
    }

    bool ReadU64(UInt64& value)
    {
        UInt32 high, low;
        if (!ReadU32(high) || !ReadU32(low))
            return false;
        value = ((UInt64)high << 32) | low;
        return true;
    }

    // Up to and including the NUL; false when the file ends first (what was read stays in out).
    bool ReadString(std::string& out, size_t limit = (size_t)-1)
    {
        out.clear();
        out.reserve(64);
        for (;;)
        {
            char c;
            // The limit counts characters without the NUL, so a string of exactly limit characters
            // fails even if its NUL comes next. Without a limit, the end of the file stops the
            // loop.
            if (out.size() >= limit || !ReadBytes(&c, 1))
                return false;
            if (c == '\0')
                return true;
            out.push_back(c);
        }
    }

  private:
    // Makes the window cover the current position, or returns false at the end of the file. A
    // refill starts at the position itself and may come back short; ReadBytes then simply calls
    // again.
    bool Fill()
    {
        if (m_Position >= m_WindowStart && m_Position < m_WindowStart + m_WindowLength)
            return true;
        if (m_Position >= m_FileSize)
            return false;
        UInt64 read = 0;
        const UInt64 want = std::min<UInt64>(sizeof(m_Window), m_FileSize - m_Position);
        if (!m_File.Read(m_Position, want, m_Window, &read) || read == 0)
            return false;
        m_WindowStart = m_Position;
        m_WindowLength = (size_t)read;
        return true;
    }

    FileAccessor& m_File;
    UInt64 m_FileSize;
    UInt64 m_Position;
    UInt64 m_WindowStart;
    size_t m_WindowLength;
    UInt8 m_Window[4096];
};

// Paths that would leave the archive's own tree or confuse later path handling.
bool IsAcceptableNodePath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos)
        return false;
    size_t begin = 0;
    while (begin <= path.size())
    {
        size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        // Only a whole component of two dots is refused: "a/../b" fails, while "a..b/c" passes.
        if (end - begin == 2 && path[begin] == '.' && path[begin + 1] == '.')
            return false;
        // Steps over the slash. After the last component this is size + 1, which ends the loop; a
        // trailing slash just gives one more, empty component.
        begin = end + 1;
    }
    return true;
}

bool IsStreamSignature(const std::string& signature)
{
    return signature == kWebSignature || signature == kRawSignature;
}
} // namespace

ArchiveFileSystemStorage::Header::Header()
    : m_FormatVersion(0)
    , m_Checksum(0)
    , m_StoredDataSize(0)
    , m_HeaderSize(0)
    , m_DataOffset(0)
    , m_NodeCount(0)
    , m_Nodes(kMemFile)
    , m_BlockCount(0)
    , m_BlockOffsets(kMemFile)
    , m_StorageBlocks(kMemFile)
{
    memset(m_Hash, 0, sizeof(m_Hash));
}

// A block is born locked, so the thread that creates it can add it to the list and fill it before
// another reader can claim it. lastUsed of 0 marks it as never released.
ArchiveFileSystemStorage::CachedBlock::CachedBlock()
    : blockIndex(kInvalidBlockIndex)
    , start(kInvalidOffset)
    , refCount(0)
    , lock(1)
    , lastUsed(0.0)
    , streamContext(nullptr)
    , streamContextCode(0)
    , stagingPosition(0)
    , storedBytesRead(0)
{
}

ArchiveFileSystemStorage::ArchiveFileSystemStorage()
    : m_CachedBlocks(kMemFile)
    , m_RefCount(1)
{
    for (Decompressor*& d : m_Decompressors)
        d = nullptr;
}

ArchiveFileSystemStorage::~ArchiveFileSystemStorage()
{
    // Stream contexts go before the decompressors, because each one is released through the
    // decompressor that made it.
    for (CachedBlock* block : m_CachedBlocks)
    {
        ReleaseStreamContext(*block);
        ORVEX_DELETE(block, kMemFile);
    }
    for (Decompressor*& d : m_Decompressors)
        ORVEX_DELETE(d, kMemFile);
    m_File.Close();
}

// The count starts at 1 for the creator. fetch_sub returns the old value, so exactly one caller
// sees 1 and deletes the object; a caller must not touch the object after its own Release.
void ArchiveFileSystemStorage::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
    {
        ArchiveFileSystemStorage* self = this;
        ORVEX_DELETE(self, kMemFile);
    }
}

bool ArchiveFileSystemStorage::Initialize(const char* path)
{
    FileSystemEntry entry(path);
    return Initialize(entry);
}

// Both a failed open and each parse error come back as plain false. After a parse error the file
// stays open until the destructor closes it.
bool ArchiveFileSystemStorage::Initialize(const FileEntryData& entry)
{
    if (!m_File.Open(entry, kReadPermission, kNoAutoBehavior))
        return false;
    return ParseHeader() == kParseSuccess;
}

// Reads the fields shared by both layouts, then the node and block tables of the layout that the
// version selects, and last checks the result as a whole. An unknown signature or a newer version
// gives kParseNotAnArchive; damaged or cut-off data gives kParseReadFailure.
int ArchiveFileSystemStorage::ParseHeader()
{
    HeaderReader in(m_File);
    Header& h = m_Header;
    // Starts from an empty header, since the tables below are only ever appended to.
    h = Header();

    // The signature is compared even when the file ended inside it; nothing longer can match.
    in.ReadString(h.m_Signature, kLongestSignature + 1);
    const bool isArchive = h.m_Signature == kSignature;
    if (!isArchive && !IsStreamSignature(h.m_Signature))
        return kParseNotAnArchive;
    // With the NUL read, the position is one past the characters: 13 for the 12 of kSignature. If
    // the file ended right after them it is 12.
    if (in.Position() != h.m_Signature.size() + 1)
        return kParseReadFailure; // the NUL was missing

    UInt64 base = 0;
    // After the kSignature signature comes the 64-bit position of the header, which may lie behind
    // the data. The stream signatures have no such field and their header follows at once.
    if (isArchive && (!in.ReadU64(base) || !in.Seek(base)))
        return kParseReadFailure;

    if (!in.ReadU32(h.m_FormatVersion))
        return kParseReadFailure;
    if (h.m_FormatVersion > kVersion)
        return kParseNotAnArchive;
    if (!in.ReadString(h.m_VersionPattern) || !in.ReadString(h.m_EngineVersion))
        return kParseReadFailure;
    if (h.m_FormatVersion >= 4 && (!in.ReadBytes(h.m_Hash, sizeof(h.m_Hash)) || !in.ReadU32(h.m_Checksum)))
        return kParseReadFailure;
    if (!in.ReadU32(h.m_StoredDataSize) || !in.ReadU32(h.m_HeaderSize))
        return kParseReadFailure;

    if (h.m_FormatVersion == kVersion)
    {
        // m_HeaderSize counts from the start of the header to the tables. The sum cannot wrap, as
        // the seek above has already held base to the file size.
        if (!in.Seek(base + h.m_HeaderSize) || !in.ReadU32(h.m_DataOffset) || !in.ReadU32(h.m_NodeCount))
            return kParseReadFailure;
        if (h.m_NodeCount > in.Remaining() / kMinArchiveNodeBytes || !h.m_Nodes.reserve(h.m_NodeCount))
            return kParseReadFailure;
        for (UInt32 i = 0; i < h.m_NodeCount; ++i)
        {
            Node node;
            if (!in.ReadU64(node.offset) || !in.ReadU64(node.size) || !in.ReadU32(node.flags) ||
                !in.ReadString(node.path))
                return kParseReadFailure;
            h.m_Nodes.push_back(std::move(node));
        }
        if (!in.ReadU32(h.m_BlockCount))
            return kParseReadFailure;
        if (h.m_BlockCount > 0)
        {
            // The comparison is >= because the tables hold one entry more than there are blocks.
            // Three blocks need 4 * 24 = 96 bytes: with 96 left, 3 >= 4 is false and parsing goes
            // on; with 95 left, 3 >= 3 rejects the file.
            if (h.m_BlockCount >= in.Remaining() / kBlockTableEntryBytes)
                return kParseReadFailure;
            // The extra last entry holds the end of the data in both tables, so the length of
            // block i is always entry i + 1 minus entry i.
            const UInt32 entries = h.m_BlockCount + 1;
            if (!h.m_BlockOffsets.reserve(entries) || !h.m_StorageBlocks.reserve(entries))
                return kParseReadFailure;
            for (UInt32 i = 0; i < entries; ++i)
            {
                UInt64 boundary;
                if (!in.ReadU64(boundary))
                    return kParseReadFailure;
                h.m_BlockOffsets.push_back(boundary);
            }
            for (UInt32 i = 0; i < entries; ++i)
            {
                StorageBlock block;
                if (!in.ReadU64(block.offset) || !in.ReadU32(block.compression) || !in.ReadU32(block.flags))
                    return kParseReadFailure;
                h.m_StorageBlocks.push_back(block);
            }
        }
    }
    else
    {
        UInt32 levelCount, pairCount, streamEnd = 0;
        if (!in.ReadU32(levelCount) || !in.ReadU32(pairCount))
            return kParseReadFailure;
        if (pairCount > in.Remaining() / 8)
            return kParseReadFailure;
        for (UInt32 i = 0; i < pairCount; ++i)
        {
            UInt32 first, second;
            if (!in.ReadU32(first) || !in.ReadU32(second))
                return kParseReadFailure;
            // Only the first value of the last pair is kept, as the end of the stored stream; with
            // no pairs it stays 0.
            streamEnd = first;
        }
        if (!in.Seek(base + h.m_HeaderSize) || !in.ReadU32(h.m_NodeCount))
            return kParseReadFailure;
        if (h.m_NodeCount > in.Remaining() / kMinStreamNodeBytes || !h.m_Nodes.reserve(h.m_NodeCount))
            return kParseReadFailure;
        UInt32 rebase = 0;
        UInt64 total = 0;
        for (UInt32 i = 0; i < h.m_NodeCount; ++i)
        {
            Node node;
            UInt32 offset, size;
            if (!in.ReadString(node.path) || !in.ReadU32(offset) || !in.ReadU32(size))
                return kParseReadFailure;
            // Node offsets in this layout start at the first node's offset, not at 0. They are
            // shifted to count from the start of the data: offsets 100 and 150 become 0 and 50.
            if (i == 0)
                rebase = offset;
            // A node in front of the first one would wrap around in the subtraction below.
            if (offset < rebase)
                return kParseReadFailure;
            node.offset = offset - rebase;
            node.size = size;
            node.flags = 0;
            total += size;
            h.m_Nodes.push_back(std::move(node));
        }
        // Keeps the two 32-bit results below from wrapping: the stored length streamEnd - rebase
        // and the data offset.
        if (streamEnd < rebase || (UInt64)h.m_HeaderSize + rebase > 0xFFFFFFFFull)
            return kParseReadFailure;
        h.m_DataOffset = h.m_HeaderSize + rebase;
        // The whole data becomes one stream block, so later code needs no special case for this
        // layout. With a header size of 60, nodes at 100 (50 bytes) and 150 (30 bytes) and a
        // stream end of 180, the data offset is 160, the boundaries are 0 and 80, and the stored
        // length is 80.
        h.m_BlockCount = 1;
        h.m_BlockOffsets.push_back(0);
        h.m_BlockOffsets.push_back(total);
        const StorageBlock stream = {0, h.m_Signature == kWebSignature ? (UInt32)kCompressionWebStream : 0u,
                                     kBlockStream};
        const StorageBlock end = {(UInt64)(streamEnd - rebase), 0, kBlockEndRecord};
        h.m_StorageBlocks.push_back(stream);
        h.m_StorageBlocks.push_back(end);
    }

    // What the reads rely on: paths that stay inside the archive, blocks in order that lie in the
    // file, known codes and nodes inside the data.
    for (const Node& node : h.m_Nodes)
        if (!IsAcceptableNodePath(node.path))
            return kParseReadFailure;
    UInt64 total = 0;
    if (h.m_BlockCount > 0)
    {
        if (h.m_BlockOffsets[0] != 0)
            return kParseReadFailure;
        for (UInt32 i = 0; i < h.m_BlockCount; ++i)
        {
            // Must come before the length checks: BlockLength and StoredLength subtract unsigned
            // values and would wrap if the entries were out of order. Equal entries, meaning an
            // empty block, are allowed.
            if (h.m_BlockOffsets[i + 1] < h.m_BlockOffsets[i] ||
                h.m_StorageBlocks[i + 1].offset < h.m_StorageBlocks[i].offset)
                return kParseReadFailure;
            // Lengths inside a block are 32-bit.
            if (BlockLength(i) > 0xFFFFFFFFull || StoredLength(i) > 0xFFFFFFFFull)
                return kParseReadFailure;
            // GetDecompressor uses the code as an array index.
            if (h.m_StorageBlocks[i].compression >= (UInt32)kCompressionTypeCount)
                return kParseReadFailure;
        }
        const UInt64 storedEnd = h.m_StorageBlocks[h.m_BlockCount].offset;
        // The offset is tested first so that the subtraction cannot wrap. Only the last storage
        // offset needs checking, because the loop above has shown that the offsets never decrease.
        if (h.m_DataOffset > in.FileSize() || storedEnd > in.FileSize() - h.m_DataOffset)
            return kParseReadFailure;
        total = h.m_BlockOffsets[h.m_BlockCount];
    }
    // Comparing the size with what is left after the offset avoids a sum that could overflow.
    // Without blocks the total is 0, so only empty nodes at offset 0 pass.
    for (const Node& node : h.m_Nodes)
        if (node.offset > total || node.size > total - node.offset)
            return kParseReadFailure;
    return kParseSuccess;
}

UInt64 ArchiveFileSystemStorage::BlockLength(UInt32 i) const
{
    return m_Header.m_BlockOffsets[i + 1] - m_Header.m_BlockOffsets[i];
}

UInt64 ArchiveFileSystemStorage::StoredLength(UInt32 i) const
{
    return m_Header.m_StorageBlocks[i + 1].offset - m_Header.m_StorageBlocks[i].offset;
}

bool ArchiveFileSystemStorage::IsStreamBlock(UInt32 i) const
{
    return (m_Header.m_StorageBlocks[i].flags & kBlockStream) != 0;
}

// Finds the first boundary above the position; the block before it holds the position. With
// boundaries 0, 100, 250, position 100 gives index 2 and so block 1, while 250 gives index 3 and
// is invalid. Among equal boundaries the last one wins, so an empty block is never returned.
UInt32 ArchiveFileSystemStorage::FindBlock(UInt64 position) const
{
    if (m_Header.m_BlockCount == 0)
        return kInvalidBlockIndex;
    const UInt64* first = m_Header.m_BlockOffsets.begin();
    const UInt64* last = m_Header.m_BlockOffsets.end();
    const size_t index = (size_t)(std::upper_bound(first, last, position) - first);
    if (index == 0 || index > m_Header.m_BlockCount)
        return kInvalidBlockIndex;
    return (UInt32)(index - 1);
}

// Reads across block borders and stops quietly at the end of the data: the result is still true,
// and bytesRead tells how much came. A position at or past the end is a failure, and bytesRead is
// not written on failure.
bool ArchiveFileSystemStorage::Read(UInt64 position, UInt64 size, void* destination, UInt64* bytesRead)
{
    UInt32 i = FindBlock(position);
    if (i == kInvalidBlockIndex)
        return false;
    UInt8* out = static_cast<UInt8*>(destination);
    UInt64 copied = 0;
    // A size of 4 GiB or more walks through to the last block instead of stopping by count. The
    // part is still capped by size - copied, so nothing beyond the requested size is written.
    const bool unlimited = (size >> 32) != 0;
    while ((unlimited || copied < size) && i < m_Header.m_BlockCount)
    {
        const UInt64 length = BlockLength(i);
        // Only the first block can start in its middle. FindBlock returns a block that ends after
        // the position, so that block yields at least one byte. With blocks of 100 and 150 bytes,
        // reading 50 bytes at 80 takes 20 bytes at offset 80, then 30 at offset 0.
        const UInt64 offset = copied == 0 ? position - m_Header.m_BlockOffsets[i] : 0;
        const UInt64 part = std::min(size - copied, length - offset);
        if (part > 0 && !ReadBlock(i, (UInt32)offset, (UInt32)part, out + copied))
            return false;
        copied += part;
        ++i;
    }
    if (bytesRead != nullptr)
        *bytesRead = copied;
    return true;
}

// The offset counts from the start of the data, not of the file. Readers take turns on the shared
// file, and a short read counts as a failure.
bool ArchiveFileSystemStorage::ReadFromStorage(UInt64 offset, UInt64 size, void* destination)
{
    UInt64 read = 0;
    AutoLock lock(m_FileMutex);
    return m_File.Read(m_Header.m_DataOffset + offset, size, destination, &read) && read == size;
}

bool ArchiveFileSystemStorage::ReadBlock(UInt32 i, UInt32 offset, UInt32 size, void* destination)
{
    if (i >= m_Header.m_BlockCount || (UInt64)offset + size > BlockLength(i))
        return false;
    const StorageBlock& stored = m_Header.m_StorageBlocks[i];
    // Uncompressed blocks bypass the cache, so each read goes from the file directly into the
    // caller's buffer.
    if (stored.compression == kCompressionNone)
        return ReadFromStorage(stored.offset + offset, size, destination);

    // Whichever call supplies the block, it comes back with a reference taken, and a stream block
    // also locked. ReleaseCachedBlock must therefore run on each path after this, which is why the
    // loop below leaves with break and not return.
    CachedBlock* block = AcquireCachedBlock(i, offset);
    if (block == nullptr)
        block = AcquireAndPrefillUnusedBlock(i);
    if (block == nullptr)
        return false;

    UInt8* out = static_cast<UInt8*>(destination);
    UInt32 copied = 0;
    const bool stream = IsStreamBlock(i);
    while (copied < size)
    {
        const UInt32 wanted = offset + copied;
        bool moved = true;
        // A chunk block is held whole, but a stream block shows only a window that moves forward.
        // If windows were 100 bytes, a wanted offset of 250 with the window at 0 would need two
        // fills, to 100 and then to 200.
        while (stream && wanted >= block->start + block->data.size())
        {
            const UInt32 before = block->start + (UInt32)block->data.size();
            // A fill at the end of the block succeeds but adds nothing, so the end of the window
            // must be seen to grow or the loop would not stop.
            if (!FillStreamCachedBlock(*block) || block->start + block->data.size() <= before)
            {
                moved = false;
                break;
            }
        }
        if (!moved || wanted < block->start || wanted >= block->start + block->data.size())
            break;
        const UInt32 available = block->start + (UInt32)block->data.size() - wanted;
        const UInt32 part = std::min(size - copied, available);
        memcpy(out + copied, block->data.data() + (wanted - block->start), part);
        copied += part;
    }
    ReleaseCachedBlock(*block);
    return copied == size;
}

void ArchiveFileSystemStorage::ReleaseCachedBlock(CachedBlock& block)
{
    // Read before the reference is dropped: after that, another thread may give a chunk block a
    // new index, and this thread could then clear a lock it does not hold.
    const bool stream = block.blockIndex != kInvalidBlockIndex && IsStreamBlock(block.blockIndex);
    // Set while the reference is still held, so a thread looking for an idle block does not see a
    // count of 0 with the old time.
    block.lastUsed = GetTimeSinceStartup();
    block.refCount.fetch_sub(1);
    if (stream)
        block.lock.store(0);
}

// Looks for a cached block that can serve the offset and returns it with a reference, or null if
// there is none. An index can occur more than once: stream readers at different positions each
// need their own decompression state.
ArchiveFileSystemStorage::CachedBlock* ArchiveFileSystemStorage::AcquireCachedBlock(UInt32 i, UInt32 offset)
{
    const bool stream = IsStreamBlock(i);
    m_CacheMutex.Lock();
    for (CachedBlock* block : m_CachedBlocks)
    {
        if (block->blockIndex != i)
            continue;
        if (stream)
        {
            int unlocked = 0;
            // A stream block has one reader at a time. If it is taken, the search goes on instead
            // of waiting.
            if (!block->lock.compare_exchange_strong(unlocked, 1))
                continue;
            // The end of the window is included, so a reader that goes on exactly where the last
            // one stopped reuses the running stream. Earlier offsets cannot be served, since the
            // window never moves back.
            if (block->start <= offset && offset <= block->start + block->data.size())
            {
                block->refCount.fetch_add(1);
                m_CacheMutex.Unlock();
                return block;
            }
            block->lock.store(0);
            continue;
        }
        // A chunk block may still be filled by another reader: wait for it outside the mutex.
        block->refCount.fetch_add(1);
        // The reference taken above keeps the block from being reused during the wait. Holding the
        // mutex here would stop all other cache lookups until the fill is done.
        m_CacheMutex.Unlock();
        while (block->lock.load() != 0)
            Thread::Sleep(0.01);
        m_CacheMutex.Lock();
        // A failed fill clears the index before it unlocks the block. The waiting reader then
        // drops its reference and returns null, and ReadBlock makes its own attempt.
        if (block->blockIndex != i)
        {
            block->refCount.fetch_sub(1);
            m_CacheMutex.Unlock();
            return nullptr;
        }
        m_CacheMutex.Unlock();
        return block;
    }
    m_CacheMutex.Unlock();
    return nullptr;
}

// Takes the least recently used block that has been idle long enough, or adds a new one, and fills
// it for index i. On success the caller owns one reference.
ArchiveFileSystemStorage::CachedBlock* ArchiveFileSystemStorage::AcquireAndPrefillUnusedBlock(UInt32 i)
{
    m_CacheMutex.Lock();
    const double now = GetTimeSinceStartup();
    CachedBlock* chosen = nullptr;
    for (CachedBlock* block : m_CachedBlocks)
    {
        int unlocked = 0;
        if (!block->lock.compare_exchange_strong(unlocked, 1))
            continue;
        const bool idle = block->refCount.load() == 0 && now - block->lastUsed >= kLRUTimeThreshold;
        if (idle && (chosen == nullptr || block->lastUsed < chosen->lastUsed))
        {
            // The best candidate so far stays locked during the scan and is unlocked when an older
            // one turns up. With idle blocks last used at 5, 3 and 9, the first is held, then
            // swapped for the second, and the third is let go.
            if (chosen != nullptr)
                chosen->lock.store(0);
            chosen = block;
        }
        else
            block->lock.store(0);
    }
    if (chosen == nullptr)
    {
        chosen = ORVEX_NEW(CachedBlock, kMemFile)();
        if (chosen == nullptr)
        {
            m_CacheMutex.Unlock();
            return nullptr;
        }
        m_CachedBlocks.push_back(chosen);
    }
    // The index becomes visible while the block is still locked, so another reader of the same
    // chunk finds it and waits instead of decompressing it again.
    ReinitCachedBlock(*chosen, i);
    chosen->refCount.store(1);
    m_CacheMutex.Unlock();

    const bool filled = IsStreamBlock(i) ? FillStreamCachedBlock(*chosen) : FillChunkCachedBlock(*chosen);
    if (filled)
    {
        // A filled chunk no longer changes and can be shared. A stream block stays locked until
        // ReleaseCachedBlock, because reading moves its window.
        if (!IsStreamBlock(i))
            chosen->lock.store(0);
        return chosen;
    }
    m_CacheMutex.Lock();
    // The order matters: a waiting reader wakes when the lock is cleared and must then already see
    // the invalid index.
    chosen->blockIndex = kInvalidBlockIndex;
    chosen->refCount.fetch_sub(1);
    chosen->lock.store(0);
    m_CacheMutex.Unlock();
    return nullptr;
}

void ArchiveFileSystemStorage::ReleaseStreamContext(CachedBlock& block)
{
    if (block.streamContext == nullptr)
        return;
    // Uses the code saved with the context, because the block's index may already be invalid after
    // a failed fill.
    if (Decompressor* d = GetDecompressor(block.streamContextCode))
        d->ReleaseStreamContext(block.streamContext);
    block.streamContext = nullptr;
}

void ArchiveFileSystemStorage::ReinitCachedBlock(CachedBlock& block, UInt32 i)
{
    // A reused block starts its stream afresh, so an old context never carries over.
    ReleaseStreamContext(block);
    block.blockIndex = i;
    block.start = 0;
    block.data.resize_uninitialized(0);
    block.staging.resize_uninitialized(0);
    block.stagingPosition = 0;
    block.storedBytesRead = 0;
    const UInt32 code = m_Header.m_StorageBlocks[i].compression;
    if (IsStreamBlock(i) && code != kCompressionNone)
    {
        if (Decompressor* d = GetDecompressor(code))
        {
            void* context = nullptr;
            // If no context can be made, the pointer stays null and FillStreamCachedBlock reports
            // the failure.
            if (d->CreateStreamContext(&context))
            {
                block.streamContext = context;
                block.streamContextCode = code;
            }
        }
    }
}

bool ArchiveFileSystemStorage::FillChunkCachedBlock(CachedBlock& block)
{
    const UInt32 i = block.blockIndex;
    const UInt64 length = BlockLength(i);
    const UInt64 storedLength = StoredLength(i);
    const UInt64 storageOffset = m_Header.m_StorageBlocks[i].offset;
    block.start = 0;
    // Equal lengths mean the chunk was stored as it is, whatever its compression code says, so it
    // is read straight into place without a codec.
    if (storedLength == length)
    {
        if (!block.data.reserve((size_t)length))
            return false;
        block.data.resize_uninitialized((size_t)length);
        return ReadFromStorage(storageOffset, storedLength, block.data.data());
    }
    // Without a codec nothing is allocated for the block.
    Decompressor* d = GetDecompressor(m_Header.m_StorageBlocks[i].compression);
    if (d == nullptr || !block.data.reserve((size_t)length) || !block.staging.reserve((size_t)storedLength))
        return false;
    block.data.resize_uninitialized((size_t)length);
    block.staging.resize_uninitialized((size_t)storedLength);
    if (!ReadFromStorage(storageOffset, storedLength, block.staging.data()))
        return false;
    size_t consumed = (size_t)storedLength;
    size_t produced = (size_t)length;
    // Both sizes go in as limits and come back as the amounts used. Output shorter than the block
    // table promises is a failure.
    return d->Decompress(block.staging.data(), &consumed, block.data.data(), &produced) && produced == length;
}

// Moves the window on to the next part of the block and decompresses into it. Unused input and
// codec state stay in the block between calls, so the calls must follow one another under the
// block's lock. With 100-byte windows, a block of 250 bytes would give windows at 0, 100 and 200,
// the last with 50 bytes.
bool ArchiveFileSystemStorage::FillStreamCachedBlock(CachedBlock& block)
{
    const UInt32 i = block.blockIndex;
    const UInt32 code = m_Header.m_StorageBlocks[i].compression;
    Decompressor* d = GetDecompressor(code);
    if (code != kCompressionNone && (d == nullptr || block.streamContext == nullptr))
        return false;

    const UInt64 blockLength = BlockLength(i);
    const UInt64 storedLength = StoredLength(i);
    block.start += (UInt32)block.data.size();
    const UInt32 length = (UInt32)std::min<UInt64>(blockLength - block.start, kStreamBufferSize);
    if (!block.data.reserve(kStreamBufferSize))
        return false;
    block.data.resize_uninitialized(length);

    UInt32 p = 0;
    while (p < length)
    {
        // Reads more input only when the old is used up. Once all stored bytes are read, the loop
        // goes on with empty input, since the codec may still hold output.
        if (block.stagingPosition >= block.staging.size() && storedLength - block.storedBytesRead != 0)
        {
            const UInt32 part =
                (UInt32)std::min<UInt64>(storedLength - block.storedBytesRead, kStreamBufferSize);
            if (!block.staging.reserve(kStreamBufferSize))
                return false;
            block.staging.resize_uninitialized(part);
            if (!ReadFromStorage(m_Header.m_StorageBlocks[i].offset + block.storedBytesRead, part,
                                 block.staging.data()))
                return false;
            block.stagingPosition = 0;
            block.storedBytesRead += part;
        }
        const UInt32 unconsumed = (UInt32)block.staging.size() - block.stagingPosition;
        size_t consumed, produced;
        if (code == kCompressionNone)
        {
            consumed = produced = std::min(unconsumed, length - p);
            memcpy(block.data.data() + p, block.staging.data() + block.stagingPosition, produced);
        }
        else
        {
            // True only when the last stored bytes are in the buffer and this window reaches the
            // end of the block.
            const bool final = block.storedBytesRead == storedLength && block.start + length == blockLength;
            consumed = unconsumed;
            produced = length - p;
            if (!d->DecompressStream(block.streamContext, block.staging.data() + block.stagingPosition,
                                     &consumed, block.data.data() + p, &produced, final))
                return false;
            // Larger amounts than offered would push the positions past their buffers and make
            // length - p wrap.
            if (consumed > unconsumed || produced > length - p)
                return false;
        }
        // Data that ends early, or a codec that neither takes nor gives, would loop for ever.
        if (consumed == 0 && produced == 0)
            return false;
        block.stagingPosition += (UInt32)consumed;
        p += (UInt32)produced;
    }
    block.data.resize_uninitialized(p);
    return true;
}

// Creates the decompressor for a code on first use and keeps it for all blocks until the
// destructor. The caller does not own it. If creation gives null, the next call tries again.
Decompressor* ArchiveFileSystemStorage::GetDecompressor(UInt32 code)
{
    if (code >= (UInt32)kCompressionTypeCount)
        return nullptr;
    AutoLock lock(m_DecompressorMutex);
    if (m_Decompressors[code] == nullptr)
        m_Decompressors[code] = CreateDecompressor((CompressionType)code, kMemFile);
    return m_Decompressors[code];
}

// Counts idle and invalidated blocks too. The list only grows until the destructor, so this is
// also the highest number reached.
size_t ArchiveFileSystemStorage::GetCachedBlockCount()
{
    AutoLock lock(m_CacheMutex);
    return m_CachedBlocks.size();
}

// Compares the exact path and returns the first match. The pointer refers into the header's node
// list and lasts only as long as that list is unchanged.
const ArchiveFileSystemStorage::Node* ArchiveFileSystemStorage::FindNode(const std::string& path) const
{
    for (const Node& node : m_Header.m_Nodes)
        if (node.path == path)
            return &node;
    return nullptr;
}

// Appends to the caller's list without clearing it, and returns true even if nothing matches. The
// prefix is plain text, not a directory: "data" also matches "data2/x".
bool ArchiveFileSystemStorage::Enumerate(const std::string& prefix, dynamic_array<FileEntryInfo>* entries,
                                         UInt32 flags) const
{
    if (entries == nullptr)
        return false;
    bool matched = false;
    for (const Node& node : m_Header.m_Nodes)
    {
        const bool matches = prefix.empty() || node.path.compare(0, prefix.size(), prefix) == 0;
        if (!matches)
        {
            // Ends at the first miss after a match, which relies on nodes with the same prefix
            // lying next to each other.
            if (matched)
                break;
            continue;
        }
        matched = true;
        FileEntryInfo info;
        if (FillArchiveEntryInfo(info, node.path, false, flags))
            entries->push_back(info);
    }
    return true;
}

// Fills the info in any case; the result only tells whether the flags let the entry through.
bool FillArchiveEntryInfo(FileEntryInfo& info, const std::string& path, bool directory, UInt32 flags)
{
    info = FileEntryInfo{};
    // strncpy writes no NUL when it cuts a long path, so the next line sets it. The buffer must
    // hold kMaxPathLength + 1 characters.
    strncpy(info.path, path.c_str(), kMaxPathLength);
    info.path[kMaxPathLength] = '\0';
    info.lastModified = DateTime();
    info.isDirectory = directory;
    const char* last = strrchr(info.path, '/');
    const char* name = last != nullptr ? last + 1 : info.path;
    // The dot test looks only at the last component: "a/.cfg" is dropped, but ".cfg/a" is kept.
    const bool dropped = (directory && (flags & kSkipVisibleDirectories) != 0) ||
                         (!directory && (flags & kSkipVisibleFiles) != 0) ||
                         ((flags & kSkipDotNames) != 0 && name[0] == '.');
    return !dropped;
}
