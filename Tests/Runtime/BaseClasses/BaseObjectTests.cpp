#include "Runtime/BaseClasses/BaseObject.h"

#include "Runtime/BaseClasses/InstanceIDToObjectPtrHashMap.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Stand-in classes: a small hierarchy with the system's IDs and names.
//   0 Object (abstract)
//   18 EditorExtension -> 1 GameObject, 2 Component -> 8 Behaviour (abstract) -> 20 Camera (sealed)
//   9 GameManager (abstract) -> 6 GlobalGameManager (abstract) -> 5 TimeManager
struct Counters
{
    // Raised by step 1 of deletion, while the destructor count rises in step 2, so a test can tell
    // that one step has run without the other.
    int mainThreadCleanups = 0;
    int destructors = 0;
};
// Written by FakeComponent and, through inheritance, FakeCamera. Objects of classes 1 and 5 leave
// it untouched, so a test that counts has to produce class 2 or 20.
Counters gCounters;

class FakeEditorExtension : public Object
{
    // The last argument is the class ID under which Produce, the RTTI table and the derivation
    // matrix know the class.
    ORVEX_DECLARE_OBJECT_CLASS(FakeEditorExtension, Object, 18)
    FakeEditorExtension(MemLabelId label, ObjectCreationMode mode)
        : Object(label, mode)
    {
    }
};
class FakeGameObject : public FakeEditorExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(FakeGameObject, FakeEditorExtension, 1)
    FakeGameObject(MemLabelId label, ObjectCreationMode mode)
        : FakeEditorExtension(label, mode)
    {
    }
};
class FakeComponent : public FakeEditorExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(FakeComponent, FakeEditorExtension, 2)
    FakeComponent(MemLabelId label, ObjectCreationMode mode)
        : FakeEditorExtension(label, mode)
    {
    }
    ~FakeComponent() override { ++gCounters.destructors; }
    void MainThreadCleanup() override
    {
        ++gCounters.mainThreadCleanups;
        // Still readable here: the ID is cleared only after the clean-up.
        cleanupSawInstanceID = GetInstanceID();
    }
    // Keeps the ID seen during clean-up, because GetInstanceID answers 0 once step 1 is over. Read
    // it before step 2 frees the object.
    int cleanupSawInstanceID = 0;
};
class FakeBehaviour : public FakeComponent
{
    ORVEX_DECLARE_OBJECT_CLASS(FakeBehaviour, FakeComponent, 8)
    FakeBehaviour(MemLabelId label, ObjectCreationMode mode)
        : FakeComponent(label, mode)
    {
    }
    // Pure virtual, so C++ itself refuses to construct this class. The two manager classes below
    // have no such function and count as abstract through their registration.
    virtual void AbstractMarker() = 0;
};
class FakeCamera : public FakeBehaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(FakeCamera, FakeBehaviour, 20)
    FakeCamera(MemLabelId label, ObjectCreationMode mode)
        : FakeBehaviour(label, mode)
    {
    }
    void AbstractMarker() override {}
};
class FakeGameManager : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(FakeGameManager, Object, 9)
    FakeGameManager(MemLabelId label, ObjectCreationMode mode)
        : Object(label, mode)
    {
    }
};
class FakeGlobalGameManager : public FakeGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(FakeGlobalGameManager, FakeGameManager, 6)
    FakeGlobalGameManager(MemLabelId label, ObjectCreationMode mode)
        : FakeGameManager(label, mode)
    {
    }
};
class FakeTimeManager : public FakeGlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(FakeTimeManager, FakeGlobalGameManager, 5)
    FakeTimeManager(MemLabelId label, ObjectCreationMode mode)
        : FakeGlobalGameManager(label, mode)
    {
    }
};

// The string is the name that lookups use, so ID 2 answers "Component" and not "FakeComponent".
// The last argument becomes isSealed, which is true for Camera alone.
ORVEX_IMPLEMENT_OBJECT_CLASS(FakeEditorExtension, "EditorExtension", false)
ORVEX_IMPLEMENT_OBJECT_CLASS(FakeGameObject, "GameObject", false)
ORVEX_IMPLEMENT_OBJECT_CLASS(FakeComponent, "Component", false)
ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(FakeBehaviour, "Behaviour")
ORVEX_IMPLEMENT_OBJECT_CLASS(FakeCamera, "Camera", true)
ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(FakeGameManager, "GameManager")
ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(FakeGlobalGameManager, "GlobalGameManager")
ORVEX_IMPLEMENT_OBJECT_CLASS(FakeTimeManager, "TimeManager", false)

// Errors logged while a test runs.
std::vector<std::string> gLoggedErrors;
void CaptureLog(const std::string& message, const std::string&, int logType)
{
    // Other log types are dropped, so an empty gLoggedErrors means no errors, not a silent log.
    if (logType == kLogTypeError)
        gLoggedErrors.push_back(message);
}

