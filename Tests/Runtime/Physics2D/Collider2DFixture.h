/*
 * Builds small scenes of 2D colliders and records the collision and trigger messages they cause.
 * RegisterTestMessages hooks one handler to six message kinds on Transform, so a delivery during a
 * step ends in RecordMessage2D, which appends an entry to a log shared by the process. SetUp
 * empties that log before the base set-up, so a test counts only its own messages. Tests make
 * objects, step the world and then query the log.
 */
#pragma once

// The 2D world with colliders, and a log of the 2D collision messages every game object hears
// (through its Transform, which every game object has).
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Physics2D/Collider2DShapes.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Tests/Runtime/Physics2D/Physics2DFixture.h"

#include <string>
#include <vector>

// The names are copies, but the record still holds collider pointers, which are usable only while
// those colliders exist. For trigger messages the record keeps its default state.
struct Message2D
{
    std::string receiver;
    std::string message;
    std::string other; // the other collider's game object
    Collision2D record;
};

// Being a static inside an inline function, the log is one object across all test sources, and it
// outlives each test.
inline std::vector<Message2D>& MessageLog2D()
{
    static std::vector<Message2D> log;
    return log;
}

inline void RecordMessage2D(void* receiver, int messageID, MessageData& data)
{
    // The untyped pointer is taken back to Component first and only then down to Transform, as the
    // receiver is passed as a Component.
    Transform* transform = static_cast<Transform*>(static_cast<Orvex::Component*>(receiver));
    Message2D entry;
    entry.receiver = transform->GetGameObject().GetName();
    entry.message = Orvex::GameObject::GetMessageHandler().MessageIDToName(messageID);
    if (data.type == kMessageParameterCollision2D)
    {
        entry.record = *data.GetData<Collision2D*>();
        // The record is shared in form by both sides: when flipped, the other collider is B,
        // otherwise A.
        Collider2D* other = entry.record.flipped ? entry.record.colliderB : entry.record.colliderA;
        entry.other = other->GetGameObject().GetName();
    }
    else if (Collider2D* other = data.GetData<Collider2D*>())
        entry.other = other->GetGameObject().GetName();
    MessageLog2D().push_back(entry);
}

class Collider2DFixture : public Physics2DFixture
{
  protected:
    void SetUp() override
    {
        MessageLog2D().clear();
        Physics2DFixture::SetUp();
    }
    void RegisterTestMessages() override
    {
        const MessageIdentifier* messages[] = {&kCollisionEnter2D, &kCollisionStay2D, &kCollisionExit2D,
                                               &kTriggerEnter2D,   &kTriggerStay2D,   &kTriggerExit2D};
        for (const MessageIdentifier* message : messages)
            Orvex::GameObject::RegisterMessageHandler(Transform::GetClassIDStatic(), *message, RecordMessage2D,
                                                      message->parameterClassId);
    }

    Orvex::GameObject& MakeObject(const char* name, float x, float y)
    {
        Orvex::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        go.QueryComponentTransform()->SetPosition(Vector3f(x, y, 0.0f));
        return go;
    }
    template <class T> T& Add(Orvex::GameObject& go)
    {
        // The reference returned comes from a lookup by type after the add.
        AddComponent(go, T::GetClassIDStatic(), nullptr, nullptr);
        return *go.QueryComponent<T>();
    }
    // A box of the given size at (x, y), with a rigid body when dynamic.
    BoxCollider2D& MakeBox(const char* name, float x, float y, float width, float height, bool dynamic)
    {
        Orvex::GameObject& go = MakeObject(name, x, y);
        if (dynamic)
            Add<Rigidbody2D>(go);
        // The rigid body is already there, so the collider finds it when it is added and need not
        // start on the ground body.
        BoxCollider2D& box = Add<BoxCollider2D>(go);
        box.SetSize(Vector2f(width, height));
        return box;
    }
    // The messages named `message` that `receiver` heard.
    static int Count(const char* receiver, const char* message)
    {
        // Each comparison adds 0 or 1; the std::string operands make it compare text, not
        // pointers.
        int count = 0;
        for (const Message2D& entry : MessageLog2D())
            count += entry.receiver == receiver && entry.message == message;
        return count;
    }
};
