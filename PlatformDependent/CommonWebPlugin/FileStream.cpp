#include "PlatformDependent/CommonWebPlugin/FileStream.h"

#include "External/LZMA/LzmaSdk.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"
#include "PlatformDependent/CommonWebPlugin/FileStreamStorage.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <algorithm>
#include <cstring>


struct CLzmaDecHolder
{
    CLzmaDec state;
};

namespace
{
const char kDirectoryError[] = "Invalid Orvex Web File (Can't read Directory).";
const char kLockFileName[] = "__lock";

// The shared dictionary: one stream at a time reuses one permanent 8 MiB block.
void* LZMABuffer = nullptr;
volatile bool LZMABufferInUse = false;
Mutex LZMABufferLock;
// Folder names are tested and created as one step, so two streams never pick the same one.
Mutex s_OutputFolderLock;

void* SzAlloc(void*, size_t size)
{
    if (size == kLzmaSharedDictionarySize)
    {
        AutoLock lock(LZMABufferLock);
        if (!LZMABufferInUse)
        {
            if (LZMABuffer == nullptr)
                LZMABuffer = ORVEX_MALLOC_NULL(kMemFile, size);
            if (LZMABuffer != nullptr)
            {
                LZMABufferInUse = true;
                return LZMABuffer;
            }
        }
    }
    return ORVEX_MALLOC_NULL(kMemFile, size);
}

void SzFree(void*, void* address)
{
    if (address == nullptr)
        return;
    if (address == LZMABuffer)
    {
        __atomic_store_n(&LZMABufferInUse, false, __ATOMIC_RELEASE);
        return;
    }
    ORVEX_FREE(kMemFile, address);
}

ISzAlloc s_LzmaAlloc = {SzAlloc, SzFree};

RegisterRuntimeInitializeAndCleanup s_LZMACallbacks(nullptr, CleanupLZMASharedBuffer, 0);

UInt32 ReadBigEndian32(const UInt8* p)
{
    return ((UInt32)p[0] << 24) | ((UInt32)p[1] << 16) | ((UInt32)p[2] << 8) | (UInt32)p[3];
}

UInt32 ReadLittleEndian32(const UInt8* p)
{
    return (UInt32)p[0] | ((UInt32)p[1] << 8) | ((UInt32)p[2] << 16) | ((UInt32)p[3] << 24);
}
} // namespace

FileStreamCacheHooks& GetFileStreamCacheHooks()
{
    static FileStreamCacheHooks s_Hooks;
    return s_Hooks;
}

bool FileStream::IsSafeRelativeName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    size_t begin = 0;
    while (begin <= name.size())
    {
        size_t slash = name.find('/', begin);
        if (slash == std::string::npos)
            slash = name.size();
        const std::string part = name.substr(begin, slash - begin);
        if (part.empty() || part == "." || part == "..")
            return false;
        begin = slash + 1;
    }
    return true;
}

void CleanupLZMASharedBuffer()
{
    AutoLock lock(LZMABufferLock);
    if (LZMABuffer != nullptr && !LZMABufferInUse)
    {
        ORVEX_FREE(kMemFile, LZMABuffer);
        LZMABuffer = nullptr;
    }
}

FileStream::FileStream()
    : m_ExpectedCRC(0)
    , m_Crc(0)
    , m_OutputInMemory(false)
    , m_CurrentStorage(nullptr)
    , m_CurrentEntry(nullptr)
    , m_BytesWritten(0)
    , m_DirectoryParsed(false)
    , m_DirectoryIncomplete(false)
{
    m_DirectoryBuffer.reserve(1024);
}

FileStream::~FileStream()
{
    DeleteOutput();
}

void FileStream::AddFile(const std::string& name, UInt32 start, UInt32 end)
{
    Data data;
    data.name = name;
    data.end = end;
    data.start = start;
    m_Directory.push_back(data);
}

