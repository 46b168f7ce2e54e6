#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/Graphics/RectTransform/TransformTestWorld.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cmath>
#include <cstring>

namespace TransformTestWorld
{
namespace
{
class RectTransformTest : public TransformWorldTest
{
  protected:
    std::vector<const GameObject*> ReceiversOf(const char* message) const
    {
        std::vector<const GameObject*> receivers;
        for (const Delivery& delivery : deliveries)
        {
            if (delivery.message == message)
                receivers.push_back(delivery.gameObject);
        }
        return receivers;
    }
};

void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}

TEST_F(RectTransformTest, RegistersSealedUnderTransformWithCentredDefaultsAndAlwaysListens)
{
    const Object::RTTI* rtti = Object::ClassIDToRTTI(224);
    ASSERT_NE(nullptr, rtti);
    EXPECT_EQ("RectTransform", rtti->className);
    EXPECT_EQ(4, rtti->base->classID);
    EXPECT_TRUE(rtti->isSealed);
    EXPECT_FALSE(rtti->isAbstract);

    RectTransform* rect = New<RectTransform>();
    EXPECT_TRUE(rect->HasTransformChangedListener());
    rect->SetSizeDelta(Vector2f(3.0f, 4.0f));
    rect->Reset();
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect->GetAnchorMin());
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect->GetAnchorMax());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), rect->GetAnchoredPosition());
    EXPECT_EQ(Vector2f(100.0f, 100.0f), rect->GetSizeDelta());
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect->GetPivot());
    // Nothing on the game object handles transform changes; the rect transform still hears them.
    rect->SupportedMessagesDidChange(0);
    EXPECT_TRUE(rect->HasTransformChangedListener());
    const OldNames* renames =
        GetAllowNameConversions(GetGlobalAllowNameConversions(), "RectTransform", "m_AnchoredPosition");
    ASSERT_NE(nullptr, renames);
    EXPECT_EQ(1u, renames->count("m_Position"));
}

std::vector<std::string> gInvocations;
std::string gFoundMethod;
MonoMethod* const kFoundMethod = reinterpret_cast<MonoMethod*>(0x40);
ScriptingMethodMono RecordLookup(const char* assembly, const char* nameSpace, const char* className,
                                 const char* name)
{
    gFoundMethod = std::string(assembly) + " " + nameSpace + "." + className + "." + name;
    return {kFoundMethod, false};
}
MonoObject* RecordInvocation(ScriptingMethodMono method, MonoObject* target, void** arguments,
                             MonoException** exception)
{
    gInvocations.push_back((method.method == kFoundMethod ? gFoundMethod : "?") +
                           (target == nullptr && arguments != nullptr ? " with arguments" : ""));
    return nullptr;
}

TEST_F(RectTransformTest, AsksManagedCodeToReapplyDrivenPropertiesOnlyWithAScriptingManager)
{
    gInvocations.clear();
    g_ScriptingInvocationHooks.getMethod = RecordLookup;
    g_ScriptingInvocationHooks.invoke = RecordInvocation;
    RectTransform* rect = NewWith<RectTransform>();
    rect->AwakeFromLoad(kAwakeFromLoadDefault);
    rect->Deactivate(Orvex::kDeactivateSetInactive);
    EXPECT_TRUE(gInvocations.empty());

    SetManagerPtrInContext(ManagerContext::kMonoManager, New<Sprite>());
    rect->AwakeFromLoad(kAwakeFromLoadDefault);
    rect->Deactivate(Orvex::kDeactivateSetInactive);
    SetManagerPtrInContext(ManagerContext::kMonoManager, nullptr);
    g_ScriptingInvocationHooks = ScriptingInvocationHooks();
    const std::string call = "OrvexEngine.dll OrvexEngine.RectTransform.SendReapplyDrivenProperties with arguments";
    EXPECT_EQ((std::vector<std::string>{call, call}), gInvocations);
}

TEST_F(RectTransformTest, DefaultChildReproducesParentRectAndRootMeasuresAgainstEmptyRect)
{
    RectTransform* parent = NewWith<RectTransform>("parent");
    // A root lays out against (0, 0, 0, 0).
    ExpectRect(Rectf(-50.0f, -50.0f, 100.0f, 100.0f), parent->GetRect());

    RectTransform* child = NewRectChild(*parent, "child");
    child->SetLocalPosition(Vector3f(0.0f, 0.0f, 7.0f));
    ExpectRect(parent->GetRect(), child->GetRect());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 7.0f), child->GetLocalPosition());
}

