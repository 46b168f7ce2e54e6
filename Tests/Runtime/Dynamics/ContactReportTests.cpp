#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"

#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace physx;
using Orvex::GameObject;

namespace
{
std::vector<std::string> g_Log;

// Logs every contact and trigger message its game object receives, as
// "<receiver> <message> <other>" with, for collisions, the side and the normal seen from it.
class ReportLog : public Orvex::Component
{
  public:
    ReportLog(MemLabelId label, ObjectCreationMode mode)
        : Orvex::Component(label, mode)
    {
    }
    static int GetClassIDStatic() { return 290; }
    int GetClassIDVirtualInternal() const override { return GetClassIDStatic(); }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(ReportLog, label)(label, mode);
    }
    int CalculateSupportedMessages() override { return mask; }
    int mask = 0;

    static void Register()
    {
        Object::RegisterClass(GetClassIDStatic(), 2, "ReportLog", (int)sizeof(ReportLog), PRODUCE, false, false);
    }
    static void Initialize()
    {
        const MessageIdentifier* collisions[] = {&kEnterContact, &kStayContact, &kExitContact};
        for (const MessageIdentifier* message : collisions)
            GameObject::RegisterMessageHandler(GetClassIDStatic(), *message, OnCollision, kMessageParameterCollision);
        const MessageIdentifier* triggers[] = {&kEnterTrigger, &kStayTrigger, &kExitTrigger};
        for (const MessageIdentifier* message : triggers)
            GameObject::RegisterMessageHandler(GetClassIDStatic(), *message, OnTrigger, Collider::GetClassIDStatic());
    }

  private:
    static std::string NameOf(int messageID)
    {
        const struct
        {
            const MessageIdentifier* message;
            const char* name;
        } names[] = {{&kEnterContact, "Enter"},       {&kStayContact, "Stay"},        {&kExitContact, "Exit"},
                     {&kEnterTrigger, "TriggerEnter"}, {&kStayTrigger, "TriggerStay"}, {&kExitTrigger, "TriggerExit"}};
        for (const auto& entry : names)
            if (entry.message->messageID == messageID)
                return entry.name;
        return "?";
    }
    static std::string ReceiverName(void* receiver)
    {
        return static_cast<ReportLog*>(receiver)->GetGameObject().GetName();
    }
    static void OnCollision(void* receiver, int messageID, MessageData& data)
    {
        const Collision& collision = *data.GetData<Collision*>();
        const Orvex::Component* other = collision.colliders[collision.flipped ? 0 : 1];
        std::string line = ReceiverName(receiver) + " " + NameOf(messageID) + " " + other->GetGameObject().GetName() +
                           (collision.flipped ? " side 1" : " side 0");
        if (!collision.contacts.empty())
        {
            const Vector3f normal = collision.flipped ? -collision.contacts[0].normal : collision.contacts[0].normal;
            line += normal.y > 0.9f ? " up" : normal.y < -0.9f ? " down" : " sideways";
        }
        g_Log.push_back(line);
    }
    static void OnTrigger(void* receiver, int messageID, MessageData& data)
    {
        const Collider* other = static_cast<const Collider*>(data.GetData<Object*>());
        g_Log.push_back(ReceiverName(receiver) + " " + NameOf(messageID) + " " + other->GetGameObject().GetName());
    }
};

class ContactReportTests : public PhysicsTest
{
  protected:
    void BeforeStartUp() override
    {
        g_Log.clear();
        RegisterInitializeClassCallback(ReportLog::GetClassIDStatic(), ReportLog::Register, ReportLog::Initialize,
                                        nullptr, nullptr);
    }

