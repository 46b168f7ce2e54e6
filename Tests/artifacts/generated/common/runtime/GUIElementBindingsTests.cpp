#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

namespace
{
class GUIElementBindingsTest : public ScriptComponentTest
{
  protected:
    static GUITexture& NewTexture()
    {
        Orvex::GameObject& go = CreateGameObject("Badge", "Transform", "GUITexture", nullptr);
        return static_cast<GUITexture&>(go.GetComponentAtIndex(1));
    }
    static MonoObject* Call(const char* method, Object& object, MonoException** exception = nullptr)
    {
        return CallStatic("GUIElementSamples", method, {Scripting::ScriptingWrapperFor(&object)}, exception);
    }
};

// Hit rectangles are half-open: the left and bottom edges belong to them, the right and top not.
TEST_F(GUIElementBindingsTest, HitsAreHalfOpenOverTheScreenRectangle)
{
    GUITexture& texture = NewTexture();
    EXPECT_EQ("11000 rect 10 20 30 40", MonoStringToCpp(reinterpret_cast<MonoString*>(Call("Hits", texture))));
}

// Reading the border makes a new offset owning its own record; a missing offset is refused before
// the element is looked at, even for a destroyed one.
TEST_F(GUIElementBindingsTest, BordersCopyOutAndANullOffsetRaisesFirst)
{
    GUITexture& texture = NewTexture();
    texture.SetBorders(1, 2, 3, 4);
    MonoObject* offset = Call("Border", texture);
    ASSERT_NE(nullptr, offset);
    void** slot = NativeWrapperPointerSlot(offset);
    ASSERT_NE(nullptr, slot);
    const RectOffset* record = static_cast<const RectOffset*>(*slot);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(1, record->m_Left);
    EXPECT_EQ(2, record->m_Right);
    EXPECT_EQ(3, record->m_Top);
    EXPECT_EQ(4, record->m_Bottom);
    // The record is the offset's own: changing the element later leaves it as read.
    texture.SetBorders(5, 6, 7, 8);
    EXPECT_EQ(1, record->m_Left);

    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&texture);
    const std::string live = MonoStringToCpp(reinterpret_cast<MonoString*>(Call("SetNullBorder", texture)));
    EXPECT_EQ("NullReferenceException GetRef", live);
    DestroySingleObject(&texture.GetGameObject());
    MonoObject* result = CallStatic("GUIElementSamples", "SetNullBorder", {wrapper});
    EXPECT_EQ("NullReferenceException GetRef", MonoStringToCpp(reinterpret_cast<MonoString*>(result)));
}
} // namespace
