#pragma once

// One open serialized file: a 20-byte big-endian header, a metadata block (engine version,
// target platform, type table with optional type trees, object table, script types, references
// to other files) and the objects' data in the file's own byte order. Opening reads the header
// and the metadata into memory; objects are then listed, produced and read one at a time.
// Everything read from the file is checked against the block it comes from: a file that does
// not hold together does not open.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Types.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CacheReaderBase;
class Object;
class TypeTree;
enum ObjectCreationMode : int;
template <class T, size_t Align> class dynamic_array;

// The text form of a serialized file begins with this; the player cannot read it.
extern const char* const kOrvexTextMagicString;
// The engine version a file without type trees must carry, and the asset-bundle format number
// that may follow a line break instead.
extern const char* const kSerializedFileEngineVersion;
extern const char* const kAssetBundleVersionNumber;

enum
{
    kSerializedFileHeaderSize = 20,
    kSerializedFileNewestVersion = 14,
};

inline bool HasScriptTypeIndex(UInt32 version)
{
    return version > 10;
}
inline bool HasTypeTreeHashes(UInt32 version)
{
    return version > 12;
}
inline bool IsTypeIDScript(SInt32 typeID)
{
    return typeID < 0;
}
// Whether the build target a file was made for can be loaded here.
bool IsAcceptedBuildTargetPlatform(SInt32 platform);
// True when the file begins with the text form's magic string.
bool IsSerializedFileTextFile(const std::string& path);
// Moves the cursor to the next multiple of 4 counted from start (never past end).
void Read4Alignment(const UInt8* start, const UInt8*& cursor, const UInt8* end);
// Appends zero bytes until the array's size is a multiple of 4.
void Write4Alignment(dynamic_array<UInt8, 16>& data);

// Stored class IDs of classes that later ones replaced, and what they load as.
int RemapClassIDToNewClassID(int classID);
// 218 (Terrain) for the old terrain script of the built-in resources, else -1.
int RemapVudiDoverezorToBuiltinClassID(const FileIdentifier& file, SInt64 localID);
// Logs that reading an object of the (remapped) class consumed other than its stored bytes.
void OutOfBoundsReadingError(int classID, UInt32 expected, UInt32 read);

class SerializedFile
{
  public:
    struct ObjectInfo
    {
        UInt32 byteStart; // from the source's start of the file, data offset included
        UInt32 byteSize;
        SInt32 typeID;
        SInt16 classID;
        SInt16 scriptTypeIndex; // -1 none
    };

    class Type
    {
      public:
        Type();
        ~Type();
        Type(const Type&) = delete;
        Type& operator=(const Type&) = delete;

        // Takes ownership; the previous tree is freed.
        void SetOldType(TypeTree* tree);
        void SetOldTypeHash(const Hash128& hash) { m_OldTypeHash = hash; }
        const TypeTree* GetOldType() const { return m_OldType; }
        // m_Equals: 0 when both trees exist and are streamed-binary compatible, else 1.
        void CompareAgainstNewType(const TypeTree* tree);

        Hash128 m_ScriptID;
        Hash128 m_OldTypeHash;
        TypeTree* m_OldType;
        int m_Equals; // -1 not known yet, 0 same layout as the running code, 1 differs
    };
    typedef std::map<SInt32, Type> TypeMap;
    typedef std::vector<std::pair<SInt64, ObjectInfo>> ObjectMap;

    // Reference count 1, empty tables.
    SerializedFile();

    void Retain();
    // The release that brings the count to 0 destroys the file.
    void Release();

    // Opens the file at path through a FileCacherRead of the given block size. readEndOffset -1
    // reads to the end of the file. The caller releases the file when this fails.
    bool InitializeRead(const std::string& path, const ResourceImageGroup& resourceImages, size_t cacheSize,
                        size_t cacheCount, int options, UInt32 readOffset = 0, SInt64 readEndOffset = -1);
    // The same over a block source the file takes ownership of (memory, archives, tests).
    bool InitializeRead(CacheReaderBase* source, const ResourceImageGroup& resourceImages, int options,
                        UInt32 readOffset = 0, SInt64 readEndOffset = -1);
    // Sets the options and reads header and metadata when a source is attached.
    bool FinalizeInit(int options);