// The registry as engine start leaves it: callbacks recorded (in the core's order, not by
// ID), classes registered, matrix built.
class ObjectRegistryTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // TearDown has usually destroyed the registry already, so StaticDestroy must accept having
        // nothing left to destroy. Calling it here gives a fresh start whatever ran before.
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        gCounters = Counters();
        gLoggedErrors.clear();
        // Installed before the classes are registered, so that errors from registration itself are
        // captured too.
        RegisterLogCallback(CaptureLog, true);
        // Class 1 is recorded ahead of its base 18, and 5 ahead of 6 and 9. Registration therefore
        // cannot count on a base coming first, yet the base pointers must come out right.
        RegisterInitializeClassCallback(1, FakeGameObject::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(2, FakeComponent::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(5, FakeTimeManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(6, FakeGlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(8, FakeBehaviour::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(9, FakeGameManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(18, FakeEditorExtension::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(20, FakeCamera::RegisterClass, nullptr, nullptr, nullptr);
        // Has to follow the recordings: this call runs them and builds the derivation matrix, and
        // a class registered later has no bits there.
        Object::InitializeAllClasses();
    }
    void TearDown() override
    {
        RegisterLogCallback(nullptr, false);
        SetPersistentManager(nullptr);
        // The hooks go before the leftover objects do. Wrappers are locals of the test body and no
        // longer exist here, so the fake hooks must not write to them.
        SetScriptingObjectHooks(nullptr);
        Object::RegisterDestroyedCallback(nullptr);
        // Free what a test left alive, then the registry.
        std::vector<Object*> alive;
        // Class 0 is the root, so this finds every live object, and entries without an object are
        // skipped. The list is gathered first because unloading removes entries from the map being
        // searched.
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
    }

    // An instance ID of 0 asks Produce to pick a fresh run-time ID, which comes out negative.
    static Object* ProduceNew(int classID)
    {
        return Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal);
    }
};

TEST_F(ObjectRegistryTest, RegisteredClassesAreFoundByIDAndName)
{
    struct Case
    {
        int classID;
        const char* name;
        int superClassID; // GetSuperClassID: 0 for Object and unregistered IDs
        bool isAbstract;
        bool isSealed;
        bool hasFactory;
    };
    // Abstract classes below Object have a factory as well, so a factory pointer does not show
    // that a class can be produced. Produce still returns null for 6, 8 and 9 in a later test.
    const Case cases[] = {
        {0, "Object", 0, true, false, false},           {1, "GameObject", 18, false, false, true},
        {2, "Component", 18, false, false, true},       {5, "TimeManager", 6, false, false, true},
        {6, "GlobalGameManager", 9, true, false, true}, {8, "Behaviour", 2, true, false, true},
        {9, "GameManager", 0, true, false, true},       {18, "EditorExtension", 0, false, false, true},
        {20, "Camera", 8, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Object::RTTI* rtti = Object::ClassIDToRTTI(c.classID);
        ASSERT_NE(rtti, nullptr);
        EXPECT_EQ(rtti->classID, c.classID);
        EXPECT_EQ(rtti->className, c.name);
        EXPECT_EQ(rtti->isAbstract, c.isAbstract);
        EXPECT_EQ(rtti->isSealed, c.isSealed);
        EXPECT_EQ(rtti->factory != nullptr, c.hasFactory);
        EXPECT_EQ(Object::ClassIDToString(c.classID), c.name);
        EXPECT_EQ(Object::StringToClassID(c.name), c.classID);
        EXPECT_EQ(Object::StringToClassID(std::string(c.name)), c.classID);
        EXPECT_EQ(Object::GetSuperClassID(c.classID), c.superClassID);
        EXPECT_EQ(Object::IsClassIDSealed(c.classID), c.isSealed);
    }
    // A super class ID of 0 is ambiguous: 9 and 18 answer it because they sit right under Object,
    // and Object answers it too. The base pointers tell the cases apart, since Object's is null.
    EXPECT_EQ(Object::ClassIDToRTTI(1)->base, Object::ClassIDToRTTI(18));
    EXPECT_EQ(Object::ClassIDToRTTI(0)->base, nullptr);
    EXPECT_EQ(Object::ClassIDToRTTI(1)->size, (int)sizeof(FakeGameObject));
}

TEST_F(ObjectRegistryTest, UnregisteredClassesGiveTheEmptyAnswers)
{
    // 3, 7 and 290 are below the ID limit but have no class; -1, 291 and 5000 lie outside it, 291
    // being the limit itself.
    for (int classID : {3, 7, 290, -1, 291, 5000})
    {
        SCOPED_TRACE(classID);
        EXPECT_EQ(Object::ClassIDToRTTI(classID), nullptr);
        EXPECT_EQ(Object::ClassIDToString(classID), "");
        EXPECT_EQ(Object::GetSuperClassID(classID), 0);
        EXPECT_FALSE(Object::IsClassIDSealed(classID));
    }
    // A missing name gives -1 and not 0, because 0 is a real class ID, that of Object.
    EXPECT_EQ(Object::StringToClassID("NoSuchClass"), -1);
    EXPECT_EQ(Object::StringToClassID(""), -1);
}

TEST_F(ObjectRegistryTest, NameLookupIsExactOrCaseInsensitive)
{
    struct Case
    {
        const char* query;
        int exact;           // StringToClassID
        int caseInsensitive; // StringToClassIDCaseInsensitive
    };
    // One query is a letter short and one a letter too long, so a lookup that matched prefixes
    // would fail here.
    const Case cases[] = {
        {"GameObject", 1, 1},    {"gameobject", -1, 1},  {"GAMEOBJECT", -1, 1}, {"gameObjec", -1, -1},
        {"gameobjectx", -1, -1}, {"timemanager", -1, 5}, {"", -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(Object::StringToClassID(c.query), c.exact);
        EXPECT_EQ(Object::StringToClassIDCaseInsensitive(c.query), c.caseInsensitive);
    }
}

TEST_F(ObjectRegistryTest, DerivationMatrixFollowsTheBaseChain)
{
    struct Case
    {
        int classID;
        int baseClassID;
        bool derives;
    };
    // The chain for 20 is 20, 8, 2, 18, 0, and each step on it must answer true. A registered
    // class derives from itself, but the relation does not run backwards (8 from 20) or across
    // branches (5 from 18).
    const Case cases[] = {
        {20, 20, true},
        {20, 8, true},
        {20, 2, true},
        {20, 18, true},
        {20, 0, true},
        {20, 1, false},
        {20, 9, false},
        {8, 20, false},
        {2, 8, false},
        {5, 6, true},
        {5, 9, true},
        {6, 9, true},
        {9, 6, false},
        {5, 18, false},
        {1, 18, true},
        {1, 2, false},
        {0, 0, true},
        {0, 18, false},
        // Unregistered IDs and IDs outside the matrix have no bits.
        {3, 3, false},
        {3, 0, false},
        {291, 0, false},
        {0, 291, false},
        {-1, 0, false},
        {2047, 2047, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.classID << " from " << c.baseClassID);
        EXPECT_EQ(Object::IsDerivedFromClassID(c.classID, c.baseClassID), c.derives);
    }
    EXPECT_EQ(Object::ms_MaxClassID, 291);
}

TEST_F(ObjectRegistryTest, FindAllDerivedClassesListsInAscendingOrder)
{
    struct Case
    {
        int baseClassID;
        bool onlyNonAbstract;
        std::vector<int> expected;
    };
    // The base is part of its own result. For base 9 the full set is 5, 6 and 9; leaving out
    // abstract classes removes 6 and 9, so 5 remains. An unregistered base yields nothing.
    const Case cases[] = {
        {0, false, {0, 1, 2, 5, 6, 8, 9, 18, 20}},
        {0, true, {1, 2, 5, 18, 20}},
        {2, false, {2, 8, 20}},
        {8, true, {20}},
        {9, true, {5}},
        {3, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.baseClassID << (c.onlyNonAbstract ? " non-abstract" : ""));
        std::vector<int> out = {-7}; // appended to, not replaced
        Object::FindAllDerivedClasses(c.baseClassID, &out, c.onlyNonAbstract);
        std::vector<int> expected = {-7};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected);
    }
}

TEST_F(ObjectRegistryTest, RegistrationEdgeCases)
{
    // A second registration of an ID keeps the first, silently.
    Object::RegisterClass(1, 0, "Impostor", 4, nullptr, true, true);
    EXPECT_EQ(Object::ClassIDToString(1), "GameObject");
    // The refused name is not entered in the name lookup either, so it cannot lead to class 1.
    EXPECT_EQ(Object::StringToClassID("Impostor"), -1);
    EXPECT_TRUE(gLoggedErrors.empty());

    // A base that is not registered leaves base null. Classes registered after the matrix
    // was built have no bits in it.
    Object::RegisterClass(101, 100, "Orphan", 8, nullptr, false, false);
    ASSERT_NE(Object::ClassIDToRTTI(101), nullptr);
    EXPECT_EQ(Object::ClassIDToRTTI(101)->base, nullptr);
    EXPECT_EQ(Object::GetSuperClassID(101), 0);
    // Even the bit for the class itself is absent, because SetUp built the matrix before 101
    // existed.
    EXPECT_FALSE(Object::IsDerivedFromClassID(101, 101));

    // IDs outside the registry's capacity are refused with an error, nothing is written.
    for (int classID : {291, 2047, 4000, -2})
    {
        SCOPED_TRACE(classID);
        gLoggedErrors.clear();
        Object::RegisterClass(classID, 0, "TooLarge", 8, nullptr, false, false);
        EXPECT_EQ(Object::ClassIDToRTTI(classID), nullptr);
        EXPECT_EQ(Object::StringToClassID("TooLarge"), -1);
        RegisterInitializeClassCallback(classID, FakeGameObject::RegisterClass, nullptr, nullptr, nullptr);
        // One error comes from RegisterClass and one from RegisterInitializeClassCallback. The
        // list is cleared on each pass, so the count holds for each ID separately.
        EXPECT_EQ(gLoggedErrors.size(), 2u);
    }
}

// A register callback that records another class's callbacks; the table is read again after
// each call, so that one runs in the same pass.
std::vector<int> gCallbackOrder;
// The entries in gCallbackOrder encode the kind of call: the negated ID for register, the plain ID
// for initialize, ID + 1000 for post-initialize and ID + 2000 for clean-up.
void RegisterLate()
{
    gCallbackOrder.push_back(-250);
    Object::RegisterClass(250, 0, "Late", 8, nullptr, false, false);
}
void RegisterEarly()
{
    gCallbackOrder.push_back(-200);
    Object::RegisterClass(200, 0, "Early", 8, nullptr, false, false);
    // 250 lies above 200, so the pass that is running has yet to reach it. The other callbacks are
    // null here, which is why the test records a second set for 250 later.
    RegisterInitializeClassCallback(250, RegisterLate, nullptr, nullptr, nullptr);
}
void Initialize200()
{
    gCallbackOrder.push_back(200);
}
void Initialize250()
{
    gCallbackOrder.push_back(250);
}
void PostInitialize200()
{
    gCallbackOrder.push_back(1200);
}
void Cleanup200()
{
    gCallbackOrder.push_back(2200);
}
void Cleanup250()
{
    gCallbackOrder.push_back(2250);
}

TEST_F(ObjectRegistryTest, ClassCallbacksRunInClassIDOrder)
{
    // Drops the table recorded by SetUp, so the next pass starts from this test's callbacks alone.
    // The classes registered earlier stay known.
    Object::CleanupAllClasses();
    gCallbackOrder.clear();
    RegisterInitializeClassCallback(200, RegisterEarly, Initialize200, PostInitialize200, Cleanup200);
    Object::InitializeAllClasses();
    // The late class's entry replaced nothing; recording a second set for 250 logs an error
    // and replaces the first.
    EXPECT_TRUE(gLoggedErrors.empty());
    // The second set is what gives 250 its initialize and clean-up callbacks; the first had none.
    RegisterInitializeClassCallback(250, nullptr, Initialize250, nullptr, Cleanup250);
    ASSERT_EQ(gLoggedErrors.size(), 1u);
    EXPECT_EQ(gLoggedErrors[0], "ClassID: 250 is already registered. ClassID's have to be unique");

    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Object::CleanupAllClasses();
    Object::CleanupAllClasses(); // the table is gone: nothing runs twice
    // Each pass goes through all classes before the next begins, and null callbacks are skipped.
    // That is why 1200 stands alone: 250 has no post-initialize callback.
    const std::vector<int> expected = {-200, -250, 200, 250, 1200, 2200, 2250};
    EXPECT_EQ(gCallbackOrder, expected);
    // Unlike class 101 in the test above, these two have bits, because the second
    // InitializeAllClasses ran after they were recorded and built the matrix again.
    EXPECT_TRUE(Object::IsDerivedFromClassID(250, 0));
    EXPECT_TRUE(Object::IsDerivedFromClassID(200, 200));
}

TEST_F(ObjectRegistryTest, ProduceCreatesOnlyConcreteRegisteredClasses)
{
    struct Case
    {
        int classID;
        bool produced;
    };
    // The failures cover three reasons: abstract classes (0, 6, 8, 9), an ID without a class (3)
    // and IDs out of range (291, -5). All must give null and not a half-made object.
    const Case cases[] = {{1, true},  {2, true},  {5, true},  {20, true},   {0, false}, {8, false},
                          {9, false}, {6, false}, {3, false}, {291, false}, {-5, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.classID);
        Object* object = Object::Produce(c.classID, 0, kMemBaseObject, kObjectCreationNormal);
        ASSERT_EQ(object != nullptr, c.produced);
        if (object == nullptr)
            continue;
        EXPECT_EQ(object->GetClassID(), c.classID);
        EXPECT_EQ(object->GetClassName(), Object::ClassIDToString(c.classID));
        EXPECT_EQ(object->GetMemoryLabel(), kMemBaseObject);
        EXPECT_EQ(Object::IDToPointer(object->GetInstanceID()), object);
        UnloadObject(object);
    }
}

TEST_F(ObjectRegistryTest, RunTimeInstanceIDsCountDownAndJumpAfterManagers)
{
    // IDs go down in steps of 2 and are shared by all classes, so the class produced does not
    // matter to the number.
    EXPECT_EQ(ProduceNew(1)->GetInstanceID(), -12);
    EXPECT_EQ(ProduceNew(2)->GetInstanceID(), -14);
    EXPECT_EQ(ProduceNew(20)->GetInstanceID(), -16);
    Object::DoneLoadingManagers();
    // The call moved the counter from -16 to -10000, and the next object takes one step from
    // there. The 199 objects below take it 398 further, to -10400.
    EXPECT_EQ(ProduceNew(1)->GetInstanceID(), -10002);
    for (int i = 0; i < 199; ++i)
        ProduceNew(1);
    // The counter is at -10400 now, below the mark: a second call leaves it there.
    Object::DoneLoadingManagers();
    EXPECT_EQ(ProduceNew(1)->GetInstanceID(), -10402);
    // Counts class 1 alone: one before the jump, then 1 + 199 + 1 after it. The objects of class 2
    // and 20 are not included.
    EXPECT_EQ(Object::FindAllDerivedObjects(1, nullptr), 202);
}

TEST_F(ObjectRegistryTest, ProduceWithAGivenInstanceIDRegistersByMode)
{
    // Normal and lock-held register at once; deferred waits for the loading code.
    Object* normal = Object::Produce(1, 1000, kMemBaseObject, kObjectCreationNormal);
    LockObjectCreation();
    // This mode is for a caller that already holds the creation lock, so the lock is taken around
    // both calls and released after them.
    Object* lockHeld = Object::Produce(2, 1002, kMemBaseObject, kObjectCreationLockHeld);
    Object* lockHeldNew = Object::Produce(2, 0, kMemBaseObject, kObjectCreationLockHeld);
    UnlockObjectCreation();
    Object* deferred = Object::Produce(20, 1234, kMemBaseObject, kObjectCreationDeferredRegistration);

    EXPECT_EQ(Object::IDToPointer(1000), normal);
    EXPECT_EQ(Object::IDToPointer(1002), lockHeld);
    // Still the first run-time ID: objects produced with a given ID do not use up the counter.
    EXPECT_EQ(lockHeldNew->GetInstanceID(), -12);
    EXPECT_EQ(Object::IDToPointer(-12), lockHeldNew);

    ASSERT_NE(deferred, nullptr);
    EXPECT_EQ(deferred->GetInstanceID(), 1234);
    EXPECT_EQ(deferred->GetClassID(), 20);
    // The object exists and knows its ID, but lookups cannot find it until RegisterInstanceID
    // enters it in the map.
    EXPECT_FALSE(IsObjectAvailable(1234));
    Object::RegisterInstanceID(deferred);
    EXPECT_TRUE(IsObjectAvailable(1234));
    EXPECT_EQ(static_cast<FakeCamera*>(PPtr<FakeCamera>(1234)), deferred);
}

TEST_F(ObjectRegistryTest, LoadingThreadRegistersUnderTheLock)
{
    // The loading thread produces with deferred registration and registers under the lock;
    // other threads look up through the locked path.
    Object* fromThread = nullptr;
    std::thread loader(
        [&fromThread]
        {
            // Construction happens outside the lock, and the lock is held just for the map insert.
            // The NoLock variant relies on its caller for that.
            Object* object = Object::Produce(2, 4000, kMemBaseObject, kObjectCreationDeferredRegistration);
            LockObjectCreation();
            Object::RegisterInstanceIDNoLock(object);
            UnlockObjectCreation();
            fromThread = InstanceIDToObjectPartiallyLoadedThreadSafe(4000, true);
        });
    // Joining first makes the thread's plain write to fromThread visible here, so the pointer
    // needs no lock of its own.
    loader.join();
    ASSERT_NE(fromThread, nullptr);
    EXPECT_EQ(Object::IDToPointer(4000), fromThread);
    EXPECT_EQ(fromThread->GetClassID(), 2);
}

TEST_F(ObjectRegistryTest, FlagWordHoldsLabelHideFlagsPersistenceAndClass)
{
    static_assert(sizeof(void*) == 8, "the word's offset below assumes the 64-bit layout");
    // Virtual-table pointer, then m_InstanceID, then the flag word.
    const size_t kFlagWordOffset = sizeof(void*) + sizeof(int32_t);
    // Copies the raw bytes, since the word is internal to Object. A new field ahead of the word,
    // or a different field order, would make this read the wrong data.
    auto flagWord = [](const Object* object)
    {
        uint32_t word;
        memcpy(&word, reinterpret_cast<const char*>(object) + kFlagWordOffset, sizeof(word));
        return word;
    };

    Object* object = Object::Produce(20, 0, kMemBaseObject, kObjectCreationNormal);
    object->SetIsPersistent(true);
    object->SetTemporaryFlags(3);
    const uint32_t label = (uint32_t)kMemBaseObject.label;
    // From the low end: the label, temporary flags from bit 12, hide flags from bit 14, the
    // persistent bit at 20 and the class ID from bit 21. Without the label, this sum is 0x2903000.
    EXPECT_EQ(flagWord(object), label | (3u << 12) | (1u << 20) | (20u << 21));

    // Hide flags have six bits, so 0xff is cut to 63. Uncut, its top two bits would spill into bit
    // 20, the persistent bit, and bit 21, the lowest bit of the class ID.
    object->SetHideFlags(0xff);
    EXPECT_EQ(object->GetHideFlags(), 63);
    EXPECT_EQ(flagWord(object), label | (3u << 12) | (63u << 14) | (1u << 20) | (20u << 21));
    // 0x41 loses bit 6 and leaves 1. The result also shows that setting replaces the old 63 and
    // does not merge with it.
    object->SetHideFlags(0x41);
    EXPECT_EQ(object->GetHideFlags(), 1);
    EXPECT_EQ(object->GetMemoryLabel(), kMemBaseObject);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(object->GetClassID(), 20);
}

// What the object model answers with no persistent manager installed: only loaded objects exist.
// Reading through a real manager is tested with the serialization library.
TEST_F(ObjectRegistryTest, WithoutAPersistentManagerNoFileIsKnown)
{
    ASSERT_EQ(GetPersistentManagerPtr(), nullptr);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(77)), nullptr);
    EXPECT_FALSE(IsObjectAvailable(77));
    EXPECT_EQ(PreallocateObjectFromPersistentManager(77, true), nullptr);
    EXPECT_EQ(InstanceIDToObjectPartiallyLoadedThreadSafe(77, true), nullptr);
    // The same ID now has a loaded object, so both lookups answer without any file behind them.
    Object* object = Object::Produce(1, 77, kMemBaseObject, kObjectCreationNormal);
    EXPECT_EQ(PreallocateObjectFromPersistentManager(77, false), object);
    EXPECT_EQ(InstanceIDToObjectPartiallyLoadedThreadSafe(77, false), object);
}

TEST_F(ObjectRegistryTest, FindObjectsOfTypeIncludesDerivedClasses)
{
    Object* camera = Object::Produce(20, 500, kMemBaseObject, kObjectCreationNormal);
    Object* component = ProduceNew(2);
    Object* gameObject = ProduceNew(1);
    Object* timeManager = ProduceNew(5);
    Object* laterCamera = ProduceNew(20);
    // An entry with no object counts as absent.
    (*Object::ms_IDToPointer)[999] = nullptr;

    std::vector<Object*> behaviours;
    // Class 8 is abstract and has no objects of its own; the two found are cameras. With a null
    // output, the call below just counts.
    EXPECT_EQ(Object::FindObjectsOfType(8, &behaviours, true), 2);
    // Sorted by instance ID. Run-time IDs fall, so laterCamera, the fourth of them at -18, comes
    // before camera at 500 although it was made last.
    EXPECT_EQ(behaviours, (std::vector<Object*>{laterCamera, camera}));
    EXPECT_EQ(Object::FindObjectsOfType(8, static_cast<std::vector<Object*>*>(nullptr)), 2);

    std::vector<int> components;
    EXPECT_EQ(Object::FindAllDerivedObjects(2, &components, true), 3);
    EXPECT_EQ(components, (std::vector<int>{laterCamera->GetInstanceID(), component->GetInstanceID(), 500}));

    // Sorting covers what the array held before the call.
    dynamic_array<Object*> all(kMemTempAlloc);
    all.push_back(camera);
    // Returns the number found, not the array size: five objects are added to the one already
    // there. The camera is now in the array twice, which the sort check accepts because equal
    // neighbours are in order.
    EXPECT_EQ(Object::FindObjectsOfType(0, &all, true), 5);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); }));
    EXPECT_EQ(Object::FindObjectsOfType(9, &all, false), 1);
    // Without sorting, the new result stays at the end.
    EXPECT_EQ(all.back(), timeManager);
    // Two cameras, one component and one game object; the time manager is on the other branch.
    EXPECT_EQ(Object::FindAllDerivedObjects(18, nullptr), 4);
    (void)gameObject;

    // The array is changed in place: an ID the map holds becomes 0 and the others keep their
    // value, so what remains is the list still to load.
    int ids[] = {500, 999, 12345, -99};
    Object::CheckInstanceIDsLoaded(ids, 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 0); // held, even without an object
    EXPECT_EQ(ids[2], 12345);
    EXPECT_EQ(ids[3], -99);
}