bool FileStream::ParseDirectoryHeaders(const UInt8* data, size_t length)
{
    AutoLock lock(m_Mutex);
    m_Directory.clear();
    m_DirectoryIncomplete = true;
    if (length < 4)
    {
        m_Error = kDirectoryError;
        return false;
    }
    const UInt32 count = ReadBigEndian32(data);
    const UInt8* cursor = data + 4;
    const UInt8* end = data + length;
    for (UInt32 i = 0; i < count; ++i)
    {
        const UInt8* zero = (const UInt8*)memchr(cursor, 0, end - cursor);
        if (zero == nullptr || end - (zero + 1) < 8)
        {
            m_Directory.clear();
            m_Error = kDirectoryError;
            return false;
        }
        const std::string name((const char*)cursor, zero - cursor);
        const UInt32 offset = ReadBigEndian32(zero + 1);
        const UInt32 size = ReadBigEndian32(zero + 5);
        cursor = zero + 9;
        if (!IsSafeRelativeName(name) || (UInt64)offset + size > 0xFFFFFFFFull)
        {
            m_Directory.clear();
            m_DirectoryIncomplete = false;
            m_Error = kDirectoryError;
            return false;
        }
        AddFile(name, offset, offset + size);
    }
    // Files lie after the directory, inside the payload, without overlapping one another.
    const UInt64 directoryEnd = cursor - data;
    const UInt64 payloadEnd = GetTotalSize();
    std::vector<std::pair<UInt32, UInt32>> ranges;
    for (const Data& file : m_Directory)
        ranges.push_back(std::make_pair(file.start, file.end));
    std::sort(ranges.begin(), ranges.end());
    UInt64 previousEnd = directoryEnd;
    for (const std::pair<UInt32, UInt32>& range : ranges)
    {
        if (range.first < previousEnd || range.second > payloadEnd)
        {
            m_Directory.clear();
            m_DirectoryIncomplete = false;
            m_Error = kDirectoryError;
            return false;
        }
        previousEnd = range.second;
    }
    m_DirectoryIncomplete = false;
    return true;
}

FileStream::Data* FileStream::Find(const std::string& name)
{
    for (Data& file : m_Directory)
        if (file.name == name && !file.path.empty())
            return &file;
    return nullptr;
}

void FileStream::BeginCrcCheck()
{
    if (m_ExpectedCRC != 0)
        m_Crc = CRCBegin();
}

void FileStream::ContinueCrcCheck(const UInt8* data, size_t count)
{
    if (m_ExpectedCRC != 0)
        m_Crc = CRCFeed(m_Crc, data, count);
}

