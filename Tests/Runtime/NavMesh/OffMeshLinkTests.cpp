#include "Runtime/NavMesh/OffMeshLink.h"

#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "Tests/Runtime/NavMesh/NavMeshAgentFixture.h"

#include <gtest/gtest.h>

namespace
{
class OffMeshLinkTests : public navtest::AgentTest
{
  protected:
    // A link between two new transforms at start and end, auto-updating; registered, not yet made.
    OffMeshLink& MakeLink(const Vector3f& start, const Vector3f& end, bool enabled = true)
    {
        Orvex::GameObject& go = CreateGameObject("Link", "Transform", nullptr);
        AddComponent(go, "OffMeshLink", nullptr);
        OffMeshLink& link = *go.QueryComponent<OffMeshLink>();
        if (!enabled)
            link.SetEnabled(false);
        link.SetAutoUpdatePositions(true);
        link.SetStartTransform(MakeEnd(start));
        link.SetEndTransform(MakeEnd(end));
        return link;
    }
    static Transform* MakeEnd(const Vector3f& position)
    {
        Orvex::GameObject& go = CreateGameObject("End", "Transform", nullptr);
        go.QueryComponentTransform()->SetPosition(position);
        return go.QueryComponentTransform();
    }
    const dtOffMeshConnection* Connection(unsigned long long ref)
    {
        return ref ? Manager().GetInternalNavMesh()->getOffMeshConnection(ref) : nullptr;
    }
};

TEST_F(OffMeshLinkTests, TheConnectionFollowsEndsMovedBeyondItsRadius)
{
    LoadQuads(2, 1);
    OffMeshLink& link = MakeLink(Vector3f(1, 0, 1), Vector3f(6, 0, 1));
    EXPECT_EQ(0u, link.GetConnectionRef());
    EXPECT_TRUE(link.GetNeedsUpdate());
    Manager().Update();
    const unsigned long long first = link.GetConnectionRef();
    const dtOffMeshConnection* connection = Connection(first);
    ASSERT_NE(nullptr, connection);
    EXPECT_EQ((unsigned int)link.GetInstanceID(), connection->userId);
    EXPECT_EQ(1u, connection->flags);
    EXPECT_EQ(0.5f, link.GetConnectedRadius());
    EXPECT_EQ(6.0f, link.GetConnectedEndPosition().x);

    struct Case
    {
        float move;
        bool remade;
    };
    for (const Case& c : {Case{0.4f, false}, Case{0.6f, true}})
    {
        const unsigned long long before = link.GetConnectionRef();
        link.GetEndTransform()->SetPosition(Vector3f(6, 0, 1 + c.move));
        Manager().Update();
        EXPECT_EQ(c.remade, link.GetConnectionRef() != before) << c.move;
        EXPECT_NE(0u, link.GetConnectionRef());
        EXPECT_EQ(c.remade ? nullptr : Connection(before), Connection(before)) << c.move;
    }
    EXPECT_FLOAT_EQ(1.6f, link.GetConnectedEndPosition().z);

    // The "Not Walkable" area makes none; areas from 32 on are refused.
    const unsigned long long last = link.GetConnectionRef();
    link.SetArea(1);
    EXPECT_EQ(0u, link.GetConnectionRef());
    EXPECT_EQ(nullptr, Connection(last));
    link.SetArea(40);
    EXPECT_EQ(1u, link.GetArea());
    EXPECT_EQ("Area index out of bounds", navtest::LoggedErrors().back());
    link.SetArea(2);
    ASSERT_NE(nullptr, Connection(link.GetConnectionRef()));
    EXPECT_EQ(4u, Connection(link.GetConnectionRef())->flags);
}

TEST_F(OffMeshLinkTests, ActivationAndCostReachTheConnection)
{
    LoadQuads(2, 1);
    OffMeshLink& link = MakeLink(Vector3f(1, 0, 1), Vector3f(6, 0, 1));
    link.SetCostOverride(3.0f);
    link.SetActivated(false);
    Manager().Update();
    const dtOffMeshConnection* connection = Connection(link.GetConnectionRef());
    ASSERT_NE(nullptr, connection);
    EXPECT_EQ(0u, connection->flags) << "stored while unmade, applied when made";
    EXPECT_EQ(3.0f, connection->costModifier);
    link.SetActivated(true);
    EXPECT_EQ(1u, connection->flags);
    link.SetCostOverride(-1.0f);
    EXPECT_EQ(-1.0f, connection->costModifier);
    EXPECT_FALSE(link.GetOccupied());
}

TEST_F(OffMeshLinkTests, ADisabledLinkRemovesItsLoadedConnectionWhenDestroyed)
{
    LoadQuads(2, 1);
    OffMeshLink& link = MakeLink(Vector3f(1, 0, 1), Vector3f(6, 0, 1), false);
    EXPECT_EQ(0u, Manager().GetOffMeshLinkCount());
    // Loading makes the connection whether or not the component is enabled.
    link.AwakeFromLoad(kAwakeFromLoadDefault);
    const unsigned long long ref = link.GetConnectionRef();
    ASSERT_NE(nullptr, Connection(ref));
    DestroyObjectHighLevel(&link.GetGameObject());
    EXPECT_EQ(nullptr, Connection(ref));

    // A reference from before the mesh was dropped never removes what the new mesh holds.
    OffMeshLink& stale = MakeLink(Vector3f(1, 0, 1), Vector3f(6, 0, 1), false);
    stale.AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_NE(0u, stale.GetConnectionRef());
    Manager().Cleanup();
    LoadQuads(2, 1);
    OffMeshLink& fresh = MakeLink(Vector3f(1, 0, 1), Vector3f(6, 0, 1));
    Manager().Update();
    const unsigned long long freshRef = fresh.GetConnectionRef();
    ASSERT_NE(nullptr, Connection(freshRef));
    DestroyObjectHighLevel(&stale.GetGameObject());
    EXPECT_NE(nullptr, Connection(freshRef));
}

TEST_F(OffMeshLinkTests, AnAgentCrossingAMovedLinkKeepsItsNewReference)
{
    LoadQuads(2, 1);
    OffMeshLink& link = MakeLink(Vector3f(1, 0, 1), Vector3f(6, 0, 1));
    Manager().Update();
    NavMeshAgent& agent = MakeAgent(Vector3f(1, 0, 1));
    ASSERT_TRUE(agent.IsOnNavMesh());
    agent.SetInternalAnimationPolyRef(link.GetConnectionRef());
    link.GetEndTransform()->SetPosition(Vector3f(6, 0, 2));
    const unsigned long long before = link.GetConnectionRef();
    Manager().Update();
    ASSERT_NE(before, link.GetConnectionRef());
    EXPECT_EQ(link.GetConnectionRef(), agent.GetInternalAnimationPolyRef());
}

// What older data stores: the area under its former key.
struct StoredLinkVersion2
{
    unsigned int area = 0;
    float cost = 2.5f;
    static const char* GetTypeString() { return "OffMeshLink"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(area, "m_NavMeshLayer");
        transfer.Transfer(cost, "m_CostOverride");
    }
};

TEST_F(OffMeshLinkTests, OlderDataKeepsItsAreaAndAreasFrom32AreRefused)
{
    struct Case
    {
        unsigned int stored;
        unsigned int read;
    };
    for (const Case& c : {Case{2, 2}, Case{40, 0}})
    {
        StoredLinkVersion2 stored;
        stored.area = c.stored;
        const OffMeshLink& link = ReadStored<OffMeshLink>(stored);
        EXPECT_EQ(c.read, link.GetArea()) << c.stored;
        EXPECT_EQ(2.5f, link.GetCostOverride());
    }
}
} // namespace
