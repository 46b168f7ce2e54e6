/*
 * Clones small game object hierarchies, single components and assets, and compares each copy with
 * its source. MakeEnemy builds the common source: a parent with a child, and a component that
 * refers both into the hierarchy and out of it. References to cloned objects must lead to the
 * clones, while outside references keep their target. A second fixture adds a component with a
 * large state, which checks the copying through the stream and records the settings its reader
 * carried.
 */
#include "Runtime/GameCode/CloneObject.h"

#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/Misc/GameObjectUtilityTestFixture.h"

#include <string>

namespace GameCodeTest
{
namespace
{
class CloneTest : public GameObjectUtilityTest
{
  protected:
    // Enemy (RefHolder pointing at its child Gun and at an outside asset) with child Gun.
    void MakeEnemy()
    {
        // The child and the asset must exist before the holder's references can be set to them.
        m_Enemy = &NewGameObject("Enemy");
        m_Gun = &NewGameObject("Gun", m_Enemy);
        m_Asset = ProduceNew(43); // a mesh: outside the hierarchy
        m_Holder = static_cast<RefHolder*>(AddComponent(*m_Enemy, "RefHolder", nullptr));
        m_Holder->m_Value = 42;
        m_Holder->m_Inside = PPtr<Object>(m_Gun);
        m_Holder->m_Outside = PPtr<Object>(m_Asset);
        // A position other than the origin shows whether the transform's data was really copied.
        m_Enemy->QueryComponentTransform<Transform>()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    }

    // Dereferences without a check, so the game object must have a Transform.
    static Transform& TransformOf(GameObject& go) { return *go.QueryComponentTransform<Transform>(); }

    GameObject* m_Enemy = nullptr;
    GameObject* m_Gun = nullptr;
    Object* m_Asset = nullptr;
    RefHolder* m_Holder = nullptr;
};

TEST_F(CloneTest, HierarchyWithReferencesRemappedInside)
{
    MakeEnemy();
    Object* result = CloneObject(*m_Enemy);
    ASSERT_NE(nullptr, result);
    // The cast below is valid just for a game object, so a different class has to stop the test
    // here.
    ASSERT_EQ(1, result->GetClassID());
    GameObject& clone = *static_cast<GameObject*>(result);

    EXPECT_STREQ("Enemy(Clone)", clone.GetName());
    EXPECT_NE(m_Enemy->GetInstanceID(), clone.GetInstanceID());
    EXPECT_TRUE(clone.IsActive());
    EXPECT_EQ(nullptr, TransformOf(clone).GetParent());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), TransformOf(clone).GetLocalPosition());
    ASSERT_EQ(1, TransformOf(clone).GetChildrenCount());
    GameObject* gunClone = TransformOf(clone).GetChild(0).GetGameObjectPtr();
    ASSERT_NE(nullptr, gunClone);
    EXPECT_NE(m_Gun, gunClone);
    EXPECT_STREQ("Gun", gunClone->GetName());
    EXPECT_EQ(&TransformOf(clone), TransformOf(*gunClone).GetParent());

    RefHolder* holder = static_cast<RefHolder*>(clone.QueryComponentExactTypeImplementation(kRefHolder));
    ASSERT_NE(nullptr, holder);
    EXPECT_NE(m_Holder, holder);
    EXPECT_EQ(42, holder->m_Value);
    // The reference to Gun now leads to Gun's clone, whereas the one to the asset keeps its old ID
    // because the asset was not cloned.
    EXPECT_EQ(gunClone->GetInstanceID(), holder->m_Inside.GetInstanceID());
    EXPECT_EQ(m_Asset->GetInstanceID(), holder->m_Outside.GetInstanceID());
    ASSERT_FALSE(holder->awakeModes.empty());
    // The list may hold earlier awakes; the last one has to be the one for objects created from
    // code.
    EXPECT_EQ(kAwakeFromLoadCreatedFromCode, holder->awakeModes.back());
    // The source is untouched.
    EXPECT_EQ(m_Gun->GetInstanceID(), m_Holder->m_Inside.GetInstanceID());
    EXPECT_STREQ("Enemy", m_Enemy->GetName());

    // The suffix is appended to whatever name the source has, so cloning a clone stacks it.
    Object* again = CloneObject(clone);
    ASSERT_NE(nullptr, again);
    EXPECT_STREQ("Enemy(Clone)(Clone)", again->GetName());
}

