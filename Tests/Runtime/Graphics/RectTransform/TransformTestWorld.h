#pragma once

// The object model with its real GameObject, Transform and RectTransform, plus a few stand-in
// component classes, for the rect-transform and consistency-repair tests.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TransformTestWorld
{
using Orvex::Component;
using Orvex::GameObject;
using UI::RectTransform;

enum StandInClassID
{
    kRecorder = 23, // a plain component that records the messages it hears
    kSpriteRenderer = 212,
    kSprite = 213,
};

// A message delivered to a recorder: to which game object, which message, its integer parameter.
struct Delivery
{
    const GameObject* gameObject;
    std::string message;
    int value;
};

// A component of a stand-in class. The sprite renderer names its sprite by instance ID.
template <int kClassID> class StandIn : public Component
{
  public:
    StandIn(MemLabelId label, ObjectCreationMode mode)
        : Component(label, mode)
    {
    }
    static int GetClassIDStatic() { return kClassID; }
    int GetClassIDVirtualInternal() const override { return kClassID; }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(StandIn, label)(label, mode);
    }
    int spriteInstanceID = 0;
};
typedef StandIn<kRecorder> Recorder;
typedef StandIn<kSpriteRenderer> SpriteRenderer;

// A sprite: the fields SmartReset reads, and the box Sprite::GetBounds gives for a zero offset.
class Sprite : public Object
{
  public:
    Sprite(MemLabelId label, ObjectCreationMode mode)
        : Object(label, mode)
    {
    }
    static int GetClassIDStatic() { return kSprite; }
    int GetClassIDVirtualInternal() const override { return kSprite; }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(Sprite, label)(label, mode);
    }
    Rectf rect;
    float pixelsToUnits = 100.0f;
    Vector3f boundsCenter;
    Vector3f boundsExtent;
};

class TransformWorldTest : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    static Object* Produce(int classID);
    template <class T> static T* New() { return static_cast<T*>(Produce(T::GetClassIDStatic())); }
    // A game object set up by code, not activated.
    static GameObject* NewGameObject(const char* name = "");
    // A game object with a new component of classID attached (Reset first, as code adds them).
    template <class T> static T* NewWith(const char* name = "")
    {
        GameObject* gameObject = NewGameObject(name);
        return static_cast<T*>(Attach(*gameObject, T::GetClassIDStatic()));
    }
    static Component* Attach(GameObject& gameObject, int classID);
    // A game object whose rect transform is a child of parent's.
    static RectTransform* NewRectChild(RectTransform& parent, const char* name = "");

  public:
    // Filled by the log callback and the recorders while a test runs.
    std::vector<Delivery> deliveries;
    std::vector<std::string> errors;
    static TransformWorldTest* s_Current;
};
} // namespace TransformTestWorld
