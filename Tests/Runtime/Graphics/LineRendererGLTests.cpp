/*
 * Renders a line through a real OpenGL device and reads the pixels back, to check the width, place
 * and colours of the strip on screen. The fixture builds a camera whose view maps simply onto the
 * 64 x 64 target, and a line whose material shows plain vertex colours. The test renders twice
 * with the same camera and line, changing only the colours in between.
 */
#include "Runtime/Graphics/LineRenderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <vector>

namespace
{
// A line renderer drawn by an orthographic camera of size 1 into the 64 x 64 view of the OpenGL
// device, through a pass that draws the vertex colours.
class LineRendererGLTest : public CameraSceneGLTest
{
  protected:
    static Camera& NewOrthographicCamera()
    {
        Orvex::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        // The camera looks along positive z, so a line at z = 0 lies 3 units in front of it.
        go.QueryComponentTransform()->SetLocalPosition(Vector3f(0, 0, -3));
        Camera& camera = *static_cast<Camera*>(go.QueryComponentImplementation(Camera::GetClassIDStatic()));
        camera.SetOrthographic(true);
        // The size is half the view's height: y runs from -1 to 1, and in a square view x does
        // too, so one unit is 32 pixels.
        camera.SetOrthographicSize(1.0f);
        camera.SetClearFlags(Camera::kSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        return camera;
    }
    static LineRenderer& NewLine(const Vector3f& from, const Vector3f& to, float width)
    {
        // The pass binds only position and colour, with no texture or lighting, so a pixel shows
        // the interpolated vertex colour directly.
        Shader& shader = Produce<Shader>();
        shader.SetScript("Shader \"VertexColor\" { SubShader { Pass { BindChannels { Bind \"vertex\", vertex "
                         "Bind \"color\", color } } } }");
        Orvex::Material& material = Produce<Orvex::Material>();
        material.SetShaderPPtr(PPtr<Shader>(&shader));
        Orvex::GameObject& go = CreateGameObject("Line", "Transform", "LineRenderer", nullptr);
        LineRenderer& line =
            *static_cast<LineRenderer*>(go.QueryComponentImplementation(LineRenderer::GetClassIDStatic()));
        // The slot has to exist before a material can be put at index 0.
        line.SetMaterialCount(1);
        line.SetMaterial(PPtr<Orvex::Material>(&material), 0);
        // A freshly created line already has two points, so indices 0 and 1 are valid without
        // setting a count.
        line.SetPosition(0, from);
        line.SetPosition(1, to);
        line.SetWidth(width, width);
        return line;
    }
};

TEST_F(LineRendererGLTest, ALineUnderAnOrthographicCameraCoversItsBand)
{
    Camera& camera = NewOrthographicCamera();
    LineRenderer& line = NewLine(Vector3f(-1, 0, 0), Vector3f(1, 0, 0), 0.5f);
    line.SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(1, 0, 0, 1));
    camera.Render();
    // A render on demand puts back the current camera it found.
    EXPECT_EQ(0, GetRenderManager().GetCurrentCameraID());

    // Width 0.5 of a view 2 high: the 16 rows 24 to 39, across the whole width.
    const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
    // Half the width is 0.25 units or 8 pixels, on both sides of the centre at row 32. The sampled
    // columns 1 and 62 avoid the outermost pixels at the line's ends.
    for (int y = 0; y < 64; ++y)
    {
        const bool inBand = y >= 24 && y < 40;
        for (int x : {1, 32, 62})
        {
            const unsigned char* at = &pixels[((size_t)y * 64 + (size_t)x) * 4];
            EXPECT_EQ(inBand ? 255 : 0, at[0]) << x << "," << y;
            EXPECT_EQ(0, at[1]) << x << "," << y;
            EXPECT_EQ(0, at[2]) << x << "," << y;
        }
    }

    // Colours run along the line: red on the left, blue on the right.
    line.SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));
    // The camera clears to solid black first, so nothing of the red line remains under the new
    // one.
    camera.Render();
    const std::vector<unsigned char> blend = gltest::ReadPixels(64, 64);
    // Four bytes per pixel, row by row: column 1 of row 32 starts at byte (32 * 64 + 1) * 4 =
    // 8196.
    const unsigned char* left = &blend[((size_t)32 * 64 + 1) * 4];
    const unsigned char* right = &blend[((size_t)32 * 64 + 62) * 4];
    // The centre of column 1 is 1.5 / 64 = 0.023 along the line, which gives red near 249 and blue
    // near 6. The limits leave room for rounding, and column 62 mirrors these values.
    EXPECT_GT(left[0], 240);
    EXPECT_LT(left[2], 15);
    EXPECT_LT(right[0], 15);
    EXPECT_GT(right[2], 240);
}
} // namespace