// Cloning a component clones the whole game object it sits on, children included, and returns the
// matching component of the copy. That is why the owner found through the result carries the new
// name and has one child.
TEST_F(CloneTest, ComponentAndChildClones)
{
    MakeEnemy();
    Object* holderClone = CloneObject(*m_Holder);
    ASSERT_NE(nullptr, holderClone);
    EXPECT_EQ(kRefHolder, holderClone->GetClassID());
    GameObject& owner = static_cast<Component*>(holderClone)->GetGameObject();
    EXPECT_STREQ("Enemy(Clone)", owner.GetName());
    EXPECT_EQ(1, TransformOf(owner).GetChildrenCount());

    // A child is cloned alone and without a parent.
    Object* gunClone = CloneObject(*m_Gun);
    ASSERT_NE(nullptr, gunClone);
    EXPECT_EQ(nullptr, TransformOf(*static_cast<GameObject*>(gunClone)).GetParent());
}

TEST_F(CloneTest, AnAssetIsOneNewObject)
{
    Object* asset = ProduceNew(43);
    std::vector<Object*> before;
    // Counting the live objects before and after catches helper objects left behind by the clone,
    // which a look at the result alone would miss.
    Object::FindObjectsOfType(0, &before);
    Object* clone = CloneObject(*asset);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(43, clone->GetClassID());
    std::vector<Object*> after;
    Object::FindObjectsOfType(0, &after);
    EXPECT_EQ(before.size() + 1, after.size());
}

// The clone takes over the object's own flag and not its effective state. Gun switched off itself
// gives an inactive clone; Gun switched off through Enemy gives an active one, as the clone has no
// such parent.
TEST_F(CloneTest, OwnInactiveFlagIsKept)
{
    MakeEnemy();
    m_Gun->Deactivate(Orvex::kDeactivateSetInactive);
    Object* gunClone = CloneObject(*m_Gun);
    EXPECT_FALSE(static_cast<GameObject*>(gunClone)->IsActive());

    // Inactive only through its parent: the clone has no parent and is active.
    m_Gun->Activate();
    m_Enemy->Deactivate(Orvex::kDeactivateSetInactive);
    Object* clone = CloneObject(*m_Gun);
    EXPECT_TRUE(static_cast<GameObject*>(clone)->IsActive());
}

TEST_F(CloneTest, InstantiatePlacesTheCloneInWorldSpace)
{
    MakeEnemy();
    TempRemapTable remap(kMemTempAlloc);
    // Instantiating is the first of two steps: it copies and places the objects and fills the
    // table. The same table is then handed to AwakeAndActivateClonedObjects to finish them.
    Object* clone = InstantiateObject(*m_Gun, Vector3f(5.0f, 0.0f, 0.0f), Quaternionf::identity(), remap);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(2u, remap.size()); // the game object and its transform
    // Gun's parent sits at (1, 2, 3), but the clone has no parent, so the given position is its
    // world position unchanged.
    EXPECT_EQ(Vector3f(5.0f, 0.0f, 0.0f), TransformOf(*static_cast<GameObject*>(clone)).GetPosition());
    AwakeAndActivateClonedObjects(remap);
    EXPECT_STREQ("Gun(Clone)", clone->GetName());
}

// A component whose state spans several 256-byte blocks, with a reference inside the hierarchy;
// it records what the reader of its copy carried.
class BulkHolder : public Component
{
  public:
    enum
    {
        kClassID = 288
    };
    BulkHolder(MemLabelId label, ObjectCreationMode mode)
        : Component(label, mode)
    {
    }
    static int GetClassIDStatic() { return kClassID; }
    int GetClassIDVirtualInternal() const override { return kClassID; }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(BulkHolder, label)(label, mode);
    }
    static void Register()
    {
        Object::RegisterClass(kClassID, Component::GetClassIDStatic(), "BulkHolder", (int)sizeof(BulkHolder),
                              &PRODUCE, false, false);
    }

    // Writing, reading and remapping share this body. The reader takes the fields in the order the
    // writer put them, so a field added here is covered by all three.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Text);
        TRANSFER(m_Numbers);
        TRANSFER(m_Inside);
    }
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override { Transfer(transfer); }
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override
    {
        // The settings are taken before the transfer and the failure state after it, since reading
        // is what can fail.
        readFlags = transfer.GetFlags();
        readUserData = transfer.GetUserData();
        readLabel = transfer.GetMemLabel();
        Transfer(transfer);
        readFailed = transfer.HasFailed();
    }
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override { Transfer(transfer); }

    std::string m_Text;
    std::vector<SInt32> m_Numbers;
    PPtr<Object> m_Inside;
    int readFlags = 0;
    // The starting values here and in readFailed are the opposite of what the test expects, so a
    // clone that was not read through the stream fails the checks.
    void* readUserData = this;
    MemLabelId readLabel;
    bool readFailed = true;
};

