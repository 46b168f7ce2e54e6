// The 2D colliders' script calls and the managed 2D collision report, on the real managed runtime
// over a live 2D world.
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics2D/Collider2DShapes.h"
#include "Runtime/Physics2D/Effector2DKinds.h"
#include "Runtime/Physics2D/Joint2DKinds.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <box2d/b2_fixture.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Runs static methods of the managed class Physics2DSamples against live native 2D objects and
// compares the text they return with the expected text. Where that text alone would not prove that
// a call reached the engine, the test then reads the native object or the recorded console. The
// fixture brings up the module, the managed runtime and the settings in that order for each test,
// and takes them down in reverse. Three tests go below the samples: one calls a registered
// function through its pointer, one walks the table of registered calls, and one converts a
// hand-filled Collision2D record.
void InitializeModule_Physics2D();
void CleanupModule_Physics2D();

namespace
{
// gtest builds a new fixture object for every test, so no test sees the settings or the world of
// another, and m_Settings is null until SetUp has made it.
class Physics2DBindingsTests : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        // The manager first: the settings class then builds the world around it.
        InitializeModule_Physics2D();
        ScriptComponentTest::SetUp();
        // A failure here ends SetUp at once; gtest then skips the test's body but still runs
        // TearDown.
        ASSERT_NE(nullptr, GetPhysicsWorld2D());
        m_Settings = static_cast<Physics2DSettings*>(
            Object::Produce(Physics2DSettings::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        // Puts the settings at their defaults before they are woken. The settings test relies on
        // this when it expects a gravity of -9.81 at its end.
        m_Settings->Reset();
        // The slot is filled before AwakeFromLoad, so code reached from there that looks the
        // settings up through the context finds this object.
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, m_Settings);
        m_Settings->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    void TearDown() override
    {
        // Emptied before the object is destroyed, so the context at no time points to freed
        // settings.
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, nullptr);
        DestroySingleObject(m_Settings);
        // The rest mirrors SetUp: the managed runtime's fixture ends while the 2D world still
        // exists, then the world goes, and the module last.
        ScriptComponentTest::TearDown();
        CleanupPhysicsManager2D();
        CleanupModule_Physics2D();
    }
    // Places the Transform before adding the component, so the component starts life at its
    // height. Only y can be chosen; tests that need another x move the Transform afterwards,
    // reaching it through GetGameObject() on the returned component.
    template <class T> T& Add(const char* name, float y = 0.0f)
    {
        Orvex::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        go.QueryComponentTransform()->SetPosition(Vector3f(0.0f, y, 0.0f));
        AddComponent(go, T::GetClassIDStatic(), nullptr, nullptr);
        return *go.QueryComponent<T>();
    }
    // The sample methods are static, so the object under test travels as their single argument, in
    // the form of its managed wrapper.
    std::string Call(const char* method, Object& receiver)
    {
        return CallStaticForString("Physics2DSamples", method, {Scripting::ScriptingWrapperFor(&receiver)});
    }
    // Owned by the fixture: the context slot only points to it, and TearDown destroys it.
    Physics2DSettings* m_Settings = nullptr;
    // Entries of the live recording with that text.
    static int Count(const std::string& text)
    {
        // Compares whole texts, so a message with anything before or after the wanted words is not
        // counted. Each comparison adds 0 or 1.
        int count = 0;
        for (const ConsoleRecording::Entry& entry : ConsoleRecording::s_Entries)
            count += entry.text == text;
        return count;
    }
};

TEST_F(Physics2DBindingsTests, EdgePointsRefuseFewerThanTwoWithAnError)
{
    EdgeCollider2D& edge = Add<EdgeCollider2D>("Edge");
    // Declared before the script call, because Count sees only what is logged while a recording is
    // live.
    ConsoleRecording console;
    EXPECT_EQ("2 (-0.50 0.00) (0.50 0.00) | 3 (0.00 0.00) (1.00 0.00) (1.00 1.00)", Call("EdgePoints", edge));
    EXPECT_EQ(2, Count("Invalid points assigned to 2D edge collider."));
    // Three points in a row are joined by 3 - 1 = 2 segments, so the fixture was rebuilt from the
    // accepted points and not left with the single segment of the first two.
    EXPECT_EQ(2, edge.GetFixtures()[0]->GetShape()->GetChildCount());
}

