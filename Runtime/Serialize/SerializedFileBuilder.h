#pragma once

// Writes serialized files in any format version the reader accepts, in either byte order: the
// objects' data through their Transfer (references written as (file index, local ID) pairs),
// the type table with optional type trees, the object table, script types and the external
// references that the objects' references need. The build step writes the game's data files
// with it; tests write their fixtures with it.

#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class Object;
class TypeTree;

// Which file and local ID each object of one build is written under. Builders that share it
// write references between their files as external references; a reference to an object it
// does not list is written as null.
class SerializedFileBuildMap
{
  public:
    void Add(int instanceID, const std::string& path, SInt64 localID);
    bool Find(int instanceID, std::string& path, SInt64& localID) const;

  private:
    std::map<int, std::pair<std::string, SInt64>> m_Objects;
};

struct SerializedFileBuildOptions
{
    UInt32 version = 14;
    bool bigEndian = false;
    SInt32 targetPlatform = 24; // written from version 8
    std::string engineVersion;  // empty: this player's version ("5.0.0b18")
    // Type trees of every type, in the version's form (blob or nested).
    bool typeTrees = false;
};

class SerializedFileBuilder : public WriteReferenceMap
{
  public:
    // path: the name other files refer to this one by (and the build map lists). Without a
    // build map only references among this file's own objects are written.
    SerializedFileBuilder(const std::string& path, const SerializedFileBuildOptions& options,
                          const SerializedFileBuildMap* buildMap = nullptr);
    ~SerializedFileBuilder() override;

    // The object is written when the file is built (it must live until then), under its class
    // ID, with its class's generated type tree when trees are written. Local IDs are unique and
    // not 0; the table is sorted when built. A script component names its script by an index
    // into the script types (AddScriptType).
    void AddObject(Object& object, SInt64 localID, SInt16 scriptTypeIndex = -1);
    // Data from elsewhere, stored as given.
    void AddObjectData(SInt64 localID, SInt32 typeID, SInt16 classID, const dynamic_array<UInt8>& data,
                       SInt16 scriptTypeIndex = -1);
    // Sets a type entry (the tree is copied; null for none).
    void SetType(SInt32 typeID, const TypeTree* tree, const Hash128& typeHash = Hash128(),
                 const Hash128& scriptID = Hash128());
    // The file index (1 up) of a referenced file, added when new.
    int AddExternal(const FileIdentifier& file);
    int AddScriptType(const LocalSerializedObjectIdentifier& script);

    // The whole file.
    void Build(dynamic_array<UInt8>& out);
    bool WriteToFile(const std::string& filePath);

    LocalSerializedObjectIdentifier InstanceIDToLocalSerializedObjectIdentifier(int instanceID) override;

  private:
    struct Entry
    {
        SInt64 localID;
        SInt32 typeID;
        SInt16 classID;
        SInt16 scriptTypeIndex;
        Object* object; // written at build time; null for stored data
        dynamic_array<UInt8> data;
    };
    struct TypeEntry
    {
        TypeTree* tree = nullptr; // owned
        Hash128 typeHash;
        Hash128 scriptID;
    };

    void BuildMetadata(dynamic_array<UInt8>& out, const std::vector<const Entry*>& sorted,
                       const std::vector<UInt32>& starts) const;
    bool WritesTypeTrees() const;

    std::string m_Path;
    SerializedFileBuildOptions m_Options;
    const SerializedFileBuildMap* m_BuildMap;
    std::map<int, SInt64> m_OwnObjects; // used without a build map
    std::vector<Entry*> m_Entries;
    std::map<SInt32, TypeEntry> m_Types;
    std::vector<FileIdentifier> m_Externals;
    std::vector<LocalSerializedObjectIdentifier> m_ScriptTypes;
};
