/*
 * Builds a serialized file in memory, in one of several format versions, and can write the result
 * to disk. Callers add objects, either live or as finished bytes, along with types, script types
 * and external files; Build then lays everything out. Live objects are serialized first, because
 * resolving their references can append to the external table that BuildMetadata writes
 * afterwards. From version 9 on the order is header, metadata, data; before that it is header,
 * data, metadata. The header's fields are filled in last, once the sizes are known.
 */
#include "Runtime/Serialize/SerializedFileBuilder.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/File.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
// Object data starts on this boundary, as the streamed layout's own alignment expects.
const UInt32 kObjectAlignment = 8;
// A multiple of kObjectAlignment, so an offset aligned within the data area is aligned in the file
// too: offset 24 in an area starting at 128 lands at 152, still a multiple of 8.
const UInt32 kDataAreaAlignment = 16;

// Appends metadata values to an array it does not own. Since it holds a reference, BuildMetadata
// can mix these calls with WriteTypeTree on the same array and the bytes stay in call order.
class ByteWriter
{
  public:
    ByteWriter(dynamic_array<UInt8>& out, bool swap, size_t alignBase)
        : m_Out(out)
        , m_Swap(swap)
        , m_AlignBase(alignBase)
    {
    }
    // The argument's type sets how many bytes are written, so the casts at the calls are part of
    // the format. The value is a copy; swapping it leaves the caller's variable alone.
    template <class T> void Put(T value)
    {
        if (m_Swap)
            SwapEndianBytes(&value, sizeof(T));
        const UInt8* bytes = (const UInt8*)&value;
        m_Out.insert(m_Out.end(), bytes, bytes + sizeof(T));
    }
    // Overload resolution prefers this to the template for a hash, so each 32-bit word is swapped
    // by itself. The template would reverse all 16 bytes as one value.
    void Put(const Hash128& hash)
    {
        for (int i = 0; i < 4; ++i)
            Put(hash.hashData.u32[i]);
    }
    void PutString(const std::string& text) { WriteString(text, m_Out); }
    // Padding to a multiple of 4 counted from the metadata block's start.
    void Align()
    {
        while ((m_Out.size() - m_AlignBase) % 4 != 0)
            m_Out.push_back(0);
    }

  private:
    dynamic_array<UInt8>& m_Out;
    bool m_Swap;
    size_t m_AlignBase;
};

// Header fields are big-endian whatever byte order the rest of the file has. Shifting gives the
// same bytes on every host: 300 becomes 0, 0, 1, 44.
void PutBigEndian32(UInt8* at, UInt32 value)
{
    at[0] = (UInt8)(value >> 24);
    at[1] = (UInt8)(value >> 16);
    at[2] = (UInt8)(value >> 8);
    at[3] = (UInt8)value;
}

// Counts from the array's start, unlike ByteWriter::Align; a size that already fits gets no
// padding.
void PadTo(dynamic_array<UInt8>& out, size_t alignment)
{
    while (out.size() % alignment != 0)
        out.push_back(0);
}

// The nested form of the versions before 10 and of version 11: each node's strings and numbers,
// then its children.
void WriteNestedTypeTree(const TypeTreeIterator& node, ByteWriter& w, UInt32 version)
{
    const TypeTreeNode& data = node.GetNode();
    w.PutString(node.Type());
    w.PutString(node.Name());
    w.Put(data.m_ByteSize);
    if (version == 2)
        w.Put((SInt32)0);
    // Version 3 nodes carry neither the index nor the meta flag.
    if (version != 3)
        w.Put(data.m_Index);
    w.Put((SInt32)data.m_IsArray);
    w.Put((SInt32)data.m_Version);
    if (version != 3)
        w.Put(data.m_MetaFlag);
    // The count precedes the children in the file, so the siblings are walked once to count and
    // again to write.
    SInt32 children = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ++children;
    w.Put(children);
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        WriteNestedTypeTree(child, w, version);
}

