#include "Runtime/Graphics/TrailRenderer.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Graphics/LineTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A trail on its own game object, frames stepped through the time manager over the fixture's
// clock and the renderer update of every frame; a delayed-call manager carries the destruction.
class TrailRendererTest : public LineRendererFixture
{
  protected:
    void SetUp() override
    {
        LineRendererFixture::SetUp();
        m_DelayedCalls = static_cast<DelayedCallManager*>(ProduceNew(DelayedCallManager::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_DelayedCalls);
        // The two first frames after a reset hold and then take the nominal step.
        Frame(0.0);
        Frame(0.0);
    }
    void TearDown() override
    {
        m_DelayedCalls->ClearAll();
        LineRendererFixture::TearDown();
    }

    TrailRenderer& NewTrail(const Vector3f& position = Vector3f(0, 0, 5))
    {
        TrailRenderer& trail = NewRendererObject<TrailRenderer>("TrailRenderer");
        TransformOf(trail).SetLocalPosition(position);
        return trail;
    }
    // One frame of seconds of real time: the clock, then the renderer update.
    void Frame(double seconds)
    {
        s_Now += seconds;
        m_Time->Update();
        Renderer::UpdateAllRenderersInternal();
    }
    void MoveAndFrame(TrailRenderer& trail, const Vector3f& step, double seconds)
    {
        Transform& transform = TransformOf(trail);
        transform.SetLocalPosition(transform.GetLocalPosition() + step);
        Frame(seconds);
    }

    DelayedCallManager* m_DelayedCalls = nullptr;
};

TEST_F(TrailRendererTest, ResetValuesAndTheFirstUpdateRecordsThePosition)
{
    TrailRenderer& trail = NewTrail();
    EXPECT_EQ(5.0f, trail.GetTime());
    EXPECT_EQ(0.1f, trail.GetMinVertexDistance());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), trail.GetColors().m_Color[3]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 0), trail.GetColors().m_Color[4]);
    EXPECT_EQ(kRendererTrail, trail.GetRendererType());
    EXPECT_EQ(0, trail.GetPointCount());
    Frame(0.1);
    ASSERT_EQ(1, trail.GetPointCount());
    EXPECT_EQ(Vector3f(0, 0, 5), trail.GetPoint(0));
    EXPECT_EQ((float)m_Time->GetCurTime(), trail.GetPointTime(0));
    EXPECT_TRUE(trail.IsInUpdateList()) << "a trail puts itself back every frame";
    // The bounds grow by half the larger width around the newest point.
    EXPECT_EQ(Vector3f(-0.5f, -0.5f, 0.0f), trail.GetTrailBounds().GetMin());
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 5.5f), trail.GetTrailBounds().GetMax());
}

TEST_F(TrailRendererTest, PointsFollowTheMinimumDistance)
{
    struct Case
    {
        float minDistance;
        float step; // per frame along x
        int frames;
        int points; // recorded after the first update and the moving frames
    };
    const Case cases[] = {
        {0.1f, 0.06f, 6, 4}, // 0.0036 then 0.0144 against 0.01: every second frame
        {0.0f, 0.01f, 5, 6}, // any movement records
        {0.0f, 0.0f, 5, 1},  // no movement records nothing
    };
    for (const Case& c : cases)
    {
        TrailRenderer& trail = NewTrail();
        trail.SetMinVertexDistance(c.minDistance);
        Frame(0.02);
        for (int i = 0; i < c.frames; ++i)
            MoveAndFrame(trail, Vector3f(c.step, 0, 0), 0.02);
        EXPECT_EQ(c.points, trail.GetPointCount()) << c.minDistance << " " << c.step;
        EXPECT_GE(trail.GetPointTime(0), trail.GetPointTime(trail.GetPointCount() - 1));
        DestroyObjectHighLevel(&trail.GetGameObject(), true);
    }
}

TEST_F(TrailRendererTest, PointsExpireWithGameTimeOnly)
{
    TrailRenderer& trail = NewTrail();
    trail.SetTime(0.5f);
    Frame(0.1);
    for (int i = 0; i < 3; ++i)
        MoveAndFrame(trail, Vector3f(1, 0, 0), 0.1);
    ASSERT_EQ(4, trail.GetPointCount());

    // With the time scale at 0 the current time stands still: nothing expires.
    m_Time->SetTimeScale(0.0f);
    for (int i = 0; i < 20; ++i)
        Frame(0.1);
    EXPECT_EQ(4, trail.GetPointCount());

    // Oldest first once the time runs again.
    m_Time->SetTimeScale(1.0f);
    const Vector3f newest = trail.GetPoint(0);
    Frame(0.25);
    Frame(0.2);
    EXPECT_LT(trail.GetPointCount(), 4);
    EXPECT_GT(trail.GetPointCount(), 0);
    EXPECT_EQ(newest, trail.GetPoint(0));
}

TEST_F(TrailRendererTest, AutodestructFiresOnceTheTrailShrinksBelowTwoPoints)
{
    TrailRenderer& still = NewTrail(Vector3f(5, 0, 5));
    still.SetAutodestruct(true);
    TrailRenderer& moving = NewTrail();
    moving.SetAutodestruct(true);
    moving.SetTime(0.3f);
    const int movingObject = moving.GetGameObject().GetInstanceID();
    Frame(0.1);
    MoveAndFrame(moving, Vector3f(1, 0, 0), 0.1);
    EXPECT_TRUE(moving.GetHadSegment());
    EXPECT_EQ(0u, m_DelayedCalls->GetCallCount());

    // Stopped: the tail leaves point by point; with one point left the destruction is asked for.
    int frames = 0;
    while (moving.GetPointCount() >= 2 && frames++ < 20)
        Frame(0.1);
    ASSERT_EQ(1, moving.GetPointCount());
    EXPECT_EQ(1u, m_DelayedCalls->GetCallCount());
    // The still object never had a segment: it never asks.
    EXPECT_FALSE(still.GetHadSegment());

    m_DelayedCalls->Update(DelayedCallManager::kDelayedCallFramePass);
    EXPECT_EQ(nullptr, Object::IDToPointer(movingObject));
    EXPECT_EQ(1, still.GetPointCount());
    Frame(0.1);
    EXPECT_EQ(0u, m_DelayedCalls->GetCallCount());
}

