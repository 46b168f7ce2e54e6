/*
 * Sends script components through the serialization paths and checks what arrives on both the
 * native and the managed side. Most tests fill a component from NewComponent, write it with
 * WriteStreamed, and read the bytes into a second component, either directly or through a type
 * tree. The script reference precedes the script's fields in the data, so reading it can create
 * the managed instance that the fields are then stored in. Several tests patch that reference at
 * byte 16 to steer the read. The last two tests look at object references alone, first while
 * remapping IDs and then while turning an ID into a managed object.
 */
#include "Runtime/Mono/VudiDoverezor.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptSerializationHooks.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace
{
MonoObject* ScriptingWrapperOf(Object& object)
{
    // The tests compare the result by pointer, so they count on getting the same managed wrapper
    // each time for one object.
    return Scripting::ScriptingWrapperFor(&object);
}

class VudiDoverezorSerializeTest : public ScriptComponentTest
{
  protected:
    // A component without game object, with its script and name.
    static VudiDoverezor& NewComponent(const char* className, const char* name = "")
    {
        VudiDoverezor& behaviour =
            *static_cast<VudiDoverezor*>(ProduceNew(VudiDoverezor::GetClassIDStatic()));
        // A null class name leaves the component with neither script nor instance. The reading
        // tests start from this state to show that the data alone brings both.
        if (className != nullptr)
            behaviour.SetScript(PPtr<MonoScript>(Script(className)));
        behaviour.SetName(name);
        return behaviour;
    }
    static MonoClassField* Field(VudiDoverezor& behaviour, const char* name)
    {
        // Looked up through the component's class, so a script must have been set before Get or
        // Set is used.
        return mono_class_get_field_from_name(behaviour.GetClass(), name);
    }
    template <class T> static T Get(VudiDoverezor& behaviour, const char* name)
    {
        T value{};
        // Mono copies the raw field into value without converting it, so T has to match the
        // managed field type: int for a 32-bit integer, float for a single.
        mono_field_get_value(behaviour.GetInstance(), Field(behaviour, name), &value);
        return value;
    }
    template <class T> static void Set(VudiDoverezor& behaviour, const char* name, T value)
    {
        // References are passed as themselves, values by address.
        if constexpr (std::is_pointer<T>::value)
            mono_field_set_value(behaviour.GetInstance(), Field(behaviour, name), (void*)value);
        else
            mono_field_set_value(behaviour.GetInstance(), Field(behaviour, name), &value);
    }
    static std::string GetText(VudiDoverezor& behaviour, const char* name)
    {
        return MonoStringToCpp(Get<MonoString*>(behaviour, name));
    }
    static void SetText(VudiDoverezor& behaviour, const char* name, const char* text)
    {
        // The managed string is made anew for each call and stored as a reference, hence the
        // pointer branch of Set.
        Set<MonoString*>(behaviour, name, scripting_string_new(text));
    }
};

TEST_F(VudiDoverezorSerializeTest, StreamedRoundTripKeepsScriptNameAndFields)
{
    Orvex::GameObject& target = NewGameObject();
    VudiDoverezor& source = NewComponent("StoredFields", "Keeper");
    Set<int>(source, "count", 42);
    Set<float>(source, "speed", 2.25f);
    SetText(source, "label", "hello");
    Set<MonoObject*>(source, "target", ScriptingWrapperOf(target));

    dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
    // Behaviour 16, script 12, name 4 + 6 + 2 padding, count, speed, label 4 + 5 + 3, target 12.
    ASSERT_EQ(72u, bytes.size());
    // The name's length is at byte 28, after 16 + 12 bytes, and its text starts at 32. Six letters
    // and two zero bytes of padding end at 40, where count follows.
    EXPECT_EQ(0, std::memcmp(&bytes[32], "Keeper\0\0", 8));

    // Starts without a script, so the instance checked below can only come from the script
    // reference in the data.
    VudiDoverezor& copy = NewComponent(nullptr);
    const StreamedReadResult read = ReadStreamed<false>(copy, bytes);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(bytes.size(), read.end);
    EXPECT_EQ(source.GetScriptPPtr().GetInstanceID(), copy.GetScriptPPtr().GetInstanceID());
    EXPECT_STREQ("Keeper", copy.GetName());
    ASSERT_NE(nullptr, copy.GetInstance());
    EXPECT_NE(source.GetInstance(), copy.GetInstance());
    EXPECT_EQ(42, Get<int>(copy, "count"));
    EXPECT_EQ(2.25f, Get<float>(copy, "speed"));
    EXPECT_EQ("hello", GetText(copy, "label"));
    // The stored reference leads back to the same live object, so the copy points at the very
    // wrapper the source had.
    EXPECT_EQ(ScriptingWrapperOf(target), Get<MonoObject*>(copy, "target"));

    // Reading the same script again keeps the managed object and overwrites its fields.
    MonoObject* instance = copy.GetInstance();
    // Set to a different value first. Otherwise a second read that left the field alone would go
    // unnoticed.
    Set<int>(copy, "count", 1);
    ReadStreamed<false>(copy, bytes);
    EXPECT_EQ(instance, copy.GetInstance());
    EXPECT_EQ(42, Get<int>(copy, "count"));
}

TEST_F(VudiDoverezorSerializeTest, TypeTreeNamesTheNativeFieldsThenTheScriptFields)
{
    VudiDoverezor& behaviour = NewComponent("StoredFields");
    TypeTree tree;
    BuildTypeTree(behaviour, tree);
    std::string text;
    tree.DebugPrint(text);
    const char* order[] = {"m_Enabled", "m_Script", "m_FileID", "m_PathID", "m_Name", "count", "speed",
                           "label", "target"};
    size_t at = 0;
    for (const char* name : order)
    {
        const size_t found = text.find(name, at);
        ASSERT_NE(std::string::npos, found) << name << "\n" << text;
        // The next search starts here, so the names must appear in the given order, though other
        // text may stand between them. m_FileID and m_PathID come straight after m_Script because
        // they are the parts of that reference.
        at = found;
    }
    // The root bears the native class name, not that of the script.
    EXPECT_STREQ("VudiDoverezor", tree.Root().Type());
    // The script fields' offsets lie inside the managed object (bit 31).
    TypeTreeIterator field = tree.Root().Children();
    // Walks only the root's direct children, which is where the script's fields are, next to the
    // native ones.
    while (!field.IsNull() && std::strcmp(field.Name(), "count") != 0)
        field = field.Next();
    ASSERT_FALSE(field.IsNull());
    EXPECT_NE(0, (int)(field.ByteOffset() & 0x80000000));
}

// Data written for an older layout of the script class, with the script class's name as root
// type, goes through the type-tree reader: matching fields are read, others keep their values.
TEST_F(VudiDoverezorSerializeTest, OlderLayoutIsReadThroughTheTypeTree)
{
    // This class has count and label in common with StoredFields. It also has removed, and its
    // data holds nothing for speed.
    VudiDoverezor& old = NewComponent("StoredFieldsOld", "Stored");
    Set<int>(old, "removed", 99);
    Set<int>(old, "count", 8);
    SetText(old, "label", "old");
    TypeTree tree;
    BuildTypeTree(old, tree);
    // A freshly built tree has VudiDoverezor as its root type, so the script class's name is put
    // in by hand.
    tree.AssignTypeString(tree.Root(), "StoredFields");
    dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
    // The stored reference names the current script instead (file-ID slot after Behaviour's 16 bytes).
    SInt32 scriptID = 0;
    std::memcpy(&scriptID, &bytes[16], 4);
    // Confirms that byte 16 really holds the script's ID before it is overwritten. A changed
    // layout fails here and not in some puzzling later check.
    ASSERT_EQ(old.GetScriptPPtr().GetInstanceID(), scriptID);
    scriptID = Script("StoredFields")->GetInstanceID();
    std::memcpy(&bytes[16], &scriptID, 4);

    VudiDoverezor& current = NewComponent(nullptr);
    ASSERT_TRUE(ReadSafe(current, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(scriptID, current.GetScriptPPtr().GetInstanceID());
    EXPECT_STREQ("Stored", current.GetName());
    EXPECT_EQ(8, Get<int>(current, "count"));
    EXPECT_EQ("old", GetText(current, "label"));
    // No data was stored for speed, so it keeps the value the new instance began with. The 99
    // stored under removed has no field to go to.
    EXPECT_EQ(1.5f, Get<float>(current, "speed"));
}

TEST_F(VudiDoverezorSerializeTest, SafeReadWithoutNameOrScriptKeepsTheCurrentOnes)
{
    VudiDoverezor& stored = NewComponent("StoredFields", "Stored");
    Set<int>(stored, "count", 21);
    TypeTree tree;
    BuildTypeTree(stored, tree);
    dynamic_array<UInt8> bytes = WriteStreamed<false>(stored);
    // Only the names in the tree change, the bytes stay as they were. The reader must step over
    // both unknown entries by their described size and still find count behind them.
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        if (std::strcmp(it.Name(), "m_Name") == 0 || std::strcmp(it.Name(), "m_Script") == 0)
            tree.AssignNameString(it, std::strcmp(it.Name(), "m_Name") == 0 ? "m_Other" : "m_OtherScript");

    VudiDoverezor& current = NewComponent("StoredFields", "Current");
    // Compared after the read: with no script in the data, the existing managed object has to be
    // kept and filled, not replaced.
    MonoObject* instance = current.GetInstance();
    ASSERT_TRUE(ReadSafe(current, tree, bytes.data(), bytes.size()));
    EXPECT_STREQ("Current", current.GetName());
    EXPECT_EQ(instance, current.GetInstance());
    EXPECT_EQ(21, Get<int>(current, "count"));
}

TEST_F(VudiDoverezorSerializeTest, MissingScriptLeavesNoInstanceAndSkipsTheFields)
{
    VudiDoverezor& stored = NewComponent("StoredFields", "Stored");
    dynamic_array<UInt8> bytes = WriteStreamed<false>(stored);
    // Instance ID 0 is the null reference, so the read finds no script to make an instance from.
    SInt32 missing = 0;
    std::memcpy(&bytes[16], &missing, 4);
    VudiDoverezor& copy = NewComponent(nullptr);
    const StreamedReadResult read = ReadStreamed<false>(copy, bytes);
    EXPECT_EQ(nullptr, copy.GetInstance());
    EXPECT_STREQ("Stored", copy.GetName());
    // The name is native and is still read. Without a script class nothing describes the remaining
    // fields, so the read ends before the end of the data.
    EXPECT_LT(read.end, bytes.size());
}

struct RecordingFunctor : InstanceIDRemapFunctor
{
    std::vector<int> seen;
    // 0 means that each ID is returned unchanged. Any other value is returned for every ID that is
    // visited.
    int replacement = 0;
    int GenerateInstanceID(int id, TransferMetaFlags) override
    {
        seen.push_back(id);
        return replacement != 0 ? replacement : id;
    }
};

TEST_F(VudiDoverezorSerializeTest, RemappingVisitsScriptAndFieldReferences)
{
    Orvex::GameObject& target = NewGameObject();
    Orvex::GameObject& other = NewGameObject();
    VudiDoverezor& behaviour = NewComponent("StoredFields");
    Set<MonoObject*>(behaviour, "target", ScriptingWrapperOf(target));
    MonoObject* instance = behaviour.GetInstance();
    const int scriptID = behaviour.GetScriptPPtr().GetInstanceID();

    // Without write-back nothing changes.
    RecordingFunctor functor;
    // A replacement that differs from both stored references, so an unwanted write would be
    // visible in the checks below.
    functor.replacement = other.GetInstanceID();
    RemapPPtrTransfer walk(0, false);
    walk.SetGenerateIDFunctor(&functor);
    behaviour.VirtualRedirectTransfer(walk);
    // The search allows any position and further IDs: what counts is that the script reference and
    // the managed field's reference were both visited.
    EXPECT_NE(functor.seen.end(), std::find(functor.seen.begin(), functor.seen.end(), scriptID));
    EXPECT_NE(functor.seen.end(), std::find(functor.seen.begin(), functor.seen.end(), target.GetInstanceID()));
    EXPECT_EQ(scriptID, behaviour.GetScriptPPtr().GetInstanceID());
    EXPECT_EQ(instance, behaviour.GetInstance());
    EXPECT_EQ(ScriptingWrapperOf(target), Get<MonoObject*>(behaviour, "target"));
}

TEST_F(VudiDoverezorSerializeTest, FieldReferencesWhileReading)
{
    Orvex::GameObject& live = NewGameObject();
    struct Case
    {
        int instanceID; // 0: null, 1: the live game object
        int flags;
        bool wrapper; // expected non-null
    };
    const Case cases[] = {
        {0, 0, false},
        {0, kTransferLocalFileReferences, false},
        {1, 0, true},
        {1, kTransferLocalFileReferences, true},
        {-123457, kTransferLocalFileReferences, false}, // no such object, none to preallocate
    };
    for (const Case& c : cases)
    {
        // The live object's ID is known only at run time, so the table holds 1 as a marker that is
        // exchanged here. The other values are used as they are.
        const int id = c.instanceID == 1 ? live.GetInstanceID() : c.instanceID;
        MonoObject* result = TransferPPtrToMonoObject(id, nullptr, nullptr, c.flags);
        EXPECT_EQ(c.wrapper, result != nullptr) << id << " " << c.flags;
        if (c.wrapper)
        {
            // A non-null result is not enough: it has to be the wrapper of that very object.
            EXPECT_EQ(ScriptingWrapperOf(live), result);
        }
    }
}
} // namespace