TEST_F(Physics2DBindingsTests, PolygonPrimitivesRefuseFewSidesAndFlatScales)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>("Polygon");
    ConsoleRecording console;
    // The accepted call gives a four-sided outline centred on (1, 0) that reaches 2 units each
    // way: x from -1 to 3, y from -2 to 2. The three refused calls are told apart by their
    // messages below.
    EXPECT_EQ("5 | 4 (1.00 2.00) (3.00 0.00) (1.00 -2.00) (-1.00 0.00)", Call("Primitives", polygon));
    EXPECT_EQ(1, Count("Cannot create a 2D polygon primitive collider with less than two sides."));
    EXPECT_EQ(2, Count("Cannot create a 2D polygon primitive collider with an axis scale less than or "
                       "equal to zero."));
    // The call rebuilt the fixtures: the diamond is one piece around (1, 0).
    EXPECT_EQ(1, polygon.GetShapeCount());
    // The point lies 1.5 from the centre along x, inside the reach of 2. The object stands at the
    // origin, so local and world coordinates agree.
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(2.5f, 0.0f)));
}

TEST_F(Physics2DBindingsTests, PolygonPathsChangeAndRebuildTheFixtures)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>("Polygon");
    EXPECT_EQ("2 3 (5.00 5.00) (6.00 5.00) (6.00 6.00) raised | 1 3 (0.00 0.00) (0.00 1.00) (1.00 0.00)",
              Call("Paths", polygon));
    EXPECT_EQ(1, polygon.GetPoly().GetPathCount());
    // Inside the last path, the triangle (0, 0) (0, 1) (1, 0): 0.2 + 0.2 is below 1, the line of
    // its long side. The next point has a negative y and so falls outside, which shows that the
    // physics shape follows the new path and not only the stored points.
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(0.2f, 0.2f)));
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(0.0f, -0.5f)));
}

TEST_F(Physics2DBindingsTests, EveryQueryKindInItsThreeForms)
{
    // Each box is named after its x, so a name in the result also tells the position: B2 stands at
    // 2, B10 at 10. The boxes are one unit wide, which leaves a gap of 1 between neighbours.
    for (int x = 2; x <= 10; x += 2)
    {
        const std::string name = "B" + std::to_string(x);
        Add<BoxCollider2D>(name.c_str())
            .GetGameObject()
            .QueryComponentTransform()
            ->SetPosition(Vector3f(x, 0, 0));
    }
    // Casts: one hit, all five (the circle cast's 7 units reach three), three slots filled; a null
    // or empty array takes none; the 3D ray meets depth 0 at x 10; a miss leaves element 0 as the
    // previous query wrote it. Overlaps (equal depths, the engine's order): two slots take two of
    // five; of seven, elements 5 and 6 keep their null and their collider.
    EXPECT_EQ(
        "line B2 5 3 B2 B4 B6 0 | ray B2 5 3 B2 B4 B6 0 0 | circle B2 3 3 B2 B4 B6 | box B2 2 3 B2 B4 B6 | "
        "intersection B10 1 1 B10 | miss miss 0 0 B10 | point B4 1 0 True | circle 2 2 B6 B4 | "
        "area True 5 2 5 B10 B8 B6 B2 B4 True B10",
        CallStaticForString("Physics2DSamples", "QueryForms"));
}

// The single form's record is the caller's: a miss leaves every byte as it was.
TEST_F(Physics2DBindingsTests, ASingleFormMissLeavesTheRecordUntouched)
{
    Add<BoxCollider2D>("Box").GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(3, 0, 0));
    // No sample method runs in this test, so the managed side is loaded explicitly; the hit
    // further down carries a managed wrapper.
    LoadedMonoManager();
    // The registry keeps untyped pointers, so the compiler cannot check this signature. It has to
    // match the registered function by hand, or the call would pass its arguments wrongly.
    typedef void (*SingleRaycast)(const Vector2f&, const Vector2f&, float, int, float, float, RaycastHit2D*);
    SingleRaycast raycast = nullptr;
    for (const RegisteredInternalCall& call : GetRegisteredInternalCalls())
        if (call.name == "OrvexEngine.Physics2D::INTERNAL_CALL_Internal_Raycast")
            raycast = (SingleRaycast)call.function;
    ASSERT_NE(nullptr, raycast);
    const float inf = std::numeric_limits<float>::infinity();
    RaycastHit2D hit;
    // A pattern that is neither zero nor a likely result, so that even a write of zeros or
    // defaults would show. The copy is taken with memcpy because the later memcmp covers every
    // byte, padding included.
    memset(static_cast<void*>(&hit), 0xA5, sizeof(hit));
    RaycastHit2D before;
    memcpy(static_cast<void*>(&before), &hit, sizeof(hit));
    // This ray runs along y = 5, far above the box, whose top is at 0.5. The second one runs along
    // y = 0 and meets the near face at 3 - 0.5 = 2.5.
    raycast(Vector2f(0, 5), Vector2f(1, 0), inf, -1, -inf, inf, &hit);
    EXPECT_EQ(0, memcmp(&before, &hit, sizeof(hit)));
    raycast(Vector2f(0, 0), Vector2f(1, 0), inf, -1, -inf, inf, &hit);
    EXPECT_FLOAT_EQ(2.5f, hit.distance);
    // The record holds a managed wrapper and not a native pointer, so the native object has to be
    // fetched back out of the wrapper before its name can be read.
    Object* box = static_cast<Object*>(ScriptingWrapperCachedPtr(static_cast<MonoObject*>(hit.collider)));
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("Box", std::string(box->GetName()));
}

