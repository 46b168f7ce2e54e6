// The text-rendering module's script calls as scripts make them: GUI text and text mesh fields,
// a script-made font's glyph table, the text generator's failure paths.
#include "artifacts/generated/common/modules/TextRenderingModuleBindings.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Tests/Runtime/Misc/ResourceTestFiles.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "artifacts/generated/common/modules/TextRenderingModuleBindings.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <gtest/gtest.h>

namespace
{
// Before the runtime starts, as the player does.
const bool kTextBindingsInstalled =
    (InstallTextRenderingModuleBindings(), InstallFontClass(), InstallTexture2DClass(), true);

// The fixture adds nothing to its base; it gives the tests their own group. Each test calls a
// static method of the TextRenderingSamples script class and compares the returned string, and
// where a native object was passed in, the stored fields are often checked as well. The font and
// generator tests pass no object, as the script makes what it needs.
class TextRenderingBindingsTests : public ScriptComponentTest
{
};

TEST_F(TextRenderingBindingsTests, GUITextStoresClampedColourBytesAndSixteenBitFields)
{
    Orvex::GameObject& go = CreateGameObject("Caption", "Transform", "GUIText", nullptr);
    TextRenderingPrivate::GUIText* text = go.QueryComponent<TextRenderingPrivate::GUIText>();
    ASSERT_NE(nullptr, text);
    // Colours are stored as bytes, so the blue part reads back as 128 / 255 = 0.50196. The -25536
    // is what a signed 16-bit field makes of 40000, that is 40000 - 65536.
    EXPECT_EQ("1.00000 0.00000 0.50196 1.00000 1 -25536 hé -4",
              CallStaticForString("TextRenderingSamples", "GUITextFields", {Scripting::ScriptingWrapperFor(text)}));
    const ColorRGBA32 stored = text->GetColor();
    EXPECT_EQ(255, stored.r);
    EXPECT_EQ(0, stored.g);
    EXPECT_EQ(128, stored.b);
    EXPECT_EQ(255, stored.a);
}

TEST_F(TextRenderingBindingsTests, GUITextWithoutAMaterialReadsOneInstanceOfTheBuiltinFontMaterial)
{
    // The built-in table as the player registers it, over test files; its "Font.mat" row made live.
    ResourceTestFiles files;
    // The global pointer now refers to a local object, so it must be cleared before the test ends.
    SetPersistentManager(&files);
    // Destroying and initializing again gives an empty manager, so the rows come only from the
    // InitializeResources call below.
    BuiltinResourceManager::StaticDestroy();
    BuiltinResourceManager::StaticInitialize();
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.InitializeResources();
    // The ID comes from the table, and the material is then produced under that same ID, so a
    // reference to the built-in resolves to this live object.
    const int builtinID = resources.GetResourceInstanceID(Orvex::Material::GetClassIDStatic(), "Font.mat");
    ASSERT_NE(0, builtinID);
    Object* builtin = Object::Produce(Orvex::Material::GetClassIDStatic(), builtinID, kMemBaseObject,
                                      kObjectCreationNormal);
    ASSERT_NE(nullptr, builtin);
    builtin->SetName("Font");
    Orvex::GameObject& go = CreateGameObject("Caption", "Transform", "GUIText", nullptr);
    TextRenderingPrivate::GUIText* text = go.QueryComponent<TextRenderingPrivate::GUIText>();
    ASSERT_NE(nullptr, text);

    // The name shows that the script got an instance, not the built-in material itself.
    EXPECT_EQ("Font (Instance) True",
              CallStaticForString("TextRenderingSamples", "GUITextMaterial", {Scripting::ScriptingWrapperFor(text)}));
    // The instance is stored as the element's own; the built-in material is left as it was.
    Object* own = text->GetOwnMaterialPPtr();
    ASSERT_NE(nullptr, own);
    EXPECT_NE(builtinID, own->GetInstanceID());
    EXPECT_EQ("Font", std::string(builtin->GetName()));
    // Both materials are removed before the manager is replaced, so none is left under an ID of
    // the old table.
    DestroySingleObject(own);
    DestroySingleObject(builtin);
    // A fresh manager without resources stays behind, as the other tests find it.
    BuiltinResourceManager::StaticDestroy();
    // The manager is rebuilt while the test files are still installed; only then is the pointer to
    // them cleared.
    BuiltinResourceManager::StaticInitialize();
    SetPersistentManager(nullptr);
}

TEST_F(TextRenderingBindingsTests, TextMeshSettersTruncateTheAnchor)
{
    Orvex::GameObject& go = CreateGameObject("Sign", "Transform", "MeshRenderer", "TextMesh", nullptr);
    TextRenderingPrivate::TextMesh* mesh = go.QueryComponent<TextRenderingPrivate::TextMesh>();
    ASSERT_NE(nullptr, mesh);
    // The anchor is cut to 16 bits like the GUI text fields: 40000 reads back as -25536.
    EXPECT_EQ("-25536 1.00 2.5",
              CallStaticForString("TextRenderingSamples", "TextMeshFields", {Scripting::ScriptingWrapperFor(mesh)}));
    EXPECT_EQ(2.5f, mesh->GetCharacterSize());
}

TEST_F(TextRenderingBindingsTests, AScriptFontKeepsItsGlyphTable)
{
    EXPECT_EQ("made 65 0.5 -9 7 True False False 4711 True True",
              CallStaticForString("TextRenderingSamples", "ScriptFont"));
    EXPECT_TRUE(CheckTextRecordLayouts());
    // A mirror that disagrees is told apart and named.
    ConsoleRecording console;
    // Offset 0 and size 12 are wrong on purpose: the managed record has height at 4 and is 8 bytes
    // long. Each check returns false and logs one message.
    EXPECT_FALSE(CheckManagedRecordLayout(kEngineNameSpace, "UILineInfo", {{"height", 0}}));
    EXPECT_FALSE(CheckManagedRecordSize(kEngineNameSpace, "UILineInfo", 12));
    // Comparing the whole list also proves that nothing else was logged and that the messages come
    // in call order.
    EXPECT_EQ((std::vector<std::string>{"The managed record UILineInfo holds height at 4, the native one at 0",
                                        "The managed record UILineInfo is 8 bytes, the native one 12"}),
              console.Texts());
}

TEST_F(TextRenderingBindingsTests, AnInstalledFontLaysOutAndFindsItsRequestedGlyphs)
{
    EXPECT_EQ("True 12 3 1 True True True 65 True False 4711",
              CallStaticForString("TextRenderingSamples", "InstalledFont"));
}

TEST_F(TextRenderingBindingsTests, ANullFontPopulateReadsEmptyWhileTheListKeepsTheLastLayout)
{
    // The first 12 comes from a layout with a font. After the null font the generator itself reads
    // 0 and 0, while the list filled earlier still holds 12.
    EXPECT_EQ("12 False 0 0 12 ArgumentException 'The results list cannot be null'",
              CallStaticForString("TextRenderingSamples", "GeneratorAfterANullFont"));
}

TEST_F(TextRenderingBindingsTests, TheGeneratorWithoutFontCountsNothingAndDisposesOnce)
{
    // Without a font the count is 0. The two exceptions are caught by the script, which returns
    // their type and message as text, so the test sees them in order.
    EXPECT_EQ("False TextGenerator 0 ArgumentException 'The results list cannot be null' "
              "NullReferenceException 'GetRef'",
              CallStaticForString("TextRenderingSamples", "Generator"));
}
} // namespace