TEST_F(RectTransformTest, LayoutUnderParentRect)
{
    struct Case
    {
        Vector2f anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot; // the layout
        Rectf rect;                                                        // in own space
        Vector2f localPosition;                                            // the pivot point
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {0.5f, 0.5f}, {-50, -50, 100, 100}, {0, 0}},
        // Stretched over the parent: the parent's size.
        {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {-50, -50, 100, 100}, {0, 0}},
        // ... with the pivot at the lower-left corner, which is the parent's lower-left corner.
        {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0, 100, 100}, {-50, -50}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {30, 40}, {1, 0}, {-30, 0, 30, 40}, {10, -20}},
        {{0, 0.5f}, {0.25f, 1}, {0, 0}, {10, -10}, {0.5f, 0.5f}, {-17.5f, -20, 35, 40}, {-37.5f, 25}},
    };
    RectTransform* parent = NewWith<RectTransform>("parent");
    for (const Case& c : cases)
    {
        RectTransform* child = NewRectChild(*parent);
        child->SetAnchorMinWithoutNotification(c.anchorMin);
        child->SetAnchorMaxWithoutNotification(c.anchorMax);
        child->SetAnchoredPosition(c.anchoredPosition);
        child->SetSizeDelta(c.sizeDelta);
        child->SetPivot(c.pivot);
        child->DirtyRect();
        SCOPED_TRACE(testing::Message() << "anchored " << c.anchoredPosition.x << "," << c.anchoredPosition.y
                                        << " pivot " << c.pivot.x << "," << c.pivot.y);
        ExpectRect(c.rect, child->GetRect());
        EXPECT_FLOAT_EQ(c.localPosition.x, child->GetLocalPosition().x);
        EXPECT_FLOAT_EQ(c.localPosition.y, child->GetLocalPosition().y);
    }
}

TEST_F(RectTransformTest, ApproximatelyEqualValuesChangeNothingAndSendNothing)
{
    struct Case
    {
        float current, next;
        bool equal;
    };
    const Case cases[] = {
        {1.0f, 1.00007f, true},
        {1.0f, 1.0001f, false},
        {0.0f, -0.00007f, true},
        // Beyond a magnitude of 80 a millionth of it is the larger bound.
        {100.0f, 100.00009f, true},
        {100.0f, 100.0002f, false},
        {1000000.0f, 1000000.5f, true},
        {1000000.0f, 1000002.0f, false},
        {1.0f, NAN, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.equal, UI::RectTransformApproximately(c.current, c.next)) << c.current << " " << c.next;

    RectTransform* rect = NewWith<RectTransform>();
    Attach(rect->GetGameObject(), kRecorder);
    rect->GetRect();
    deliveries.clear();
    rect->SetSizeDelta(Vector2f(100.00007f, 99.99993f));
    rect->SetPivot(Vector2f(0.50007f, 0.5f));
    rect->SetAnchoredPosition(Vector2f(0.00007f, -0.00007f));
    EXPECT_EQ(Vector2f(100.0f, 100.0f), rect->GetSizeDelta());
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect->GetPivot());
    EXPECT_TRUE(deliveries.empty());

    rect->SetSizeDelta(Vector2f(100.0f, 100.0002f));
    EXPECT_EQ((std::vector<const GameObject*>{&rect->GetGameObject()}), ReceiversOf("dimensions"));
}

TEST_F(RectTransformTest, OutsideMovesFoldIntoAnchoredPositionLayoutMovesDoNot)
{
    RectTransform* parent = NewWith<RectTransform>("parent");
    RectTransform* child = NewRectChild(*parent, "child");
    Attach(child->GetGameObject(), kRecorder);

    child->SetLocalPosition(Vector3f(13.0f, 7.0f, 2.0f));
    EXPECT_EQ(Vector2f(13.0f, 7.0f), child->GetAnchoredPosition());
    EXPECT_EQ(Vector3f(13.0f, 7.0f, 2.0f), child->GetLocalPosition());
    ExpectRect(Rectf(-50.0f, -50.0f, 100.0f, 100.0f), child->GetRect());

    // Moving the anchors moves the local position through the layout (mask 65) only.
    deliveries.clear();
    child->SetAnchorMinWithoutNotification(Vector2f(0.0f, 0.0f));
    child->SetAnchorMaxWithoutNotification(Vector2f(0.0f, 0.0f));
    child->DirtyRect();
    EXPECT_EQ(Vector2f(13.0f, 7.0f), child->GetAnchoredPosition());
    EXPECT_EQ(Vector3f(-37.0f, -43.0f, 2.0f), child->GetLocalPosition());
    ASSERT_FALSE(deliveries.empty());
    EXPECT_EQ("changed", deliveries[0].message);
    EXPECT_EQ(kChangedPosition | kChangedInternally, deliveries[0].value);
}

