// Collision events between the update and scripts: sorted by body, one pair of messages per body,
// unresolved bodies retried, and the script copies bounded by the caller's count.
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// (receiving game object, argument game object) of every message a transform received.
std::vector<std::pair<int, int>> gMessages;

void RecordMessage(void* receiver, int, MessageData& data)
{
    const Transform* transform = static_cast<Transform*>(receiver);
    const Orvex::GameObject* argument = data.GetData<Orvex::GameObject*>();
    gMessages.emplace_back(transform->GetGameObjectInstanceID(), argument ? argument->GetInstanceID() : 0);
}

class ParticleCollisionEventTests : public ParticleSystemFixture
{
  protected:
    void SetUp() override
    {
        ParticleSystemFixture::SetUp();
        // The script message lands on the game objects' transforms here, scripts being absent.
        Orvex::GameObject::RegisterMessageHandler(Transform::GetClassIDStatic(), kParticleCollisionEvent,
                                                  RecordMessage, Orvex::GameObject::GetClassIDStatic());
        Orvex::GameObject::InitializeMessageHandlers();
        gMessages.clear();
    }
    static ParticleCollisionEvent Event(int collider, int body, float x = 0.0f)
    {
        return ParticleCollisionEvent(Vector3f(x, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0), collider, body);
    }
};

TEST_F(ParticleCollisionEventTests, FiftyHitsOnOneBodyMakeOnePairOfMessages)
{
    ParticleSystem& system = NewSystem(false);
    Orvex::GameObject& body = CreateGameObject("Crate", "Transform", nullptr, nullptr);
    Orvex::GameObject& other = CreateGameObject("Wall", "Transform", nullptr, nullptr);
    const int bodyID = TransformOf(body).GetInstanceID();
    const int otherID = TransformOf(other).GetInstanceID();
    CollisionEvents& events = system.GetParticles().collisionEvents;
    // Two colliders of one body, interleaved with another body's hits and an unresolved body.
    for (int i = 0; i < 50; ++i)
        events.AddEvent(Event(i % 2 == 0 ? 501 : 502, bodyID, (float)i));
    events.AddEvent(Event(600, otherID));
    events.AddEvent(Event(700, 0x7FFFFFF0));
    events.SortCollisionEventThreadArray();
    EXPECT_EQ(0, events.GetCollisionEventCount());
    events.SwapCollisionEventArrays();
    ASSERT_EQ(52, events.GetCollisionEventCount());

    events.SendCollisionEvents(system);
    const int systemGO = system.GetGameObjectInstanceID();
    const std::vector<std::pair<int, int>> expected = {{systemGO, body.GetInstanceID()},
                                                       {body.GetInstanceID(), systemGO},
                                                       {systemGO, other.GetInstanceID()},
                                                       {other.GetInstanceID(), systemGO}};
    if (bodyID < otherID)
        EXPECT_EQ(expected, gMessages);
    else
        EXPECT_EQ(4u, gMessages.size());

    // Scripts copy the body's run, at most their count, with each hit collider's own ID.
    MonoParticleCollisionEvent out[64] = {};
    EXPECT_EQ(10, events.GetCollisionEvents(body.GetInstanceID(), out, 10));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(out[i].colliderInstanceID == 501 || out[i].colliderInstanceID == 502);
    EXPECT_EQ(50, events.GetCollisionEvents(body.GetInstanceID(), out, 64));
    out[0].colliderInstanceID = -5;
    EXPECT_EQ(0, events.GetCollisionEvents(body.GetInstanceID(), out, 0));
    EXPECT_EQ(-5, out[0].colliderInstanceID);
    EXPECT_EQ(1, events.GetCollisionEvents(other.GetInstanceID(), out, 64));
    EXPECT_EQ(600, out[0].colliderInstanceID);

    // The next frame without hits: nothing is readable or sent.
    events.SwapCollisionEventArrays();
    gMessages.clear();
    events.SendCollisionEvents(system);
    EXPECT_EQ(0, events.GetCollisionEventCount());
    EXPECT_TRUE(gMessages.empty());
}

TEST_F(ParticleCollisionEventTests, AMissingBodyGetsNoMessages)
{
    ParticleSystem& system = NewSystem(false);
    Orvex::GameObject& body = CreateGameObject("Crate", "Transform", nullptr, nullptr);
    const int bodyID = TransformOf(body).GetInstanceID();
    CollisionEvents& events = system.GetParticles().collisionEvents;
    events.AddEvent(Event(1, bodyID));
    events.AddEvent(Event(2, bodyID));
    events.SwapCollisionEventArrays();
    DestroyObjectHighLevel(&body);
    events.SendCollisionEvents(system); // both events try the missing body; nothing is sent
    EXPECT_TRUE(gMessages.empty());
}
} // namespace