// Fake managed runtime: wrappers are records; handles index a table of targets.
struct FakeWrapper
{
    void* cachedPtr;
    int instanceID;
};
struct FakeHandle
{
    MonoObject* target;
    bool weak;
    // A freed handle is marked and its record kept, so later handle numbers still point at the
    // right record and a test can check the release afterwards.
    bool freed;
};
std::vector<FakeHandle> gHandles;
uint32_t FakeHandleNew(MonoObject* object)
{
    gHandles.push_back({object, false, false});
    // The size after the push is the index plus one, so the first handle is 1. Handle 0 stays free
    // to mean "no handle", and the lookups subtract one.
    return (uint32_t)gHandles.size();
}
uint32_t FakeWeakHandleNew(MonoObject* object)
{
    // A weak handle behaves like a strong one here. A test plays the garbage collector by setting
    // the target to null itself.
    gHandles.push_back({object, true, false});
    return (uint32_t)gHandles.size();
}
MonoObject* FakeGetTarget(uint32_t handle)
{
    return gHandles[handle - 1].target;
}
void FakeHandleFree(uint32_t handle)
{
    gHandles[handle - 1].freed = true;
}
void FakeSetCachedPtr(MonoObject* wrapper, void* object)
{
    reinterpret_cast<FakeWrapper*>(wrapper)->cachedPtr = object;
}
void FakeSetInstanceID(MonoObject* wrapper, int instanceID)
{
    reinterpret_cast<FakeWrapper*>(wrapper)->instanceID = instanceID;
}