TEST_F(RectTransformTest, DimensionChangesReachDescendantsDepthFirstBeforeTheirParents)
{
    RectTransform* parent = NewWith<RectTransform>("parent");
    RectTransform* stretched = NewRectChild(*parent, "stretched");
    stretched->SetAnchorMinWithoutNotification(Vector2f(0.0f, 0.0f));
    stretched->SetAnchorMaxWithoutNotification(Vector2f(1.0f, 1.0f));
    stretched->SetSizeDelta(Vector2f(0.0f, 0.0f));
    RectTransform* grandchild = NewRectChild(*stretched, "grandchild");
    grandchild->SetAnchorMinWithoutNotification(Vector2f(0.0f, 0.0f));
    grandchild->SetAnchorMaxWithoutNotification(Vector2f(1.0f, 1.0f));
    grandchild->SetSizeDelta(Vector2f(0.0f, 0.0f));
    RectTransform* centred = NewRectChild(*parent, "centred"); // its rectangle ignores the parent's size
    RectTransform* all[] = {parent, stretched, grandchild, centred};
    for (RectTransform* rect : all)
        Attach(rect->GetGameObject(), kRecorder);

    deliveries.clear();
    parent->SetSizeDelta(Vector2f(200.0f, 100.0f));
    EXPECT_EQ((std::vector<const GameObject*>{&grandchild->GetGameObject(), &stretched->GetGameObject(),
                                              &parent->GetGameObject()}),
              ReceiversOf("dimensions"));
    ExpectRect(Rectf(-100.0f, -50.0f, 200.0f, 100.0f), grandchild->GetRect());
    ExpectRect(Rectf(-50.0f, -50.0f, 100.0f, 100.0f), centred->GetRect());
}

TEST_F(RectTransformTest, DestroyingTheComponentTellsTheWholeSubtree)
{
    RectTransform* parent = NewWith<RectTransform>("parent");
    RectTransform* child = NewRectChild(*parent, "child");
    RectTransform* grandchild = NewRectChild(*child, "grandchild");
    RectTransform* sibling = NewRectChild(*parent, "sibling");
    RectTransform* all[] = {parent, child, grandchild, sibling};
    for (RectTransform* rect : all)
        Attach(rect->GetGameObject(), kRecorder);

    deliveries.clear();
    child->Deactivate(Orvex::kDeactivateSetInactive);
    child->Deactivate(Orvex::kDeactivateDestroyHierarchy);
    EXPECT_TRUE(ReceiversOf("removed").empty());
    child->Deactivate(Orvex::kDeactivateDestroyComponent);
    EXPECT_EQ((std::vector<const GameObject*>{&child->GetGameObject(), &grandchild->GetGameObject()}),
              ReceiversOf("removed"));
}

TEST_F(RectTransformTest, StoresTheLayoutAsTenFloatsAfterTheTransform)
{
    RectTransform* rect = New<RectTransform>();
    rect->Reset();
    rect->SetAnchorMinWithoutNotification(Vector2f(0.125f, 0.25f));
    rect->SetAnchorMaxWithoutNotification(Vector2f(0.75f, 1.0f));
    rect->SetAnchoredPosition(Vector2f(3.0f, -4.0f));
    rect->SetSizeDelta(Vector2f(64.0f, 32.0f));
    rect->SetPivot(Vector2f(0.0f, 1.0f));
    Transform* plain = New<Transform>();
    plain->Reset();
    plain->CopyTRSNoNotification(*rect);

    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*rect);
    const dynamic_array<UInt8> prefix = WriteStreamed<false>(*plain);
    ASSERT_EQ(prefix.size() + 40, bytes.size());
    EXPECT_EQ(0, memcmp(prefix.data(), bytes.data(), prefix.size()));
    const float expected[10] = {0.125f, 0.25f, 0.75f, 1.0f, 3.0f, -4.0f, 64.0f, 32.0f, 0.0f, 1.0f};
    EXPECT_EQ(0, memcmp(expected, bytes.data() + prefix.size(), sizeof(expected)));

    // Both byte orders read back what was written.
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(*rect);
    RectTransform* readBack = New<RectTransform>();
    ReadStreamed<false>(*readBack, bytes);
    RectTransform* swappedBack = New<RectTransform>();
    ReadStreamed<true>(*swappedBack, swapped);
    for (RectTransform* read : {readBack, swappedBack})
    {
        EXPECT_EQ(rect->GetAnchorMin(), read->GetAnchorMin());
        EXPECT_EQ(rect->GetAnchorMax(), read->GetAnchorMax());
        EXPECT_EQ(rect->GetAnchoredPosition(), read->GetAnchoredPosition());
        EXPECT_EQ(rect->GetSizeDelta(), read->GetSizeDelta());
        EXPECT_EQ(rect->GetPivot(), read->GetPivot());
        EXPECT_EQ(rect->GetLocalPosition(), read->GetLocalPosition());
    }
}