template <bool kSwap>
void WriteObjectData(Object& object, WriteReferenceMap& references, dynamic_array<UInt8>& out)
{
    MemoryCacheWriter sink(out);
    StreamedBinaryWrite<kSwap> writer;
    CachedWriter& cache = writer.Init(kTransferLocalFileReferences, BuildTargetSelection::NoTarget());
    // The map is the builder itself, so writing an object may add external files to it.
    writer.SetReferenceMap(&references);
    cache.InitWrite(sink);
    object.VirtualRedirectTransfer(writer);
    // A failed or incomplete write is only logged; Build carries on with the bytes that are there.
    if (!cache.CompleteWriting() || cache.GetPosition() != out.size())
        ErrorString("Error while writing serialized data.");
}
} // namespace

void SerializedFileBuildMap::Add(int instanceID, const std::string& path, SInt64 localID)
{
    // Adding the same instance ID again replaces its earlier location.
    m_Objects[instanceID] = std::make_pair(path, localID);
}

bool SerializedFileBuildMap::Find(int instanceID, std::string& path, SInt64& localID) const
{
    std::map<int, std::pair<std::string, SInt64>>::const_iterator it = m_Objects.find(instanceID);
    if (it == m_Objects.end())
        return false;
    path = it->second.first;
    localID = it->second.second;
    return true;
}

SerializedFileBuilder::SerializedFileBuilder(const std::string& path,
                                             const SerializedFileBuildOptions& options,
                                             const SerializedFileBuildMap* buildMap)
    : m_Path(path)
    , m_Options(options)
    , m_BuildMap(buildMap)
{
    if (m_Options.engineVersion.empty())
        m_Options.engineVersion = kSerializedFileEngineVersion;
}

SerializedFileBuilder::~SerializedFileBuilder()
{
    // Entries and copied type trees belong to the builder; the live objects and the build map do
    // not.
    for (Entry*& entry : m_Entries)
        ORVEX_DELETE(entry, kMemSerialization);
    for (std::pair<const SInt32, TypeEntry>& type : m_Types)
        ORVEX_DELETE(type.second.tree, kMemSerialization);
}

bool SerializedFileBuilder::WritesTypeTrees() const
{
    return m_Options.typeTrees;
}

void SerializedFileBuilder::AddObject(Object& object, SInt64 localID, SInt16 scriptTypeIndex)
{
    Entry* entry = ORVEX_NEW(Entry, kMemSerialization)();
    entry->localID = localID;
    entry->typeID = object.GetClassID();
    entry->classID = (SInt16)object.GetClassID();
    entry->scriptTypeIndex = scriptTypeIndex;
    // Only the pointer is kept and Build serializes through it, so the object must live until
    // then.
    entry->object = &object;
    m_Entries.push_back(entry);
    m_OwnObjects[object.GetInstanceID()] = localID;

    if (WritesTypeTrees() && m_Types.find(entry->typeID) == m_Types.end())
    {
        // A local tree is enough, since SetType stores its own copy. Only the first object of a
        // type generates one.
        TypeTree tree;
        GenerateTypeTree(object, tree);
        SetType(entry->typeID, &tree);
    }
}

void SerializedFileBuilder::AddObjectData(SInt64 localID, SInt32 typeID, SInt16 classID,
                                          const dynamic_array<UInt8>& data, SInt16 scriptTypeIndex)
{
    Entry* entry = ORVEX_NEW(Entry, kMemSerialization)();
    entry->localID = localID;
    entry->typeID = typeID;
    entry->classID = classID;
    entry->scriptTypeIndex = scriptTypeIndex;
    entry->object = nullptr;
    // These bytes go into the file unchanged, so they must already be in its byte order, and file
    // indices inside them must match AddExternal's numbering. No type is registered here; that
    // takes a SetType call.
    entry->data = data;
    m_Entries.push_back(entry);
}

void SerializedFileBuilder::SetType(SInt32 typeID, const TypeTree* tree, const Hash128& typeHash,
                                    const Hash128& scriptID)
{
    TypeEntry& type = m_Types[typeID];
    // The old tree is freed before the new one is copied, so the argument must not be the tree
    // stored here.
    ORVEX_DELETE(type.tree, kMemSerialization);
    if (tree != nullptr)
        type.tree = ORVEX_NEW(TypeTree, kMemSerialization)(*tree);
    type.typeHash = typeHash;
    type.scriptID = scriptID;
}

