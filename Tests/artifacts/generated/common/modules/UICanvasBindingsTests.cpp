// The UI module's internal calls as scripts make them: 16-bit sorting orders, root settings read
// through nested canvases, renderer colours and vertex lists, groups, destroyed components, and
// the will-render hook the canvas manager raises.
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "artifacts/generated/common/modules/UIModuleBindings.h"

#include <gtest/gtest.h>

namespace
{
// Before the runtime starts (once per process, whichever test starts it), as the player does.
const bool kUIModuleBindingsInstalled = (InstallUIModuleBindings(), true);

class UICanvasBindingsTest : public ScriptComponentTest
{
  protected:
    template <class T> static T& New(const char* name, const char* component, Transform* parent = nullptr)
    {
        Orvex::GameObject& go = CreateGameObject(name, "RectTransform", component, nullptr);
        if (parent != nullptr)
            go.QueryComponentTransform()->SetParent(parent, kParentKeepLocalValues);
        return *static_cast<T*>(&go.GetComponentAtIndex(1));
    }
    static std::string Call(const char* method, std::vector<void*> arguments)
    {
        return CallStaticForString("UICanvasSamples", method, std::move(arguments));
    }
    static void* Wrap(Object& object) { return Scripting::ScriptingWrapperFor(&object); }
};

TEST_F(UICanvasBindingsTest, CanvasCallsCutTheSortingOrderTo16BitsAndNestedCanvasesReadTheirRoot)
{
    UI::Canvas& root = New<UI::Canvas>("Root", "Canvas");
    UI::Canvas& nested = New<UI::Canvas>("Nested", "Canvas", root.GetGameObject().QueryComponentTransform());
    EXPECT_EQ("-32768 -1 True False ScreenSpaceOverlay 2 50 none order 0 1",
              Call("Sorting", {Wrap(root), Wrap(nested)}));
    EXPECT_EQ(2.0f, root.GetScaleFactor());
}

TEST_F(UICanvasBindingsTest, RendererCallsSetAlphaAloneAndCopyExactlyTheVerticesInUse)
{
    UI::CanvasRenderer& renderer = New<UI::CanvasRenderer>("Element", "CanvasRenderer");
    EXPECT_EQ("1 0 0 0.5 0.5 depths -1 -1 mask True", Call("Colour", {Wrap(renderer)}));

    CallStatic("UICanvasSamples", "ListVertices", {Wrap(renderer)});
    ASSERT_EQ(5, renderer.GetVertexCount());
    EXPECT_EQ(8.0f, renderer.GetVertices()[4].position.y);
    CallStatic("UICanvasSamples", "NullList", {Wrap(renderer)});
    EXPECT_EQ(0, renderer.GetVertexCount());
    struct Case
    {
        int size;     // the script's size for an array of 4
        int expected; // vertices handed over
    };
    for (Case c : {Case{10, 4}, Case{2, 2}, Case{-3, 0}})
    {
        CallStatic("UICanvasSamples", "ArrayVertices", {Wrap(renderer), &c.size});
        EXPECT_EQ(c.expected, renderer.GetVertexCount()) << c.size;
    }
}

TEST_F(UICanvasBindingsTest, GroupCallsStoreTheirValues)
{
    UI::CanvasGroup& group = New<UI::CanvasGroup>("Group", "CanvasGroup");
    EXPECT_EQ("0.25 False True True", Call("Group", {Wrap(group)}));
    EXPECT_EQ(0.25f, group.GetAlpha());
}

TEST_F(UICanvasBindingsTest, CallsOnADestroyedComponentRaiseANullReferenceWithoutAMessage)
{
    UI::CanvasRenderer& renderer = New<UI::CanvasRenderer>("Element", "CanvasRenderer");
    UI::Canvas& canvas = New<UI::Canvas>("Canvas", "Canvas");
    void* rendererWrapper = Wrap(renderer);
    void* canvasWrapper = Wrap(canvas);
    DestroyObjectHighLevel(&renderer.GetGameObject(), true);
    DestroyObjectHighLevel(&canvas.GetGameObject(), true);
    EXPECT_EQ("raised '' raised ''", Call("Destroyed", {rendererWrapper, canvasWrapper}));
}

// The manager looks the hook up on every call and raises the managed event each time.
TEST_F(UICanvasBindingsTest, TheWillRenderStepRaisesTheManagedEventEachTime)
{
    CallStatic("UICanvasSamples", "ListenToWillRender");
    UI::GetCanvasManager()->WillRenderCanvases();
    UI::GetCanvasManager()->WillRenderCanvases();
    MonoObject* count = CallStatic("UICanvasSamples", "WillRenderCount");
    ASSERT_NE(nullptr, count);
    EXPECT_EQ(2, *static_cast<int*>(scripting_object_unbox(count)));
}
} // namespace
