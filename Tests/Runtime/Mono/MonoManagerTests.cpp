/*
 * Checks how the manager loads assemblies, maps engine class IDs to managed classes, finds classes
 * by name, and stores its list of names. Tests take the fixture's loaded manager or create one
 * from a chosen list and start the load themselves. The position in that list is the assembly's
 * slot: 0 is the engine assembly, 1 is a system slot that the player does not load, and scripts
 * follow from 2. Results are read from return codes and from the fixture's shared console and
 * error lists, which have to be cleared before messages of a new load are compared. The last test
 * compares native record layouts with the managed classes.
 */
#include "Runtime/Mono/MonoManager.h"

#include "Runtime/BaseClasses/ConvertContactToMono.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntimeStartup.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

namespace
{
class MonoManagerTest : public ScriptingRuntimeTest
{
  protected:
    // Full path of a file in the booted process's Managed folder, in the form in which the
    // "Loading" lines print it.
    static std::string Managed(const std::string& name)
    {
        return BootScriptingRuntimeOnce().dataFolder + "/Managed/" + name;
    }

    // The console lines since the test began that start with one of the reload's prefixes.
    static std::vector<std::string> ReloadLines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : s_Console)
            for (const char* prefix :
                 {"Begin MonoManager", "Loading ", "Failed loading", "- Completed reload"})
                if (line.compare(0, strlen(prefix), prefix) == 0)
                    lines.push_back(line.compare(0, 18, "- Completed reload") == 0 ? "- Completed reload"
                                                                                   : line);
        return lines;
    }

    // Reads the counter kept by the managed initialiser. It gives -1 when the class or the field
    // is not found, which the check for at least 1 then reports.
    static int InitCount()
    {
        MonoClass* initializer =
            scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "ClassLibraryInitializer");
        MonoClassField* field =
            initializer ? mono_class_get_field_from_name(initializer, "s_InitCount") : nullptr;
        int count = -1;
        // Statics exist once per domain, so the value is read through the class's vtable in the
        // current domain.
        if (field != nullptr)
            mono_field_static_get_value(mono_class_vtable(mono_domain_get(), initializer), field, &count);
        return count;
    }
};

TEST_F(MonoManagerTest, StartUpAndReloadPrintTheirLinesInOrderAndRunTheInitialiser)
{
    const ScriptingRuntimeProcess& process = BootScriptingRuntimeOnce();
    // The boot lines come from the process-wide start-up, which happens once, so they are kept in
    // the process record and not in this test's console.
    const std::vector<std::string> boot = {
        "Mono path[0] = '" + process.dataFolder + "/Managed'\n",
        "Mono config path = '" + process.dataFolder + "/etc'\n",
        "Mono runtime version = 'v4.0.30319' (asked for 'v2.0.50727')\n",
    };
    EXPECT_EQ(boot, process.bootConsole);

    MonoManager& manager = LoadedMonoManager();
    const std::vector<std::string> reload = {
        "Begin MonoManager ReloadAssembly\n",
        "Loading " + Managed("OrvexEngine.dll") + " into Orvex Child Domain\n",
        "Loading " + Managed("OrvexTestScripts.dll") + " into Orvex Child Domain\n",
        "- Completed reload",
    };
    // Comparing whole lists checks the order too: the engine assembly has to load before the
    // scripts, between the begin and completion lines.
    EXPECT_EQ(reload, ReloadLines());
    EXPECT_EQ(s_Errors, std::vector<std::string>());
    EXPECT_EQ(&manager, GetMonoManagerPtr());
    EXPECT_EQ(0, manager.GetAssemblyIndexFromImage(manager.GetEngineImage()));

    // Every load of a system slot runs the engine's initialiser once more.
    const int initialised = InitCount();
    EXPECT_GE(initialised, 1);
    DomainReloadingData record;
    MonoManager& second = CreateMonoManager({kEngineAssemblyName});
    // The first phase of a reload alone is enough to run the initialiser again. The class is
    // looked up afresh by InitCount on both sides of it.
    EXPECT_EQ(0, second.BeginReloadAssembly(record));
    EXPECT_EQ(initialised + 1, InitCount());
}