    // A game object whose log handles the messages of mask.
    GameObject& Logged(const char* name, int mask, const Vector3f& position, Transform* parent = nullptr)
    {
        GameObject& gameObject = NewGameObject(name, position, parent);
        ReportLog* log = static_cast<ReportLog*>(Produce(ReportLog::GetClassIDStatic()));
        log->Reset();
        log->mask = mask;
        gameObject.AddComponentInternal(log);
        return gameObject;
    }
    static Rigidbody& FloatingBody(GameObject& gameObject)
    {
        Rigidbody& body = AddComponent<Rigidbody>(gameObject);
        body.SetUseGravity(false);
        return body;
    }
    // One fixed step with the body held at y, at rest; the step's messages.
    std::vector<std::string> StepAt(Rigidbody& body, float y)
    {
        body.GetActor()->setGlobalPose(PxTransform(PxVec3(0, y, 0)));
        body.GetActor()->setLinearVelocity(PxVec3(0, 0, 0));
        g_Log.clear();
        m_Manager->FixedUpdateStep(0.02f);
        return g_Log;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> lines)
    {
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

typedef std::vector<std::string> Lines;

// A ball held into a static sphere for three steps, then lifted away: both sides hear of it once a
// step, side 0 unflipped and side 1 flipped, with the normal pointing at the receiver; the stay
// messages come only to game objects that handle them.
TEST_F(ContactReportTests, TouchingThreeStepsGivesEnterStayStayExit)
{
    const struct
    {
        int mask;
        Lines perStep[4];
    } cases[] = {
        {Orvex::kSupportsCollisionStay | Orvex::kSupportsCollisionEnterExit,
         {{"Ball Enter Ground up", "Ground Enter Ball down"},
          {"Ball Stay Ground up", "Ground Stay Ball down"},
          {"Ball Stay Ground up", "Ground Stay Ball down"},
          {"Ball Exit Ground", "Ground Exit Ball"}}},
        {Orvex::kSupportsCollisionEnterExit,
         {{"Ball Enter Ground up", "Ground Enter Ball down"}, {}, {}, {"Ball Exit Ground", "Ground Exit Ball"}}},
    };
    for (const auto& c : cases)
    {
        GameObject& ground = Logged("Ground", c.mask, Vector3f(0, 0, 0));
        AddComponent<SphereCollider>(ground);
        GameObject& ball = Logged("Ball", c.mask, Vector3f(0, 0.9f, 0));
        Rigidbody& body = FloatingBody(ball);
        AddComponent<SphereCollider>(ball);

        const float heights[] = {0.9f, 0.9f, 0.9f, 5.0f};
        for (int step = 0; step < 4; ++step)
        {
            Lines log = StepAt(body, heights[step]);
            // Each message goes to side 0, then side 1.
            ASSERT_EQ(c.perStep[step].size(), log.size()) << "step " << step;
            for (size_t i = 0; i < log.size(); i += 2)
            {
                const bool ballFirst = log[i].rfind("Ball", 0) == 0;
                EXPECT_NE(std::string::npos, log[i].find(" side 0")) << log[i];
                EXPECT_NE(std::string::npos, log[i + 1].find(" side 1")) << log[i + 1];
                EXPECT_EQ(ballFirst, log[i + 1].rfind("Ground", 0) == 0);
            }
            for (std::string& line : log)
                for (const char* side : {" side 0", " side 1"})
                    if (line.find(side) != std::string::npos)
                        line.erase(line.find(side), 7);
            EXPECT_EQ(c.perStep[step], Sorted(log)) << "mask " << c.mask << " step " << step;
        }
        DestroyObjectHighLevel(&ground, true);
        DestroyObjectHighLevel(&ball, true);
    }
}

// A collision record carries both bodies and colliders, the velocities' difference and the
// points with their impulses.
TEST_F(ContactReportTests, ARecordHoldsBothSidesVelocityAndPoints)
{
    GameObject& ground = Logged("Ground", Orvex::kSupportsCollisionEnterExit, Vector3f(0, 0, 0));
    SphereCollider& groundSphere = AddComponent<SphereCollider>(ground);
    GameObject& ball = Logged("Ball", Orvex::kSupportsCollisionEnterExit, Vector3f(0, 0.95f, 0));
    Rigidbody& body = FloatingBody(ball);
    SphereCollider& ballSphere = AddComponent<SphereCollider>(ball);
    body.GetActor()->setLinearVelocity(PxVec3(0, -3, 0));
    m_Manager->FixedUpdateStep(0.02f);
    // Recording happens inside the step; look at what the kit reported before the messages.
    body.GetActor()->setGlobalPose(PxTransform(PxVec3(0, 0.95f, 0)));
    body.GetActor()->setLinearVelocity(PxVec3(0, -3, 0));
    GetDynamicsScene()->simulate(0.02f);
    GetDynamicsScene()->fetchResults(true);
    const std::vector<Collision>& records = m_Manager->GetRecordedCollisions();
    ASSERT_EQ(0u, records.size()) << "the touch persists and no one asked for stays";

    // Apart, then back in: a found touch with its points.
    body.GetActor()->setGlobalPose(PxTransform(PxVec3(0, 5, 0)));
    m_Manager->FixedUpdateStep(0.02f);
    body.GetActor()->setGlobalPose(PxTransform(PxVec3(0, 0.95f, 0)));
    body.GetActor()->setLinearVelocity(PxVec3(0, -3, 0));
    GetDynamicsScene()->simulate(0.02f);
    GetDynamicsScene()->fetchResults(true);
    ASSERT_EQ(1u, records.size());
    const Collision& record = records[0];
    EXPECT_EQ(PxPairFlag::eNOTIFY_TOUCH_FOUND, record.status);
    const int ballSide = record.colliders[0] == &ballSphere ? 0 : 1;
    EXPECT_EQ(&ballSphere, record.colliders[ballSide]);
    EXPECT_EQ(&groundSphere, record.colliders[1 - ballSide]);
    EXPECT_EQ(&body, record.rigidbodies[ballSide]);
    EXPECT_EQ(nullptr, record.rigidbodies[1 - ballSide]);
    // Side 0 minus side 1, the static side at rest.
    const float ballVelocity = body.GetActor()->getLinearVelocity().y;
    EXPECT_FLOAT_EQ(ballSide == 0 ? ballVelocity : -ballVelocity, record.relativeVelocity.y);
    ASSERT_FALSE(record.contacts.empty());
    EXPECT_LE(record.contacts.size(), 16u);
    const ContactPoint& point = record.contacts[0];
    EXPECT_EQ(record.colliders[0], point.thisCollider);
    EXPECT_EQ(record.colliders[1], point.otherCollider);
    EXPECT_NEAR(0.475f, point.point.y, 0.05f);
    // The normal is the way side 0 leaves side 1; the impulse pushed the ball up.
    EXPECT_NEAR(ballSide == 0 ? 1.0f : -1.0f, point.normal.y, 1e-3f);
    EXPECT_GT(ballSide == 0 ? record.impulse.y : -record.impulse.y, 0.0f);
    m_Manager->ProcessRecordedReports();
    EXPECT_TRUE(m_Manager->GetRecordedCollisions().empty());
}

// A body whose child collider reaches a static trigger: the trigger, the body and, when it is a
// trigger itself, the child hear of it; a stay comes in the entry's own step; leaving sends
// exits, and a trigger destroyed while something is inside sends none.
TEST_F(ContactReportTests, TriggerMessagesFollowTheRoutingRules)
{
    for (bool childIsTrigger : {false, true})
    {
        GameObject& trigger = Logged("Trigger", 0, Vector3f(0, 0, 0));
        AddComponent<SphereCollider>(trigger).SetIsTrigger(true);
        GameObject& root = Logged("Body", 0, Vector3f(0, 5, 0));
        Rigidbody& body = FloatingBody(root);
        GameObject& child = Logged("Child", 0, Vector3f(0, 5, 0), &TransformOf(root));
        AddComponent<SphereCollider>(child).SetIsTrigger(childIsTrigger);

        Lines enter = {"Body TriggerEnter Trigger", "Trigger TriggerEnter Child"};
        Lines stay = {"Body TriggerStay Trigger", "Trigger TriggerStay Child"};
        Lines exit = {"Body TriggerExit Trigger", "Trigger TriggerExit Child"};
        if (childIsTrigger)
        {
            enter.push_back("Child TriggerEnter Trigger");
            stay.push_back("Child TriggerStay Trigger");
            exit.push_back("Child TriggerExit Trigger");
        }
        Lines enterAndStay = enter;
        enterAndStay.insert(enterAndStay.end(), stay.begin(), stay.end());

        EXPECT_TRUE(StepAt(body, 5).empty());
        const Lines first = StepAt(body, 0.5f);
        ASSERT_EQ(enterAndStay.size(), first.size()) << childIsTrigger;
        // Enters first, then the stays of the same step.
        EXPECT_EQ(Sorted(enter), Sorted(Lines(first.begin(), first.begin() + enter.size())));
        EXPECT_EQ(Sorted(enterAndStay), Sorted(first));
        EXPECT_EQ(Sorted(stay), Sorted(StepAt(body, 0.5f)));
        EXPECT_EQ(Sorted(exit), Sorted(StepAt(body, 5)));
        EXPECT_TRUE(StepAt(body, 5).empty());

        // Back inside, then the trigger goes: no exit, and its stay entry is gone.
        StepAt(body, 0.5f);
        ASSERT_EQ(1u, m_Manager->GetTriggerStayStates().size());
        DestroyObjectHighLevel(&trigger, true);
        EXPECT_TRUE(StepAt(body, 0.5f).empty()) << childIsTrigger;
        EXPECT_TRUE(m_Manager->GetTriggerStayStates().empty());
        DestroyObjectHighLevel(&root, true);
    }
}

// A trigger on the body's own game object touching a static collider: the body's game object is
// told once, the static collider's once.
TEST_F(ContactReportTests, ABodysOwnTriggerReachesItsGameObjectOnce)
{
    GameObject& ground = Logged("Ground", 0, Vector3f(0, 0, 0));
    AddComponent<SphereCollider>(ground);
    GameObject& sensor = Logged("Sensor", 0, Vector3f(0, 5, 0));
    Rigidbody& body = FloatingBody(sensor);
    AddComponent<SphereCollider>(sensor).SetIsTrigger(true);
    StepAt(body, 5);
    EXPECT_EQ(Sorted({"Ground TriggerEnter Sensor", "Ground TriggerStay Sensor", "Sensor TriggerEnter Ground",
                      "Sensor TriggerStay Ground"}),
              Sorted(StepAt(body, 0.5f)));
}
} // namespace