bool FileStream::FinishCrcCheck()
{
    if (m_ExpectedCRC == 0)
        return true;
    const UInt32 computed = CRCDone(m_Crc);
    if (computed == m_ExpectedCRC)
        return true;
    m_Error = Format("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                     m_ExpectedCRC, computed);
    return false;
}

std::string FileStream::CreateTempOutputDirectory(const std::string& base) const
{
    AutoLock lock(s_OutputFolderLock);
    if (!m_Directory.empty())
    {
        const std::string component = GetLastPathNameComponent(m_Directory[0].name);
        if (component.find("CAB-") != std::string::npos || component.find("BuildPlayer-") != std::string::npos ||
            component.find("CustomAssetBundle-") != std::string::npos)
        {
            const std::string candidate = base + component;
            if (!IsPathCreated(candidate) && GetFileSystem().CreatePath(candidate.c_str()) &&
                IsDirectoryCreated(candidate))
                return candidate;
        }
    }
    const std::string stem = AppendPathName(base, "OrvexWebStream-");
    for (int i = 1; i <= 9999; ++i)
    {
        const std::string candidate = stem + Format("%d", i);
        if (!IsPathCreated(candidate) && GetFileSystem().CreatePath(candidate.c_str()) &&
            IsDirectoryCreated(candidate))
            return candidate;
    }
    return std::string();
}

bool FileStream::PrepareMemoryFolder()
{
    GetFileSystem().MountMemoryFileSystem();
    m_OutputFolder = CreateTempOutputDirectory(kMemoryFileSystemMountPoint);
    if (m_OutputFolder.empty())
    {
        m_Error = "Couldn't create cache directory!";
        return false;
    }
    m_OutputInMemory = GetFileSystem().GetMemoryFileSystem() != nullptr;
    return true;
}

bool FileStream::PrepareDiskCacheFolder()
{
    const FileStreamCacheHooks& hooks = GetFileStreamCacheHooks();
    m_OutputFolder = hooks.getTempFolder != nullptr ? hooks.getTempFolder() : std::string();
    Cache* cache = hooks.getCurrentCache != nullptr ? hooks.getCurrentCache() : nullptr;
    if (m_OutputFolder.empty() || cache == nullptr)
    {
        m_Error = "Couldn't create cache directory!";
        return false;
    }
    // Sizes are bounded by kMaxWebStreamPayload, so the cache's 32-bit request holds them.
    if (!hooks.makeRoom(*cache, (UInt32)std::min<UInt64>(GetTotalSize(), kMaxWebStreamPayload)))
    {
        m_Error = "Not enough space in cache to write file.";
        return false;
    }
    if (!CreateDirectory(m_OutputFolder))
    {
        m_Error = "Couldn't create cache directory!";
        return false;
    }
    return true;
}

bool FileStream::MoveOutputIntoCache(const std::string& url, const Hash128& hash)
{
    const FileStreamCacheHooks& hooks = GetFileStreamCacheHooks();
    Cache* cache = hooks.getCurrentCache != nullptr ? hooks.getCurrentCache() : nullptr;
    if (cache == nullptr)
    {
        m_Error = "Couldn't move cache data into place.";
        return false;
    }
    hooks.getFolder(*cache, "", true);
    std::vector<std::string> names;
    for (const Data& file : m_Directory)
        names.push_back(file.name);
    const int infoBytes = hooks.writeInfoFile(m_OutputFolder, names);
    if (infoBytes == 0)
    {
        m_Error = "Couldn't write cache header file.";
        return false;
    }
    m_BytesWritten += (UInt32)infoBytes;
    const std::string target = hooks.getFolder(*cache, hooks.urlToPath(*cache, url, hash), false);
    if (target.empty())
    {
        m_Error = "Couldn't move cache data into place.";
        return false;
    }
    if (IsPathCreated(target) && !DeleteFileOrDirectory(target))
    {
        m_Error = "Couldn't remove existing cached file.";
        return false;
    }
    m_LockFile.Close();
    DeleteFile(AppendPathName(m_OutputFolder, kLockFileName));
    if (!hooks.moveTempFolder(m_OutputFolder, target))
    {
        m_Error = "Couldn't move cache data into place.";
        return false;
    }
    printf_console("%s cached to %s\n", url.c_str(), target.c_str());
    // Bytes written counts in 32 bits; the index keeps 64.
    hooks.addToCache(*cache, target, (SInt64)m_BytesWritten);
    return true;
}

void FileStream::DeleteOutput()
{
    if (m_CurrentStorage != nullptr)
    {
        FreeFileStreamStorage(m_CurrentStorage, m_CurrentEntry->end - m_CurrentEntry->start);
        m_CurrentStorage = nullptr;
    }
    if (m_OutputFolder.empty() || !IsPathCreated(m_OutputFolder))
        return;
    m_CurrentFile.Close();
    m_LockFile.Close();
    GetFileSystem().Delete(m_OutputFolder.c_str(), true);
    m_OutputFolder.clear();
}

void FileStream::ProcessPayload(const UInt8* data, UInt32 count, UInt64 position, UInt64 totalSize,
                                bool limitToTotal)
{
    if (!m_DirectoryParsed)
    {
        m_DirectoryBuffer.insert(m_DirectoryBuffer.end(), data, data + count);
        const bool hadError = !m_Error.empty();
        if (!ParseDirectoryHeaders(m_DirectoryBuffer.data(), m_DirectoryBuffer.size()))
        {
            // Only a directory still arriving is retried; a malformed one stays an error.
            if (!hadError && m_DirectoryIncomplete)
                m_Error.clear();
            return;
        }
        m_DirectoryParsed = true;
        std::vector<UInt8>().swap(m_DirectoryBuffer);
        m_StreamOrder.clear();
        for (Data& file : m_Directory)
            m_StreamOrder.push_back(&file);
        std::stable_sort(m_StreamOrder.begin(), m_StreamOrder.end(), [](const Data* a, const Data* b)
                         { return a->start != b->start ? a->start < b->start : a->end < b->end; });
        if (!PrepareData())
            return;
        SetFileFlags(m_OutputFolder, 3, 3);
        if (m_LockFile.Open(AppendPathName(m_OutputFolder, kLockFileName), File::kWritePermission))
            m_LockFile.Lock(File::kExclusive, false);
        BeginCrcCheck();
    }

    const UInt64 P = position;
    UInt64 L = count;
    if (limitToTotal)
        L = P >= totalSize ? 0 : std::min<UInt64>(L, totalSize - P);

    bool again = true;
    while (again && m_Error.empty())
    {
        again = false;
        bool closed = false;
        for (Data* entry : m_StreamOrder)
        {
            Data& file = *entry;
            if (!m_Error.empty())
                break;
            // Written whole already (a piece that reaches back into it writes nothing again).
            if (!file.path.empty() || !(file.start <= P + L && P < file.end))
                continue;
            // A file that only begins where the piece ends gets nothing from it: opened now, it
            // would hold back an entry listed after it that the piece does reach.
            if (file.start == P + L && file.end > file.start)
                continue;
            if (file.name != m_CurrentFileName)
            {
                if (!m_CurrentFileName.empty())
                {
                    again = true;
                    continue;
                }
                if (!m_CurrentFile.Open(AppendPathName(m_OutputFolder, file.name), File::kWritePermission))
                {
                    m_Error = "Couldn't open the cache file!";
                    continue;
                }
                m_CurrentFileName = file.name;
                m_CurrentEntry = &file;
                const UInt32 size = file.end - file.start;
                if (!m_OutputInMemory)
                    m_CurrentFile.SetFileLength((int)size); // sized once, not copied as it grows
                else if (size != 0 && (m_CurrentStorage = AllocateFileStreamStorage(size)) == nullptr)
                {
                    m_Error = "Couldn't write to the cache file!";
                    continue;
                }
            }
            const UInt64 fileOffset = P > file.start ? P - file.start : 0;
            const UInt64 pieceOffset = file.start > P ? file.start - P : 0;
            const UInt64 length = std::min<UInt64>(L - pieceOffset, (UInt64)(file.end - file.start) - fileOffset);
            const UInt8* source = data + pieceOffset;
            if (length > 0 && m_OutputInMemory)
            {
                // The decoder may have written these bytes in place already.
                if (m_CurrentStorage + fileOffset != source)
                    memcpy(m_CurrentStorage + fileOffset, source, (size_t)length);
            }
            else if (length > 0 && !m_CurrentFile.Write((int)fileOffset, source, (int)length))
            {
                m_Error = "Couldn't write to the cache file!";
                continue;
            }
            m_BytesWritten += (UInt32)length;
            ContinueCrcCheck(source, (size_t)length);
            if (fileOffset + length >= (UInt64)(file.end - file.start))
            {
                const std::string path = AppendPathName(m_OutputFolder, file.name);
                // The node stays open for writing until the content is in place, so nobody reads
                // the file half-written.
                if (m_CurrentStorage != nullptr)
                {
                    const UInt32 size = file.end - file.start;
                    GetFileSystem().GetMemoryFileSystem()->CreateFileFromData(path, m_CurrentStorage, size, true,
                                                                              GetFileStreamStorageRelease(size));
                    m_CurrentStorage = nullptr;
                }
                m_CurrentFile.Close();
                m_CurrentFileName.clear();
                m_CurrentEntry = nullptr;
                file.path = path;
                closed = true;
            }
        }
        // Another pass helps only an entry that waited for the open file to close: one that skipped
        // entries and closed nothing would write the same bytes again for ever (entries that
        // overlap).
        if (again && !closed)
            m_Error = kDirectoryError;
    }
}

UInt8* FileStream::GetOpenFileStorage(UInt64 position, UInt32* available) const
{
    if (m_CurrentStorage == nullptr || position < m_CurrentEntry->start || position >= m_CurrentEntry->end)
        return nullptr;
    *available = (UInt32)(m_CurrentEntry->end - position);
    return m_CurrentStorage + (position - m_CurrentEntry->start);
}

CompressedFileStream::CompressedFileStream()
    : m_DecoderReady(false)
    , m_Decoder(nullptr)
    , m_TotalSize(0)
    , m_ProcessedBytes(0)
    , m_OutputBuffer(nullptr)
    , m_PieceData(nullptr)
{
}

CompressedFileStream::~CompressedFileStream()
{
    FreeDecoder();
}

void CompressedFileStream::FreeDecoder()
{
    if (m_OutputBuffer != nullptr)
    {
        ORVEX_FREE(kMemFile, m_OutputBuffer);
        m_OutputBuffer = nullptr;
    }
    if (m_Decoder != nullptr)
    {
        LzmaDec_Free(&m_Decoder->state, &s_LzmaAlloc);
        ORVEX_DELETE(m_Decoder, kMemFile);
    }
    m_DecoderReady = false;
}

const UInt8* CompressedFileStream::Init(const UInt8* data, size_t* count)
{
    const size_t kHeaderSize = 13;
    if (*count < kHeaderSize)
    {
        m_Error = Format("Invalid Orvex Web File (LZMA header to short, got %d, needed %d).", (int)*count,
                         (int)kHeaderSize);
        return nullptr;
    }
    // All 64 bits of the size count: keeping the lower half would read a 5 GiB stream as 1 GiB and
    // decode on past its end. What 32-bit directory offsets cannot address is refused.
    UInt64 size = 0;
    for (int i = 0; i < 8; ++i)
        size |= (UInt64)data[5 + i] << (8 * i);
    if (size > kMaxWebStreamPayload)
    {
        m_Error = Format("Invalid Orvex Web File (Declared size %llu is larger than a stream can hold).",
                         (unsigned long long)size);
        return nullptr;
    }
    // The decoder allocates the declared dictionary at once. One larger than the whole output is
    // never filled, so it shrinks to the output (not below the shared block); what remains must
    // still be a size a stream may allocate.
    UInt8 props[LZMA_PROPS_SIZE];
    memcpy(props, data, LZMA_PROPS_SIZE);
    const UInt32 declaredDictionary = ReadLittleEndian32(props + 1);
    UInt32 dictionary = declaredDictionary;
    if (dictionary > kLzmaSharedDictionarySize && dictionary > size)
        dictionary = (UInt32)std::max<UInt64>(size, kLzmaSharedDictionarySize);
    if (dictionary > kMaxLzmaDictionarySize)
    {
        m_Error = Format("Invalid Orvex Web File (LZMA dictionary of %u bytes is larger than a stream may use).",
                         declaredDictionary);
        return nullptr;
    }
    for (int i = 0; i < 4; ++i)
        props[1 + i] = (UInt8)(dictionary >> (8 * i));
    if (m_Decoder == nullptr)
    {
        m_Decoder = ORVEX_NEW(CLzmaDecHolder, kMemFile);
        LzmaDec_Construct(&m_Decoder->state);
    }
    const int result = LzmaDec_Allocate(&m_Decoder->state, props, LZMA_PROPS_SIZE, &s_LzmaAlloc);
    if (result != 0)
    {
        m_Error = Format("Invalid Orvex Web File (Couldn't Decode LZMA Header, Error %d, props: "
                         "%02x%02x%02x%02x%02x)",
                         result, data[0], data[1], data[2], data[3], data[4]);
        return nullptr;
    }
    LzmaDec_Init(&m_Decoder->state);
    m_TotalSize = size;
    m_OutputBuffer = (UInt8*)ORVEX_MALLOC_NULL(kMemFile, kFileStreamPieceSize);
    if (m_OutputBuffer == nullptr)
        return nullptr;
    m_DecoderReady = true;
    *count -= kHeaderSize;
    return data + kHeaderSize;
}

void CompressedFileStream::Feed(const UInt8* data, size_t count)
{
    if (!m_Error.empty())
        return;
    if (!m_DecoderReady)
    {
        data = Init(data, &count);
        if (!m_DecoderReady)
            return;
    }
    Decompress(data, count);
}

void CompressedFileStream::Decompress(const UInt8* data, size_t count)
{
    while (m_Error.empty())
    {
        SizeT outSize = kFileStreamPieceSize;
        ELzmaFinishMode mode = LZMA_FINISH_ANY;
        const UInt64 remaining = m_TotalSize - m_ProcessedBytes;
        if (remaining < outSize)
        {
            outSize = remaining;
            mode = LZMA_FINISH_END;
        }
        // Inside an open in-memory file the bytes are decoded straight into its storage.
        UInt8* output = m_OutputBuffer;
        UInt32 available = 0;
        if (UInt8* storage = GetOpenFileStorage(m_ProcessedBytes, &available))
        {
            output = storage;
            if (available < outSize)
            {
                outSize = available;
                mode = LZMA_FINISH_ANY;
            }
        }
        SizeT inSize = count;
        ELzmaStatus status;
        const int result = LzmaDec_DecodeToBuf(&m_Decoder->state, output, &outSize, data, &inSize, mode, &status);
        if (result != 0)
        {
            m_Error = "Invalid Orvex Web File (Decompression Failure).";
            return;
        }
        if (outSize == 0)
            return;
        data += inSize;
        count -= inSize;
        m_PieceData = output;
        ProcessDecompressedData((UInt32)outSize);
        __atomic_store_n(&m_ProcessedBytes, m_ProcessedBytes + (UInt32)outSize, __ATOMIC_RELEASE);
    }
}

void CompressedFileStream::Finish()
{
    FreeDecoder();
}

CompressedFileStreamMemory::~CompressedFileStreamMemory() {}

void CompressedFileStreamMemory::ProcessDecompressedData(UInt32 count)
{
    ProcessPayload(m_PieceData, count, m_ProcessedBytes, m_TotalSize, true);
}

void CompressedFileStreamMemory::Finish()
{
    if (!m_Error.empty())
        return;
    // A payload that ended before its directory is no container, not an empty one.
    if (!m_DirectoryParsed)
        m_Error = kDirectoryError;
    else if (FinishCrcCheck() && MoveFilesToCachePath())
        CompressedFileStream::Finish();
}

UncompressedFileStream::UncompressedFileStream()
    : m_TotalSize(0)
    , m_ProcessedBytes(0)
{
}

UncompressedFileStream::~UncompressedFileStream() {}

void UncompressedFileStream::Feed(const UInt8* data, size_t count)
{
    if (m_ProcessedBytes > m_TotalSize)
    {
        ErrorString(Format("Processing more than expected, %llu < %llu", (unsigned long long)m_ProcessedBytes,
                           (unsigned long long)m_TotalSize));
        return;
    }
    while (count > 0 && m_Error.empty())
    {
        const UInt32 slice = (UInt32)std::min<size_t>(count, kFileStreamPieceSize);
        ProcessPayload(data, slice, m_ProcessedBytes, m_TotalSize, false);
        __atomic_store_n(&m_ProcessedBytes, m_ProcessedBytes + slice, __ATOMIC_RELEASE);
        data += slice;
        count -= slice;
    }
}

void UncompressedFileStream::Finish()
{
    if (!m_Error.empty())
        return;
    if (!m_DirectoryParsed)
        m_Error = kDirectoryError;
    else if (FinishCrcCheck())
        MoveFilesToCachePath();
}
