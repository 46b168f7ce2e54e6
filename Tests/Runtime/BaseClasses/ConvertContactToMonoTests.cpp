/*
 * Runs the conversion of a native collision record into a script collision object against a fake
 * scripting host, and checks the bytes and fields that come out. The fixture fills a two-sided
 * record; a test installs FakeHost, whose hooks log requests and hand out storage the test can
 * read back. The record's flipped flag picks the receiving side, and the object reports the
 * opposite side's body and collider. The hooks are global, so TearDown resets them, and the test
 * without a host depends on that.
 */
#include "Runtime/BaseClasses/ConvertContactToMono.h"

#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

#include <cstring>

using namespace ObjectModelTest;

namespace
{
typedef std::vector<UInt8> Bytes;

// Appends the raw bytes of the value, so the later comparison is bitwise: -0 and 0 differ, which a
// float comparison would not notice.
template <class T> void AppendValue(Bytes& bytes, T value)
{
    UInt8 raw[sizeof(T)];
    memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// A scripting host that records what it is asked to build. Its wrapper of an engine object is
// the object's address; its classes, array and object are tags whose storage it keeps.
struct FakeHost
{
    struct ArrayRequest
    {
        MonoClass* elementClass;
        int elementSize;
        int count;
    };
    std::vector<ArrayRequest> arrays;
    std::vector<MonoClass*> objects;
    std::vector<Object*> wrapped;
    Bytes elements;
    MonoCollision fields;
    bool elementOutOfRange = false;

    // Only the addresses of these are used, as distinct non-null pointers that a check can
    // recognise.
    static char s_CollisionClass, s_ContactPointClass, s_Array, s_Object;
    // The hook lambdas capture nothing, so they find the host through this pointer, which Install
    // sets.
    static FakeHost* s_Current;

    static MonoClass* CollisionClass() { return (MonoClass*)&s_CollisionClass; }
    static MonoClass* ContactPointClass() { return (MonoClass*)&s_ContactPointClass; }
    static MonoArray* Array() { return (MonoArray*)&s_Array; }
    static MonoObject* ObjectTag() { return (MonoObject*)&s_Object; }

    void Install()
    {
        s_Current = this;
        memset((void*)&fields, 0xCD, sizeof(fields)); // poison: every field must be written
        ScriptingHostHooks hooks = {};
        hooks.getCollisionClass = CollisionClass;
        hooks.getContactPointClass = ContactPointClass;
        hooks.scriptingWrapperFor = [](Object* object)
        {
            s_Current->wrapped.push_back(object);
            return (MonoObject*)object;
        };
        hooks.arrayNew = [](MonoClass* klass, int elementSize, int count)
        {
            s_Current->arrays.push_back(ArrayRequest{klass, elementSize, count});
            // Filled with a pattern, so that bytes the converter leaves out show up in the
            // comparison. Two contacts of 32 bytes give 64.
            s_Current->elements.assign((size_t)(elementSize * count), 0xCD);
            return Array();
        };
        hooks.arrayElementPtr = [](MonoArray* array, int index, int elementSize) -> void*
        {
            const size_t offset = (size_t)(index * elementSize);
            // With 64 bytes and elements of 32, index 1 ends exactly at 64 and passes; index 2
            // would end at 96 and is refused.
            if (array != Array() || index < 0 || offset + elementSize > s_Current->elements.size())
            {
                s_Current->elementOutOfRange = true;
                return nullptr;
            }
            return s_Current->elements.data() + offset;
        };
        hooks.objectNew = [](MonoClass* klass)
        {
            s_Current->objects.push_back(klass);
            return ObjectTag();
        };
        hooks.objectData = [](MonoObject* object) -> void*
        { return object == ObjectTag() ? &s_Current->fields : nullptr; };
        g_ScriptingHostHooks = hooks;
    }
};
char FakeHost::s_CollisionClass, FakeHost::s_ContactPointClass, FakeHost::s_Array, FakeHost::s_Object;
FakeHost* FakeHost::s_Current = nullptr;

class ConvertContactToMonoTest : public GameObjectTest
{
  protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Four colliders, so that the pair's own (0 and 1) can be told from those named in the
        // contacts (2 and 3).
        for (Component*& component : sides)
            component = NewObject<StandIn<kBoxCollider>>();
        body0 = NewObject<StandIn<kRigidbody>>();
        body1 = NewObject<StandIn<kRigidbody>>();

        // Side 0 is colliders[0]/body0, side 1 colliders[1]/body1; the second contact lacks side 1.
        record.rigidbodies[0] = body0;
        record.rigidbodies[1] = body1;
        record.colliders[0] = sides[0];
        record.colliders[1] = sides[1];
        record.relativeVelocity = Vector3f(1.5f, -2, 3);
        record.contacts.push_back(ContactPoint{sides[2], sides[3], Vector3f(10, 11, 12), Vector3f(0, 1, 0)});
        record.contacts.push_back(
            ContactPoint{sides[2], nullptr, Vector3f(-1, -2, -3), Vector3f(0.6f, 0, -0.8f)});
    }
    void TearDown() override
    {
        // The hooks write to a FakeHost local to the test body, which is gone by now, so they are
        // cleared first.
        g_ScriptingHostHooks = ScriptingHostHooks();
        GameObjectTest::TearDown();
    }

    Component* sides[4] = {};
    Component* body0 = nullptr;
    Component* body1 = nullptr;
    Collision record;
};
} // namespace

