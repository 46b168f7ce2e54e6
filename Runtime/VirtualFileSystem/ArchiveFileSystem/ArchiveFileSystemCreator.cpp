/*
 * Builds an archive by gathering files into blocks, compressing each block and writing a header
 * that locates the files and blocks. After Initialize, a block must be begun before AppendFile can
 * add data, and Finalize closes the last block and writes the header. Chunk mode stores a separate
 * block for each full buffer, while stream mode feeds one compression stream over many buffers and
 * records a single block at its end. Two running totals tie it together: uncompressed bytes give
 * the file offsets, stored bytes give the write position. The header goes behind the data, or in
 * front of it by way of a temporary file.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystemCreator.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Compression.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystemStorage.h"

#include <algorithm>
#include <cstring>

namespace
{
const char kVersionPattern[] = "5.x.x";
const char kEngineVersion[] = "5.0.0b18";
const size_t kCopyPieceSize = 32768;

// Numbers are written with the highest byte first whatever the machine's own order: 0x01020304
// becomes 01 02 03 04.
void PutU32(dynamic_array<UInt8>& out, UInt32 value)
{
    const UInt8 bytes[4] = {(UInt8)(value >> 24), (UInt8)(value >> 16), (UInt8)(value >> 8), (UInt8)value};
    out.insert(out.end(), bytes, bytes + 4);
}

void PutU64(dynamic_array<UInt8>& out, UInt64 value)
{
    PutU32(out, (UInt32)(value >> 32));
    PutU32(out, (UInt32)value);
}

// The terminating zero is written too, so "ab" takes 3 bytes. WriteHeader's size sum counts on
// that extra byte.
void PutString(dynamic_array<UInt8>& out, const std::string& text)
{
    const UInt8* bytes = reinterpret_cast<const UInt8*>(text.c_str());
    out.insert(out.end(), bytes, bytes + text.size() + 1);
}

// A short write counts as a failure even when the file reports success.
bool WriteFully(FileAccessor& file, const void* data, UInt64 size)
{
    UInt64 written = 0;
    return file.Write(size, data, &written) && written == size;
}
} // namespace

ArchiveFileSystemCreator::ArchiveFileSystemCreator()
    : m_Blocks(kMemFile)
    , m_DataStart(0)
    , m_StoredBytes(0)
    , m_AppendedBytes(0)
    , m_Checksum(0)
    , m_HeaderLast(false)
    , m_StreamMode(false)
    , m_Compression(0)
    , m_ChunkSize(ArchiveFileSystemStorage::kDefaultChunkSize)
    , m_StreamContext(nullptr)
    , m_Compressor(nullptr)
    , m_Input(kMemFile)
    , m_Output(kMemFile)
    , m_Current{0, 0, 0, 0}
    , m_BlockOpen(false)
    , m_StreamPending(false)
{
    memset(m_Hash, 0, sizeof(m_Hash));
}

ArchiveFileSystemCreator::~ArchiveFileSystemCreator()
{
    ReleaseCompressor();
    m_DataFile.Close();
}

void ArchiveFileSystemCreator::ReleaseCompressor()
{
    // The context is released through the compressor that made it, so this must come before the
    // compressor is deleted.
    if (m_Compressor != nullptr && m_StreamContext != nullptr)
        m_Compressor->ReleaseStreamContext(m_StreamContext);
    m_StreamContext = nullptr;
    ORVEX_DELETE(m_Compressor, kMemFile);
}

bool ArchiveFileSystemCreator::Initialize(const std::string& archivePath, bool headerLast)
{
    m_ArchivePath = archivePath;
    m_DataStart = m_StoredBytes = m_AppendedBytes = 0;
    memset(m_Hash, 0, sizeof(m_Hash));
    m_Checksum = 0;
    m_HeaderLast = headerLast;
    // With the header last, data goes straight into the archive behind a provisional header
    // offset. Otherwise the header's size is not known until every item is in, so data waits in a
    // ".tmp" file that Finalize copies over.
    const std::string dataPath = headerLast ? archivePath : archivePath + ".tmp";
    if (!m_DataFile.Open(dataPath.c_str(), kReadWritePermission, kNoAutoBehavior) ||
        !m_DataFile.Seek(0, kBeginning) || !m_DataFile.SetLength(0))
        return false;
    return !headerLast || WriteSigAndHeaderOffset(m_DataFile, 0);
}

bool ArchiveFileSystemCreator::WriteSigAndHeaderOffset(FileAccessor& file, UInt64 headerOffset)
{
    const char* signature = ArchiveFileSystemStorage::kSignature;
    const size_t signatureBytes = strlen(signature) + 1;
    if (!WriteFully(file, signature, signatureBytes))
        return false;
    // Zero means the header or data follows directly, so the offset becomes the signature length
    // plus the 8 bytes of this field, and m_DataStart is set to it. Finalize later passes the real
    // offset, which has the same width and overwrites the field without moving the data.
    if (headerOffset == 0)
    {
        headerOffset = signatureBytes + 8;
        m_DataStart = headerOffset;
    }
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    PutU64(bytes, headerOffset);
    return WriteFully(file, bytes.data(), bytes.size());
}

// Ends the open block for good, so a stream is flushed and recorded; StoreCurrentBlock leaves that
// choice to its caller.
bool ArchiveFileSystemCreator::StoreOpenBlock()
{
    if (!m_BlockOpen)
        return true;
    return m_StreamMode ? StoreStream(true) : StoreChunk();
}

bool ArchiveFileSystemCreator::StoreCurrentBlock(bool final)
{
    if (!m_BlockOpen)
        return true;
    return m_StreamMode ? StoreStream(final) : StoreChunk();
}

bool ArchiveFileSystemCreator::BeginBlock(UInt32 compression, UInt64 chunkSize)
{
    // The previous block is stored before anything changes, because it still needs its own
    // compressor and mode.
    if (chunkSize == 0 || chunkSize > 0xFFFFFFFFull || !StoreOpenBlock())
        return false;
    bool retained = false;
    if (m_Compressor != nullptr)
    {
        if (m_StreamContext != nullptr)
            m_Compressor->ReleaseStreamContext(m_StreamContext);
        m_StreamContext = nullptr;
        // A compressor of the same type is kept for the new block; just its stream context is
        // dropped.
        retained = m_Compression == compression;
        if (!retained)
            ORVEX_DELETE(m_Compressor, kMemFile);
    }
    m_StreamMode = false;
    m_Compression = compression;
    m_ChunkSize = chunkSize;
    if (!retained && compression != kCompressionNone)
    {
        m_Compressor = CreateCompressor((CompressionType)compression, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    if (!m_Input.reserve((size_t)chunkSize))
        return false;
    m_Current.compression = compression;
    m_Current.flags = 0;
    m_BlockOpen = true;
    return true;
}

bool ArchiveFileSystemCreator::BeginStreamBlock(UInt32 compression)
{
    if (!StoreOpenBlock())
        return false;
    if (m_Compressor != nullptr && m_Compression == compression)
    {
        // Each stream block gets a fresh context, so it can be unpacked without the stream before
        // it.
        if (m_StreamContext != nullptr)
            m_Compressor->ReleaseStreamContext(m_StreamContext);
        m_StreamContext = nullptr;
    }
    else
    {
        ReleaseCompressor();
        if (compression != kCompressionNone)
            m_Compressor = CreateCompressor((CompressionType)compression, kMemFile);
    }
    m_StreamMode = true;
    m_Compression = compression;
    if (compression != kCompressionNone &&
        (m_Compressor == nullptr || !m_Compressor->CreateStreamContext(&m_StreamContext)))
        return false;
    if (!m_Input.reserve(kStreamBufferSize))
        return false;
    m_Current.compression = compression;
    m_Current.flags = ArchiveFileSystemStorage::kBlockStream;
    m_BlockOpen = true;
    m_StreamPending = false;
    return true;
}

// Needs an open block and an archive path not used yet. The item is entered after its data has
// been read, so a failed read leaves no entry for it.
bool ArchiveFileSystemCreator::AppendFile(const std::string& sourcePath, const std::string& archivePath)
{
    if (!m_BlockOpen || m_Items.count(archivePath) != 0)
        return false;
    // A source that was already appended is not stored again: the new path gets the same offset,
    // size and flags as the earlier item.
    for (const auto& item : m_Items)
    {
        if (item.second.sourcePath == sourcePath)
        {
            ArchiveItem copy = item.second;
            copy.archivePath = archivePath;
            m_Items.emplace(archivePath, copy);
            return true;
        }
    }

    FileSystemEntry source(sourcePath.c_str());
    ArchiveItem item;
    // The offset counts uncompressed bytes over all blocks, not a position in the archive.
    item.offset = m_AppendedBytes;
    item.archivePath = archivePath;
    item.sourcePath = sourcePath;
    if (source.IsDir())
    {
        item.size = 0;
        item.flags = ArchiveFileSystemStorage::kNodeDirectory;
    }
    else
    {
        item.size = source.Size();
        item.flags = 0;
        FileAccessor file;
        if (!file.Open(source, kReadPermission, kNoAutoBehavior))
            return false;
        // Files share buffers. With a chunk size of 100 and 30 bytes waiting, a 150-byte file
        // first adds 70 and stores the chunk, then leaves its last 80 in the buffer for the next
        // file to fill up.
        const UInt64 piece = m_StreamMode ? (UInt64)kStreamBufferSize : m_ChunkSize;
        UInt64 readSoFar = 0;
        while (readSoFar < item.size)
        {
            const UInt64 buffered = m_Input.size();
            const UInt64 want = std::min(item.size - readSoFar, piece - buffered);
            m_Input.resize_uninitialized((size_t)(buffered + want));
            if (m_Input.size() != buffered + want)
                return false;
            UInt64 got = 0;
            if (!file.Read(want, m_Input.data() + buffered, &got) || got != want)
            {
                // Takes the unread space off again, so bytes that were never read are not stored
                // with the block.
                m_Input.resize_uninitialized((size_t)buffered);
                return false;
            }
            readSoFar += got;
            // The total must grow before the store below, which takes it as the start of the next
            // block.
            m_AppendedBytes += got;
            if (m_Input.size() == piece && !(m_StreamMode ? StoreStream(false) : StoreChunk()))
                return false;
        }
    }
    m_Items.emplace(archivePath, item);
    return true;
}

// Writes at the end of the stored data but does not move that end. Callers add to m_StoredBytes
// after a success, so the next write lands behind this one.
bool ArchiveFileSystemCreator::WriteAll(const void* data, size_t size)
{
    UInt64 written = 0;
    return m_DataFile.Write(m_DataStart + m_StoredBytes, size, data, &written) && written == size;
}

bool ArchiveFileSystemCreator::StoreChunk()
{
    const size_t length = m_Input.size();
    if (length == 0)
        return true;
    size_t stored = length;
    // The output gets no more room than the input has. If compression fails or saves nothing,
    // stored keeps the full length and the raw input is written instead: 1000 bytes that shrink to
    // 400 are stored as 400, otherwise as 1000.
    if (m_Compressor != nullptr && m_Output.reserve(length))
    {
        m_Output.resize_uninitialized(length);
        size_t produced = length;
        if (m_Compressor->Compress(m_Input.data(), length, m_Output.data(), &produced, 3) &&
            produced <= length)
            stored = produced;
    }
    // A block whose stored length equals its uncompressed length is read as stored.
    if (!WriteAll(stored != length ? m_Output.data() : m_Input.data(), stored))
        return false;
    m_StoredBytes += stored;
    m_Input.resize_uninitialized(0);
    // m_Current holds the start of the block just written. After it is recorded, both offsets move
    // to the running totals: a first block of 1000 bytes stored as 400 makes the next begin at
    // 1000 and 400.
    m_Blocks.push_back(m_Current);
    m_Current.uncompressedOffset = m_AppendedBytes;
    m_Current.storageOffset = m_StoredBytes;
    return true;
}

// Feeds the waiting input to the stream and empties the buffer. When final is false the block
// stays open and gets no record, so later input continues the same stream.
bool ArchiveFileSystemCreator::StoreStream(bool final)
{
    // A block whose data all went out in earlier stores is still finished and recorded once.
    if (m_Input.empty() && !(final && m_StreamPending))
        return true;
    if (!m_Output.reserve(kStreamBufferSize))
        return false;
    m_Output.resize_uninitialized(kStreamBufferSize);

    const UInt8* input = m_Input.data();
    size_t unconsumed = m_Input.size();
    if (m_Compressor == nullptr)
    {
        if (unconsumed > 0 && !WriteAll(input, unconsumed))
            return false;
        m_StoredBytes += unconsumed;
    }
    else
    {
        while (unconsumed > 0)
        {
            size_t consumed = unconsumed;
            size_t produced = kStreamBufferSize;
            if (!m_Compressor->CompressStream(m_StreamContext, input, &consumed, m_Output.data(), &produced,
                                              false))
                return false;
            // A step that neither takes input nor gives output would repeat forever, so it counts
            // as a failure, as do counts larger than the buffers.
            if (consumed > unconsumed || produced > kStreamBufferSize || (consumed == 0 && produced == 0))
                return false;
            if (produced > 0 && !WriteAll(m_Output.data(), produced))
                return false;
            m_StoredBytes += produced;
            input += consumed;
            unconsumed -= consumed;
        }
        // The compressor may still hold data after taking all the input. It is asked to finish
        // again and again until it returns nothing more.
        while (final)
        {
            size_t consumed = 0;
            size_t produced = kStreamBufferSize;
            if (!m_Compressor->CompressStream(m_StreamContext, nullptr, &consumed, m_Output.data(), &produced,
                                              true) ||
                produced > kStreamBufferSize)
                return false;
            if (produced == 0)
                break;
            if (!WriteAll(m_Output.data(), produced))
                return false;
            m_StoredBytes += produced;
        }
    }
    m_Input.resize_uninitialized(0);
    // Remembers that bytes have gone out for a block not yet recorded, so a final call with an
    // empty buffer still finishes it.
    m_StreamPending = !final;
    if (final)
    {
        m_Blocks.push_back(m_Current);
        m_Current.uncompressedOffset = m_AppendedBytes;
        m_Current.storageOffset = m_StoredBytes;
    }
    return true;
}

bool ArchiveFileSystemCreator::Finalize()
{
    if (!StoreOpenBlock())
        return false;
    m_BlockOpen = false;
    // The closing record holds both totals. A block's lengths are the differences to the record
    // after it, so the last real block needs this one.
    m_Blocks.push_back(
        StorageBlock{m_AppendedBytes, m_StoredBytes, 0, ArchiveFileSystemStorage::kBlockEndRecord});

    if (m_HeaderLast)
    {
        if (!m_DataFile.Seek((SInt64)(m_DataStart + m_StoredBytes), kBeginning) || !WriteHeader(m_DataFile) ||
            !m_DataFile.Seek(0, kBeginning) ||
            !WriteSigAndHeaderOffset(m_DataFile, m_DataStart + m_StoredBytes))
            return false;
        return m_DataFile.Close();
    }

    FileAccessor archive;
    // The order matters: writing the signature sets m_DataStart, which WriteHeader uses to work
    // out where the data begins.
    if (!archive.Open(m_ArchivePath.c_str(), kWritePermission, kNoAutoBehavior) ||
        !WriteSigAndHeaderOffset(archive, 0) || !WriteHeader(archive) || !m_DataFile.Seek(0, kBeginning))
        return false;
    void* piece = ORVEX_MALLOC(kMemTempAlloc, kCopyPieceSize);
    if (piece == nullptr)
        return false;
    // Exactly the stored bytes: a read that fails or ends early would leave the archive cut short.
    UInt64 copied = 0;
    bool ok = true;
    while (ok && copied < m_StoredBytes)
    {
        const UInt64 want = std::min<UInt64>(kCopyPieceSize, m_StoredBytes - copied);
        UInt64 read = 0;
        ok = m_DataFile.Read(want, piece, &read) && read == want && WriteFully(archive, piece, read);
        copied += read;
    }
    ORVEX_FREE(kMemTempAlloc, piece);
    // The temporary file is closed before it is deleted, and it goes even when the copy failed.
    m_DataFile.Close();
    GetFileSystem().Delete((m_ArchivePath + ".tmp").c_str(), false);
    const bool closed = archive.Close();
    return ok && closed;
}

bool ArchiveFileSystemCreator::WriteHeader(FileAccessor& file)
{
    // The map keeps the items in byte order of their archive paths.
    UInt64 dataOffset = m_DataStart;
    // With the header in front, its full length must be known before it is written, because the
    // data offset is one of its own fields. With the header last, the data simply begins at
    // m_DataStart.
    if (!m_HeaderLast)
    {
        dataOffset = m_DataStart + kHeaderSize + 4 + 4 + 4;
        // An item takes 8 bytes of offset, 8 of size and 4 of flags, then its path and a zero:
        // "a/b" takes 24.
        for (const auto& item : m_Items)
            dataOffset += 20 + item.first.size() + 1;
        // A block record takes 8 bytes for its uncompressed offset and 16 for storage offset,
        // compression and flags. Any change to the fields written below must be matched in these
        // sums.
        if (!m_Items.empty())
            dataOffset += 24 * (UInt64)m_Blocks.size();
    }
    dynamic_array<UInt8> out(kMemTempAlloc);
    PutU32(out, ArchiveFileSystemStorage::kVersion);
    PutString(out, kVersionPattern);
    PutString(out, kEngineVersion);
    out.insert(out.end(), m_Hash, m_Hash + sizeof(m_Hash));
    PutU32(out, m_Checksum);
    PutU32(out, (UInt32)m_StoredBytes);
    PutU32(out, kHeaderSize);
    PutU32(out, (UInt32)dataOffset);
    PutU32(out, (UInt32)m_Items.size());
    for (const auto& item : m_Items)
    {
        PutU64(out, item.second.offset);
        PutU64(out, item.second.size);
        PutU32(out, item.second.flags);
        PutString(out, item.first);
    }
    // The count leaves out the closing record, though that record is written too: three blocks
    // give a count of 3 followed by 4 uncompressed offsets and 4 storage entries. With the closing
    // record alone, the count is 0 and no table follows.
    const UInt32 blockCount = m_Blocks.size() <= 1 ? 0 : (UInt32)m_Blocks.size() - 1;
    PutU32(out, blockCount);
    if (blockCount != 0)
    {
        for (const StorageBlock& block : m_Blocks)
            PutU64(out, block.uncompressedOffset);
        for (const StorageBlock& block : m_Blocks)
        {
            PutU64(out, block.storageOffset);
            PutU32(out, block.compression);
            PutU32(out, block.flags);
        }
    }
    return WriteFully(file, out.data(), out.size());
}

// A rough figure from counts alone: 1000000 bytes in 10 files with chunks of 100000 give 640 +
// 20480 + 1152 = 22272. The division drops a partial chunk, and chunkSize must not be zero.
UInt64 ArchiveFileSystemCreator::EstimateHeaderSize(UInt64 totalSize, UInt64 fileCount, UInt64 chunkSize)
{
    return (totalSize / chunkSize) * 64 + fileCount * 2048 + 1152;
}

// Rounds up to the next multiple: 13 with alignment 8 has remainder 5 and moves to 16, while 16
// stays. The alignment need not be a power of two but must not be zero.
void ArchiveFileSystemCreator::AlignIndexFilePos(UInt64& position, UInt64 alignment)
{
    const UInt64 remainder = position % alignment;
    if (remainder != 0)
        position += alignment - remainder;
}
