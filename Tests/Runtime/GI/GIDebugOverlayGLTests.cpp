/*
 * Renders the UV overlay panel into a 64 x 64 target on a real GL device and compares single
 * pixels of the read-back image. The fixture first registers the GI classes, the built-in textures
 * and the GI shaders, which the draw depends on. The test then checks the frame, the texel
 * positions and the filtering against coordinates worked out from the panel's layout.
 */
#include "Runtime/GI/GIDebugDrawing.h"

#include "Runtime/GI/GIAlbedoRendering.h"
#include "Runtime/GI/GIShaderSources.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

void InstallGIClasses();

namespace
{
class GIOverlayGLTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        InstallGIClasses();
        CameraSceneGLTest::SetUp();
        m_Mapper = &Produce<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        builtintex::GenerateBuiltinTextures();
        // The shaders are registered in the script mapper under their source names, so that
        // drawing code can look them up by name.
        for (const GIShaderSource& source : kGIShaderSources)
        {
            Shader& shader = Produce<Shader>();
            shader.SetScript(source.text);
            m_Mapper->AddBuiltinShader(source.name, PPtr<Shader>(&shader));
        }
    }
    // Steps of 60 give every texel its own colour and stay within a byte: the largest component is
    // 3 * 60 = 180.
    static ColorRGBA32 Texel(int x, int y) { return ColorRGBA32((UInt8)(x * 60), (UInt8)(y * 60), 100, 255); }

    ScriptMapper* m_Mapper = nullptr;
};

// A 4 x 4 texture on a 64 x 64 screen: a 54 x 54 panel at (5, 5) in a one-pixel white frame,
// drawn opaque and point-filtered, texel rows bottom up.
TEST_F(GIOverlayGLTest, ThePanelShowsTheTextureInAWhiteFrame)
{
    Texture2D* texture = BuildSystemTexture(4, 4, kTexFormatRGBA32);
    ASSERT_NE(nullptr, texture);
    std::vector<ColorRGBA32> texels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels.push_back(Texel(x, y));
    texture->SetPixels32(0, texels.data(), (int)texels.size());
    texture->UpdateImageDataDontTouchMipmap();
    texture->SetFilterMode(0);

    RenderTexture& target = Produce<RenderTexture>();
    target.SetWidth(64);
    target.SetHeight(64);
    target.SetColorFormat(kRTFormatARGB32);
    target.SetDepthFormat(kDepthFormatNone);
    ASSERT_TRUE(target.Create());
    RenderTexture::SetActive(&target);
    GetGfxDevice().SetViewport(RectT<int>(0, 0, 64, 64));
    GetGfxDevice().Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DoRenderUVOverlay(texture, 1, nullptr, false, 1.0f);
    Image image(64, 64, kTexFormatRGBA32);
    ASSERT_TRUE(GetGfxDevice().ReadbackImage(image, 0, 0, 64, 64, 0, 0));
    RenderTexture::SetActive(nullptr);
    auto pixel = [&](int x, int y)
    {
        const UInt8* p = image.GetImageData() + ((size_t)y * 64 + x) * 4;
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    };
    auto same = [](const ColorRGBA32& a, const ColorRGBA32& b)
    { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    // The panel covers pixels 5 to 58, so its frame lies at 4 and 59 and the background resumes at
    // 3 and 60.
    const ColorRGBA32 white(255, 255, 255, 255), black(0, 0, 0, 255);
    // The frame's four sides, black outside it. Read-back rows run from the screen's top.
    for (const auto& xy :
         {std::make_pair(4, 30), std::make_pair(59, 30), std::make_pair(30, 4), std::make_pair(30, 59)})
        EXPECT_TRUE(same(white, pixel(xy.first, xy.second))) << xy.first << ", " << xy.second;
    for (const auto& xy :
         {std::make_pair(3, 30), std::make_pair(60, 30), std::make_pair(30, 3), std::make_pair(30, 60)})
        EXPECT_TRUE(same(black, pixel(xy.first, xy.second))) << xy.first << ", " << xy.second;
    // Every texel at its place in the panel, undecoded and unblended.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Samples near the middle of each texel, which is 13.5 pixels wide. For x = 1, 5 + 54
            // * 3 / 8 = 25. The row is flipped: y = 0 gives 5 + 54 * 7 / 8 = 52, near the bottom.
            const int px = 5 + 54 * (2 * x + 1) / 8, row = 5 + 54 * (2 * (3 - y) + 1) / 8;
            EXPECT_TRUE(same(Texel(x, y), pixel(px, row))) << "texel " << x << ", " << y;
        }
    // Point-filtered: the texel edge is sharp.
    EXPECT_TRUE(same(Texel(0, 0), pixel(5 + 12, 58)));
    // The edge between texels 0 and 1 lies at 5 + 13.5 = 18.5, so pixels 17 and 19 fall on either
    // side of it. Row 58 is the panel's last, where texel row 0 is drawn.
    EXPECT_TRUE(same(Texel(1, 0), pixel(5 + 14, 58)));
}
} // namespace
