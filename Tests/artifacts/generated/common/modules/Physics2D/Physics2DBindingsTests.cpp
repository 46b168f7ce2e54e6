// The 2D colliders' script calls and the managed 2D collision report, on the real managed runtime
// over a live 2D world.
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics2D/Collider2DShapes.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <box2d/b2_fixture.h>

#include <cstddef>

#include <gtest/gtest.h>

void InitializeModule_Physics2D();
void CleanupModule_Physics2D();

namespace
{
class Physics2DBindingsTests : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        // The manager first: the settings class then builds the world around it.
        InitializeModule_Physics2D();
        ScriptComponentTest::SetUp();
        ASSERT_NE(nullptr, GetPhysicsWorld2D());
    }
    void TearDown() override
    {
        ScriptComponentTest::TearDown();
        CleanupPhysicsManager2D();
        CleanupModule_Physics2D();
    }
    template <class T> T& Add(const char* name, float y = 0.0f)
    {
        Orvex::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        go.QueryComponentTransform()->SetPosition(Vector3f(0.0f, y, 0.0f));
        AddComponent(go, T::GetClassIDStatic(), nullptr, nullptr);
        return *go.QueryComponent<T>();
    }
    std::string Call(const char* method, Object& receiver)
    {
        return CallStaticForString("Physics2DSamples", method, {Scripting::ScriptingWrapperFor(&receiver)});
    }
    // Entries of the live recording with that text.
    static int Count(const std::string& text)
    {
        int count = 0;
        for (const ConsoleRecording::Entry& entry : ConsoleRecording::s_Entries)
            count += entry.text == text;
        return count;
    }
};

TEST_F(Physics2DBindingsTests, EdgePointsRefuseFewerThanTwoWithAnError)
{
    EdgeCollider2D& edge = Add<EdgeCollider2D>("Edge");
    ConsoleRecording console;
    EXPECT_EQ("2 (-0.50 0.00) (0.50 0.00) | 3 (0.00 0.00) (1.00 0.00) (1.00 1.00)", Call("EdgePoints", edge));
    EXPECT_EQ(2, Count("Invalid points assigned to 2D edge collider."));
    EXPECT_EQ(2, edge.GetFixtures()[0]->GetShape()->GetChildCount());
}

TEST_F(Physics2DBindingsTests, PolygonPrimitivesRefuseFewSidesAndFlatScales)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>("Polygon");
    ConsoleRecording console;
    EXPECT_EQ("5 | 4 (1.00 2.00) (3.00 0.00) (1.00 -2.00) (-1.00 0.00)", Call("Primitives", polygon));
    EXPECT_EQ(1, Count("Cannot create a 2D polygon primitive collider with less than two sides."));
    EXPECT_EQ(2, Count("Cannot create a 2D polygon primitive collider with an axis scale less than or "
                                "equal to zero."));
    // The call rebuilt the fixtures: the diamond is one piece around (1, 0).
    EXPECT_EQ(1, polygon.GetShapeCount());
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(2.5f, 0.0f)));
}

TEST_F(Physics2DBindingsTests, PolygonPathsChangeAndRebuildTheFixtures)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>("Polygon");
    EXPECT_EQ("2 3 (5.00 5.00) (6.00 5.00) (6.00 6.00) raised | 1 3 (0.00 0.00) (0.00 1.00) (1.00 0.00)",
              Call("Paths", polygon));
    EXPECT_EQ(1, polygon.GetPoly().GetPathCount());
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(0.2f, 0.2f)));
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(0.0f, -0.5f)));
}

// The hits come nearest first with the colliders' wrappers in the record's last word, whose
// managed layout is the native one.
TEST_F(Physics2DBindingsTests, RaycastAllHandsScriptsEveryHit)
{
    Add<BoxCollider2D>("Near").GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(2, 0, 0));
    Add<BoxCollider2D>("Far").GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(5, 0, 0));
    EXPECT_EQ("Near 1.50 (1.50 0.00)(-1.00 0.00) hit Far 4.50 (4.50 0.00)(-1.00 0.00) hit 0",
              CallStaticForString("Physics2DSamples", "RayAll"));
    EXPECT_TRUE(CheckManagedRecordLayout(kEngineNameSpace, "RaycastHit2D",
                                         {{"m_Centroid", (int)offsetof(RaycastHit2D, centroid)},
                                          {"m_Point", (int)offsetof(RaycastHit2D, point)},
                                          {"m_Normal", (int)offsetof(RaycastHit2D, normal)},
                                          {"m_Distance", (int)offsetof(RaycastHit2D, distance)},
                                          {"m_Fraction", (int)offsetof(RaycastHit2D, fraction)},
                                          {"m_Collider", (int)offsetof(RaycastHit2D, collider)}}));
    EXPECT_EQ((int)sizeof(RaycastHit2D),
              scripting_class_array_element_size(GetScriptingManager().GetCommonClasses().raycastHit2D));
}

// The report describes the other side: side A (flipped) sees B's rigidbody and collider, the
// normal and the relative velocity negated; side B sees A. The contact array follows the record's
// own count, at most the manifold's two points.
TEST_F(Physics2DBindingsTests, TheManagedReportShowsTheOtherSide)
{
    Rigidbody2D& body = Add<Rigidbody2D>("Body", 1.0f);
    BoxCollider2D& bodyBox = *static_cast<BoxCollider2D*>(
        AddComponent(body.GetGameObject(), BoxCollider2D::GetClassIDStatic(), nullptr, nullptr));
    BoxCollider2D& ground = Add<BoxCollider2D>("Ground");
    Collision2D record;
    record.rigidbodyA = &body;
    record.colliderA = &bodyBox;
    record.colliderB = &ground;
    record.contactCount = 2;
    record.manifold.normal.Set(0.0f, -1.0f);
    record.manifold.points[0].Set(-0.5f, 0.5f);
    record.manifold.points[1].Set(0.5f, 0.5f);
    record.relativeVelocity = Vector2f(0.0f, 2.0f);
    record.enabled = true;

    record.flipped = true;
    MonoObject* seenByA = GetIPhysics2D()->ConvertCollision2DToScripting(&record);
    EXPECT_EQ("none Ground Ground (0.00 -2.00) True 2 (-0.50 0.50)(0.00 1.00) Ground/Body (0.50 0.50)(0.00 1.00) "
              "Ground/Body",
              CallStaticForString("Physics2DSamples", "Report", {seenByA}));
    record.flipped = false;
    record.contactCount = 7;
    record.enabled = false;
    MonoObject* seenByB = GetIPhysics2D()->ConvertCollision2DToScripting(&record);
    EXPECT_EQ("Body Body Body (0.00 2.00) False 2 (-0.50 0.50)(0.00 -1.00) Body/Ground (0.50 0.50)(0.00 -1.00) "
              "Body/Ground",
              CallStaticForString("Physics2DSamples", "Report", {seenByB}));
}
} // namespace
