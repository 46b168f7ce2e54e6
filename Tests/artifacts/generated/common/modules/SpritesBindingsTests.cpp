// The sprite calls as scripts make them: tight sprites created from a texture and overridden, the
// refusal on full-rect sprites, the packing exceptions, a sprite renderer's sprite and colour, and
// destroyed receivers.
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "artifacts/generated/common/modules/UIModuleBindings.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Before the runtime starts (once per process, whichever test starts it), as the player does.
const bool kSpritesBindingsInstalled = (InstallUIModuleBindings(), true);

// The tests pass wrapped textures, sprites and renderers to static methods of the SpritesSamples
// script class and compare the string each returns. Sprites come from two places: the script
// creates its own from a texture, while NewSprite builds a full-rect one natively where a test
// needs to set its render data or name.
class SpritesBindingsTest : public ScriptComponentTest
{
  protected:
    static std::string Call(const char* method, std::vector<void*> arguments)
    {
        return CallStaticForString("SpritesSamples", method, std::move(arguments));
    }
    static void* Wrap(Object& object) { return Scripting::ScriptingWrapperFor(&object); }
    static Texture2D& OpaqueTexture(int size)
    {
        Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
        // An EXPECT is used because an ASSERT returns without a value and would not compile in a
        // function that returns a reference.
        EXPECT_TRUE(texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1, 0));
        // Full alpha everywhere makes the outline of a tight sprite the whole square, which is why
        // four vertices are enough for it.
        std::vector<ColorRGBA32> pixels((size_t)size * (size_t)size, ColorRGBA32(255, 255, 255, 255));
        texture->SetPixels32(0, pixels.data(), (int)pixels.size());
        return *texture;
    }
    static Sprite& NewSprite(Texture2D& texture, const char* name)
    {
        Sprite* sprite = static_cast<Sprite*>(
            Object::Produce(Sprite::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        sprite->SetName(name);
        // The rect is 16 x 16 whatever the texture's size, so the texture must be at least that
        // large. At 16 pixels per unit the sprite is one unit wide.
        sprite->Initialize(&texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16.0f, 0,
                           kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0));
        return *sprite;
    }
};

TEST_F(SpritesBindingsTest, ATightSpriteFromScriptHasTheOutlineMeshAndTakesAnOverride)
{
    Texture2D& texture = OpaqueTexture(32);
    // For a 32 pixel rect at 100 pixels per unit the half size is 32 / 100 / 2 = 0.16, and a
    // centred pivot lies at 16. The quad has 4 vertices and 6 indices; the override leaves a
    // single triangle, 3 and 3.
    EXPECT_EQ("4 6 uv 1.00 0.00 extents 0.16 rect 32 ppu 100 pivot 16 texture True border 5 min 6 8 outer 1 "
              "padding 0 override 3 3 0.16",
              Call("CreateTight", {Wrap(texture)}));
}

TEST_F(SpritesBindingsTest, FullRectSpritesRefuseOverridesAndNoTextureGivesNoSprite)
{
    Texture2D& texture = OpaqueTexture(16);
    texture.SetName("Plain");
    // Recording starts before the call, so the refusal the script provokes is caught.
    ConsoleRecording console;
    EXPECT_EQ("4 6", Call("OverrideFullRect", {Wrap(texture)}));
    const std::vector<std::string> texts = console.Texts();
    // An ASSERT, since texts[0] below must not be read from an empty list.
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ("Not allowed to override geometry on sprite ''", texts[0]);

    void* wrapper = Wrap(texture);
    // The wrapper is kept from before, so the script passes a texture whose native object is gone
    // and gets null for a sprite.
    DestroyObjectHighLevel(&texture, true);
    EXPECT_EQ("null", Call("CreateWithout", {wrapper}));
}

TEST_F(SpritesBindingsTest, PackingStateGuardsWhatItLeavesInvalid)
{
    Texture2D& texture = OpaqueTexture(16);
    Sprite& sprite = NewSprite(texture, "Packed");
    struct Case
    {
        UInt32 settings; // settingsRaw
        const char* expected;
    };
    // Without the packed bit, mode and rotation raise but the rect still reads 16 and 0. Packed
    // with the rectangle bit reads all four, the 15 in the bits from 2 up giving rotation Any.
    // Packed alone means tight, and then the rect and its offset raise instead.
    const Case cases[] = {
        {0, "False OrvexException 'Sprite is not packed.' OrvexException 'Sprite is not packed.' 16 0"},
        {kSpriteSettingPacked | kSpriteSettingPackingRect | (15u << 2), "True Rectangle Any 16 0"},
        {kSpriteSettingPacked,
         "True Tight None OrvexException 'Sprite is not rectangle-packed. TextureRect is invalid.' "
         "OrvexException 'Sprite is not rectangle-packed. TextureRectOffset is invalid.'"},
    };
    for (const Case& c : cases)
    {
        // One sprite serves all cases; the whole word is replaced, so no bit carries over from the
        // case before.
        sprite.GetWritableRenderData().settingsRaw = c.settings;
        EXPECT_EQ(c.expected, Call("Packing", {Wrap(sprite)})) << c.settings;
    }
}

TEST_F(SpritesBindingsTest, ARendererStoresItsSpriteAndColourAndDestroyedReceiversRaise)
{
    Texture2D& texture = OpaqueTexture(16);
    Sprite& sprite = NewSprite(texture, "Tile");
    Orvex::GameObject& go = CreateGameObject("Drawn", "Transform", "SpriteRenderer", nullptr);
    // Index 1 is the renderer because components follow the order of the names above, Transform
    // first.
    SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(&go.GetComponentAtIndex(1));
    EXPECT_EQ("none Tile 0.5 none", Call("Renderer", {Wrap(renderer), Wrap(sprite)}));
    EXPECT_EQ(0.5f, renderer.GetColor().g);

    void* spriteWrapper = Wrap(sprite);
    void* rendererWrapper = Wrap(renderer);
    DestroyObjectHighLevel(&sprite, true);
    // The renderer goes with its game object, so both wrappers are now without a native object.
    DestroyObjectHighLevel(&go, true);
    EXPECT_EQ("NullReferenceException '' NullReferenceException '' NullReferenceException ''",
              Call("Destroyed", {spriteWrapper, rendererWrapper}));
}
} // namespace
