#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/File/File.h"

#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Runtime/Serialize/SerializedFileTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
void PutBigEndian32(dynamic_array<UInt8>& bytes, size_t at, UInt32 value)
{
    bytes[at] = (UInt8)(value >> 24);
    bytes[at + 1] = (UInt8)(value >> 16);
    bytes[at + 2] = (UInt8)(value >> 8);
    bytes[at + 3] = (UInt8)value;
}

template <class T> void Put(dynamic_array<UInt8>& bytes, size_t at, T value)
{
    memcpy(&bytes[at], &value, sizeof(T));
}

class SerializedFileFormatTest : public SerializedFileTest
{
  protected:
    // One asset in a file of the given options.
    dynamic_array<UInt8> BuildOneAsset(const SerializedFileBuildOptions& options)
    {
        StoredAsset* asset = NewAsset("only", 3);
        SerializedFileBuilder builder("one.assets", options);
        builder.AddObject(*asset, 1);
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        builder.Build(bytes);
        UnloadObject(asset);
        return bytes;
    }
};

// Three assets in one file, one referring to a fourth in another file: every format the
// writers make reads back equal, and the cross-file reference loads when it is followed.
TEST_F(SerializedFileFormatTest, FilesOfEachVersionAndByteOrderReadBackWithTheirReferences)
{
    struct Case
    {
        UInt32 version;
        bool bigEndian;
        bool typeTrees;
    };
    const Case cases[] = {
        {14, false, false}, {14, true, false}, {8, false, false}, {8, true, false}, {14, false, true},
        {14, true, true},   {13, false, true}, {12, false, true}, {11, true, true}, {10, true, true},
        {9, false, false},  {9, false, true},  {7, true, false},  {5, false, true}, {2, true, true},
        {0, false, true}, // version 3 trees carry no alignment flags: they cannot describe this data
    };
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << (c.bigEndian ? " big" : " little")
                                        << (c.typeTrees ? " trees" : ""));
        SerializedFileBuildOptions options;
        options.version = c.version;
        options.bigEndian = c.bigEndian;
        options.typeTrees = c.typeTrees;
        const std::string scene = Format("scene%d.assets", run);
        const std::string shared = Format("shared%d.assets", run);
        ++run;

        StoredAsset* first = NewAsset("first", 2);
        StoredAsset* second = NewAsset("second", 5);
        StoredAsset* third = NewAsset("third", 0);
        StoredAsset* other = NewAsset("other", 1);
        first->m_Reference = second;
        second->m_Reference = other;
        SerializedFileBuildMap map;
        map.Add(first->GetInstanceID(), scene, 1);
        map.Add(second->GetInstanceID(), scene, 2);
        map.Add(third->GetInstanceID(), scene, 5);
        map.Add(other->GetInstanceID(), shared, 7);
        SerializedFileBuilder sceneFile(scene, options, &map);
        sceneFile.AddObject(*third, 5);
        sceneFile.AddObject(*first, 1);
        sceneFile.AddObject(*second, 2);
        SerializedFileBuilder sharedFile(shared, options, &map);
        sharedFile.AddObject(*other, 7);
        Write(scene, sceneFile);
        Write(shared, sharedFile);

        // Direct reading of the table.
        SerializedFile* file = Open(scene);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetObjects().size(), 3u);
        EXPECT_EQ(file->GetHighestID(), 5);
        EXPECT_EQ(file->IsTypeTreeEnabled(), c.typeTrees);
        EXPECT_EQ(file->ShouldSwapEndian(), c.bigEndian);
        ASSERT_EQ(file->GetExternalRefs().size(), 1u);
        EXPECT_EQ(file->GetExternalRefs()[0].pathName, shared);
        file->Release();

        // Through the persistent manager, with the originals gone.
        const std::string names[] = {first->GetName(), second->GetName(), other->GetName()};
        const SInt32 numbers[] = {first->m_Number, second->m_Number, other->m_Number};
        UnloadAll();

        PersistentManager& manager = GetPersistentManager();
        const int firstID = manager.GetInstanceIDFromPathAndFileID(scene, 1);
        StoredAsset* loaded = dynamic_cast<StoredAsset*>(static_cast<Object*>(PPtr<Object>(firstID)));
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->GetName(), names[0].c_str());
        EXPECT_EQ(loaded->m_Number, numbers[0]);
        EXPECT_EQ(loaded->m_Text, "text of first");
        EXPECT_EQ(loaded->m_List, (std::vector<SInt32>{-7, -4}));
        EXPECT_TRUE(loaded->IsPersistent());
        EXPECT_EQ(loaded->lastAwakeMode, kAwakeFromLoadManagersLoaded);
        EXPECT_EQ(loaded->resets, 0); // same layout: the streamed path

        // The reference inside the file has an ID now, its object loads on demand.
        const int secondID = loaded->m_Reference.GetInstanceID();
        EXPECT_EQ(secondID, manager.GetInstanceIDFromPathAndFileID(scene, 2));
        EXPECT_EQ(Object::IDToPointer(secondID), nullptr);
        StoredAsset* loadedSecond = dynamic_cast<StoredAsset*>(static_cast<Object*>(loaded->m_Reference));
        ASSERT_NE(loadedSecond, nullptr);
        EXPECT_EQ(loadedSecond->m_Number, numbers[1]);
        const int otherID = loadedSecond->m_Reference.GetInstanceID();
        ASSERT_NE(otherID, 0);
        EXPECT_EQ(Object::IDToPointer(otherID), nullptr);
        EXPECT_EQ(manager.GetPathName(otherID), shared);
        StoredAsset* loadedOther =
            dynamic_cast<StoredAsset*>(static_cast<Object*>(loadedSecond->m_Reference));
        ASSERT_NE(loadedOther, nullptr);
        EXPECT_STREQ(loadedOther->GetName(), names[2].c_str());
        EXPECT_EQ(loadedOther->m_List, std::vector<SInt32>{-7});

        StoredAsset* loadedThird = dynamic_cast<StoredAsset*>(
            ReadObjectFromPersistentManager(manager.GetInstanceIDFromPathAndFileID(scene, 5)));
        ASSERT_NE(loadedThird, nullptr);
        EXPECT_EQ(loadedThird->m_Reference.GetInstanceID(), 0);
        EXPECT_TRUE(loadedThird->m_List.empty());
        UnloadAll();
    }
    EXPECT_TRUE(s_Errors.empty()) << s_Errors.front();
}