TEST_F(MonoManagerTest, ClassTablesMapEngineClassesBothWays)
{
    MonoManager& manager = LoadedMonoManager();
    MonoClass* gameObject =
        scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "GameObject");
    MonoClass* behaviour = scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "Behaviour");
    ASSERT_NE(nullptr, gameObject);
    EXPECT_EQ(gameObject, manager.ClassIDToScriptingClass(1));
    EXPECT_EQ(1, manager.ClassIDForScriptingClass(gameObject));
    // The tag manager has no managed class of its own: it maps to its nearest ancestor's (Object).
    EXPECT_EQ(manager.GetCommonClasses().orvexEngineObject, manager.ClassIDToScriptingClass(78));
    // A script class is no engine class, so it has no ID and the lookup answers -1.
    EXPECT_EQ(-1, manager.ClassIDForScriptingClass(TestClass("SearchBase")));

    int classID = 0;
    bool isSealed = false;
    // The ID and the sealed flag are written to the arguments; the return value tells whether the
    // class has such information at all.
    ASSERT_TRUE(scripting_class_get_orvexclassinformation(gameObject, classID, isSealed));
    EXPECT_EQ(1, classID);
    MonoClass* camera = scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "Camera");
    ASSERT_TRUE(scripting_class_get_orvexclassinformation(camera, classID, isSealed));
    EXPECT_EQ(20, classID);
    EXPECT_TRUE(isSealed); // no engine class derives from Camera
    ASSERT_TRUE(scripting_class_get_orvexclassinformation(behaviour, classID, isSealed));
    EXPECT_EQ(8, classID);
    EXPECT_FALSE(isSealed);

    // Wrappers come from the class's vtable without a constructor.
    MonoObject* wrapper = manager.InstantiateScriptingWrapperForClassID(1);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(gameObject, mono_object_get_class(wrapper));
    // An ID that belongs to no class gives null instead of a wrapper.
    EXPECT_EQ(nullptr, manager.InstantiateScriptingWrapperForClassID(100000));
}

TEST_F(MonoManagerTest, FailedAssembliesAreResultsNotStops)
{
    WriteManagedFile("Corrupt.dll", "MZ this is not an assembly");
    struct Case
    {
        std::vector<std::string> names; // the manager's assembly names
        int result;                     // of ReloadAssembly
        std::vector<std::string> errors;
        const char* what;
    };
    // The expected result is 0 when nothing failed to load, 1 when a script assembly failed, and 2
    // when the engine assembly did. A missing script file still gives 0 with no error, while a
    // missing engine file gives 2. In the corrupt case the single error shows that the valid
    // assembly after it was not reported.
    const Case cases[] = {
        {{kEngineAssemblyName, "", "Missing.dll"}, 0, {}, "a missing script assembly is left out silently"},
        {{kEngineAssemblyName, "", "Corrupt.dll", "OrvexTestScripts.dll"},
         1,
         {"Loading script assembly \"Managed/Corrupt.dll\" failed!"},
         "a corrupt one fails alone"},
        {{"NoEngine.dll", "", "OrvexTestScripts.dll"},
         2,
         {"Loading script assembly \"Managed/NoEngine.dll\" failed!"},
         "without the engine assembly nothing else loads"},
        {{kEngineAssemblyName, "", "../Managed/OrvexTestScripts.dll"},
         0,
         {},
         "a name leaving the folder is never read"},
        {{kEngineAssemblyName}, 0, {}, "the engine assembly alone"},
        {{}, 0, {}, "no names load nothing"},
    };
    for (const Case& c : cases)
    {
        // Both lists go on growing over the whole test, so they are emptied for the comparison to
        // see one case's messages alone.
        s_Errors.clear();
        s_Console.clear();
        MonoManager& manager = CreateMonoManager(c.names);
        EXPECT_EQ(c.result, manager.ReloadAssembly()) << c.what;
        EXPECT_EQ(c.errors, s_Errors) << c.what;
        // Unloaded here so that a manager from one case is not left behind while the next one
        // loads.
        UnloadObject(&manager);
    }

    s_Console.clear();
    MonoManager& corrupt = CreateMonoManager({kEngineAssemblyName, "", "Corrupt.dll"});
    corrupt.ReloadAssembly();
    const std::vector<std::string> lines = ReloadLines();
    // The console line ends in a newline and is separate from the error text checked in the table
    // above.
    EXPECT_NE(lines.end(),
              std::find(lines.begin(), lines.end(), "Failed loading assembly Managed/Corrupt.dll\n"));
    // A failed assembly leaves its own slot null and does not shift the others, so slot numbers
    // still match the name list.
    EXPECT_EQ(nullptr, corrupt.GetAssembly(2));
    EXPECT_NE(nullptr, corrupt.GetAssembly(0));

    // A second load is reported and still carried out.
    s_Errors.clear();
    MonoManager& twice = CreateMonoManager({kEngineAssemblyName});
    EXPECT_EQ(0, twice.ReloadAssembly());
    EXPECT_EQ(0, twice.ReloadAssembly());
    EXPECT_EQ((std::vector<std::string>{"Reload Assembly may not be called multiple times in the player"}),
              s_Errors);
    // After the repeated load the common classes must be filled in again, not left empty.
    EXPECT_NE(nullptr, twice.GetCommonClasses().orvexEngineObject);
}