class ObjectWithWrapperTest : public ObjectRegistryTest
{
  protected:
    void SetUp() override
    {
        // The base SetUp comes first, since it builds the registry the wrapped objects live in.
        // Clearing the records then makes handle numbers start at 1 in every test.
        ObjectRegistryTest::SetUp();
        gHandles.clear();
        const ScriptingObjectHooks hooks = {FakeHandleNew,  FakeWeakHandleNew, FakeGetTarget,
                                            FakeHandleFree, FakeSetCachedPtr,  FakeSetInstanceID};
        SetScriptingObjectHooks(&hooks);
    }

    // Links a wrapper the way the scripting host does.
    MonoObject* Wrap(Object* object, FakeWrapper& wrapper)
    {
        // Both fields start out linked, so a test can see deletion clear them. The wrapper belongs
        // to the caller and must stay alive while the object is linked to it.
        wrapper = {object, object->GetInstanceID()};
        MonoObject* managed = reinterpret_cast<MonoObject*>(&wrapper);
        object->SetCachedScriptingObject(managed);
        return managed;
    }
};

std::vector<int> gDestroyedIDs;
void RecordDestroyed(int instanceID)
{
    gDestroyedIDs.push_back(instanceID);
}

TEST_F(ObjectWithWrapperTest, DestroyingRunsBothStepsAndUnlinksTheWrapper)
{
    gDestroyedIDs.clear();
    Object::RegisterDestroyedCallback(RecordDestroyed);

    struct Case
    {
        const char* operation;
        bool persistent;
    };
    const Case cases[] = {
        {"DestroySingleObject", true},
        {"DestroySingleObject", false},
        {"UnloadObject", true},
        {"DestroyWithoutLoadingButDontDestroyFromFile", true},
    };
    int nextID = 700;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.operation << (c.persistent ? " persistent" : ""));
        gDestroyedIDs.clear();
        // The IDs run 702, 704, 706, 708. A new one per case keeps an entry left by one case from
        // affecting the next.
        const int id = nextID += 2;
        Object* object = Object::Produce(2, id, kMemBaseObject, kObjectCreationNormal);
        object->SetIsPersistent(c.persistent);
        FakeWrapper wrapper;
        Wrap(object, wrapper);
        // Read now, because the object is gone when the handle's record is checked.
        const uint32_t handle = object->GetScriptingGCHandle();
        gCounters = Counters();

        if (strcmp(c.operation, "DestroySingleObject") == 0)
            DestroySingleObject(object);
        else if (strcmp(c.operation, "UnloadObject") == 0)
            UnloadObject(object);
        else
            DestroyWithoutLoadingButDontDestroyFromFile(id);

        EXPECT_EQ(Object::IDToPointer(id), nullptr);
        // Comparing the whole list also shows that the callback ran exactly once, with the ID the
        // object had before it was cleared.
        EXPECT_EQ(gDestroyedIDs, std::vector<int>{id});
        EXPECT_EQ(gCounters.mainThreadCleanups, 1);
        EXPECT_EQ(gCounters.destructors, 1);
        // The managed wrapper can outlive the native object, so it must be left with neither a
        // pointer to freed memory nor an ID.
        EXPECT_EQ(wrapper.instanceID, 0);
        EXPECT_EQ(wrapper.cachedPtr, nullptr);
        EXPECT_TRUE(gHandles[handle - 1].freed);
    }

    // An ID that is not loaded is not loaded for it.
    gDestroyedIDs.clear();
    DestroyWithoutLoadingButDontDestroyFromFile(9000);
    EXPECT_TRUE(gDestroyedIDs.empty());
    // Null is accepted by these three calls and does nothing.
    DestroySingleObject(nullptr);
    UnloadObject(nullptr);
    delete_object_internal(nullptr);
}