int SerializedFileBuilder::AddExternal(const FileIdentifier& file)
{
    for (size_t i = 0; i < m_Externals.size(); ++i)
    {
        // Only the path decides a match: a second identifier with the same path gets the existing
        // index, and its own guid and type are dropped. Indices start at 1 because 0 means this
        // file.
        if (m_Externals[i].pathName == file.pathName)
            return (int)i + 1;
    }
    m_Externals.push_back(file);
    return (int)m_Externals.size();
}

int SerializedFileBuilder::AddScriptType(const LocalSerializedObjectIdentifier& script)
{
    // Returns a zero-based index, the value AddObject takes as scriptTypeIndex. Duplicates are not
    // merged.
    m_ScriptTypes.push_back(script);
    return (int)m_ScriptTypes.size() - 1;
}

LocalSerializedObjectIdentifier
SerializedFileBuilder::InstanceIDToLocalSerializedObjectIdentifier(int instanceID)
{
    LocalSerializedObjectIdentifier result;
    if (instanceID == 0)
        return result;
    std::string path;
    SInt64 localID = 0;
    // With a build map, only the map counts: an instance it lacks gives the default identifier,
    // even if the object was added to this builder.
    if (m_BuildMap != nullptr)
    {
        if (!m_BuildMap->Find(instanceID, path, localID))
            return result;
    }
    else
    {
        std::map<int, SInt64>::const_iterator own = m_OwnObjects.find(instanceID);
        if (own == m_OwnObjects.end())
            return result;
        path = m_Path;
        localID = own->second;
    }
    // With m_Path "a", an object mapped to "a" gets index 0, and the first one mapped to "b" gets
    // 1 if no externals exist yet. The paths must match exactly.
    result.localSerializedFileIndex = path == m_Path ? 0 : AddExternal(FileIdentifier(path));
    result.localIdentifierInFile = localID;
    return result;
}

// Expects starts[i] to belong to sorted[i] and each entry's data to be filled, since the stored
// size comes from it.
void SerializedFileBuilder::BuildMetadata(dynamic_array<UInt8>& out, const std::vector<const Entry*>& sorted,
                                          const std::vector<UInt32>& starts) const
{
    const UInt32 version = m_Options.version;
    const size_t base = out.size();
    ByteWriter w(out, m_Options.bigEndian, base);

    if (version >= 7)
        w.PutString(m_Options.engineVersion);
    if (version >= 8)
        w.Put((UInt32)m_Options.targetPlatform);

    const bool trees = WritesTypeTrees();
    // From version 13 the type table is written even without trees, because it also carries the
    // hashes. With trees on, every type needs one, as it is dereferenced here.
    if (version >= 13)
    {
        w.Put((UInt8)(trees ? 1 : 0));
        w.Put((SInt32)m_Types.size());
        for (const std::pair<const SInt32, TypeEntry>& type : m_Types)
        {
            w.Put(type.first);
            if (IsTypeIDScript(type.first))
                w.Put(type.second.scriptID);
            w.Put(type.second.typeHash);
            if (trees)
                WriteTypeTree(*type.second.tree, out, m_Options.bigEndian);
        }
    }
    else if (trees)
    {
        w.Put((SInt32)m_Types.size());
        for (const std::pair<const SInt32, TypeEntry>& type : m_Types)
        {
            w.Put(type.first);
            if (version == 10 || version >= 12)
                WriteTypeTree(*type.second.tree, out, m_Options.bigEndian);
            else
                WriteNestedTypeTree(type.second.tree->Root(), w, version);
        }
    }
    else
        w.Put((SInt32)0);

    // Versions 7 to 13 have this extra 32-bit field between the type and object tables; without
    // it, everything after would shift by four bytes.
    if (version >= 7 && version <= 13)
        w.Put((SInt32)0);

    w.Put((SInt32)sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        const Entry& entry = *sorted[i];
        if (version >= 14)
        {
            // Strings and type data can leave the position uneven. Each record is 24 bytes in this
            // version, so only the first can need padding.
            w.Align();
            w.Put(entry.localID);
        }
        else
            w.Put((SInt32)entry.localID);
        w.Put(starts[i]);
        w.Put((UInt32)entry.data.size());
        w.Put(entry.typeID);
        w.Put(entry.classID);
        // The two bytes are written in either case, so the record keeps its size.
        w.Put((SInt16)(HasScriptTypeIndex(version) ? entry.scriptTypeIndex : 0));
    }

    if (HasScriptTypeIndex(version))
    {
        w.Put((SInt32)m_ScriptTypes.size());
        for (const LocalSerializedObjectIdentifier& script : m_ScriptTypes)
        {
            w.Put(script.localSerializedFileIndex);
            if (version >= 14)
            {
                w.Align();
                w.Put(script.localIdentifierInFile);
            }
            else
                w.Put((SInt32)script.localIdentifierInFile);
        }
    }

    w.Put((SInt32)m_Externals.size());
    for (const FileIdentifier& file : m_Externals)
    {
        if (version >= 6)
            w.PutString(std::string());
        if (version >= 5)
        {
            for (int i = 0; i < 4; ++i)
                w.Put(file.guid.data[i]);
            w.Put(file.type);
        }
        w.PutString(file.pathName);
    }
    if (version >= 5)
        w.PutString(std::string());
}