// Version and build target rules, each with its exact outcome.
TEST_F(SerializedFileFormatTest, VersionsAndBuildTargetsOpenOrLogTheirMessage)
{
    const std::string targetMessage =
        "The file can not be loaded because it was created for another build target that is not compatible "
        "with "
        "this platform.\nPlease make sure to build asset bundles using the build target platform that it is "
        "used by.\nFile's Build target is: %d\n";
    struct Case
    {
        UInt32 version;
        SInt32 target;
        const char* engineVersion; // null: this player's
        bool typeTrees;
        int options;          // of the reader
        UInt32 headerVersion; // 0: as written
        bool opens;
        const char* message; // the error logged, %s the path, %d the target; null none
    };
    const char* versionMessage = "Invalid serialized file version. File: \"%s\". Expected version: 5.0.0b18. "
                                 "Actual version: %s.";
    const Case cases[] = {
        {0, 24, nullptr, true, 0, 0, true, nullptr},
        {2, 24, nullptr, true, 0, 0, true, nullptr},
        {3, 24, nullptr, true, 0, 0, true, nullptr},
        {4, 24, nullptr, true, 0, 0, true, nullptr},
        {5, 24, nullptr, true, 0, 0, true, nullptr},
        {6, 24, nullptr, true, 0, 0, true, nullptr},
        {6, 24, nullptr, false, 0, 0, false, "version"}, // no version string before 7: no trees, no load
        {7, 1, nullptr, false, 0, 0, true, nullptr},     // no target stored before version 8
        {8, 24, nullptr, false, 0, 0, true, nullptr},
        {9, 24, nullptr, false, 0, 0, true, nullptr},
        {10, 24, nullptr, false, 0, 0, true, nullptr},
        {11, 24, nullptr, false, 0, 0, true, nullptr},
        {12, 24, nullptr, false, 0, 0, true, nullptr},
        {13, 24, nullptr, false, 0, 0, true, nullptr},
        {14, 24, nullptr, false, 0, 0, true, nullptr},
        {14, 2, nullptr, false, 0, 0, true, nullptr},
        {14, 27, nullptr, false, 0, 0, true, nullptr},
        {14, 1, nullptr, false, 0, 0, false, "target"},
        {8, 8, nullptr, false, 0, 0, false, "target"},
        {14, 9, nullptr, false, 0, 0, false, "target"},
        {14, 24, "5.0.0b17", false, 0, 0, false, "version"},
        {14, 24, "anything\n2", false, 0, 0, true, nullptr},
        {14, 24, "5.0.0b18\n3", false, 0, 0, false, "version"},
        {14, 24, "5.0.0b18\n22", false, 0, 0, false, "version"},
        {14, 24, "4.6.1", true, 0, 0, true, nullptr},                              // trees: not tested
        {14, 24, "4.6.1", false, kTransferBuiltinResourcesFile, 0, true, nullptr}, // built-in resources
        {14, 24, nullptr, false, 0, 1, false, "header"},
        {14, 24, nullptr, false, 0, 15, false, "header"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "version " << c.version << " target " << c.target << " "
                     << (c.engineVersion ? c.engineVersion : "") << " header " << c.headerVersion);
        s_Errors.clear();
        SerializedFileBuildOptions options;
        options.version = c.version;
        options.targetPlatform = c.target;
        options.typeTrees = c.typeTrees;
        if (c.engineVersion != nullptr)
            options.engineVersion = c.engineVersion;
        dynamic_array<UInt8> bytes = BuildOneAsset(options);
        if (c.headerVersion != 0)
            PutBigEndian32(bytes, 8, c.headerVersion);
        WriteBytes("case.assets", bytes);

        SerializedFile* file = Open("case.assets", c.options);
        EXPECT_EQ(file != nullptr, c.opens);
        if (file != nullptr)
            file->Release();
        if (c.message == nullptr)
            EXPECT_TRUE(s_Errors.empty());
        else
        {
            ASSERT_EQ(s_Errors.size(), 1u);
            const std::string path = PathOf("case.assets");
            if (strcmp(c.message, "target") == 0)
                EXPECT_EQ(s_Errors[0], Format(targetMessage.c_str(), c.target));
            else if (strcmp(c.message, "version") == 0)
                EXPECT_EQ(s_Errors[0], Format(versionMessage, path.c_str(),
                                              c.version < 7     ? ""
                                              : c.engineVersion ? c.engineVersion
                                                                : "5.0.0b18"));
            else
                EXPECT_NE(s_Errors[0].find(path), std::string::npos);
        }
    }
}