TEST_F(Physics2DBindingsTests, SettingsAliasesAndRefusals)
{
    ConsoleRecording console;
    EXPECT_EQ("True False 1 7 (1.00 -5.00) 0.30 2.00 False True False False False False",
              CallStaticForString("Physics2DSamples", "Settings"));
    // The setter and the getter log different texts, and Count matches whole texts, so each
    // refusal is shown to have been logged exactly once by its own call.
    EXPECT_EQ(1, Count("Failed IgnoreLayerCollision : layer numbers must be between 0 and 31"));
    EXPECT_EQ(1, Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"));
    // The sample must leave the native gravity at its default, whatever it set on the way.
    EXPECT_FLOAT_EQ(-9.81f, GetPhysics2DSettings().GetGravity().y);
}

TEST_F(Physics2DBindingsTests, BodiesPathsAndEdges)
{
    Rigidbody2D& body = Add<Rigidbody2D>("Asleep");
    body.GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    PolygonCollider2D& polygon = Add<PolygonCollider2D>("Polygon");
    EdgeCollider2D& edge = Add<EdgeCollider2D>("Edge");
    PolygonCollider2D& goneCollider = Add<PolygonCollider2D>("Gone");
    // The wrapper is taken while the collider still exists and outlives it; the native reference
    // must not be used after the next line. Scripts meet the same state when they keep a variable
    // to a destroyed object.
    MonoObject* gone = Scripting::ScriptingWrapperFor(&goneCollider);
    DestroyObjectHighLevel(&goneCollider.GetGameObject());
    ConsoleRecording console;
    // The polygon has two paths at this point, so 0 and 1 are valid and 2 is the first index past
    // the end; negative indices get a message of their own. The refused path count of -1 is
    // followed by a 2, the count it left unchanged.
    EXPECT_EQ(
        "True False | 7 | ArgumentException: Path -1 does not exist; negative path index is invalid. | "
        "ArgumentException: Path 2 does not exist. | "
        "ArgumentException: Path -3 does not exist; negative path index is invalid. | "
        "NullReferenceException:  | "
        "ArgumentException: Path count -1 is invalid; a polygon cannot have a negative number of paths. 2 | "
        "3 2 2 1 2 (-0.50 0.00) (0.50 0.00)",
        CallStaticForString("Physics2DSamples", "Shapes",
                            {Scripting::ScriptingWrapperFor(&body), Scripting::ScriptingWrapperFor(&polygon),
                             Scripting::ScriptingWrapperFor(&edge), gone}));
    // The primitive's argument test came before the instance's: it only logged.
    EXPECT_EQ(1, Count("Cannot create a 2D polygon primitive collider with less than two sides."));
    EXPECT_EQ(2, polygon.GetPoly().GetPathCount());
    // The reset edge is rebuilt: one segment.
    EXPECT_EQ(1, edge.GetFixtures()[0]->GetShape()->GetChildCount());
}

TEST_F(Physics2DBindingsTests, JointRecordsEffectorFlagsAndMaterials)
{
    Rigidbody2D& body = Add<Rigidbody2D>("Body");
    Orvex::GameObject& go = body.GetGameObject();
    // Adds to the one object that already has the body. It returns the base type, so the class in
    // each cast below must be the one whose ID is passed.
    auto add = [&](int classID) { return AddComponent(go, classID, nullptr, nullptr); };
    HingeJoint2D& hinge = *static_cast<HingeJoint2D*>(add(HingeJoint2D::GetClassIDStatic()));
    WheelJoint2D& wheel = *static_cast<WheelJoint2D*>(add(WheelJoint2D::GetClassIDStatic()));
    BoxCollider2D& box = *static_cast<BoxCollider2D*>(add(BoxCollider2D::GetClassIDStatic()));
    AreaEffector2D& area = *static_cast<AreaEffector2D*>(add(AreaEffector2D::GetClassIDStatic()));
    Orvex::GameObject& other = CreateGameObject("Platform", "Transform", nullptr);
    PlatformEffector2D& platform = *static_cast<PlatformEffector2D*>(
        AddComponent(other, PlatformEffector2D::GetClassIDStatic(), nullptr, nullptr));
    EXPECT_EQ(
        "True 30.00 50.00 True -10.00 45.00 | 0.50 3.00 80.00 | True True False False True | Collider 4.00 "
        "False | Bouncy 0.75 True True",
        CallStaticForString("Physics2DSamples", "Parts",
                            {Scripting::ScriptingWrapperFor(&hinge), Scripting::ScriptingWrapperFor(&wheel),
                             Scripting::ScriptingWrapperFor(&area), Scripting::ScriptingWrapperFor(&platform),
                             Scripting::ScriptingWrapperFor(&box)}));
    // Read from the native joints, these match the 30.00 and 80.00 in the text: the changed
    // records were stored in the components and not just in the script's copies.
    EXPECT_EQ(30.0f, hinge.GetMotor().m_MotorSpeed);
    EXPECT_EQ(80.0f, wheel.GetSuspension().m_Angle);
    // ID 0 is the empty reference: the box ends without a material, although the text above names
    // one.
    EXPECT_EQ(0, box.GetMaterial().GetInstanceID());
    // The joint records cross by reference: their managed mirrors hold the native fields' places.
    EXPECT_TRUE(CheckManagedRecordLayout(
        kEngineNameSpace, "JointMotor2D",
        {{"m_MotorSpeed", (int)offsetof(JointMotor2D, m_MotorSpeed)},
         {"m_MaximumMotorForce", (int)offsetof(JointMotor2D, m_MaximumMotorForce)}}));
    // The expected places come from offsetof on the native type, so moving a field on one side
    // only fails here. Without that match a script would read one limit as the other.
    EXPECT_TRUE(
        CheckManagedRecordLayout(kEngineNameSpace, "JointAngleLimits2D",
                                 {{"m_LowerAngle", (int)offsetof(JointAngleLimits2D, m_LowerAngle)},
                                  {"m_UpperAngle", (int)offsetof(JointAngleLimits2D, m_UpperAngle)}}));
    EXPECT_TRUE(CheckManagedRecordLayout(
        kEngineNameSpace, "JointTranslationLimits2D",
        {{"m_LowerTranslation", (int)offsetof(JointTranslationLimits2D, m_LowerTranslation)},
         {"m_UpperTranslation", (int)offsetof(JointTranslationLimits2D, m_UpperTranslation)}}));
    EXPECT_TRUE(
        CheckManagedRecordLayout(kEngineNameSpace, "JointSuspension2D",
                                 {{"m_DampingRatio", (int)offsetof(JointSuspension2D, m_DampingRatio)},
                                  {"m_Frequency", (int)offsetof(JointSuspension2D, m_Frequency)},
                                  {"m_Angle", (int)offsetof(JointSuspension2D, m_Angle)}}));
}

// The unit registers each class's calls together, in the table's order: 264 in all.
TEST_F(Physics2DBindingsTests, TheUnitRegistersItsTableInOrder)
{
    // Order matters as much as the numbers, since the whole list is compared with the runs found.
    const std::vector<std::pair<std::string, int>> expected = {
        {"Physics2D", 66},       {"Rigidbody2D", 49},    {"Collider2D", 15},       {"CircleCollider2D", 2},
        {"BoxCollider2D", 2},    {"EdgeCollider2D", 5},  {"PolygonCollider2D", 8}, {"Joint2D", 4},
        {"AnchoredJoint2D", 4},  {"SpringJoint2D", 8},   {"DistanceJoint2D", 6},   {"HingeJoint2D", 15},
        {"SliderJoint2D", 15},   {"WheelJoint2D", 9},    {"PhysicsMaterial2D", 5}, {"ConstantForce2D", 6},
        {"Effector2D", 5},       {"AreaEffector2D", 12}, {"PointEffector2D", 16},  {"PlatformEffector2D", 8},
        {"SurfaceEffector2D", 4}};
    std::vector<std::pair<std::string, int>> runs;
    std::vector<std::string> names;
    for (const RegisteredInternalCall& call : GetRegisteredInternalCalls())
    {
        const std::string type = call.name.substr(0, call.name.find("::"));
        bool ours = false;
        // Whole names are compared, so calls that other units have registered are passed over and
        // cannot break a run or change a count.
        for (const auto& entry : expected)
            ours |= type == "OrvexEngine." + entry.first;
        if (!ours)
            continue;
        names.push_back(call.name);
        // A change of type opens a new run, so a class whose calls were split into two groups
        // would appear twice and fail the comparison. The 12 is the length of "OrvexEngine." with
        // its dot: "OrvexEngine.Joint2D" gives "Joint2D".
        if (runs.empty() || runs.back().first != type.substr(12))
            runs.push_back({type.substr(12), 0});
        ++runs.back().second;
    }
    EXPECT_EQ(expected, runs);
    // Fatal on a mismatch, because the lines below index into the list.
    ASSERT_EQ(264u, names.size());
    EXPECT_EQ("OrvexEngine.Physics2D::get_velocityIterations", names.front());
    // The 66 calls of Physics2D fill places 0 to 65, so 66 + 43 = 109 is the 44th call of
    // Rigidbody2D. A fixed place in the middle catches a swap inside a class, which the counts
    // would miss.
    EXPECT_EQ("OrvexEngine.Rigidbody2D::INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint", names[66 + 43]);
    EXPECT_EQ("OrvexEngine.SurfaceEffector2D::set_speedVariation", names.back());
}

// The hits come nearest first with the colliders' wrappers in the record's last word, whose
// managed layout is the native one.
TEST_F(Physics2DBindingsTests, RaycastAllHandsScriptsEveryHit)
{
    // The near faces lie at 2 - 0.5 = 1.5 and 5 - 0.5 = 4.5, the two distances expected; the
    // normal (-1, 0) points back against the ray.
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
    // Several hits lie one after another in a managed array, so the size must agree as well as the
    // offsets: a difference would shift every element after the first.
    EXPECT_EQ((int)sizeof(RaycastHit2D),
              scripting_class_array_element_size(GetScriptingManager().GetCommonClasses().raycastHit2D));
}

// The report describes the other side: side A (flipped) sees B's rigidbody and collider, the
// normal and the relative velocity negated; side B sees A. The contact array follows the record's
// own count, at most the manifold's two points.
TEST_F(Physics2DBindingsTests, TheManagedReportShowsTheOtherSide)
{
    // The body's box, centred at y 1, rests on the ground's, centred at 0, so both faces meet at y
    // 0.5, where the two contact points are placed.
    Rigidbody2D& body = Add<Rigidbody2D>("Body", 1.0f);
    BoxCollider2D& bodyBox = *static_cast<BoxCollider2D*>(
        AddComponent(body.GetGameObject(), BoxCollider2D::GetClassIDStatic(), nullptr, nullptr));
    BoxCollider2D& ground = Add<BoxCollider2D>("Ground");
    // Filled by hand, with no simulation step, so each expected number follows from the values set
    // here. rigidbodyB is not set, as the ground has no body; that is the "none" in the first
    // report.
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

    // Seen from A, the stored normal (0, -1) is reported as (0, 1) and the velocity (0, 2) as (0,
    // -2), and each contact names the ground's collider first.
    record.flipped = true;
    MonoObject* seenByA = GetIPhysics2D()->ConvertCollision2DToScripting(&record);
    EXPECT_EQ(
        "none Ground Ground (0.00 -2.00) True 2 (-0.50 0.50)(0.00 1.00) Ground/Body (0.50 0.50)(0.00 1.00) "
        "Ground/Body",
        CallStaticForString("Physics2DSamples", "Report", {seenByA}));
    // The same record from B's side: normal and velocity now come through as stored. The count of
    // 7 exceeds the two points the manifold can hold, and the report still lists 2.
    record.flipped = false;
    record.contactCount = 7;
    record.enabled = false;
    MonoObject* seenByB = GetIPhysics2D()->ConvertCollision2DToScripting(&record);
    EXPECT_EQ(
        "Body Body Body (0.00 2.00) False 2 (-0.50 0.50)(0.00 -1.00) Body/Ground (0.50 0.50)(0.00 -1.00) "
        "Body/Ground",
        CallStaticForString("Physics2DSamples", "Report", {seenByB}));
}
} // namespace
