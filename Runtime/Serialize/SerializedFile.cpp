/*
 * Parses a serialized file's header and metadata into tables of types, objects, script types and
 * external files, then reads single objects on request. InitializeRead takes over the source and
 * leads through FinalizeInit to ReadHeader, which settles the byte order, has ReadMetadata fill
 * the tables, and finally patches old script references and class ids. Lookups by id go through
 * Find, which needs the object table in ascending id order. ReadObject picks a tolerant read
 * guided by the stored type tree or a straight streamed read, depending on a layout comparison
 * kept in the type entry.
 */
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/File.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <algorithm>
#include <cstring>

const char* const kOrvexTextMagicString = "%YAML 1.1";
const char* const kSerializedFileEngineVersion = "5.0.0b18";
const char* const kAssetBundleVersionNumber = "2";

namespace
{
const SInt64 kBuiltinTerrainScriptLocalID = 12000;
const char* const kBuiltinResourcesPath = "library/orvex default resources";

// The header's words are big-endian whatever byte order the rest of the file uses: bytes 0, 0, 1,
// 2 give 258.
UInt32 ReadBigEndian32(const UInt8* bytes)
{
    return ((UInt32)bytes[0] << 24) | ((UInt32)bytes[1] << 16) | ((UInt32)bytes[2] << 8) | (UInt32)bytes[3];
}

// The version rule for files without type trees.
bool IsEngineVersionAccepted(const std::string& version)
{
    if (version == kSerializedFileEngineVersion)
        return true;
    const size_t lineBreak = version.find('\n');
    // In this second form only the text after the first line break counts, and it must equal the
    // bundle version exactly.
    return lineBreak != std::string::npos &&
           version.compare(lineBreak + 1, std::string::npos, kAssetBundleVersionNumber) == 0;
}

// A cursor over the metadata block: every read is checked against the block's end, and the first
// one that does not fit fails the whole parse.
template <bool kSwap> struct MetadataCursor
{
    const UInt8* start;
    const UInt8* cursor;
    const UInt8* end;
    bool ok;

    template <class T> bool Read(T& value)
    {
        // A failed read yields a zero value and leaves the cursor where it is, and later reads
        // fail too. Callers can therefore chain several reads and test ok once at the end.
        if (!ok || (size_t)(end - cursor) < sizeof(T))
        {
            ok = false;
            value = T();
            return false;
        }
        memcpy(&value, cursor, sizeof(T));
        cursor += sizeof(T);
        if (kSwap)
            SwapEndianBytes(&value, sizeof(T));
        return true;
    }
    // Four 32-bit words, each in the file's byte order.
    bool Read(UInt32 (&words)[4])
    {
        // Read word by word so that each is swapped on its own; swapping all 16 bytes at once
        // would also reverse the order of the words.
        for (int i = 0; i < 4; ++i)
            Read(words[i]);
        return ok;
    }
    bool Read(Hash128& hash) { return Read(hash.hashData.u32); }
    bool ReadString(std::string& text)
    {
        if (ok && !::ReadString(text, cursor, end))
            ok = false;
        return ok;
    }
    void Align()
    {
        // Padding is counted from the start of the metadata block, not from the start of the file.
        if (ok)
            Read4Alignment(start, cursor, end);
    }
    size_t BytesLeft() const { return ok ? (size_t)(end - cursor) : 0; }
    // A count from the file: refused when negative or when the bytes left cannot hold that many
    // entries of at least minimumEntrySize bytes.
    bool ReadCount(SInt32& count, size_t minimumEntrySize)
    {
        if (!Read(count))
            return false;
        // Callers size their tables from this count, so the test also bounds their allocations by
        // the metadata's real length. The product is taken in 64 bits and cannot wrap: 1000
        // entries of 20 bytes need 20000 bytes left.
        if (count < 0 || (UInt64)count * minimumEntrySize > BytesLeft())
            ok = false;
        return ok;
    }
};

bool ObjectInfoLess(const std::pair<SInt64, SerializedFile::ObjectInfo>& entry, SInt64 id)
{
    return entry.first < id;
}
} // namespace

// Only logs. The object keeps whatever was read, and loading goes on.
void OutOfBoundsReadingError(int classID, UInt32 expected, UInt32 read)
{
    if (classID == kVudiDoverezorClassID)
        ErrorString(Format("A script behaviour has a different serialization layout when loading. (Read %d "
                           "bytes but expected %d bytes)\nDid you #ifdef ORVEX_EDITOR a section of your "
                           "serialized properties in any of your scripts?",
                           (int)read, (int)expected));
    else
        ErrorString(
            Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d "
                   "bytes)",
                   Object::ClassIDToString(classID).c_str(), (int)read, (int)expected));
}