class BulkCloneTest : public CloneTest
{
  protected:
    // The base call keeps the classes that CloneTest needs, such as the RefHolder that MakeEnemy
    // adds.
    void RecordExtraClasses() override
    {
        CloneTest::RecordExtraClasses();
        RegisterInitializeClassCallback(BulkHolder::kClassID, BulkHolder::Register, nullptr, nullptr, nullptr);
    }
};

TEST_F(BulkCloneTest, StateAcrossBlocksIsCopiedWithTheReaderRecordOfTheClone)
{
    MakeEnemy();
    // Added after the small RefHolder and before a second one: the blocks grow, then are reused.
    BulkHolder* bulk = static_cast<BulkHolder*>(AddComponent(*m_Enemy, "BulkHolder", nullptr));
    ASSERT_NE(nullptr, bulk);
    // 700 characters and 90 four-byte numbers make 1060 bytes, more than four blocks of 256. The
    // letters repeat after 26, which does not divide 256, so swapped or repeated blocks would
    // change the text.
    for (int i = 0; i < 700; ++i)
        bulk->m_Text.push_back((char)('A' + i % 26));
    for (SInt32 i = 0; i < 90; ++i)
        bulk->m_Numbers.push_back(i * 3 - 100);
    bulk->m_Inside = PPtr<Object>(m_Gun);
    RefHolder* second = static_cast<RefHolder*>(AddComponent(*m_Gun, "RefHolder", nullptr));
    ASSERT_NE(nullptr, second);
    second->m_Value = 7;
    // Points from the child up to a component on the parent, so remapping must work for components
    // and against the direction of the hierarchy.
    second->m_Inside = PPtr<Object>(m_Holder);

    Object* result = CloneObject(*m_Enemy);
    ASSERT_NE(nullptr, result);
    GameObject& clone = *static_cast<GameObject*>(result);
    GameObject* gunClone = TransformOf(clone).GetChild(0).GetGameObjectPtr();
    ASSERT_NE(nullptr, gunClone);

    BulkHolder* bulkClone =
        static_cast<BulkHolder*>(clone.QueryComponentExactTypeImplementation(BulkHolder::kClassID));
    ASSERT_NE(nullptr, bulkClone);
    EXPECT_FALSE(bulkClone->readFailed);
    EXPECT_EQ(0x10004000, bulkClone->readFlags);
    EXPECT_EQ(nullptr, bulkClone->readUserData);
    EXPECT_EQ(bulkClone->GetMemoryLabel(), bulkClone->readLabel);
    // Equal contents prove that values crossing a block border were joined correctly.
    EXPECT_EQ(bulk->m_Text, bulkClone->m_Text);
    EXPECT_EQ(bulk->m_Numbers, bulkClone->m_Numbers);
    EXPECT_EQ(gunClone->GetInstanceID(), bulkClone->m_Inside.GetInstanceID());

    RefHolder* holderClone = static_cast<RefHolder*>(clone.QueryComponentExactTypeImplementation(kRefHolder));
    RefHolder* secondClone = static_cast<RefHolder*>(gunClone->QueryComponentExactTypeImplementation(kRefHolder));
    ASSERT_NE(nullptr, holderClone);
    ASSERT_NE(nullptr, secondClone);
    // The small states written before and after the large one must come out intact and not mixed
    // up with each other.
    EXPECT_EQ(42, holderClone->m_Value);
    EXPECT_EQ(7, secondClone->m_Value);
    EXPECT_EQ(holderClone->GetInstanceID(), secondClone->m_Inside.GetInstanceID());
    // The second holder's outside reference was not set; a null reference must stay null and not
    // be remapped.
    EXPECT_EQ(0, secondClone->m_Outside.GetInstanceID());
    EXPECT_TRUE(s_Errors.empty());
}
} // namespace
} // namespace GameCodeTest
