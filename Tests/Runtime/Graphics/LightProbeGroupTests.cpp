/*
 * Checks the order of the global list of enabled light probe groups and the thinning of probe
 * positions that lie close together. The first test disables, re-enables, deactivates and destroys
 * groups, and compares a walk of the list, and twice also the runtime's extracted array, with the
 * expected pointers. The second runs a table of point sets through the duplicate filter.
 */
#include "Runtime/Graphics/LightProbeGroup.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GI/GIHashing.h"
#include "Runtime/Graphics/LightProbeUtils.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class LightProbeGroupTest : public RegisteredClassesTest
{
  protected:
    // Copies the pointers out from begin_node to end_node, so that one comparison covers both
    // membership and order.
    static std::vector<LightProbeGroup*> Listed()
    {
        std::vector<LightProbeGroup*> groups;
        LightProbeGroupList& list = GetLightProbeGroups();
        for (ListNode<LightProbeGroup>* node = list.begin_node(); node != list.end_node();
             node = node->GetNext())
            groups.push_back(node->GetData());
        return groups;
    }
    static LightProbeGroup& NewGroup(const char* name)
    {
        // Components follow the order of the names, so index 0 is the Transform and index 1 the
        // group that the cast relies on.
        Orvex::GameObject& go = CreateGameObject(name, "Transform", "LightProbeGroup", nullptr);
        return static_cast<LightProbeGroup&>(go.GetComponentAtIndex(1));
    }
};

TEST_F(LightProbeGroupTest, EnabledGroupsAreListedInTheOrderTheyWereLastAdded)
{
    LightProbeGroup& a = NewGroup("A");
    LightProbeGroup& b = NewGroup("B");
    LightProbeGroup& c = NewGroup("C");
    EXPECT_EQ((std::vector<LightProbeGroup*>{&a, &b, &c}), Listed());
    a.SetEnabled(false);
    EXPECT_EQ((std::vector<LightProbeGroup*>{&b, &c}), Listed());
    a.RemoveFromManager(); // not listed: nothing happens
    // Enabling adds at the tail, so A does not get its old first place back.
    a.SetEnabled(true);
    EXPECT_EQ((std::vector<LightProbeGroup*>{&b, &c, &a}), Listed());
    b.GetGameObject().SetSelfActive(false);
    EXPECT_EQ((std::vector<LightProbeGroup*>{&c, &a}), Listed());
    // The runtime's extraction: the listed groups of active game objects, in list order.
    dynamic_array<LightProbeGroup*> extracted;
    // B is unlisted by now. Its absence from the result shows that extraction replaces the array's
    // contents instead of adding to them.
    extracted.push_back(&b);
    gi::ExtractLightProbeGroupsRuntime(extracted);
    EXPECT_EQ((std::vector<LightProbeGroup*>{&c, &a}), std::vector<LightProbeGroup*>(extracted.begin(), extracted.end()));
    DestroyObjectHighLevel(&c.GetGameObject(), true);
    EXPECT_EQ((std::vector<LightProbeGroup*>{&a}), Listed());
    gi::ExtractLightProbeGroupsRuntime(extracted);
    EXPECT_EQ((std::vector<LightProbeGroup*>{&a}), std::vector<LightProbeGroup*>(extracted.begin(), extracted.end()));
    // Stored as the behaviour's fields under its own root type.
    TypeTree tree;
    BuildTypeTree(a, tree);
    EXPECT_EQ(std::string("LightProbeGroup"), tree.Root().Type());
    EXPECT_EQ(std::string("m_Enabled"), tree.Root().Children().Last().Name());
}

TEST_F(LightProbeGroupTest, DuplicatePositionsAreThoseWithinFiveCentimetresOfAnEarlierOne)
{
    struct Case
    {
        std::vector<Vector3f> in;
        size_t kept;
    };
    // In the first case 0.08 is out of reach of 0 but within 0.04 of the dropped second point, so
    // dropped points still count as earlier ones. A distance of 0.05 itself is kept, and the third
    // case finds a duplicate that is not adjacent.
    const Case cases[] = {
        {{Vector3f(0, 0, 0), Vector3f(0.04f, 0, 0), Vector3f(0.08f, 0, 0)}, 1},
        {{Vector3f(0, 0, 0), Vector3f(0.05f, 0, 0)}, 2},
        {{Vector3f(1, 1, 1), Vector3f(0, 0, 0), Vector3f(1.01f, 1, 1), Vector3f(0, 0.5f, 0)}, 3},
        {{}, 0},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector3f> out(kMemTempAlloc);
        // A leftover entry that must be gone afterwards, even when the input is empty.
        out.push_back(Vector3f(9, 9, 9));
        LightProbeUtils::RemoveDuplicateLightProbePositions(c.in.data(), (int)c.in.size(), out);
        ASSERT_EQ(c.kept, out.size());
        if (c.kept > 0)
        {
            EXPECT_EQ(c.in[0], out[0]);
        }
    }
}
} // namespace