void SerializedFileBuilder::Build(dynamic_array<UInt8>& out)
{
    // Object data first: writing it discovers the external references.
    for (Entry* entry : m_Entries)
    {
        if (entry->object == nullptr)
            continue;
        entry->data.clear();
        if (m_Options.bigEndian)
            WriteObjectData<true>(*entry->object, *this, entry->data);
        else
            WriteObjectData<false>(*entry->object, *this, entry->data);
    }
    std::vector<const Entry*> sorted(m_Entries.begin(), m_Entries.end());
    // Sorting pointers leaves m_Entries in the order of adding. Equal IDs would end up in no fixed
    // order.
    std::sort(sorted.begin(), sorted.end(),
              [](const Entry* a, const Entry* b) { return a->localID < b->localID; });

    // Data area, each object aligned, offsets from the data area's start.
    dynamic_array<UInt8> data(kMemTempAlloc);
    std::vector<UInt32> starts;
    for (const Entry* entry : sorted)
    {
        // Padding goes before an object and is not part of its size: objects of 13 and 5 bytes
        // start at 0 and 16, and the area ends at 21.
        PadTo(data, kObjectAlignment);
        starts.push_back((UInt32)data.size());
        data.insert(data.end(), entry->data.begin(), entry->data.end());
    }

    out.clear();
    out.resize_initialized(kSerializedFileHeaderSize, 0);
    const UInt32 version = m_Options.version;
    UInt32 metadataSize = 0;
    UInt32 dataOffset = 0;
    if (version >= 9)
    {
        BuildMetadata(out, sorted, starts);
        // Taken before padding: 101 bytes of metadata end at 121, the data starts at 128, and the
        // stored size is 101.
        metadataSize = (UInt32)(out.size() - kSerializedFileHeaderSize);
        PadTo(out, kDataAreaAlignment);
        dataOffset = (UInt32)out.size();
        out.insert(out.end(), data.begin(), data.end());
        out[16] = m_Options.bigEndian ? 1 : 0;
    }
    else
    {
        // Object offsets count from the file's start; the data follows the header.
        const UInt32 dataStart = 32;
        // Pads the 20 header bytes to 32. The header's data offset stays 0 for these versions, so
        // the starts must include the 32 themselves.
        PadTo(out, dataStart);
        for (UInt32& start : starts)
            start += dataStart;
        out.insert(out.end(), data.begin(), data.end());
        const size_t metadataStart = out.size();
        // Here the byte order flag opens the metadata block and counts in its size, instead of
        // sitting at header byte 16.
        out.push_back(m_Options.bigEndian ? 1 : 0);
        BuildMetadata(out, sorted, starts);
        metadataSize = (UInt32)(out.size() - metadataStart);
    }
    PutBigEndian32(&out[0], metadataSize);
    // Sizes and offsets are stored in 32 bits, which limits the whole file to less than 4 GiB.
    PutBigEndian32(&out[4], (UInt32)out.size());
    PutBigEndian32(&out[8], version);
    PutBigEndian32(&out[12], dataOffset);
}

// The destination may differ from m_Path, which only serves to recognize references to this file.
// The size is passed as an int, so it must stay below 2 GiB.
bool SerializedFileBuilder::WriteToFile(const std::string& filePath)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    Build(bytes);
    return WriteBytesToFile(bytes.data(), (int)bytes.size(), filePath);
}
