// Sprite renderers drawn on the OpenGL device and read back: batched runs and single draws place
// the sprite's quad by the instance's matrix, sample the sprite's rectangle of the texture and
// tint it by the renderer's colour.
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tests/Runtime/UI/CanvasTestFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class SpriteRendererGLTest : public CanvasGLTest
{
  protected:
    // A 64 x 64 target; one unit a pixel; the material's pass set.
    const ChannelAssigns& SetUpView(Orvex::Material& material)
    {
        MakeTarget(64, 64);
        GfxDevice& device = GetGfxDevice();
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, 64.0f, 0.0f, 64.0f, -100.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        const ChannelAssigns* channels = material.SetPass(0, *Glintwork::g_SharedPassContext, 0, true);
        EXPECT_NE(nullptr, channels);
        return *channels;
    }
    static BatchInstanceData At(SpriteRenderer& renderer, float x, float y)
    {
        BatchInstanceData instance;
        instance.xform.SetTranslate(Vector3f(x, y, 0.0f));
        instance.renderer = &renderer;
        instance.subsetIndex = 0;
        instance.xformType = 0;
        return instance;
    }
};

TEST_F(SpriteRendererGLTest, BatchedAndSingleSpritesSampleTheirRectTintedWhereTheirMatricesPutThem)
{
    // Columns 0-1 white, 2-3 cyan, 4-7 red: the sprite cuts out the first four, 8 x 4 pixels at
    // half a pixel a unit, about its centre.
    Texture2D& texture = NewTexture(8, 1,
                                    [](int x, int)
                                    {
                                        return x < 2   ? ColorRGBA32(255, 255, 255, 255)
                                               : x < 4 ? ColorRGBA32(0, 255, 255, 255)
                                                       : ColorRGBA32(255, 0, 0, 255);
                                    });
    Sprite& sprite = Produce<Sprite>();
    sprite.Initialize(&texture, Rectf(0, 0, 4, 1), Vector2f(0.5f, 0.5f), 0.5f, 0, kSpriteMeshTypeFullRect,
                      Vector4f(0, 0, 0, 0));
    sprite.AwakeFromLoad(kAwakeFromLoadDefault);
    const ColorRGBAf tints[3] = {ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 0.5f, 1, 1),
                                 ColorRGBAf(0.5f, 1, 1, 1)};
    std::vector<SpriteRenderer*> renderers;
    for (const ColorRGBAf& tint : tints)
    {
        SpriteRenderer& renderer = Produce<SpriteRenderer>();
        renderer.SetSprite(PPtr<Sprite>(&sprite));
        renderer.SetColor(tint);
        renderers.push_back(&renderer);
    }
    Orvex::Material& material = NewUIMaterial();
    const ChannelAssigns& channels = SetUpView(material);
    // The first two as one batch at (8, 8) and (8, 24); the third alone at (40, 40).
    const BatchInstanceData run[2] = {At(*renderers[0], 8, 8), At(*renderers[1], 8, 24)};
    RenderMultipleMeshData data = {run, 2, true};
    renderers[0]->RenderMultiple(data, channels);
    GetGfxDevice().SetWorldMatrix(At(*renderers[2], 40, 40).xform);
    renderers[2]->Render(0, channels);

    struct Case
    {
        int x, y; // from the bottom
        std::vector<unsigned char> rgb;
    };
    const Case cases[] = {
        {5, 8, RGB(255, 255, 255)},                                // the first sprite's white half
        {10, 8, RGB(0, 255, 255)},                                 // its cyan half
        {5, 24, RGB(255, 128, 255)},                               // the second, tinted
        {10, 24, RGB(0, 128, 255)},  {37, 40, RGB(128, 255, 255)}, // the third, drawn alone
        {42, 40, RGB(0, 255, 255)},  {8, 10, RGB(0, 0, 0)}, // above the first: its quad is 2 pixels high
        {13, 8, RGB(0, 0, 0)},                              // right of it: 8 pixels wide
    };
    for (const Case& c : cases)
    {
        const std::vector<unsigned char> pixel = Pixel(c.x, c.y);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c.rgb[(size_t)k], pixel[(size_t)k], 1) << c.x << ", " << c.y << " channel " << k;
    }
}
} // namespace
