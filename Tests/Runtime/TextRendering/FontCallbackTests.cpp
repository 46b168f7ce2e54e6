// The managed Font.textureRebuilt event, raised by a font's texture rebuild on the real runtime.
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/TextRendering/Font.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <string>

namespace
{
using TextRenderingPrivate::Font;

class FontCallbackTests : public ScriptingRuntimeTest
{
};

TEST_F(FontCallbackTests, LoadingADynamicFontTellsTheScriptsOnceAndAPlainWakeDoesNot)
{
    LoadedMonoManager();
    Font* font = static_cast<Font*>(ProduceNew(Font::GetClassIDStatic()));
    font->Reset();
    font->SetConvertCase(Font::kConvertCaseDynamic);
    font->GetFontNames() = {"DejaVu Sans"};
    // The event reaches scripts through the font's managed object, so that has to exist before the
    // wakes below.
    ASSERT_NE(nullptr, Scripting::ScriptingWrapperFor(font));
    CallStatic("FontSamples", "Listen");
    font->AwakeFromLoad(kAwakeFromLoadDefault);
    // The sample reports the number of calls and the instance ID of the font it heard. The default
    // wake leaves both at 0.
    EXPECT_EQ("0 0", CallStaticForString("FontSamples", "Heard"));
    font->AwakeFromLoad(kAwakeFromLoadManagersLoaded);
    EXPECT_EQ("1 " + std::to_string(font->GetInstanceID()), CallStaticForString("FontSamples", "Heard"));
    CallStatic("FontSamples", "Stop");
    // Without a managed object nothing is called.
    Font* other = static_cast<Font*>(ProduceNew(Font::GetClassIDStatic()));
    other->Reset();
    other->InvokeFontTextureRebuiltCallback();
}
} // namespace