bool IsAcceptedBuildTargetPlatform(SInt32 platform)
{
    static const SInt32 kAccepted[] = {2, 3, 4, 5, 6, 7, 14, 17, 19, 21, 24, 25, 27};
    for (SInt32 accepted : kAccepted)
    {
        if (platform == accepted)
            return true;
    }
    return false;
}

bool IsSerializedFileTextFile(const std::string& path)
{
    const size_t length = strlen(kOrvexTextMagicString);
    char buffer[16] = {};
    // The length is tested first, so a file shorter than the nine magic characters is simply not
    // text.
    if (GetFileLength(path) < (int)length || !ReadFromFile(path, buffer, 0, (int)length))
        return false;
    return memcmp(buffer, kOrvexTextMagicString, length) == 0;
}

void Read4Alignment(const UInt8* start, const UInt8*& cursor, const UInt8* end)
{
    // Five bytes in, 5 & 3 is 1 and the pad is 3, giving 8. The outer mask turns a pad of 4 into 0
    // when the cursor is already aligned.
    const size_t pad = (4 - ((size_t)(cursor - start) & 3)) & 3;
    // When the padding does not fit, the cursor stops at the end, so the next read fails its own
    // length check instead of starting past the block.
    cursor = pad <= (size_t)(end - cursor) ? cursor + pad : end;
}

void Write4Alignment(dynamic_array<UInt8, 16>& data)
{
    while (data.size() % 4 != 0)
        data.push_back(0);
}

int RemapClassIDToNewClassID(int classID)
{
    switch (classID)
    {
    case 241:
        return 240;
    case 243:
        return 273;
    case 245:
        return 272;
    case 1012:
        return 1011;
    default:
        return classID;
    }
}

int RemapVudiDoverezorToBuiltinClassID(const FileIdentifier& file, SInt64 localID)
{
    // Returns -1 for "no remapping"; both the local id and the file have to match.
    if (localID != kBuiltinTerrainScriptLocalID)
        return -1;
    // Either the guid or the path identifies the file. Metadata before version 5 stores no guid,
    // so there the path is what can match.
    const bool builtinGUID =
        file.guid.data[0] == 0 && file.guid.data[1] == 0 && file.guid.data[2] == 14 && file.guid.data[3] == 0;
    return builtinGUID || file.pathName == kBuiltinResourcesPath ? kTerrainClassID : -1;
}

// ---------------------------------------------------------------------------------------------
// Type entries

SerializedFile::Type::Type()
    : m_OldType(nullptr)
    , m_Equals(-1)
{
    m_ScriptID.Reset();
    m_OldTypeHash.Reset();
}

SerializedFile::Type::~Type()
{
    ORVEX_DELETE(m_OldType, kMemSerialization);
}

// Takes ownership of the tree and frees the one held before, so the tree already held must not be
// passed in again.
void SerializedFile::Type::SetOldType(TypeTree* tree)
{
    ORVEX_DELETE(m_OldType, kMemSerialization);
    m_OldType = tree;
}

void SerializedFile::Type::CompareAgainstNewType(const TypeTree* tree)
{
    // 0 means the stored layout can be read straight through and 1 means it can not; -1, set by
    // the constructor, means not compared yet. A missing tree on either side counts as different.
    m_Equals = (m_OldType != nullptr && tree != nullptr &&
                IsStreamedBinaryCompatible(m_OldType->Root(), tree->Root()))
                   ? 0
                   : 1;
}

// ---------------------------------------------------------------------------------------------
// Life and opening

SerializedFile::SerializedFile()
    : m_ScriptTypes(
          ORVEX_NEW(dynamic_array<LocalSerializedObjectIdentifier>, kMemSerialization)(kMemSerialization))
    , m_ReadOffset(0)
    , m_ReadEndOffset(0)
    , m_Version(0)
    , m_FileEndianess(0)
    , m_IsDirty(false)
    , m_OpenedAsStream(false)
    , m_EnableTypeTree(false)
    , m_Options(0)
    , m_TargetPlatform(-2)
    , m_ObjectMemoryLabel(kMemBaseObject)
    , m_ReadFile(nullptr)
    , m_RefCount(1)
{
}

// The file owns its source, the resource images handed to InitializeRead and the script type
// table.
SerializedFile::~SerializedFile()
{
    ORVEX_DELETE(m_ReadFile, kMemFile);
    for (int i = 0; i < ResourceImageGroup::kImageCount; ++i)
        ORVEX_DELETE(m_ResourceImageGroup.resourceImages[i], kMemResource);
    ORVEX_DELETE(m_ScriptTypes, kMemSerialization);
}