// Corrupted files: each is refused with a logged error and nothing read out of bounds; the
// files already loaded stay as they are.
TEST_F(SerializedFileFormatTest, CorruptedFilesAreRefusedWithoutDisturbingLoadedOnes)
{
    SerializedFileBuildOptions options;
    options.typeTrees = true;
    StoredAsset* asset = NewAsset("good", 2);
    SerializedFileBuilder goodFile("good.assets", options);
    goodFile.AddObject(*asset, 1);
    Write("good.assets", goodFile);
    UnloadAll();
    const int goodID = GetPersistentManager().GetInstanceIDFromPathAndFileID("good.assets", 1);
    Object* good = PPtr<Object>(goodID);
    ASSERT_NE(good, nullptr);

    // A version 14 little-endian file with trees, a script type and an external reference.
    StoredAsset* source = NewAsset("source", 1);
    SerializedFileBuilder builder("bad.assets", options);
    builder.AddObject(*source, 1);
    builder.AddExternal(FileIdentifier("good.assets"));
    builder.AddScriptType(LocalSerializedObjectIdentifier());
    dynamic_array<UInt8> valid(kMemTempAlloc);
    builder.Build(valid);
    UnloadObject(source);

    // Where the fields sit: header 20, "5.0.0b18\0" 9, target 4, trees byte 1, type count 4,
    // type ID 4 and hash 16, then the blob (node count, string size, 24-byte nodes, strings).
    const size_t metadataStart = 20;
    const size_t blob = metadataStart + 9 + 4 + 1 + 4 + 4 + 16;
    SInt32 nodeCount = 0, stringSize = 0;
    memcpy(&nodeCount, &valid[blob], 4);
    memcpy(&stringSize, &valid[blob + 4], 4);
    const size_t afterTree = blob + 8 + (size_t)nodeCount * 24 + (size_t)stringSize;
    // Version 14 has no skipped int32: the object count follows the tree directly.
    const size_t objectCountAt = afterTree;
    const size_t firstObject = metadataStart + ((objectCountAt + 4 - metadataStart + 3) & ~(size_t)3);
    const size_t byteStartAt = firstObject + 8;
    const size_t scriptIndexAt = firstObject + 8 + 4 + 4 + 4 + 2;
    const size_t scriptCountAt = firstObject + 24;
    const size_t scriptFileIndexAt = scriptCountAt + 4;

    {
        SerializedFile* file = nullptr;
        WriteBytes("valid.assets", valid);
        file = Open("valid.assets");
        ASSERT_NE(file, nullptr);
        file->Release();
    }
    ASSERT_TRUE(s_Errors.empty());

    struct Case
    {
        const char* name;
        void (*corrupt)(dynamic_array<UInt8>& bytes, const size_t* at);
    };
    const size_t at[] = {blob, objectCountAt, byteStartAt, scriptIndexAt, scriptFileIndexAt, scriptCountAt};
    const Case cases[] = {
        {"truncated metadata",
         [](dynamic_array<UInt8>& b, const size_t* p)
         {
             b.resize_uninitialized(p[1]);
             PutBigEndian32(b, 4, (UInt32)b.size());
             PutBigEndian32(b, 12, (UInt32)b.size());
         }},
        {"metadata size past the file",
         [](dynamic_array<UInt8>& b, const size_t*) { PutBigEndian32(b, 0, 0x7FFFFFF0u); }},
        {"object count 0x7fffffff",
         [](dynamic_array<UInt8>& b, const size_t* p) { Put<SInt32>(b, p[1], 0x7FFFFFFF); }},
        {"negative object count", [](dynamic_array<UInt8>& b, const size_t* p) { Put<SInt32>(b, p[1], -3); }},
        {"type count 0x7fffffff",
         [](dynamic_array<UInt8>& b, const size_t* p) { Put<SInt32>(b, p[0] - 24, 0x7FFFFFFF); }},
        {"tree node count 0x7fffffff",
         [](dynamic_array<UInt8>& b, const size_t* p) { Put<SInt32>(b, p[0], 0x7FFFFFFF); }},
        {"bad string offset",
         [](dynamic_array<UInt8>& b, const size_t* p) { Put<UInt32>(b, p[0] + 8 + 4, 0x00FFFFFFu); }},
        {"script type index out of range",
         [](dynamic_array<UInt8>& b, const size_t* p) { Put<SInt16>(b, p[3], 5); }},
        {"external index out of range",
         [](dynamic_array<UInt8>& b, const size_t* p) { Put<SInt32>(b, p[4], 9); }},
        {"script type count 0x7fffffff",
         [](dynamic_array<UInt8>& b, const size_t* p) { Put<SInt32>(b, p[5], 0x7FFFFFFF); }},
        {"object data past the end",
         [](dynamic_array<UInt8>& b, const size_t* p) { Put<UInt32>(b, p[2], 0x10000); }},
        {"data offset past the end",
         [](dynamic_array<UInt8>& b, const size_t*) { PutBigEndian32(b, 12, 0x100000u); }},
        {"file size past the end",
         [](dynamic_array<UInt8>& b, const size_t*) { PutBigEndian32(b, 4, 0x100000u); }},
        {"endianness 2", [](dynamic_array<UInt8>& b, const size_t*) { b[16] = 2; }},
        {"shorter than a header", [](dynamic_array<UInt8>& b, const size_t*) { b.resize_uninitialized(19); }},
    };
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Errors.clear();
        dynamic_array<UInt8> bytes = valid;
        c.corrupt(bytes, at);
        const std::string name = Format("bad%d.assets", run++);
        WriteBytes(name, bytes);

        SerializedFile* file = Open(name);
        EXPECT_EQ(file, nullptr);
        if (file != nullptr)
            file->Release();
        EXPECT_FALSE(s_Errors.empty());

        // Through the manager: no object, and the loaded file keeps working.
        s_Errors.clear();
        const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID(name, 1);
        EXPECT_EQ(static_cast<Object*>(PPtr<Object>(id)), nullptr);
        EXPECT_FALSE(s_Errors.empty());
        EXPECT_EQ(static_cast<Object*>(PPtr<Object>(goodID)), good);
        EXPECT_EQ(GetPersistentManager().GetClassIDFromPathAndFileID("good.assets", 1),
                  StoredAsset::GetClassIDStatic());
    }
}