TEST_F(RectTransformTest, SmartResetTakesTheSpriteSizeAndPutsThePivotAtItsOrigin)
{
    struct Case
    {
        bool renderer; // the game object has a sprite renderer
        bool sprite;   // which refers to a sprite
        Rectf spriteRect;
        float pixelsToUnits;
        Vector3f center, extent; // the sprite's bounds
        Vector2f sizeDelta, pivot;
    };
    const Case cases[] = {
        {false, false, {}, 100, {}, {}, {100, 100}, {0.5f, 0.5f}},
        {true, false, {}, 100, {}, {}, {1, 1}, {0.5f, 0.5f}},
        {true, true, {0, 0, 200, 100}, 100, {0.5f, 0.25f, 0}, {1, 0.5f, 0.1f}, {2, 1}, {0.25f, 0.25f}},
        // An empty sprite keeps the pivot.
        {true, true, {0, 0, 0, 100}, 100, {0.5f, 0.25f, 0}, {1, 0.5f, 0.1f}, {0, 1}, {0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        RectTransform* rect = NewWith<RectTransform>();
        if (c.renderer)
        {
            SpriteRenderer* renderer =
                static_cast<SpriteRenderer*>(Attach(rect->GetGameObject(), kSpriteRenderer));
            if (c.sprite)
            {
                Sprite* sprite = New<Sprite>();
                sprite->rect = c.spriteRect;
                sprite->pixelsToUnits = c.pixelsToUnits;
                sprite->boundsCenter = c.center;
                sprite->boundsExtent = c.extent;
                renderer->spriteInstanceID = sprite->GetInstanceID();
            }
        }
        rect->SmartReset();
        SCOPED_TRACE(testing::Message() << "renderer " << c.renderer << " sprite " << c.sprite);
        EXPECT_EQ(c.sizeDelta, rect->GetSizeDelta());
        EXPECT_EQ(c.pivot, rect->GetPivot());
    }
}

TEST_F(RectTransformTest, SetWorldSpaceRestoresWorldPositionAndSizeUnderANewParent)
{
    RectTransform* oldParent = NewWith<RectTransform>("old");
    RectTransform* newParent = NewWith<RectTransform>("new");
    newParent->SetSizeDelta(Vector2f(300.0f, 300.0f));
    newParent->SetLocalPosition(Vector3f(40.0f, 0.0f, 0.0f));
    RectTransform* child = NewRectChild(*oldParent, "child");
    child->SetAnchorMinWithoutNotification(Vector2f(0.0f, 0.0f));
    child->SetAnchorMaxWithoutNotification(Vector2f(1.0f, 1.0f));
    child->SetSizeDelta(Vector2f(0.0f, 0.0f));

    Vector3f position;
    Rectf rect;
    child->GetWorldSpace(position, rect);
    child->SetParentInternal(newParent);
    child->SetWorldSpace(position, rect);

    EXPECT_EQ(Vector2f(-200.0f, -200.0f), child->GetSizeDelta());
    EXPECT_EQ(Vector2f(-40.0f, 0.0f), child->GetAnchoredPosition());
    ExpectRect(rect, child->GetRect());
    EXPECT_EQ(position, child->GetPosition());

    Vector3f corners[4];
    child->GetWorldCorners(corners);
    EXPECT_EQ(Vector3f(-50.0f, -50.0f, 0.0f), corners[0]);
    EXPECT_EQ(Vector3f(-50.0f, 50.0f, 0.0f), corners[1]);
    EXPECT_EQ(Vector3f(50.0f, 50.0f, 0.0f), corners[2]);
    EXPECT_EQ(Vector3f(50.0f, -50.0f, 0.0f), corners[3]);
}
} // namespace
} // namespace TransformTestWorld