TEST_F(MonoManagerTest, AvailableMaskAndLookupsByAssemblyName)
{
    MonoManager& manager = LoadedMonoManager();
    // Looked up before the name list is replaced below, to have a class to compare the later
    // search with.
    MonoClass* searchBase = TestClass("SearchBase");
    // Slots 1 and 2 name the same existing file, so their different mask bits can come only from
    // the slot number.
    manager.SetAssemblyNames({kEngineAssemblyName, "OrvexTestScripts.dll", "OrvexTestScripts.dll",
                              "Missing.dll", "../Managed/OrvexTestScripts.dll"});
    MonoManager::AssemblyMask mask(kMemMono);
    manager.GetAvailableDllAssemblyMask(mask);
    // The mask has one bit for each name, including names that cannot be loaded.
    ASSERT_EQ(5u, mask.size());
    EXPECT_TRUE(mask.test(0));
    EXPECT_FALSE(mask.test(1)); // the player never loads slot 1
    EXPECT_TRUE(mask.test(2));
    // Slot 3 has no file in the folder, and slot 4 has a name that leaves the folder; neither
    // counts as available, although the file behind slot 4 exists.
    EXPECT_FALSE(mask.test(3));
    EXPECT_FALSE(mask.test(4));

    EXPECT_NE(nullptr, manager.GetMonoClassWithAssemblyName("String", "System", kCorLibAssemblyName));
    EXPECT_NE(nullptr, manager.GetMonoClassWithAssemblyName("Object", kEngineNameSpace, kEngineAssemblyName));
    // Not in the name list: found among the runtime's loaded assemblies by parsed name.
    EXPECT_NE(nullptr, manager.GetMonoClassWithAssemblyName("Object", "System", "mscorlib"));
    EXPECT_EQ(nullptr, manager.GetMonoClassWithAssemblyName("Object", kEngineNameSpace, "Unknown.dll"));
    // The second argument silences the error. Both calls return null, and only the one with false
    // adds a message.
    EXPECT_EQ(nullptr, manager.GetBuiltinMonoClass("NoSuchClass", true));
    EXPECT_EQ(s_Errors, std::vector<std::string>());
    EXPECT_EQ(nullptr, manager.GetBuiltinMonoClass("NoSuchClass", false));
    EXPECT_EQ((std::vector<std::string>{
                  "Mono Class NoSuchClass couldn't be found! This might lead to random crashes later on!"}),
              s_Errors);
    EXPECT_NE(nullptr, manager.FindStaticMonoMethod("StackTraceUtility", "ExtractStackTrace"));

    // Case is ignored in the class name and in the namespace, but the namespace still has to
    // match: the same class is not found under the engine's.
    EXPECT_EQ(searchBase, manager.GetMonoClassCaseInsensitive("searchbase", "orvextests"));
    EXPECT_EQ(nullptr, manager.GetMonoClassCaseInsensitive("searchbase", "OrvexEngine"));
    std::vector<MonoClass*> cameras;
    manager.GetMonoClassesCaseInsensitive("CAMERA", cameras);
    // This search takes no namespace, and the list must hold exactly the engine's Camera, without
    // duplicates.
    EXPECT_EQ((std::vector<MonoClass*>{manager.GetBuiltinMonoClass("Camera", false)}), cameras);
}
// The version-1 stored form: script references, the assembly names, then the custom assemblies.
struct VersionOneForm
{
    std::vector<PPtr<Object>> scripts;
    // The first two names differ from the current system slots, so the test can see them being
    // replaced. "Game.dll" is in both lists, so it can also see that a name is not added twice.
    std::vector<std::string> names = {"Old.dll", "Older.dll", "Game.dll"};
    std::vector<std::string> customDlls = {"Game.dll", "Plugin.dll"};