// A stored layout that differs from the running code's goes through the type-tree-driven reader,
// compared once per type; the same layout takes the streamed reader.
TEST_F(SerializedFileFormatTest, AChangedLayoutReadsByFieldName)
{
    SerializedFileBuildOptions options;
    options.typeTrees = true;
    SerializedFileBuilder sameFile("same.assets", options);
    sameFile.AddObject(*NewAsset("same", 2), 1);
    Write("same.assets", sameFile);

    // The stored tree calls m_Number "m_Count": the data is the same, the names differ.
    StoredAsset* renamed = NewAsset("renamed", 3);
    TypeTree stored;
    GenerateTypeTree(*renamed, stored);
    for (TypeTreeIterator child = stored.Root().Children(); !child.IsNull(); child = child.Next())
    {
        if (strcmp(child.Name(), "m_Number") == 0)
            CreateString(stored.GetNode(child.GetNodeIndex()).m_NameStrOffset, stored.m_StringBuffer,
                         "m_Count");
    }
    SerializedFileBuilder changedFile("changed.assets", options);
    changedFile.AddObject(*renamed, 1);
    changedFile.AddObject(*NewAsset("second", 1), 2);
    changedFile.SetType(StoredAsset::GetClassIDStatic(), &stored);
    Write("changed.assets", changedFile);
    UnloadAll();

    struct Case
    {
        const char* name;
        bool changed;  // the type-tree-driven path
        SInt32 number; // m_Number after reading
        int equals;    // the type entry's comparison
    };
    const Case cases[] = {{"same.assets", false, 2, 0}, {"changed.assets", true, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedFile* file = Open(c.name);
        ASSERT_NE(file, nullptr);
        for (SInt64 id = 1; id <= (c.changed ? 2 : 1); ++id)
        {
            StoredAsset* target = static_cast<StoredAsset*>(ProduceNew(StoredAsset::GetClassIDStatic()));
            const TypeTree* oldType = nullptr;
            bool changed = !c.changed;
            file->ReadObject(id, kObjectCreationNormal, true, &oldType, &changed, *target);
            EXPECT_EQ(changed, c.changed);
            EXPECT_EQ(target->resets, c.changed ? 1 : 0);
            EXPECT_EQ(oldType, file->GetTypeTree(id));
            EXPECT_EQ(target->m_Text,
                      id == 1 ? (c.changed ? "text of renamed" : "text of same") : "text of second");
            if (id == 1)
            {
                EXPECT_EQ(target->m_Number, c.number);
            }
        }
        EXPECT_EQ(file->GetTypes().at(StoredAsset::GetClassIDStatic()).m_Equals, c.equals);

        // Identifiers outside the table leave the object alone.
        StoredAsset* untouched = static_cast<StoredAsset*>(ProduceNew(StoredAsset::GetClassIDStatic()));
        untouched->m_Number = 77;
        bool changed = true;
        file->ReadObject(3, kObjectCreationNormal, true, nullptr, &changed, *untouched);
        EXPECT_FALSE(changed);
        EXPECT_EQ(untouched->m_Number, 77);
        file->Release();
    }
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(SerializedFileFormatTest, TheTextFormIsRecognised)
{
    const char text[] = "%YAML 1.1\n%TAG !u! tag:orvex3d.com,2011:\n";
    ASSERT_TRUE(WriteBytesToFile(text, (int)sizeof(text) - 1, PathOf("text.asset")));
    EXPECT_TRUE(IsSerializedFileTextFile(PathOf("text.asset")));
    WriteBytes("binary.assets", BuildOneAsset(SerializedFileBuildOptions()));
    EXPECT_FALSE(IsSerializedFileTextFile(PathOf("binary.assets")));
    EXPECT_FALSE(IsSerializedFileTextFile(PathOf("missing")));
    ASSERT_TRUE(WriteBytesToFile("%YAML", 5, PathOf("short")));
    EXPECT_FALSE(IsSerializedFileTextFile(PathOf("short")));
}

TEST(SerializedFileStrings, ReadStringStopsAtTheTerminatorOrTheEnd)
{
    const UInt8 data[] = {'a', 'b', 0, 0, 'c', 'd'};
    const UInt8* cursor = data;
    std::string text;
    EXPECT_TRUE(ReadString(text, cursor, data + sizeof(data)));
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(cursor, data + 3);
    EXPECT_TRUE(ReadString(text, cursor, data + sizeof(data)));
    EXPECT_EQ(text, "");
    EXPECT_EQ(cursor, data + 4);
    EXPECT_FALSE(ReadString(text, cursor, data + sizeof(data)));
    EXPECT_EQ(text, "cd");
    EXPECT_EQ(cursor, data + sizeof(data));

    dynamic_array<UInt8> written(kMemTempAlloc);
    WriteString("xyz", written);
    Write4Alignment(written);
    EXPECT_EQ(written.size(), 4u);
    EXPECT_EQ(written[3], 0);
    WriteString("", written);
    EXPECT_EQ(written.size(), 5u);
    Write4Alignment(written);
    EXPECT_EQ(written.size(), 8u);
}

TEST_F(SerializedFileFormatTest, SizeMismatchesNameTheScriptLayoutOrTheBuiltinClass)
{
    struct Case
    {
        int classID;          // the object table's class
        UInt32 expected, read; // bytes stored, bytes consumed
        const char* message;
    };
    const Case cases[] = {
        {114, 20, 16,
         "A script behaviour has a different serialization layout when loading. (Read 16 bytes but expected 20 "
         "bytes)\nDid you #ifdef ORVEX_EDITOR a section of your serialized properties in any of your scripts?"},
        {1, 8, 12, "Mismatched serialization in the builtin class 'GameObject'. (Read 12 bytes but expected 8 bytes)"},
    };
    for (const Case& c : cases)
    {
        s_Errors.clear();
        OutOfBoundsReadingError(c.classID, c.expected, c.read);
        ASSERT_EQ(1u, s_Errors.size()) << c.classID;
        EXPECT_EQ(c.message, s_Errors[0]);
    }
    s_Errors.clear();
}

TEST(SerializedFileClassRemapping, DeprecatedClassesLoadAsTheirSuccessors)
{
    EXPECT_EQ(RemapClassIDToNewClassID(241), 240);
    EXPECT_EQ(RemapClassIDToNewClassID(243), 273);
    EXPECT_EQ(RemapClassIDToNewClassID(245), 272);
    EXPECT_EQ(RemapClassIDToNewClassID(1012), 1011);
    EXPECT_EQ(RemapClassIDToNewClassID(4), 4);
    FileIdentifier builtin("library/orvex default resources");
    EXPECT_EQ(RemapVudiDoverezorToBuiltinClassID(builtin, 12000), 218);
    EXPECT_EQ(RemapVudiDoverezorToBuiltinClassID(builtin, 12001), -1);
    FileIdentifier byGUID("elsewhere", 0, OrvexGUID(0, 0, 14, 0));
    EXPECT_EQ(RemapVudiDoverezorToBuiltinClassID(byGUID, 12000), 218);
    EXPECT_EQ(RemapVudiDoverezorToBuiltinClassID(FileIdentifier("Library/Orvex Default Resources"), 12000),
              -1);
}
} // namespace