TEST_F(ConvertContactToMonoTest, WithoutAHostNothingIsBuilt)
{
    record.flipped = true;
    EXPECT_EQ(nullptr, ConvertContactToMono(&record));
}

TEST_F(ConvertContactToMonoTest, TheReceivingSideDecidesVelocityNormalsAndColliders)
{
    const int id2 = sides[2]->GetInstanceID(), id3 = sides[3]->GetInstanceID();
    struct Case
    {
        bool flipped;
        Component* rigidbody; // expected wrapped rigid body and collider
        Component* collider;
        float velocitySign; // applied to the stored relative velocity
        float normalSign;   // applied to every stored normal (negating 0 gives -0)
        int thisIDs[2];     // per contact
        int otherIDs[2];
    };
    // Unflipped, side 0 receives: it is shown body1 and sides[1], velocity (1.5, -2, 3) turns into
    // (-1.5, 2, -3) and normals stay. Flipped, side 1 receives: velocity stays and normal (0.6, 0,
    // -0.8) turns into (-0.6, -0, 0.8). The null collider of the second contact gives ID 0 on
    // whichever side it falls.
    const Case cases[] = {
        {false, body1, sides[1], -1.0f, 1.0f, {id2, id2}, {id3, 0}},
        {true, body0, sides[0], 1.0f, -1.0f, {id3, 0}, {id2, id2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flipped);
        // A new host per case, because the checks expect exactly one array and one object.
        FakeHost host;
        host.Install();
        record.flipped = c.flipped;
        ASSERT_EQ(FakeHost::ObjectTag(), ConvertContactToMono(&record));

        ASSERT_EQ(1u, host.arrays.size());
        EXPECT_EQ(FakeHost::ContactPointClass(), host.arrays[0].elementClass);
        // Three floats for the point, three for the normal and two 32-bit IDs make 12 + 12 + 8
        // bytes, in the order the expected bytes are appended below.
        EXPECT_EQ(32, host.arrays[0].elementSize);
        EXPECT_EQ(2, host.arrays[0].count);
        EXPECT_EQ(std::vector<MonoClass*>({FakeHost::CollisionClass()}), host.objects);
        EXPECT_FALSE(host.elementOutOfRange);

        Bytes expected;
        for (int i = 0; i < 2; ++i)
        {
            const ContactPoint& contact = record.contacts[(size_t)i];
            for (int k = 0; k < 3; ++k)
                AppendValue<float>(expected, contact.point[k]);
            for (int k = 0; k < 3; ++k)
                AppendValue<float>(expected, c.normalSign * contact.normal[k]);
            AppendValue<SInt32>(expected, c.thisIDs[i]);
            AppendValue<SInt32>(expected, c.otherIDs[i]);
        }
        EXPECT_EQ(expected, host.elements);

        EXPECT_EQ((MonoObject*)c.rigidbody, host.fields.rigidbody);
        EXPECT_EQ((MonoObject*)c.collider, host.fields.collider);
        EXPECT_EQ(FakeHost::Array(), host.fields.contacts);
        EXPECT_EQ(c.velocitySign * 1.5f, host.fields.relativeVelocity.x);
        EXPECT_EQ(c.velocitySign * -2.0f, host.fields.relativeVelocity.y);
        EXPECT_EQ(c.velocitySign * 3.0f, host.fields.relativeVelocity.z);
    }
}

TEST_F(ConvertContactToMonoTest, NoContactsGiveAnEmptyArrayAndNullSidesGiveNullWrappers)
{
    FakeHost host;
    host.Install();
    record.contacts.clear();
    // An unflipped record reports side 1, so this entry is what makes the rigidbody field null.
    // That side's collider stays and must still be wrapped.
    record.rigidbodies[1] = nullptr;
    record.flipped = false;
    ASSERT_EQ(FakeHost::ObjectTag(), ConvertContactToMono(&record));
    ASSERT_EQ(1u, host.arrays.size());
    // An array is requested even for zero contacts, and the contacts field holds it instead of
    // null.
    EXPECT_EQ(0, host.arrays[0].count);
    EXPECT_TRUE(host.elements.empty());
    EXPECT_EQ(FakeHost::Array(), host.fields.contacts);
    EXPECT_EQ(nullptr, host.fields.rigidbody);
    EXPECT_EQ((MonoObject*)sides[1], host.fields.collider);
}