    // Answers with the manager's type name, so the tree built from this struct describes stored
    // data of that type.
    static const char* GetTypeString() { return "MonoManager"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version goes first, and the fields follow in the order of the stored form; the bytes
        // and the type tree both come from this one method.
        transfer.SetVersion(1);
        transfer.Transfer(scripts, "m_Scripts");
        transfer.Transfer(names, "m_AssemblyNames");
        transfer.Transfer(customDlls, "m_CustomDlls");
    }
};

TEST_F(MonoManagerTest, StoredNamesReadBackAndVersionOneGetsTheSystemSlots)
{
    MonoManager& written = CreateMonoManager({kEngineAssemblyName, "", "Game.dll"});
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(written);
    MonoManager& read = CreateMonoManager({});
    const StreamedReadResult result = ReadStreamed<false>(read, bytes);
    EXPECT_FALSE(result.failed);
    // The read must end exactly at the last byte written; stopping earlier or later would mean
    // that the two directions disagree about the layout.
    EXPECT_EQ(bytes.size(), result.end);
    EXPECT_EQ(written.GetAssemblyNames(), read.GetAssemblyNames());

    // Version 1: the first two names become the system slots, then the custom names not yet listed.
    VersionOneForm old;
    const dynamic_array<UInt8> oldBytes = WriteStreamed<false>(old);
    TypeTree oldTree;
    BuildTypeTree(old, oldTree);
    MonoManager& converted = CreateMonoManager({});
    // The old form has different fields from the current one, so it is read through its own type
    // tree, not as a plain stream.
    EXPECT_TRUE(ReadSafe(converted, oldTree, oldBytes.data(), oldBytes.size()));
    // "Old.dll" and "Older.dll" give way to the engine name and an empty slot, "Game.dll" stays at
    // 2, its custom duplicate is skipped, and "Plugin.dll" is appended.
    EXPECT_EQ((std::vector<std::string>{kEngineAssemblyName, "", "Game.dll", "Plugin.dll"}),
              converted.GetAssemblyNames());
}
} // namespace

// The engine copies a collision's fields and contact points as its own records: the managed
// classes must lay them out at the same offsets (three references after a Vector3, 40 bytes here).
TEST_F(MonoManagerTest, ManagedCollisionAndContactPointMatchTheEnginesRecords)
{
    // The engine assembly must be loaded before its classes can be looked up by name.
    LoadedMonoManager();
    MonoClass* collision = scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "Collision");
    MonoClass* contact = scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "ContactPoint");
    ASSERT_NE(nullptr, collision);
    ASSERT_NE(nullptr, contact);
    // Managed offsets and instance sizes include the object header, which the native record does
    // not have. The instance size of System.Object is that header alone, so it is subtracted
    // below.
    const int header = (int)mono_class_instance_size(mono_get_object_class());
    const struct
    {
        const char* field;
        size_t offset;
    } fields[] = {{"m_RelativeVelocity", offsetof(MonoCollision, relativeVelocity)},
                  {"m_Rigidbody", offsetof(MonoCollision, rigidbody)},
                  {"m_Collider", offsetof(MonoCollision, collider)},
                  {"m_Contacts", offsetof(MonoCollision, contacts)}};
    for (const auto& f : fields)
    {
        MonoClassField* field = mono_class_get_field_from_name(collision, f.field);
        ASSERT_NE(nullptr, field) << f.field;
        EXPECT_EQ(f.offset, (size_t)(mono_field_get_offset(field) - header)) << f.field;
    }
    EXPECT_EQ(sizeof(MonoCollision), (size_t)(mono_class_instance_size(collision) - header));
    // The Vector3 takes 12 bytes, padded to 16 for the 8-byte references; three of them make 16 +
    // 24 = 40.
    EXPECT_EQ(40u, sizeof(MonoCollision));
    // The contact point is a value type, so its value size is compared, which has no header to
    // subtract.
    EXPECT_EQ((int)sizeof(MonoContactPoint), mono_class_value_size(contact, nullptr));
}