void SerializedFile::Retain()
{
    // Relaxed order is enough because the caller already holds a reference, so the count can not
    // reach zero meanwhile. The constructor starts it at 1 for the creator.
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void SerializedFile::Release()
{
    // fetch_sub returns the value before the decrement, so 1 marks the last reference.
    // Acquire-release order makes the other threads' work on the file visible before it is
    // deleted.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        SerializedFile* self = this;
        ORVEX_DELETE(self, kMemSerialization);
    }
}

bool SerializedFile::InitializeRead(const std::string& path, const ResourceImageGroup& resourceImages,
                                    size_t cacheSize, size_t cacheCount, int options, UInt32 readOffset,
                                    SInt64 readEndOffset)
{
    CacheReaderBase* source = ORVEX_NEW(FileCacherRead, kMemFile)(path, cacheSize, cacheCount);
    return InitializeRead(source, resourceImages, options, readOffset, readEndOffset);
}

// The file owns the source from here on, even when the header is refused. A negative readEndOffset
// means up to the end of the source.
bool SerializedFile::InitializeRead(CacheReaderBase* source, const ResourceImageGroup& resourceImages,
                                    int options, UInt32 readOffset, SInt64 readEndOffset)
{
    ORVEX_DELETE(m_ReadFile, kMemFile);
    m_ReadFile = source;
    m_ReadOffset = readOffset;
    const UInt64 length = m_ReadFile != nullptr ? (UInt64)m_ReadFile->GetFileLength() : 0;
    // The range can never reach past the source itself.
    m_ReadEndOffset = readEndOffset < 0 ? length : std::min<UInt64>((UInt64)readEndOffset, length);
    m_ResourceImageGroup = resourceImages;
    return FinalizeInit(options);
}

bool SerializedFile::FinalizeInit(int options)
{
    m_Options = options | kTransferFromSerializedFile;
    // Provisional: ReadHeader replaces it with the byte order stored in the file, so the option
    // decides only when there is no source. Having no source counts as success and leaves the
    // tables empty.
    m_FileEndianess = (options & kTransferSwapBytes) != 0 ? 1 : 0;
    return m_ReadFile == nullptr || ReadHeader();
}

std::string SerializedFile::GetPathName() const
{
    return m_ReadFile != nullptr ? m_ReadFile->GetPathName() : std::string();
}

void SerializedFile::AddExternalRef(const FileIdentifier& file)
{
    m_Externals.push_back(file);
}

// ---------------------------------------------------------------------------------------------
// Header and metadata

bool SerializedFile::ReadHeader()
{
    const std::string path = GetPathName();
    // Refusals of outside data are errors the caller can see in the log; the file stays closed.
    auto refuse = [&path](const char* reason)
    {
        ErrorString(Format("The serialized file '%s' can not be read: %s.", path.c_str(), reason));
        return false;
    };

    // Summed in 64 bits, since a large read offset could wrap a 32-bit sum and pass the test.
    if ((UInt64)m_ReadOffset + kSerializedFileHeaderSize > m_ReadEndOffset)
        return refuse("shorter than its header");
    UInt8 header[kSerializedFileHeaderSize];
    m_ReadFile->DirectRead(header, m_ReadOffset, sizeof(header));
    const UInt32 metadataSize = ReadBigEndian32(header + 0);
    const UInt32 fileSize = ReadBigEndian32(header + 4);
    const UInt32 version = ReadBigEndian32(header + 8);
    const UInt32 dataOffset = ReadBigEndian32(header + 12);
    if (metadataSize == 0xFFFFFFFFu || version == 1 || version > kSerializedFileNewestVersion)
        return refuse("unsupported header");
    // Set before the metadata is parsed, because ReadMetadata takes its version from this member.
    m_Version = version;

    // Sizes in the header count from the file's start, while the source may hold the file further
    // in: 1000 bytes at read offset 4096 end at 5096.
    const UInt64 fileEnd = (UInt64)m_ReadOffset + fileSize;
    UInt64 metadataPosition = 0; // from the source's start
    UInt64 metadataLength = 0;
    UInt64 dataStart = 0; // from the file's start
    UInt64 dataEnd = 0;
    UInt8 endianess = 0;
    // From version 9 on, the metadata follows the header, the byte order is a header byte, and
    // object offsets count from dataOffset. Older files keep the metadata at their tail, with the
    // byte order as its first byte, and count object offsets from the file's start.
    if (version >= 9)
    {
        if (fileEnd > m_ReadEndOffset || dataOffset > fileSize)
            return refuse("header does not fit the file");
        if ((UInt64)kSerializedFileHeaderSize + metadataSize > fileSize)
            return refuse("metadata does not fit the file");
        endianess = header[16];
        metadataPosition = (UInt64)m_ReadOffset + kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        dataStart = dataOffset;
        dataEnd = fileSize;
    }
    else
    {
        // An empty block is refused because it must hold at least the byte order, and metadataSize
        // - 1 below would wrap.
        if (metadataSize == 0 || fileEnd > m_ReadEndOffset || metadataSize > fileSize)
            return refuse("metadata does not fit the file");
        // With fileSize 1000 and metadataSize 200, the byte order is at 800, the metadata takes
        // the 199 bytes from 801, and object data must end by 800.
        const UInt64 at = (UInt64)m_ReadOffset + (fileSize - metadataSize);
        m_ReadFile->DirectRead(&endianess, (size_t)at, 1);
        metadataPosition = at + 1;
        metadataLength = metadataSize - 1;
        dataStart = 0;
        dataEnd = fileSize - metadataSize;
    }
    if (endianess > 1)
        return refuse("unknown byte order");
    m_FileEndianess = endianess;

    dynamic_array<UInt8> metadata(kMemSerialization);
    metadata.resize_uninitialized((size_t)metadataLength);
    if (metadataLength > 0)
        m_ReadFile->DirectRead(metadata.data(), (size_t)metadataPosition, (size_t)metadataLength);
    const UInt8* begin = metadata.data();
    const UInt8* end = begin + metadata.size();
    const bool parsed = m_FileEndianess != 0 ? ReadMetadata<true>(begin, end, dataStart, dataEnd)
                                             : ReadMetadata<false>(begin, end, dataStart, dataEnd);
    if (!parsed)
        return false;

    // Must come before the remapping below, which finds an object's script through the
    // scriptTypeIndex filled in here.
    if (version <= 10 && !ExtractLegacyScriptReferences())
        return false;
    PatchRemapDeprecatedClasses();
    return true;
}