    void AddExternalRef(const FileIdentifier& file);
    // Entry k is what file index k + 1 means inside this file.
    const std::deque<FileIdentifier>& GetExternalRefs() const { return m_Externals; }
    const dynamic_array<LocalSerializedObjectIdentifier, 16>& GetScriptTypes() const
    {
        return *m_ScriptTypes;
    }
    const TypeMap& GetTypes() const { return m_Types; }
    const ObjectMap& GetObjects() const { return m_Objects; }

    bool IsAvailable(SInt64 id) const;
    // For identifiers the table holds.
    int GetClassID(SInt64 id) const;
    UInt32 GetByteStart(SInt64 id) const;
    UInt32 GetByteSize(SInt64 id) const;
    const TypeTree* GetTypeTree(SInt64 id) const;
    // Objects whose class can be produced, in table order.
    void GetAllFileIDs(dynamic_array<SInt64, 16>& out) const;
    void GetAllFileIDsUnchecked(dynamic_array<SInt64, 16>* out) const;
    SInt64 GetHighestID() const;
    bool GetProduceData(SInt64 id, int& classID, LocalSerializedObjectIdentifier& scriptReference,
                        MemLabelId& label) const;

    // Fills a produced object with the stored data: the streamed reader when the stored layout
    // is the running code's (or there are no trees), the type-tree-driven one otherwise.
    void ReadObject(SInt64 id, ObjectCreationMode mode, bool isPersistent, const TypeTree** oldType,
                    bool* didChangeTypeTree, Object& object);

    UInt32 GetVersion() const { return m_Version; }
    bool ShouldSwapEndian() const { return m_FileEndianess != 0; }
    bool IsTypeTreeEnabled() const { return m_EnableTypeTree; }
    SInt32 GetTargetPlatform() const { return m_TargetPlatform; }
    int GetOptions() const { return m_Options; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    std::string GetPathName() const;
    bool IsDirty() const { return m_IsDirty; }
    bool IsOpenedAsStream() const { return m_OpenedAsStream; }
    void SetOpenedAsStream(bool stream) { m_OpenedAsStream = stream; }

  private:
    // Only Release destroys a file.
    template <class T> friend void delete_internal(T* p, MemLabelId label);
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    bool ReadHeader();
    template <bool kSwap>
    bool ReadMetadata(const UInt8* begin, const UInt8* end, UInt64 dataOffset, UInt64 dataEnd);
    bool ExtractLegacyScriptReferences();
    void PatchRemapDeprecatedClasses();
    const ObjectInfo* Find(SInt64 id) const;

    TypeMap m_Types;
    ObjectMap m_Objects;
    // The index after the last object found: whole-file reads ask for the objects in order.
    mutable size_t m_FindHint = 0;                                     // atomic, relaxed
    dynamic_array<LocalSerializedObjectIdentifier, 16>* m_ScriptTypes; // owned (kMemSerialization)
    std::deque<FileIdentifier> m_Externals;                            // entries keep their addresses
    std::string m_EngineVersion;
    UInt32 m_ReadOffset;
    UInt64 m_ReadEndOffset;
    UInt32 m_Version;
    UInt8 m_FileEndianess;
    bool m_IsDirty;
    bool m_OpenedAsStream;
    bool m_EnableTypeTree;
    int m_Options;
    SInt32 m_TargetPlatform;
    MemLabelId m_ObjectMemoryLabel;
    CacheReaderBase* m_ReadFile; // owned (kMemFile)
    ResourceImageGroup m_ResourceImageGroup;
    std::atomic<int> m_RefCount;
};