TEST_F(TrailRendererTest, RenderStartsAtTheObjectAndFollowsTheDrawnBounds)
{
    TrailRenderer& trail = NewTrail(Vector3f(0, 0, 5));
    trail.SetStartWidth(2.0f);
    trail.SetEndWidth(0.5f);
    Frame(0.02);
    MoveAndFrame(trail, Vector3f(1, 0, 0), 0.02);
    MoveAndFrame(trail, Vector3f(1, 0, 0), 0.02);
    ASSERT_EQ(3, trail.GetPointCount());
    // Less than the minimum distance: not recorded, yet the ribbon starts here.
    TransformOf(trail).SetLocalPosition(Vector3f(2.05f, 0, 5));
    Frame(0.02);
    ASSERT_EQ(3, trail.GetPointCount());

    trail.m_BoundsDirty = 0;
    trail.Render(0, PositionColorUV());
    const std::vector<LineVertex> chunk = ChunkVertices();
    ASSERT_EQ(6u, chunk.size());
    // The camera at the origin flips z; the head is twice as wide (half width 1) as ...
    const Vector3f head = (chunk[0].position + chunk[1].position) * 0.5f;
    EXPECT_NEAR(2.05f, head.x, 1e-5f);
    EXPECT_NEAR(-5.0f, head.z, 1e-5f);
    EXPECT_NEAR(1.0f, std::fabs(chunk[0].position.y - head.y), 1e-5f);
    // ... the tail's (half width 0.25) at the oldest point.
    EXPECT_NEAR(0.0f, (chunk[4].position.x + chunk[5].position.x) * 0.5f, 1e-5f);
    EXPECT_NEAR(0.25f, std::fabs(chunk[4].position.y), 1e-5f);
    // Default keys: opaque white head, a transparent tail.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), chunk[0].color);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 0), chunk[5].color);

    // The bounds become the drawn points widened by half the larger width.
    EXPECT_EQ(Vector3f(-1, -1, 4), trail.GetTrailBounds().GetMin());
    EXPECT_NEAR(3.05f, trail.GetTrailBounds().GetMax().x, 1e-5f);
    EXPECT_EQ(1.0f, trail.GetTrailBounds().GetMax().y);
    EXPECT_EQ(1, trail.m_BoundsDirty);
    AABB world, local;
    trail.GetWorldAABB(world);
    trail.GetLocalAABB(local);
    EXPECT_EQ(AABB(trail.GetTrailBounds()).GetCenter(), world.GetCenter());
    EXPECT_NEAR(-1.025f, local.GetCenter().x, 1e-5f); // in the frame of the object's position
    // Drawn again unchanged: no bounds change is reported.
    trail.Render(0, PositionColorUV());
    EXPECT_EQ(0, trail.m_BoundsDirty);
}

TEST_F(TrailRendererTest, StoredFieldsAndTheSelfDestructionFlag)
{
    TrailRenderer& trail = NewTrail();
    TypeTree tree;
    BuildTypeTree(trail, tree);
    std::vector<std::string> names;
    std::string colorsType, lastKey;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        names.push_back(child.Name());
        if (names.back() == "m_Colors")
        {
            colorsType = child.Type();
            lastKey = child.Children().Next().Next().Next().Next().Name();
        }
    }
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ((std::vector<std::string>{"m_Time", "m_StartWidth", "m_EndWidth", "m_Colors",
                                        "m_MinVertexDistance", "m_Autodestruct"}),
              std::vector<std::string>(names.end() - 6, names.end()));
    EXPECT_EQ("Gradient", colorsType);
    EXPECT_EQ("m_Color[4]", lastKey);

    // A trail that had a segment: reading autodestruct false disarms it, a script's set does not.
    trail.SetAutodestruct(true);
    Frame(0.02);
    MoveAndFrame(trail, Vector3f(1, 0, 0), 0.02);
    ASSERT_TRUE(trail.GetHadSegment());
    trail.SetAutodestruct(false);
    EXPECT_TRUE(trail.GetHadSegment());
    trail.SetTime(2.5f);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(trail, kTransferSkipObjectLinks);
    TrailRenderer& read = NewTrail();
    read.SetAutodestruct(true);
    Frame(0.02);
    MoveAndFrame(read, Vector3f(1, 0, 0), 0.02);
    ASSERT_TRUE(read.GetHadSegment());
    const StreamedReadResult result =
        ReadStreamed<false>(read, bytes, bytes.size(), kTransferSkipObjectLinks);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(bytes.size(), result.end);
    EXPECT_FALSE(read.GetHadSegment());
    EXPECT_EQ(2.5f, read.GetTime());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 0), read.GetColors().m_Color[4]);
    // The flag's one byte ends the record, after the minimum distance.
    EXPECT_EQ(0, bytes[bytes.size() - 1]);

    // The safe reader disarms it too.
    read.SetAutodestruct(true);
    MoveAndFrame(read, Vector3f(1, 0, 0), 0.02);
    ASSERT_TRUE(read.GetHadSegment());
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size(), kTransferSkipObjectLinks));
    EXPECT_FALSE(read.GetHadSegment());
}
} // namespace