// Walks the block strictly in file order. Each section starts where the one before it ended, so
// even values that are not kept have to be read. dataOffset and dataEnd count from the file's
// start. On false the tables may be partly filled.
template <bool kSwap>
bool SerializedFile::ReadMetadata(const UInt8* begin, const UInt8* end, UInt64 dataOffset, UInt64 dataEnd)
{
    const std::string path = GetPathName();
    auto corrupted = [&path](const char* what)
    {
        ErrorString(Format("The serialized file '%s' is corrupted: %s.", path.c_str(), what));
        return false;
    };
    MetadataCursor<kSwap> in = {begin, begin, end, true};
    const UInt32 version = m_Version;

    if (version >= 7 && !in.ReadString(m_EngineVersion))
        return corrupted("metadata ends early");
    if (version >= 8)
    {
        UInt32 platform = 0;
        if (!in.Read(platform))
            return corrupted("metadata ends early");
        m_TargetPlatform = (SInt32)platform;
        if (!IsAcceptedBuildTargetPlatform(m_TargetPlatform))
        {
            ErrorString(
                Format("The file can not be loaded because it was created for another build target that is "
                       "not compatible with this platform.\nPlease make sure to build asset bundles using "
                       "the build target platform that it is used by.\nFile's Build target is: %d\n",
                       m_TargetPlatform));
            return false;
        }
    }

    // Types.
    if (version >= 13)
    {
        UInt8 enable = 0;
        SInt32 count = 0;
        in.Read(enable);
        // The smallest entry is a 4-byte type id and a 16-byte hash. The unchecked read of enable
        // above is covered too, as a failed cursor makes ReadCount fail.
        if (!in.ReadCount(count, 4 + 16))
            return corrupted("type count out of range");
        m_EnableTypeTree = enable != 0;
        for (SInt32 i = 0; i < count; ++i)
        {
            SInt32 typeID = 0;
            if (!in.Read(typeID))
                return corrupted("metadata ends early");
            // A repeated type id lands in the same entry, and its later tree replaces the earlier
            // one.
            Type& type = m_Types[typeID];
            if (IsTypeIDScript(typeID))
                in.Read(type.m_ScriptID);
            in.Read(type.m_OldTypeHash);
            if (!in.ok)
                return corrupted("metadata ends early");
            if (m_EnableTypeTree)
            {
                // Nobody owns the tree until SetOldType, so a failed read has to delete it here.
                TypeTree* tree = ORVEX_NEW(TypeTree, kMemSerialization)();
                if (!ReadTypeTree(*tree, in.cursor, in.end, (int)version, kSwap))
                {
                    ORVEX_DELETE(tree, kMemSerialization);
                    return corrupted("type tree does not fit its block");
                }
                type.SetOldType(tree);
            }
        }
    }
    else
    {
        SInt32 count = 0;
        if (!in.Read(count))
            return corrupted("metadata ends early");
        // A count of 0 or less: no types and no trees.
        m_EnableTypeTree = count > 0;
        // Before version 13 each type entry carries a tree, so the count alone tells whether the
        // file has trees.
        if (count > 0 && (UInt64)count * 8 > in.BytesLeft())
            return corrupted("type count out of range");
        for (SInt32 i = 0; i < count; ++i)
        {
            SInt32 classID = 0;
            if (!in.Read(classID))
                return corrupted("metadata ends early");
            TypeTree* tree = ORVEX_NEW(TypeTree, kMemSerialization)();
            if (!ReadTypeTree(*tree, in.cursor, in.end, (int)version, kSwap))
            {
                ORVEX_DELETE(tree, kMemSerialization);
                return corrupted("type tree does not fit its block");
            }
            m_Types[classID].SetOldType(tree);
        }
    }

    if (version >= 7 && version <= 13)
    {
        // Versions 7 to 13 hold one more word here; skipping it puts the cursor on the object
        // count. A failed read shows in the next ReadCount.
        SInt32 ignored = 0;
        in.Read(ignored);
    }

    // Objects.
    SInt32 objectCount = 0;
    // An entry is the id, 8 or 4 bytes, plus 16 bytes of offset, size, type id, class id and
    // script index: 24 or 20.
    if (!in.ReadCount(objectCount, version >= 14 ? 24 : 20))
        return corrupted("object count out of range");
    m_Objects.reserve((size_t)objectCount);
    for (SInt32 i = 0; i < objectCount; ++i)
    {
        SInt64 id = 0;
        if (version >= 14)
        {
            // Entries of 24 bytes keep the alignment, so only the first one can need padding.
            in.Align();
            in.Read(id);
        }
        else
        {
            SInt32 id32 = 0;
            in.Read(id32);
            // Widening keeps the sign: a stored -2 stays -2.
            id = id32;
        }
        ObjectInfo info;
        in.Read(info.byteStart);
        in.Read(info.byteSize);
        in.Read(info.typeID);
        in.Read(info.classID);
        if (HasScriptTypeIndex(version))
            in.Read(info.scriptTypeIndex);
        else
        {
            // The two bytes are there in either case and must be consumed, or the next entry would
            // be read from the wrong place.
            SInt16 unused = 0;
            in.Read(unused);
            info.scriptTypeIndex = -1;
        }
        if (!in.ok)
            return corrupted("metadata ends early");
        // With data at 4096, a stored byteStart of 256 becomes 4352, and from here on byteStart
        // counts from the file's start. Start and size each stay within 31 bits, so their sum
        // still fits 32 bits.
        const UInt64 start = (UInt64)info.byteStart + dataOffset;
        if (start > 0x7FFFFFFFu || info.byteSize > 0x7FFFFFFFu || start + info.byteSize > dataEnd)
            return corrupted("object data out of bounds");
        info.byteStart = (UInt32)start;
        m_Objects.push_back(std::make_pair(id, info));
    }

    // Without type trees the data can only be read with the current layout, so the version has to
    // match. Files with trees can be converted, and files without objects have nothing to misread;
    // the builtin resources option skips the test as well.
    if (!m_Objects.empty() && !m_EnableTypeTree && (m_Options & kTransferBuiltinResourcesFile) == 0 &&
        !IsEngineVersionAccepted(m_EngineVersion))
    {
        ErrorString(
            Format("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                   path.c_str(), kSerializedFileEngineVersion, m_EngineVersion.c_str()));
        return false;
    }

    // Script types.
    if (HasScriptTypeIndex(version))
    {
        SInt32 count = 0;
        // A 4-byte file index plus an id of 8 or 4 bytes.
        if (!in.ReadCount(count, version >= 14 ? 12 : 8))
            return corrupted("script type count out of range");
        m_ScriptTypes->resize_initialized((size_t)count);
        for (SInt32 i = 0; i < count; ++i)
        {
            LocalSerializedObjectIdentifier& script = (*m_ScriptTypes)[(size_t)i];
            in.Read(script.localSerializedFileIndex);
            if (version >= 14)
            {
                in.Align();
                in.Read(script.localIdentifierInFile);
            }
            else
            {
                SInt32 id32 = 0;
                in.Read(id32);
                script.localIdentifierInFile = id32;
            }
        }
        if (!in.ok)
            return corrupted("metadata ends early");
    }

    // External references.
    SInt32 externalCount = 0;
    // Each string takes at least one byte, and the guid and type take 16 + 4. That makes 1 + 20 +
    // 1 from version 6 on, 20 + 1 for version 5, and just the path before that.
    if (!in.ReadCount(externalCount, version >= 6 ? 22 : version >= 5 ? 21 : 1))
        return corrupted("external count out of range");
    m_Externals.resize((size_t)externalCount);
    for (SInt32 i = 0; i < externalCount; ++i)
    {
        FileIdentifier& file = m_Externals[(size_t)i];
        if (version >= 6)
        {
            // Read only to move the cursor to the guid.
            std::string dropped;
            in.ReadString(dropped);
        }
        if (version >= 5)
        {
            in.Read(file.guid.data);
            in.Read(file.type);
        }
        if (!in.ReadString(file.pathName))
            return corrupted("metadata ends early");
    }
    if (version >= 5)
    {
        std::string trailing;
        if (!in.ReadString(trailing))
            return corrupted("metadata ends early");
    }

    // Indices between the tables must lie inside them.
    for (const std::pair<SInt64, ObjectInfo>& entry : m_Objects)
    {
        // -1 means no script. The size is cast to a signed type so that -1 is not compared as a
        // huge unsigned number. GetProduceData and PatchRemapDeprecatedClasses index the table
        // without a range check and rely on this one.
        if (entry.second.scriptTypeIndex < -1 ||
            entry.second.scriptTypeIndex >= (SInt64)m_ScriptTypes->size())
            return corrupted("script type index out of range");
    }
    for (const LocalSerializedObjectIdentifier& script : *m_ScriptTypes)
    {
        // The upper bound is inclusive because index n stands for m_Externals[n - 1]: with 3
        // externals, 0 to 3 are accepted.
        if (script.localSerializedFileIndex < 0 || script.localSerializedFileIndex > externalCount)
            return corrupted("external index out of range");
    }
    return true;
}

// Rebuilds the script type table for files up to version 10 by finding m_Script in each script
// object's data. The offset comes from the stored type tree, so such an object without a tree
// fails the whole file. Every object gets its own entry, even when several share a script.
bool SerializedFile::ExtractLegacyScriptReferences()
{
    for (std::pair<SInt64, ObjectInfo>& entry : m_Objects)
    {
        ObjectInfo& info = entry.second;
        if (info.classID != kVudiDoverezorClassID)
            continue;
        TypeMap::const_iterator type = m_Types.find(info.typeID);
        if (type == m_Types.end() || type->second.m_OldType == nullptr)
        {
            ErrorString("Script extraction failure");
            return false;
        }
        // Every index is within the table built here (small files, 16-bit indices).
        if (m_ScriptTypes->size() >= 0x7FFF)
        {
            ErrorString("Script extraction failure");
            return false;
        }
        // Taken before the push, so it is the index of the entry about to be added.
        info.scriptTypeIndex = (SInt16)m_ScriptTypes->size();
        m_ScriptTypes->push_back(LocalSerializedObjectIdentifier());
        LocalSerializedObjectIdentifier& script = m_ScriptTypes->back();

        const TypeTree& tree = *type->second.m_OldType;
        UInt64 offset = 0;
        bool found = false;
        for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        {
            // A size of -1 means the length is not fixed, so the offsets of later fields are
            // unknown. Stopping leaves found false, and the file is refused below.
            if (child->m_ByteSize == -1)
                break;
            if (strcmp(child.Name(), "m_Script") == 0)
            {
                // The reference must lie inside the object's data.
                if (offset + 8 > info.byteSize)
                    break;
                SInt32 words[2];
                // Three offsets add up: the file within the source, the object within the file,
                // with the data offset already included, and the field within the object.
                m_ReadFile->DirectRead(words, (size_t)((UInt64)m_ReadOffset + info.byteStart + offset), 8);
                if (m_FileEndianess != 0)
                {
                    SwapEndianBytes(&words[0], 4);
                    SwapEndianBytes(&words[1], 4);
                }
                script.localSerializedFileIndex = words[0];
                script.localIdentifierInFile = words[1];
                found = true;
                break;
            }
            offset += (UInt64)child->m_ByteSize;
            // After a 4-byte field and an aligned 1-byte field the offset goes 4, 5, 8, so
            // m_Script would be read at 8.
            if (child->m_MetaFlag & kMetaAlignBytes)
                offset = (offset + 3) & ~(UInt64)3;
        }
        if (!found || script.localSerializedFileIndex < 0 ||
            script.localSerializedFileIndex > (SInt32)m_Externals.size())
        {
            ErrorString("Script extraction failure");
            return false;
        }
    }
    return true;
}

// Changes classID but leaves typeID alone, because typeID is the key to the stored type entry.
// ReadObject compares layouts only when the object's class equals typeID, so an object remapped
// from 241 to 240 does not trigger the comparison itself.
void SerializedFile::PatchRemapDeprecatedClasses()
{
    for (std::pair<SInt64, ObjectInfo>& entry : m_Objects)
    {
        ObjectInfo& info = entry.second;
        if (info.classID == kVudiDoverezorClassID && info.scriptTypeIndex >= 0)
        {
            const LocalSerializedObjectIdentifier& script = (*m_ScriptTypes)[(size_t)info.scriptTypeIndex];
            const SInt32 n = script.localSerializedFileIndex;
            // Index 0 has no entry in m_Externals, so only indices from 1 up are looked up, one
            // lower.
            if (n >= 1 && n <= (SInt32)m_Externals.size() &&
                RemapVudiDoverezorToBuiltinClassID(m_Externals[(size_t)(n - 1)],
                                                   script.localIdentifierInFile) == kTerrainClassID)
            {
                info.classID = kTerrainClassID;
                // Dropping the index makes GetProduceData report the object as having no script.
                info.scriptTypeIndex = -1;
            }
            continue;
        }
        info.classID = (SInt16)RemapClassIDToNewClassID(info.classID);
    }
}

// ---------------------------------------------------------------------------------------------
// Queries

const SerializedFile::ObjectInfo* SerializedFile::Find(SInt64 id) const
{
    // The hint is the index of the last hit plus one, so 0 means none yet. After a hit at index 5
    // it is 6, and entries 5 and 6 are tried, which catches repeated and sequential lookups
    // without a search. Threads may overwrite each other's hint harmlessly, since an entry is
    // returned only when its id matches.
    const size_t hint = __atomic_load_n(&m_FindHint, __ATOMIC_RELAXED);
    for (size_t i = hint > 0 ? hint - 1 : 0; i < hint + 1 && i < m_Objects.size(); ++i)
    {
        if (m_Objects[i].first == id)
        {
            __atomic_store_n(&m_FindHint, i + 1, __ATOMIC_RELAXED);
            return &m_Objects[i].second;
        }
    }
    // The binary search depends on m_Objects being in ascending id order.
    ObjectMap::const_iterator it = std::lower_bound(m_Objects.begin(), m_Objects.end(), id, ObjectInfoLess);
    if (it == m_Objects.end() || it->first != id)
        return nullptr;
    __atomic_store_n(&m_FindHint, (size_t)(it - m_Objects.begin()) + 1, __ATOMIC_RELAXED);
    return &it->second;
}

bool SerializedFile::IsAvailable(SInt64 id) const
{
    return Find(id) != nullptr;
}

int SerializedFile::GetClassID(SInt64 id) const
{
    const ObjectInfo* info = Find(id);
    AssertMsg(info != nullptr, "GetClassID of an object the file does not hold");
    return info != nullptr ? info->classID : -1;
}

// Counts from the file's start, so m_ReadOffset must be added to get a position in the source. An
// unknown id also gives 0; IsAvailable tells the cases apart.
UInt32 SerializedFile::GetByteStart(SInt64 id) const
{
    const ObjectInfo* info = Find(id);
    return info != nullptr ? info->byteStart : 0;
}

UInt32 SerializedFile::GetByteSize(SInt64 id) const
{
    const ObjectInfo* info = Find(id);
    return info != nullptr ? info->byteSize : 0;
}

// The tree stays owned by the type entry and must not be deleted by the caller. Null when the file
// has no trees or does not hold the id.
const TypeTree* SerializedFile::GetTypeTree(SInt64 id) const
{
    const ObjectInfo* info = Find(id);
    if (info == nullptr || !m_EnableTypeTree)
        return nullptr;
    TypeMap::const_iterator type = m_Types.find(info->typeID);
    return type != m_Types.end() ? type->second.m_OldType : nullptr;
}

// Appends to what out already holds, leaving out objects whose class is unregistered or has no
// factory.
void SerializedFile::GetAllFileIDs(dynamic_array<SInt64, 16>& out) const
{
    // Files hold runs of one class: the registry is asked once per run, not once per object.
    int lastClassID = 0;
    bool lastProducible = false;
    bool asked = false;
    out.reserve(out.size() + m_Objects.size());
    for (const std::pair<SInt64, ObjectInfo>& entry : m_Objects)
    {
        const int classID = entry.second.classID;
        // asked forces the first lookup; otherwise a first class id of 0 would match the initial
        // value and be skipped unasked.
        if (!asked || classID != lastClassID)
        {
            const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
            lastProducible = rtti != nullptr && rtti->factory != nullptr;
            lastClassID = classID;
            asked = true;
        }
        if (lastProducible)
            out.push_back(entry.first);
    }
}

void SerializedFile::GetAllFileIDsUnchecked(dynamic_array<SInt64, 16>* out) const
{
    for (const std::pair<SInt64, ObjectInfo>& entry : m_Objects)
        out->push_back(entry.first);
}

SInt64 SerializedFile::GetHighestID() const
{
    // Relies on the ascending order Find needs. An empty file gives 0.
    return m_Objects.empty() ? 0 : m_Objects.back().first;
}

// On false the output arguments are left untouched. A file index of -1 in scriptReference means
// the object has no script.
bool SerializedFile::GetProduceData(SInt64 id, int& classID, LocalSerializedObjectIdentifier& scriptReference,
                                    MemLabelId& label) const
{
    const ObjectInfo* info = Find(id);
    if (info == nullptr)
        return false;
    classID = info->classID;
    if (info->scriptTypeIndex < 0)
    {
        scriptReference.localSerializedFileIndex = -1;
        scriptReference.localIdentifierInFile = 0;
    }
    else
        scriptReference = (*m_ScriptTypes)[(size_t)info->scriptTypeIndex];
    label = m_ObjectMemoryLabel;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading an object

void SerializedFile::ReadObject(SInt64 id, ObjectCreationMode mode, bool isPersistent,
                                const TypeTree** oldType, bool* didChangeTypeTree, Object& object)
{
    if (didChangeTypeTree != nullptr)
        *didChangeTypeTree = false;
    // For an unknown id the object stays untouched and oldType is not written.
    const ObjectInfo* info = Find(id);
    if (info == nullptr)
        return;

    Type* type = nullptr;
    TypeMap::iterator found = m_Types.find(info->typeID);
    if (found != m_Types.end())
        type = &found->second;
    const TypeTree* storedTree = type != nullptr ? type->m_OldType : nullptr;

    // One layout comparison per type entry, kept for the file's life.
    if (m_EnableTypeTree && type != nullptr && type->m_Equals == -1 && object.GetClassID() == info->typeID)
    {
        // The tree of the live object is needed only for the comparison; the verdict is what stays
        // in the type entry.
        TypeTree current;
        GenerateTypeTree(object, current, m_Options | kTransferForLayoutComparison);
        type->CompareAgainstNewType(&current);
    }

    int flags = m_Options | kTransferLocalFileReferences;
    if (m_FileEndianess != 0)
        flags |= kTransferSwapBytes;
    if (mode == kObjectCreationDeferredRegistration)
        flags |= kTransferOnLoadingThread;

    object.SetIsPersistent(isPersistent);
    // A position in the source, as are the end values below, so end - start is the number of bytes
    // read.
    const size_t start = (size_t)((UInt64)m_ReadOffset + info->byteStart);

    // An m_Equals still at -1 also takes this path, so a layout that was never compared is not
    // assumed to match. Without a stored tree only the streamed reads remain.
    if (storedTree != nullptr && type->m_Equals != 0)
    {
        // Fields missing from the stored layout are not filled by the read, so the object is reset
        // first.
        object.Reset();
        SafeBinaryRead reader;
        CachedReader& cache = reader.Init(storedTree->Root(), (SInt64)start, (SInt64)info->byteSize, flags,
                                          object.GetMemoryLabel());
        cache.InitRead(*m_ReadFile, start, info->byteSize);
        object.VirtualRedirectTransfer(reader);
        const size_t end = cache.End();
        // Only reading too far is reported here, because a differing layout may rightly leave
        // stored bytes unread. The streamed reads below must end exactly: 88 bytes read of 100 is
        // an error there.
        if (end > start + info->byteSize)
            OutOfBoundsReadingError(info->classID, info->byteSize, (UInt32)(end - start));
        if (didChangeTypeTree != nullptr)
            *didChangeTypeTree = true;
    }
    else if (m_FileEndianess != 0)
    {
        StreamedBinaryRead<true> reader;
        CachedReader& cache = reader.Init(flags, nullptr, object.GetMemoryLabel());
        cache.InitRead(*m_ReadFile, start, info->byteSize);
        object.VirtualRedirectTransfer(reader);
        const size_t end = cache.End();
        if (end != start + info->byteSize)
            OutOfBoundsReadingError(info->classID, info->byteSize, (UInt32)(end - start));
    }
    else
    {
        StreamedBinaryRead<false> reader;
        CachedReader& cache = reader.Init(flags, nullptr, object.GetMemoryLabel());
        // Of the three paths, only this one, with neither byte swapping nor layout conversion,
        // gets the resource images.
        cache.InitResourceImages(m_ResourceImageGroup);
        cache.InitRead(*m_ReadFile, start, info->byteSize);
        object.VirtualRedirectTransfer(reader);
        const size_t end = cache.End();
        if (end != start + info->byteSize)
            OutOfBoundsReadingError(info->classID, info->byteSize, (UInt32)(end - start));
    }

    if (oldType != nullptr)
        *oldType = storedTree;
    // Done after the transfer, so nothing the transfer sets can replace these flags.
    if (m_Options & kTransferBuiltinResourcesFile)
        object.SetHideFlags(63);
}
