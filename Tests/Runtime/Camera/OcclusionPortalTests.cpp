/*
 * Checks when a portal counts as enabled and how an area turns its local size and centre into
 * world values. Each test builds one game object, calls its component directly and destroys the
 * object at the end.
 */
#include "Runtime/Camera/OcclusionPortal.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

namespace
{
class OcclusionPortalTest : public RegisteredClassesTest
{
};

TEST_F(OcclusionPortalTest, AnInactiveOrUnboundPortalNeverBlocks)
{
    Orvex::GameObject& go = CreateGameObject("Door", "Transform", "OcclusionPortal", nullptr);
    OcclusionPortal& portal = *go.QueryComponent<OcclusionPortal>();
    // An index of -1 means the portal is not bound to occlusion data.
    EXPECT_EQ(-1, portal.GetPortalIndex());
    EXPECT_TRUE(portal.GetIsOpen());
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), portal.GetSize());
    portal.SetIsOpen(false); // unbound: stored only
    EXPECT_FALSE(portal.GetIsOpen());
    EXPECT_FALSE(portal.CalculatePortalEnabled());
    go.Deactivate(Orvex::kDeactivateSetInactive);
    // The portal is still closed; deactivating its object is enough to turn false into true.
    EXPECT_TRUE(portal.CalculatePortalEnabled());
    DestroyObjectHighLevel(&go, true);
}

TEST_F(OcclusionPortalTest, AreaExtentsFollowTheWorldScale)
{
    Orvex::GameObject& go = CreateGameObject("Area", "Transform", "OcclusionArea", nullptr);
    OcclusionArea& area = *go.QueryComponent<OcclusionArea>();
    EXPECT_TRUE(area.IsViewVolume());
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), area.GetSize());
    area.SetSize(Vector3f(2.0f, -4.0f, 6.0f));
    area.SetCenter(Vector3f(1.0f, 0.0f, 0.0f));
    Transform& transform = *go.QueryComponentTransform();
    transform.SetLocalScale(Vector3f(1.0f, 1.0f, 2.0f));
    transform.SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    // Half the size, without its sign, times the scale: (2, -4, 6) gives (1, 2, 3), and z × 2
    // gives 6.
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 6.0f), area.GetGlobalExtents());
    EXPECT_EQ(Vector3f(1.0f, 5.0f, 0.0f), area.GetGlobalCenter());
    DestroyObjectHighLevel(&go, true);
}
} // namespace