TEST_F(ObjectWithWrapperTest, StepOneLeavesAnObjectThatStepTwoFrees)
{
    FakeComponent* object = static_cast<FakeComponent*>(ProduceNew(2));
    const int id = object->GetInstanceID();
    FakeWrapper wrapper;
    Wrap(object, wrapper);

    // As batch deletion does: step 1 on the main thread, step 2 later on another.
    LockObjectCreation();
    // Step 1 takes the object out of the ID map, so the test holds the creation lock around it.
    delete_object_internal_step1(object);
    UnlockObjectCreation();
    EXPECT_EQ(object->cleanupSawInstanceID, id);
    // Reading the object is still valid here: step 1 unlinks it, and its memory stays until step
    // 2.
    EXPECT_EQ(object->GetInstanceID(), 0);
    EXPECT_EQ(object->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(object->GetScriptingGCHandle(), 0u);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(gCounters.destructors, 0);

    // Runs without the lock. The object has left the map and lost its wrapper, so no lookup can
    // reach it by now.
    std::thread batchDelete([object] { delete_object_internal_step2(object); });
    batchDelete.join();
    EXPECT_EQ(gCounters.destructors, 1);
    EXPECT_EQ(wrapper.cachedPtr, nullptr);
}

TEST_F(ObjectWithWrapperTest, WeakHandleRoundTrip)
{
    Object* object = ProduceNew(1);
    FakeWrapper wrapper;
    MonoObject* managed = Wrap(object, wrapper);
    const uint32_t strong = object->GetScriptingGCHandle();
    ASSERT_NE(strong, 0u);
    EXPECT_EQ(object->GetCachedScriptingObject(), managed);

    object->SetupWeakHandle();
    // The strong handle has been exchanged for a weak one and the cached pointer dropped, so the
    // native object no longer keeps its wrapper alive.
    const uint32_t weak = object->GetScriptingGCHandle();
    EXPECT_TRUE(gHandles[strong - 1].freed);
    EXPECT_TRUE(gHandles[weak - 1].weak);
    EXPECT_EQ(gHandles[weak - 1].target, managed);
    EXPECT_EQ(object->GetCachedScriptingObject(), nullptr);

    // The wrapper survived: linked again with a new strong handle.
    EXPECT_TRUE(object->RevertWeakHandle());
    EXPECT_TRUE(gHandles[weak - 1].freed);
    EXPECT_EQ(object->GetCachedScriptingObject(), managed);
    EXPECT_FALSE(gHandles[object->GetScriptingGCHandle() - 1].weak);

    // The wrapper was collected: nothing to link.
    object->SetupWeakHandle();
    gHandles[object->GetScriptingGCHandle() - 1].target = nullptr;
    EXPECT_FALSE(object->RevertWeakHandle());
    EXPECT_EQ(object->GetScriptingGCHandle(), 0u);
    EXPECT_EQ(object->GetCachedScriptingObject(), nullptr);
    // With the handle already 0 there is nothing to look up, and a repeated call must again answer
    // false.
    EXPECT_FALSE(object->RevertWeakHandle());
}

TEST(InstanceIDMapTest, StartsWithItsBucketsAndFollowsTheDefaultPolicy)
{
    // The keys below run from -12 to -131082 in steps of 2, like run-time instance IDs. -1000000
    // lies outside that run, so it adds entry 65537 and crosses the half-full mark of 131072 / 2 =
    // 65536.
    InstanceIdToObjectPtrHashMap map(131072);
    EXPECT_EQ(map.bucket_count(), 131072u);
    // Exactly half full is allowed; one more doubles the buckets.
    for (int i = 1; i <= 65536; ++i)
        map[i * -2 - 10] = nullptr;
    EXPECT_EQ(map.bucket_count(), 131072u);
    map[-1000000] = nullptr;
    EXPECT_EQ(map.bucket_count(), 262144u);
    // After deletions it shrinks on the next insert, never below 32 buckets.
    map.erase(-1000000);
    for (int i = 1; i <= 65536; ++i)
        map.erase(i * -2 - 10);
    map[-12] = nullptr;
    EXPECT_EQ(map.bucket_count(), 32u);
    EXPECT_EQ(map.size(), 1u);
}

TEST(InstanceIDMapTest, HashIsJenkinsThirtyTwoBitIntegerHash)
{
    // Reference values computed independently from the published steps.
    struct Case
    {
        int key;
        uint32_t hash;
    };
    const Case cases[] = {
        {0, 0x6b4ed927u}, {1, 0xb48681b6u}, {-12, 0x8a5e3b9bu}, {1234, 0xa5a3da8au}, {-10002, 0xcbd28c1fu}};
    // Widening the expected value to size_t also requires the functor to leave the bits above the
    // low 32 at zero.
    for (const Case& c : cases)
        EXPECT_EQ(InstanceIDHashFunctor()(c.key), (size_t)c.hash) << c.key;
}

TEST(BitsRequiredTest, CountsSignificantBits)
{
    struct Case
    {
        int value;
        int bits;
    };
    // The result is the position of the highest set bit, counted from 1, and 0 needs no bits. 255
    // fits in 8 bits and 256 needs 9; 291 is 256 + 35, so it needs 9 as well.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {255, 8}, {256, 9}, {291, 9}, {0x7fffffff, 31}};
    for (const Case& c : cases)
        EXPECT_EQ(bitsRequired(c.value), c.bits) << c.value;
}
} // namespace
