/*
 * Checks the persistent manager end to end: how it maps a path and local ID to an instance ID,
 * opens files, reads objects on demand, and forgets or refuses them. The usual path is to build
 * live objects, write them with a SerializedFileBuilder, call UnloadAll, map an ID and dereference
 * it, so that what comes back was read from disk. Instance IDs are handed out in the order of the
 * requests, so moving or adding a mapping call changes the numbers later lines expect. Errors and
 * console output gather in static lists, which tests compare whole or clear first.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/File/File.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Runtime/Serialize/SerializedFileTestFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <thread>

using Orvex::GameObject;

namespace
{
// Reads its payload from the file's first resource image ("resG"), as bulk data is stored.
class ImageAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(ImageAsset, NamedObject, 286)
    ImageAsset(MemLabelId label, ObjectCreationMode mode)
        : NamedObject(label, mode)
    {
    }
    // Reads the name from the object's own data first and the payload after it. The stored order
    // is fixed by this: a test that writes such data by hand has to put the name before the
    // payload's count and offset.
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override
    {
        if (transfer.BeginObjectTransfer(*this))
        {
            Super::Transfer(transfer);
            CachedReader& cache = transfer.GetCachedReader();
            // Selecting the image is what redirects the next transfer. It has to come after the
            // base class's fields, which lie inline, and before m_Payload, for which the object's
            // data holds only a count and an offset into the image.
            cache.SetActiveResourceImage(cache.GetResourceImageGroup().resourceImages[0]);
            transfer.Transfer(m_Payload, "m_Payload");
            transfer.EndObjectTransfer();
        }
    }
    dynamic_array<UInt8> m_Payload;
};
ORVEX_IMPLEMENT_OBJECT_CLASS(ImageAsset, "ImageAsset", false)

class PersistentManagerTest : public SerializedFileTest
{
  protected:
    // "assets" with assets at local IDs 1, 2 and 3; the first refers to the second.
    void WriteAssets(const std::string& name = "assets")
    {
        // The name serves both as the builder's file name and as the path the tests later hand to
        // the manager, so "bundle.data" yields the same three assets under another path.
        SerializedFileBuilder builder(name, SerializedFileBuildOptions());
        StoredAsset* first = NewAsset("first", 1);
        StoredAsset* second = NewAsset("second", 2);
        first->m_Reference = second;
        builder.AddObject(*first, 1);
        builder.AddObject(*second, 2);
        builder.AddObject(*NewAsset("third", 3), 3);
        Write(name, builder);
        // From here on the tests reach the assets by path and local ID. UnloadAll does not start
        // the instance IDs afresh within a test: the test that loads "wide" and then "full" counts
        // on from the IDs of the earlier file.
        UnloadAll();
    }
    PersistentManager& Manager() { return GetPersistentManager(); }
    void RecordExtraClasses() override
    {
        // The fixture's own classes stay registered beside ImageAsset, since tests of this class
        // store both kinds.
        SerializedFileTest::RecordExtraClasses();
        RegisterInitializeClassCallback(ImageAsset::GetClassIDStatic(), ImageAsset::RegisterClass, nullptr,
                                        nullptr, nullptr);
    }
};

// Ordinary IDs go up in steps of 2 from 2, whatever the local ID is. Local ID 3 is asked for first
// and gets 2, then local ID 1 gets 4.
TEST_F(PersistentManagerTest, InstanceIDsFollowTheMappingOrderAndJumpAfterTheManagers)
{
    WriteAssets();
    PersistentManager& manager = Manager();
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("assets", 3), 2);
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("assets", 1), 4);
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("assets", 3), 2); // asked again: the same
    // A negative file index maps to 0 and uses up no ID, which is why the next new mapping further
    // down is 6 and not 8.
    EXPECT_EQ(manager.SerializedObjectIdentifierToInstanceID(SerializedObjectIdentifier(-1, 5)), 0);

    SerializedObjectIdentifier identifier;
    EXPECT_TRUE(manager.InstanceIDToSerializedObjectIdentifier(4, identifier));
    EXPECT_EQ(identifier.localIdentifierInFile, 1);
    EXPECT_EQ(manager.GetPathName(4), "assets");
    // ID 6 is not handed out yet. The failed lookup also overwrites the identifier left by the
    // successful one, so a caller finds -1 and 0 in it and not the old values.
    EXPECT_FALSE(manager.InstanceIDToSerializedObjectIdentifier(6, identifier));
    EXPECT_EQ(identifier.serializedFileIndex, -1);
    EXPECT_EQ(identifier.localIdentifierInFile, 0);

    // Reading the first maps its reference next.
    Object* first = PPtr<Object>(4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<StoredAsset*>(first)->m_Reference.GetInstanceID(), 6);

    // The jump touches new mappings only. Local ID 2 keeps its 6, while the next new ID is 10002
    // where it would have been 8. The test writes no file "scene": mapping needs just a path and a
    // local ID.
    manager.DoneLoadingManagers();
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("assets", 2), 6);
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("scene", 1), 10002);
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("scene", 2), 10004);
    EXPECT_TRUE(s_Errors.empty());
}

// Closing a file without the second argument of UnloadStream keeps its mappings, so references
// held elsewhere stay valid and can open the file again.
TEST_F(PersistentManagerTest, IDsStayStableAcrossUnloadingAndReopening)
{
    WriteAssets();
    PersistentManager& manager = Manager();
    const int id = manager.GetInstanceIDFromPathAndFileID("assets", 2);
    Object* loaded = PPtr<Object>(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(manager.IsStreamLoaded("assets"));

    // The object has to go before the stream does. If it were still alive, the dereference below
    // would find it in memory and never show that the file is reopened.
    UnloadObject(loaded);
    manager.UnloadStream("assets");
    EXPECT_FALSE(manager.IsStreamLoaded("assets"));
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("assets", 2), id);

    // Dereferencing reopens the file and reads the object under the same ID.
    StoredAsset* again = static_cast<StoredAsset*>(static_cast<Object*>(PPtr<Object>(id)));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInstanceID(), id);
    EXPECT_EQ(again->m_Number, 2);
    EXPECT_TRUE(manager.IsStreamLoaded("assets"));
}

// Follows one local ID through destruction, remapping and return. Destroying in mode 1 has two
// effects: the instance ID loses its mapping, and the file remembers the local ID as destroyed
// until it is unloaded with its list dropped.
TEST_F(PersistentManagerTest, ADestroyedObjectStaysAbsentUntilItsFileForgetsIt)
{
    WriteAssets();
    PersistentManager& manager = Manager();
    const int id = manager.GetInstanceIDFromPathAndFileID("assets", 2);
    Object* loaded = PPtr<Object>(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(IsObjectAvailable(id));

    DestroySingleObject(loaded); // mode 1: counted as destroyed in its file
    EXPECT_FALSE(manager.IsObjectAvailableDontCheckActualFile(id));
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(id)), nullptr);
    dynamic_array<SInt64> fileIDs(kMemTempAlloc);
    manager.GetAllFileIDs("assets", fileIDs);
    EXPECT_EQ(std::vector<SInt64>(fileIDs.begin(), fileIDs.end()), (std::vector<SInt64>{1, 3}));
    std::set<int> ids;
    manager.GetInstanceIDsAtPath("assets", ids);
    EXPECT_EQ(ids.size(), 2u);
    // A newly mapped ID for the destroyed local ID is not available either.
    const int remapped = manager.GetInstanceIDFromPathAndFileID("assets", 2);
    // The old mapping is gone, so the same path and local ID get a fresh instance ID. Availability
    // is decided by the file's destroyed list and not by the mapping, hence the new ID is
    // unavailable too.
    EXPECT_NE(remapped, id);
    EXPECT_FALSE(IsObjectAvailable(remapped));
    EXPECT_EQ(manager.GetClassIDFromPathAndFileID("assets", 2), -1);

    // A file with destroyed objects is not closed as unused; dropping the list brings the object back.
    s_Console.clear();
    manager.UnloadNonDirtyStreams();
    EXPECT_TRUE(manager.IsStreamLoaded("assets"));
    EXPECT_EQ(s_Console, std::vector<std::string>{
                             "Unloading 0 Unused Serialized files (Serialized files now loaded: 1)\n"});
    // The argument true discards the destroyed list along with the stream. The mapping made above
    // survives, so the same remapped ID now finds the object in the reopened file.
    manager.UnloadStream("assets", true);
    EXPECT_TRUE(IsObjectAvailable(remapped));
    StoredAsset* back = static_cast<StoredAsset*>(static_cast<Object*>(PPtr<Object>(remapped)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_Number, 2);
    // With no destroyed entries left the file counts as unused and is closed, even though the
    // object read from it is still alive.
    manager.UnloadNonDirtyStreams();
    EXPECT_FALSE(manager.IsStreamLoaded("assets"));

    // Mode 0 forgets the mapping but not the file entry.
    const int thirdID = manager.GetInstanceIDFromPathAndFileID("assets", 3);
    Object* third = PPtr<Object>(thirdID);
    ASSERT_NE(third, nullptr);
    // Unlike the destruction above, this leaves the entry in the file usable: the live object is
    // gone, but mapping local ID 3 again gives an ID that is available at once.
    DestroyWithoutLoadingButDontDestroyFromFile(thirdID);
    EXPECT_EQ(Object::IDToPointer(thirdID), nullptr);
    EXPECT_TRUE(IsObjectAvailable(manager.GetInstanceIDFromPathAndFileID("assets", 3)));
}

TEST_F(PersistentManagerTest, ReferencesResolveThroughEachFilesOwnExternals)
{
    // "a" refers to "b" (its external 1), "b" refers back to "a".
    StoredAsset* a = NewAsset("a", 1);
    StoredAsset* b = NewAsset("b", 2);
    a->m_Reference = b;
    b->m_Reference = a;
    // The map tells each builder where objects outside its own file will be stored. Through it the
    // reference from a to b can be written as external 1 with local ID 20, though b is added to
    // another builder.
    SerializedFileBuildMap map;
    map.Add(a->GetInstanceID(), "a.assets", 10);
    map.Add(b->GetInstanceID(), "b.assets", 20);
    SerializedFileBuilder fileA("a.assets", SerializedFileBuildOptions(), &map);
    fileA.AddObject(*a, 10);
    SerializedFileBuilder fileB("b.assets", SerializedFileBuildOptions(), &map);
    fileB.AddObject(*b, 20);
    Write("a.assets", fileA);
    Write("b.assets", fileB);
    UnloadAll();

    PersistentManager& manager = Manager();
    // "a.assets" is the first path mapped, so it gets file index 0. The literal 0 in the calls
    // below stands for this file, and mapping another path earlier would break them.
    const int aID = manager.GetInstanceIDFromPathAndFileID("a.assets", 10);
    StoredAsset* loadedA = static_cast<StoredAsset*>(static_cast<Object*>(PPtr<Object>(aID)));
    ASSERT_NE(loadedA, nullptr);
    // Loading a turns its stored reference into an instance ID without loading b. The ID equals
    // the one that path and local ID 20 give directly, so both routes share one mapping.
    const int bID = loadedA->m_Reference.GetInstanceID();
    EXPECT_EQ(bID, manager.GetInstanceIDFromPathAndFileID("b.assets", 20));
    StoredAsset* loadedB = static_cast<StoredAsset*>(static_cast<Object*>(loadedA->m_Reference));
    ASSERT_NE(loadedB, nullptr);
    EXPECT_EQ(loadedB->m_Reference.GetInstanceID(), aID);

    // Local references outside a file's external list, and null references, resolve to 0.
    int out = -1;
    LocalSerializedObjectIdentifier local;
    // Index 0 means the file itself and externals count from 1. The file has a single external, so
    // 2 is out of range; the out value must be set to 0 and not left at -1.
    local.localSerializedFileIndex = 2;
    local.localIdentifierInFile = 20;
    manager.LocalSerializedObjectIdentifierToInstanceIDInternal(0, local, out);
    EXPECT_EQ(out, 0);
    local.localSerializedFileIndex = 1;
    local.localIdentifierInFile = 0;
    manager.LocalSerializedObjectIdentifierToInstanceIDInternal(0, local, out);
    EXPECT_EQ(out, 0);
    local.localIdentifierInFile = 20;
    manager.LocalSerializedObjectIdentifierToInstanceIDInternal(0, local, out);
    EXPECT_EQ(out, bID);

    // The write name space: a's file gives b's objects its external index, a new file one added.
    manager.SetActiveNameSpace(0, PersistentManager::kWriteNameSpace);
    LocalSerializedObjectIdentifier written;
    manager.InstanceIDToLocalSerializedObjectIdentifierInternal(bID, written);
    EXPECT_EQ(written.localSerializedFileIndex, 1);
    EXPECT_EQ(written.localIdentifierInFile, 20);
    const int elsewhere = manager.GetInstanceIDFromPathAndFileID("elsewhere.assets", 4);
    manager.InstanceIDToLocalSerializedObjectIdentifierInternal(elsewhere, written);
    EXPECT_EQ(written.localSerializedFileIndex, 2);
    EXPECT_EQ(written.localIdentifierInFile, 4);
    EXPECT_EQ(manager.GetSerializedFileInternal(0)->GetExternalRefs().back().pathName, "elsewhere.assets");
    // No object was mapped to 12345, so it is written as the null reference, file index 0 and
    // local ID 0, and adds no external.
    manager.InstanceIDToLocalSerializedObjectIdentifierInternal(12345, written);
    EXPECT_EQ(written.localSerializedFileIndex, 0);
    EXPECT_EQ(written.localIdentifierInFile, 0);
    // The active name space is state of the manager, so it is set back to none once the
    // conversions are done.
    manager.SetActiveNameSpace(-1, PersistentManager::kWriteNameSpace);
}

// Paths named inside a file are outside data: only relative paths that stay in the data folder,
// "archive:/" paths and the built-in resources are followed.
TEST_F(PersistentManagerTest, ExternalPathsOutsideTheDataFolderResolveToNoFile)
{
    struct Case
    {
        const char* path;
        bool followed;
    };
    // "Data/../../target.assets" enters one folder and climbs two, ending one level above the data
    // folder. "archive:/../x" shows that the prefix does not excuse climbing, and
    // "c:target.assets" that a drive is refused even without a slash. No target file is written,
    // as the path alone decides.
    const Case cases[] = {
        {"target.assets", true},       {"Data/target.assets", true},
        {"archive:/bundle/cab", true}, {"library/orvex default resources", true},
        {"../target.assets", false},   {"Data/../../target.assets", false},
        {"/etc/target.assets", false}, {"archive:/../x", false},
        {"c:target.assets", false},
    };
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Each case gets a file name of its own, because the manager keeps paths and externals it
        // has seen and an earlier case could otherwise answer for a later one.
        const std::string name = Format("referrer%d.assets", run++);
        SerializedFileBuilder builder(name, SerializedFileBuildOptions());
        StoredAsset* referrer = NewAsset("referrer", 1);
        builder.AddObject(*referrer, 1);
        builder.AddExternal(FileIdentifier(c.path));
        Write(name, builder);
        UnloadAll();

        LocalSerializedObjectIdentifier reference;
        reference.localSerializedFileIndex = 1;
        reference.localIdentifierInFile = 5;
        PersistentManager& manager = Manager();
        // The external list belongs to the opened file, so the file is opened here before a
        // reference is resolved through it. The index lookup that follows passes false and only
        // finds the path that is already known.
        ASSERT_NE(manager.GetSerializedFileInternal(name), nullptr);
        const int index = manager.InsertPathNameInternal(name, false);
        // Starting from -1 means that a refused path passes only if the call itself writes 0.
        int out = -1;
        manager.LocalSerializedObjectIdentifierToInstanceIDInternal(index, reference, out);
        EXPECT_EQ(out != 0, c.followed);
    }
}

// A path's index is found without regard to the case of A to Z, while the spelling of the first
// insertion is the one handed back. With false as second argument an unknown path gives -1 and is
// not added.
TEST_F(PersistentManagerTest, PathNamesFoldTheASCIILettersOnly)
{
    PathNamePersistentManager& manager = static_cast<PathNamePersistentManager&>(Manager());
    EXPECT_EQ(manager.InsertPathNameInternal("nothing", false), -1);
    EXPECT_EQ(manager.InsertPathNameInternal("Level0", true), 0);
    EXPECT_EQ(manager.InsertPathNameInternal("LEVEL0", true), 0);
    EXPECT_EQ(manager.InsertPathNameInternal("level0", false), 0);
    EXPECT_EQ(manager.PathIDToPathNameInternal(0), "Level0");
    // The two byte pairs are the UTF-8 forms of the capital and small letter a with diaeresis.
    // They differ in their second byte, which is not folded, so the names get separate indices 1
    // and 2.
    EXPECT_EQ(manager.InsertPathNameInternal("\xC3\x84rger", true), 1);
    EXPECT_EQ(manager.InsertPathNameInternal("\xC3\xA4rger", true), 2); // not an ASCII letter
    // A file is identified by its path alone: type 3 and the GUID do not make "level0" a new
    // entry. Nor are they kept, as an index turns back into a path with type 0 and a zero GUID.
    EXPECT_EQ(manager.InsertFileIdentifierInternal(FileIdentifier("level0", 3, OrvexGUID(1, 2, 3, 4)), true),
              0);
    const FileIdentifier file = manager.PathIDToFileIdentifierInternal(1);
    EXPECT_EQ(file.pathName, "\xC3\x84rger");
    EXPECT_EQ(file.type, 0);
    EXPECT_EQ(file.guid.data[2], 0u);

    // Remaps: the first one of a path (in any case) holds, an empty target removes it.
    manager.SetPathRemap("Data/X", "/one");
    manager.SetPathRemap("data/x", "/two");
    EXPECT_EQ(manager.RemapToAbsolutePath("DATA/x"), "/one");
    // The removal matches without regard to case as well, so "data/x" takes away the remap that
    // was set as "Data/X". An absolute path without a remap comes back unchanged.
    manager.SetPathRemap("data/x", "");
    EXPECT_EQ(manager.RemapToAbsolutePath("/abs/path"), "/abs/path");
    EXPECT_NE(manager.RemapToAbsolutePath("Data/X"), "/one");
}

// Three spellings of the path are in play, one each in the builder, the remap and the request. All
// must lead to the same file and to its treatment as built-in resources.
TEST_F(PersistentManagerTest, BuiltinResourcesOpenAsSuchInAnyLetterCase)
{
    // Another engine version and no type trees: only a built-in resources file opens so.
    SerializedFileBuildOptions options;
    options.engineVersion = "4.0.0";
    SerializedFileBuilder builder("library/orvex default resources", options);
    builder.AddObject(*NewAsset("builtin", 1), 1);
    ASSERT_TRUE(builder.WriteToFile(PathOf("builtin")));
    // The file is written under another name on disk, so the remap alone connects the built-in
    // path with it. It is set before UnloadAll and has to outlast it.
    Manager().SetPathRemap("LIBRARY/Orvex Default Resources", PathOf("builtin"));
    UnloadAll();

    const int id = Manager().GetInstanceIDFromPathAndFileID("Library/Orvex Default Resources", 1);
    Object* object = PPtr<Object>(id);
    ASSERT_NE(object, nullptr);
    // The flags come from loading the file as built-in: the test sets none on the asset it stores.
    EXPECT_EQ(object->GetHideFlags(), 63);
    EXPECT_TRUE(s_Errors.empty());
}

// LoadFileStream opens a file on disk under a path of the caller's choosing, and objects are then
// mapped by that path and not by the name on disk.
TEST_F(PersistentManagerTest, StreamsOpenOnceUnderTheirOwnPaths)
{
    WriteAssets("bundle.data");
    PersistentManager& manager = Manager();
    EXPECT_TRUE(manager.LoadFileStream("archive:/bundle/cab", PathOf("bundle.data"), 0x100));
    EXPECT_TRUE(manager.HasMemoryOrCachedSerializedFile("archive:/bundle/cab"));
    // The stream lookup is exact in letter case, unlike the path table, which folds ASCII letters.
    EXPECT_FALSE(manager.HasMemoryOrCachedSerializedFile("archive:/Bundle/cab"));
    EXPECT_FALSE(manager.LoadFileStream("archive:/bundle/cab", PathOf("bundle.data"), 0x100));
    // The error list is compared before the missing file is tried, so the comparison covers the
    // refused second load alone.
    EXPECT_EQ(s_Errors, std::vector<std::string>{"Tryng to load a stream which is already loaded."});
    EXPECT_FALSE(manager.LoadFileStream("archive:/missing", PathOf("missing.data"), 0x100));

    // Streams stay open when unused files are closed.
    manager.UnloadNonDirtyStreams();
    EXPECT_TRUE(manager.IsStreamLoaded("archive:/bundle/cab"));
    Object* first = PPtr<Object>(manager.GetInstanceIDFromPathAndFileID("archive:/bundle/cab", 1));
    ASSERT_NE(first, nullptr);
    // Streams opened this way need this call to be closed together; the clean-up of unused files
    // above passes them over.
    manager.UnloadMemoryStreams();
    EXPECT_FALSE(manager.IsStreamLoaded("archive:/bundle/cab"));
    EXPECT_FALSE(manager.HasMemoryOrCachedSerializedFile("archive:/bundle/cab"));
}

TEST_F(PersistentManagerTest, FollowingAReferenceInsideAReadIsRefused)
{
    WriteAssets();
    StoredAsset::s_FollowReferenceWhileLoading = true;
    // A pointer value that is never dereferenced marks "not tried yet". Finding null afterwards
    // proves that the asset did follow its reference during the read and was refused, which a null
    // start value could not show.
    StoredAsset::s_Followed = reinterpret_cast<Object*>(1);
    Object* first = PPtr<Object>(Manager().GetInstanceIDFromPathAndFileID("assets", 1));
    // The flag is static, so it is cleared before the first assertion that could leave the test.
    // Left set, it would make later tests follow references while loading.
    StoredAsset::s_FollowReferenceWhileLoading = false;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StoredAsset::s_Followed, nullptr);
    ASSERT_EQ(s_Errors.size(), 1u);
    // A position of 0 means that the message starts with this text; whatever follows it is left
    // open.
    EXPECT_EQ(s_Errors[0].find(
                  "Recursive Serialization is not supported. You can't dereference a PPtr while loading."),
              0u);
    // Outside a read the reference loads.
    EXPECT_NE(static_cast<Object*>(static_cast<StoredAsset*>(first)->m_Reference), nullptr);
}

TEST_F(PersistentManagerTest, ReloadingRereadsTheStoredState)
{
    WriteAssets();
    StoredAsset* second = static_cast<StoredAsset*>(
        static_cast<Object*>(PPtr<Object>(Manager().GetInstanceIDFromPathAndFileID("assets", 2))));
    ASSERT_NE(second, nullptr);
    second->m_Number = 99;
    second->m_Text = "changed";
    // The live object is overwritten in place, so pointers to it stay valid while unsaved changes
    // are lost: 99 becomes 2 again. It is also woken again, as the awake mode shows.
    EXPECT_TRUE(Manager().ReloadFromDisk(*second));
    EXPECT_EQ(second->m_Number, 2);
    EXPECT_EQ(second->m_Text, "text of second");
    EXPECT_EQ(second->lastAwakeMode, kAwakeFromLoadManagersLoaded);

    // An asset made at run time has no file behind it, so there is nothing to read back. The call
    // fails with an error.
    StoredAsset* runTime = NewAsset("run time", 1);
    EXPECT_FALSE(Manager().ReloadFromDisk(*runTime));
    EXPECT_EQ(s_Errors,
              std::vector<std::string>{"Trying to reload asset from disk that is not stored on disk"});
}

TEST_F(PersistentManagerTest, BulkDataComesFromTheResourceImageBesideTheFile)
{
    // The object's data: its name, then the payload's count and offset in the image.
    dynamic_array<UInt8> data(kMemTempAlloc);
    // The lengths are worked by hand: 4 bytes of length, 4 of "bulk", then count and offset, 16
    // bytes in all. A four-letter name leaves the count at byte 8, a multiple of four, with no
    // padding to write.
    const SInt32 nameLength = 4;
    const SInt32 count = 5;
    const UInt32 offset = 3;
    data.insert(data.end(), (const UInt8*)&nameLength, (const UInt8*)&nameLength + 4);
    data.insert(data.end(), (const UInt8*)"bulk", (const UInt8*)"bulk" + 4);
    data.insert(data.end(), (const UInt8*)&count, (const UInt8*)&count + 4);
    data.insert(data.end(), (const UInt8*)&offset, (const UInt8*)&offset + 4);
    SerializedFileBuilder builder("images.assets", SerializedFileBuildOptions());
    // The raw bytes are added under the class ID of ImageAsset, which bypasses the object's own
    // transfer and gives the test control over the stored offset.
    builder.AddObjectData(1, ImageAsset::GetClassIDStatic(), (SInt16)ImageAsset::GetClassIDStatic(), data);
    Write("images.assets", builder);
    const char image[] = "xyzABCDEtail";
    // The image is looked for beside the file, under the same path with ".resG" added. Offset 3
    // skips "xyz" and count 5 takes "ABCDE", so a wrong offset or count would pull in letters from
    // either side.
    ASSERT_TRUE(WriteBytesToFile(image, (int)sizeof(image), PathOf("images.assets") + ".resG"));

    ImageAsset* asset = static_cast<ImageAsset*>(
        static_cast<Object*>(PPtr<Object>(Manager().GetInstanceIDFromPathAndFileID("images.assets", 1))));
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->GetName(), "bulk");
    EXPECT_EQ(std::string(asset->m_Payload.begin(), asset->m_Payload.end()), "ABCDE");
    EXPECT_TRUE(s_Errors.empty());
}

struct BoundScript
{
    Object* component;
    int scriptID;
    Object* script;
};
// Filled by the callback below, which is a plain function and has no test object to write to. The
// test clears it before it installs the callback.
std::vector<BoundScript> s_Bound;
void RecordBinding(Object& component, int scriptID, Object* script)
{
    s_Bound.push_back({&component, scriptID, script});
}

// A script component is bound to its script (through the file's script types) when it is
// produced, before its fields are read.
TEST_F(PersistentManagerTest, ScriptComponentsAreBoundToTheirScriptWhenProduced)
{
    Object* script = ProduceNew(115);
    SerializedFileBuilder builder("scripts", SerializedFileBuildOptions());
    LocalSerializedObjectIdentifier scriptReference;
    // Only the local ID is set. The file index stays at its default and leads to the script at
    // local ID 1 of the same file.
    scriptReference.localIdentifierInFile = 1;
    builder.AddObject(*script, 1);
    // Both components pass the same script type index, so the file lists the script once. The
    // third component passes none and must not reach the callback, hence two recorded bindings for
    // three reads.
    const int scriptType = builder.AddScriptType(scriptReference);
    builder.AddObject(*ProduceNew(114), 2, (SInt16)scriptType);
    builder.AddObject(*ProduceNew(114), 3, (SInt16)scriptType);
    builder.AddObject(*ProduceNew(114), 4); // no script
    Write("scripts", builder);
    UnloadAll();
    s_Bound.clear();
    PersistentManager::SetBindScriptComponentFunc(RecordBinding);

    PersistentManager& manager = Manager();
    const int scriptID = manager.GetInstanceIDFromPathAndFileID("scripts", 1);
    Object* first = ReadObjectFromPersistentManager(manager.GetInstanceIDFromPathAndFileID("scripts", 2));
    ASSERT_NE(first, nullptr);
    // The script is loaded between the two component reads on purpose. The first binding can give
    // only the script's instance ID with a null pointer, the second gives the live script as well.
    Object* loadedScript = PPtr<Object>(scriptID);
    ASSERT_NE(loadedScript, nullptr);
    Object* second = ReadObjectFromPersistentManager(manager.GetInstanceIDFromPathAndFileID("scripts", 3));
    ASSERT_NE(ReadObjectFromPersistentManager(manager.GetInstanceIDFromPathAndFileID("scripts", 4)), nullptr);
    PersistentManager::SetBindScriptComponentFunc(nullptr);

    ASSERT_EQ(s_Bound.size(), 2u);
    EXPECT_EQ(s_Bound[0].component, first);
    EXPECT_EQ(s_Bound[0].scriptID, scriptID);
    EXPECT_EQ(s_Bound[0].script, nullptr); // not loaded yet
    EXPECT_EQ(s_Bound[1].component, second);
    EXPECT_EQ(s_Bound[1].script, loadedScript);
    EXPECT_TRUE(s_Errors.empty());
}

// A game object read on demand brings its components, read before the dereference returns, and
// both are registered and woken.
TEST_F(PersistentManagerTest, AGameObjectReadOnDemandBringsItsComponents)
{
    GameObject* gameObject = static_cast<GameObject*>(ProduceNew(1));
    gameObject->SetName("Hero");
    Transform* transform = static_cast<Transform*>(ProduceNew(4));
    GameObject::AddComponentInternal(*gameObject, *transform);
    SerializedFileBuilder builder("level0", SerializedFileBuildOptions());
    builder.AddObject(*gameObject, 1);
    builder.AddObject(*transform, 2);
    Write("level0", builder);
    UnloadAll();

    // The stored component reference: file index 0 and local ID 2, twelve bytes, no padding.
    SerializedFile* file = Open("level0");
    ASSERT_NE(file, nullptr);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    ASSERT_TRUE(ReadBufferFromFile(bytes, PathOf("level0")));
    // The component list opens the game object's data: the count at byte 0, the class ID at 4, the
    // file index at 8 and the local ID at 12. Copying with memcpy matters for the last one, since
    // 12 is not a multiple of the eight bytes it takes.
    const UInt8* data = bytes.data() + file->GetByteStart(1);
    SInt32 count, classID, fileIndex;
    SInt64 localID;
    memcpy(&count, data, 4);
    memcpy(&classID, data + 4, 4);
    memcpy(&fileIndex, data + 8, 4);
    memcpy(&localID, data + 12, 8);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(classID, 4);
    EXPECT_EQ(fileIndex, 0);
    EXPECT_EQ(localID, 2);
    file->Release();

    const int gameObjectID = Manager().GetInstanceIDFromPathAndFileID("level0", 1);
    GameObject* loaded = static_cast<GameObject*>(ReadObjectFromPersistentManager(gameObjectID));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "Hero");
    ASSERT_EQ(loaded->GetComponentCount(), 1);
    Object* component = loaded->GetComponentPtrAtIndex(0);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetClassID(), 4);
    // Being in the ID map shows that the component was registered and not merely attached to its
    // game object. The empty queue below shows that nothing is left waiting for integration.
    EXPECT_EQ(Object::IDToPointer(component->GetInstanceID()), component);
    EXPECT_EQ(static_cast<Transform*>(component)->GetGameObjectPtr(), loaded);
    EXPECT_FALSE(Manager().HasThreadedObjectsToIntegrate());
    EXPECT_TRUE(s_Errors.empty()) << s_Errors.front();
}
} // namespace

namespace
{
// A component produced for its game object's reference whose data then cannot be read (here its
// file entry is destroyed between the two) is dropped: it reaches neither the instance-ID map nor
// the game object's component list, and the rest of the load goes on.
TEST_F(PersistentManagerTest, AComponentThatCannotBeReadAfterItWasProducedIsDropped)
{
    GameObject* gameObject = static_cast<GameObject*>(ProduceNew(1));
    gameObject->SetName("Hero");
    Transform* transform = static_cast<Transform*>(ProduceNew(4));
    GameObject::AddComponentInternal(*gameObject, *transform);
    SerializedFileBuilder builder("level0", SerializedFileBuildOptions());
    builder.AddObject(*gameObject, 1);
    builder.AddObject(*transform, 2);
    Write("level0", builder);
    UnloadAll();

    PersistentManager& manager = Manager();
    const int gameObjectID = manager.GetInstanceIDFromPathAndFileID("level0", 1);
    const int transformID = manager.GetInstanceIDFromPathAndFileID("level0", 2);
    // This reads the game object alone. Its component reference makes the manager produce the
    // transform and queue it, with its data still to be read, which opens the gap the test needs.
    GameObject* queued = static_cast<GameObject*>(manager.ReadObjectThreaded(gameObjectID));
    ASSERT_NE(nullptr, queued);
    ASSERT_EQ(1, queued->GetComponentCount());
    ASSERT_NE(nullptr, manager.GetFromActivationQueue(transformID)); // produced, not read
    // The entry goes from the file while the produced transform waits in the queue, so the read in
    // the next step finds no data for it.
    manager.MakeObjectUnpersistent(transformID, kDestroyFromFile);

    manager.LoadAndIntegrateAllPreallocatedObjects();
    EXPECT_EQ(queued, Object::IDToPointer(gameObjectID));
    // The game object's consistency check gives it a transform of its own in the dropped one's place.
    ASSERT_EQ(1, queued->GetComponentCount());
    EXPECT_NE(transformID, queued->GetComponentPtrAtIndex(0)->GetInstanceID());
    EXPECT_EQ(nullptr, Object::IDToPointer(transformID));
    EXPECT_EQ(nullptr, manager.GetFromActivationQueue(transformID));
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
}

// The changed number is the proof: it would be 2 again had the file been read a second time.
TEST_F(PersistentManagerTest, ReadingALiveObjectAnswersItWithoutReadingItsFileAgain)
{
    WriteAssets();
    const int id = Manager().GetInstanceIDFromPathAndFileID("assets", 2);
    Object* first = ReadObjectFromPersistentManager(id);
    ASSERT_NE(nullptr, first);
    static_cast<StoredAsset*>(first)->m_Number = 99; // a second read would bring back 2
    EXPECT_EQ(first, ReadObjectFromPersistentManager(id));
    EXPECT_EQ(first, Object::IDToPointer(id));
    EXPECT_EQ(99, static_cast<StoredAsset*>(first)->m_Number);
    // IDs mapped from files are positive here, so 0 and a negative ID name no stored object and
    // give null.
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(0));
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(-4));
}

// Works through the hand-over one step at a time. ReadObjectThreaded leaves the object in the
// queue, unknown to the ID map, and the registering call then adds it to the map and wakes it.
TEST_F(PersistentManagerTest, RegisteringAQueuedObjectWakesItAndKeepsItsEntry)
{
    WriteAssets();
    PersistentManager& manager = Manager();
    const int id = manager.GetInstanceIDFromPathAndFileID("assets", 3);
    Object* queued = manager.ReadObjectThreaded(id);
    ASSERT_NE(nullptr, queued);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));

    PersistentManager::ThreadedAwakeData data = {
        id, nullptr, queued, false, true, true, queued->GetClassID()};
    // The caller must hold the integration mutex on entry, and the call gives it up itself.
    // Unlocking again here would release a mutex that is no longer held.
    manager.GetIntegrationMutex().Lock();
    manager.RegisterAndAwakeThreadedObjectAndUnlockIntegrationMutexInternal(data);
    EXPECT_EQ(queued, Object::IDToPointer(id));
    EXPECT_EQ(kAwakeFromLoadManagersLoaded, static_cast<StoredAsset*>(queued)->lastAwakeMode);
    EXPECT_EQ(queued, manager.GetFromActivationQueue(id));
    bool free = false;
    // The lock is tried from a second thread because a mutex that lets its owner lock again would
    // answer yes here even if it were still held. The join comes before the result is read.
    std::thread other(
        [&]
        {
            free = manager.GetIntegrationMutex().TryLock();
            if (free)
                manager.GetIntegrationMutex().Unlock();
        });
    other.join();
    EXPECT_TRUE(free);
    // Registering kept the queue entry, so a full integration is run to clear it before the test
    // ends.
    manager.IntegrateAllThreadedObjects();
}

// Only the block of a file being read is known to be absent from the ID map: any other ID is
// looked up there, so a live object is handed out rather than produced a second time.
TEST_F(PersistentManagerTest, PreallocatingALiveObjectOutsideAReadGivesTheLiveObject)
{
    WriteAssets();
    PersistentManager& manager = Manager();
    const int id = manager.GetInstanceIDFromPathAndFileID("assets", 3);
    Object* live = ReadObjectFromPersistentManager(id);
    ASSERT_NE(nullptr, live);
    EXPECT_EQ(live, manager.PreallocateObjectThreaded(id));
    EXPECT_EQ(nullptr, manager.GetFromActivationQueue(id));
}

// Files of large local identifiers, loaded in this order with preallocated IDs: one whose span
// leaves the ID space, and one whose block ends just below its top.
TEST_F(PersistentManagerTest, InstanceIDsThatWouldLeaveTheirSpaceAreRefused)
{
    WriteAssets();
    PersistentManager& manager = Manager();
    // The last ID a block may end at, and the first ID the wide file's objects take.
    const SInt64 kTop = INT_MAX - 3;
    struct Case
    {
        const char* name;
        SInt64 lastLocalID; // besides local ID 1
        const char* error;  // null: the file takes one block
    };
    const Case cases[] = {
        {"wide", 0x50000000, "The objects of 'wide' do not fit one block of instance IDs."},
        // After the two ordinary IDs 2 and 4 the block starts at 6: 6 + 2 x L is the top.
        {"full", (kTop - 6) / 2, nullptr},
    };
    int highest = 0;
    for (const Case& c : cases)
    {
        SerializedFileBuilder builder(c.name, SerializedFileBuildOptions());
        builder.AddObject(*NewAsset("low", 1), 1);
        builder.AddObject(*NewAsset("high", 2), c.lastLocalID);
        Write(c.name, builder);
        UnloadAll();
        // Clearing here leaves only the errors of the load itself to be counted.
        s_Errors.clear();

        const SInt64 localIDs[] = {1, c.lastLocalID};
        int instanceIDs[2] = {0, 0};
        LoadProgress progress;
        EXPECT_EQ(0, manager.LoadFileCompletelyThreaded(c.name, localIDs, instanceIDs, 2, true, progress));
        // The load leaves its objects queued. Integration puts them into the ID map, where the
        // check at the end of the loop looks for them.
        manager.IntegrateAllThreadedObjects();
        SerializedObjectIdentifier identifier;
        if (c.error != nullptr)
        {
            ASSERT_EQ(1u, s_Errors.size()) << c.name;
            EXPECT_EQ(c.error, s_Errors[0]);
            // Ordinary IDs, kept by the remapper.
            EXPECT_EQ(highest + 2, instanceIDs[0]);
            EXPECT_EQ(highest + 4, instanceIDs[1]);
            EXPECT_TRUE(manager.InstanceIDToSerializedObjectIdentifier(instanceIDs[1], identifier));
        }
        else
        {
            EXPECT_TRUE(s_Errors.empty()) << c.name;
            EXPECT_EQ(highest + 4, instanceIDs[0]);
            EXPECT_EQ(kTop, instanceIDs[1]);
            // IDs taken from a block are worked out from the local ID and are not entered in the
            // remapper, so they have no identifier to give back after the load.
            EXPECT_FALSE(manager.InstanceIDToSerializedObjectIdentifier(instanceIDs[1], identifier));
        }
        for (int instanceID : instanceIDs)
            ASSERT_NE(nullptr, Object::IDToPointer(instanceID)) << c.name;
        highest = instanceIDs[1];
    }
    // One ordinary ID is left above the block; then the space is used up and objects map to 0.
    EXPECT_EQ(INT_MAX - 1, manager.GetInstanceIDFromPathAndFileID("assets", 1));
    EXPECT_TRUE(s_Errors.empty());
    EXPECT_EQ(0, manager.GetInstanceIDFromPathAndFileID("assets", 2));
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("The instance ID space of serialized objects is used up.", s_Errors[0]);
    EXPECT_EQ(INT_MAX - 1, manager.GetInstanceIDFromPathAndFileID("assets", 1)); // mapped before: kept
}
} // namespace
