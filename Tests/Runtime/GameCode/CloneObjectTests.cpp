#include "Runtime/GameCode/CloneObject.h"

#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Misc/GameObjectUtilityTestFixture.h"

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
        m_Enemy = &NewGameObject("Enemy");
        m_Gun = &NewGameObject("Gun", m_Enemy);
        m_Asset = ProduceNew(43); // a mesh: outside the hierarchy
        m_Holder = static_cast<RefHolder*>(AddComponent(*m_Enemy, "RefHolder", nullptr));
        m_Holder->m_Value = 42;
        m_Holder->m_Inside = PPtr<Object>(m_Gun);
        m_Holder->m_Outside = PPtr<Object>(m_Asset);
        m_Enemy->QueryComponentTransform<Transform>()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    }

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
    EXPECT_EQ(gunClone->GetInstanceID(), holder->m_Inside.GetInstanceID());
    EXPECT_EQ(m_Asset->GetInstanceID(), holder->m_Outside.GetInstanceID());
    ASSERT_FALSE(holder->awakeModes.empty());
    EXPECT_EQ(kAwakeFromLoadCreatedFromCode, holder->awakeModes.back());
    // The source is untouched.
    EXPECT_EQ(m_Gun->GetInstanceID(), m_Holder->m_Inside.GetInstanceID());
    EXPECT_STREQ("Enemy", m_Enemy->GetName());

    Object* again = CloneObject(clone);
    ASSERT_NE(nullptr, again);
    EXPECT_STREQ("Enemy(Clone)(Clone)", again->GetName());
}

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
    Object::FindObjectsOfType(0, &before);
    Object* clone = CloneObject(*asset);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(43, clone->GetClassID());
    std::vector<Object*> after;
    Object::FindObjectsOfType(0, &after);
    EXPECT_EQ(before.size() + 1, after.size());
}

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
    Object* clone = InstantiateObject(*m_Gun, Vector3f(5.0f, 0.0f, 0.0f), Quaternionf::identity(), remap);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(2u, remap.size()); // the game object and its transform
    EXPECT_EQ(Vector3f(5.0f, 0.0f, 0.0f), TransformOf(*static_cast<GameObject*>(clone)).GetPosition());
    AwakeAndActivateClonedObjects(remap);
    EXPECT_STREQ("Gun(Clone)", clone->GetName());
}
} // namespace
} // namespace GameCodeTest
