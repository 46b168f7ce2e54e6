/*
 * Pins down the rules for combining components: which others a class needs, which it conflicts
 * with, whether it may appear more than once, and which class may replace it. The queries take
 * class IDs, so the tests create no components themselves, and expected sets are compared whole.
 */
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

using namespace ObjectModelTest;

namespace
{
vector_set<int> Set(std::initializer_list<int> values)
{
    vector_set<int> set;
    for (int value : values)
        set.insert(value);
    return set;
}
} // namespace

// The direct set leaves the class itself out and the recursive one includes it: kTransform needs
// nothing, yet its recursive set is {kTransform}.
TEST_F(GameObjectTest, RequirementsReachDerivedClassesAndRecurse)
{
    struct Case
    {
        int classID;
        vector_set<int> direct;    // FindRequiredComponentsForComponent
        vector_set<int> recursive; // FindAllRequiredComponentsRecursive
    };
    const Case cases[] = {
        {kBoxCollider, Set({kTransform}), Set({kTransform, kBoxCollider})},
        {kHingeJoint2D, Set({kTransform, kRigidbody2D}), Set({kTransform, kRigidbody2D, kHingeJoint2D})},
        {kTextMesh, Set({kTransform, kMeshRenderer}), Set({kTransform, kMeshRenderer, kTextMesh})},
        {kCloth, Set({kTransform, kSkinnedMeshRenderer}), Set({kTransform, kSkinnedMeshRenderer, kCloth})},
        {kMeshRenderer, Set({kTransform}), Set({kTransform, kMeshRenderer})},
        {kPlainComponent, Set({}), Set({kPlainComponent})},
        {kTransform, Set({}), Set({kTransform})},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.direct == FindRequiredComponentsForComponent(c.classID)) << c.classID;
        // A new set per case, so IDs found for one class can't reach the next comparison.
        vector_set<int> all;
        FindAllRequiredComponentsRecursive(c.classID, all);
        EXPECT_TRUE(c.recursive == all) << c.classID;
    }
}

TEST_F(GameObjectTest, ConflictsAndMultipleInclusion)
{
    struct Case
    {
        int classID;
        vector_set<int> conflicts;
    };
    // Conflicts name base classes, kCollider and not kBoxCollider. In the class table 57, 75 and
    // 212 are Joint, ConstantForce and SpriteRenderer.
    const Case cases[] = {
        {kPointEffector2D, Set({kRigidbody, kCollider, kEffector2D})},
        {kBoxCollider, Set({kRigidbody2D, kCollider2D, kJoint2D})},
        {kCircleCollider2D, Set({kRigidbody, kCollider, 57, 75})},
        {kMeshFilter, Set({kTextMesh, 212})},
        {kPlainComponent, Set({})},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.conflicts == FindConflictingComponents(c.classID)) << c.classID;

    struct Multiple
    {
        int classID;
        bool allowed;
    };
    const Multiple multiples[] = {{kBoxCollider2D, true}, {kScriptComponent, true}, {kBoxCollider, true},
                                  {kCollider2D, false},   {kRigidbody, false},      {kTransform, false}};
    for (const Multiple& m : multiples)
        EXPECT_EQ(m.allowed, DoesComponentAllowMultipleInclusion(m.classID)) << m.classID;

    EXPECT_EQ(-1, GetAllowComponentReplacementClass(kBoxCollider));
    // Order matters: the lookup gives -1 until this call. Registering kCollider then also answers
    // for kBoxCollider and leaves kRigidbody at -1.
    AddAllowComponentReplacementIMPL(kCollider);
    EXPECT_EQ(kCollider, GetAllowComponentReplacementClass(kBoxCollider));
    EXPECT_EQ(-1, GetAllowComponentReplacementClass(kRigidbody));
}
