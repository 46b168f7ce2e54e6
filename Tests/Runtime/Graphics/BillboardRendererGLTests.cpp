/*
 * Renders one billboard through OpenGL and measures how wide it looks from two directions. The
 * test builds a shader, a material, an asset and a scene object on top of a new batch manager,
 * then points two cameras at the object in turn. After camera.Render() the framebuffer is read
 * back and the red pixels of one row are counted. Equal counts show that the quad turned with the
 * camera, since the shader spreads it along the tangent it is given.
 */
#include "Runtime/Graphics/BillboardRenderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/BillboardBatchManager.h"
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

#include <string>
#include <vector>

namespace
{
// A pass that spreads the outline along the camera's billboard tangent, scaled by the instance
// values, and paints it red.
const char* const kBillboardGLShader =
    "Shader \"BillboardFacing\" { SubShader { Pass { Cull Off Program \"vp\" { SubProgram { \"!!GLSL#version "
    "120\n"
    "#ifdef VERTEX\n"
    "uniform vec4 _BillboardTangent;\n"
    "uniform vec4 _InstanceData;\n"
    "void main() {\n"
    "  vec2 corner = gl_MultiTexCoord0.xy;\n"
    "  vec3 offset = _BillboardTangent.xyz * (corner.x - 0.5) * _InstanceData.x"
    " + vec3(0.0, corner.y * _InstanceData.y, 0.0);\n"
    "  gl_Position = gl_ModelViewProjectionMatrix * vec4(gl_Vertex.xyz + offset, 1.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n"
    "#endif\n"
    "\" } } } } }";

class BillboardRendererGLTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        CameraSceneGLTest::SetUp();
        DestroyBillboardBatchManager();
    }
    void TearDown() override
    {
        // The batch manager goes before the base fixture is taken down, the reverse of SetUp, so
        // it does not outlive what the base set up.
        DestroyBillboardBatchManager();
        CameraSceneGLTest::TearDown();
    }
    // The red pixels of the middle row.
    static int RedWidth()
    {
        const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
        int count = 0;
        for (int x = 0; x < 64; ++x)
        {
            // Four bytes per pixel, so row 32 starts at byte 32 * 64 * 4 = 8192. The thresholds
            // leave some room in the red and green values but reject the black background.
            const unsigned char* p = &pixels[((size_t)32 * 64 + (size_t)x) * 4];
            count += p[0] > 200 && p[1] < 50 ? 1 : 0;
        }
        return count;
    }
};

TEST_F(BillboardRendererGLTest, ABillboardFacesEveryCameraThatLooksAtIt)
{
    Shader& shader = Produce<Shader>();
    shader.SetScript(kBillboardGLShader);
    ASSERT_TRUE(shader.IsSupported());
    Orvex::Material& material = Produce<Orvex::Material>();
    material.SetShaderPPtr(PPtr<Shader>(&shader));
    BillboardAsset& asset = Produce<BillboardAsset>();
    asset.SetName("Facing");
    Billboard& billboard = asset.GetBillboardForEdit();
    billboard.width = billboard.height = 1.0f;
    billboard.imageTexCoords.push_back(Vector4f(0, 0, 1, 1));
    billboard.rotated.push_back(0);
    const Vector2f corners[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    // The corners run from 0 to 1. The shader subtracts 0.5 from x, so the quad is centred on the
    // object sideways but stands on it upwards, from y = 0 to y = 1. The cameras at y = 0.5
    // therefore look at its middle, and the row that is counted crosses it.
    billboard.vertices.assign(corners, corners + 4);
    const UInt16 indices[6] = {0, 1, 2, 0, 2, 3};
    billboard.indices.assign(indices, indices + 6);
    billboard.material = PPtr<Orvex::Material>(&material);
    Orvex::GameObject& tree = CreateGameObject("Tree", "Transform", "BillboardRenderer", nullptr);
    static_cast<BillboardRenderer&>(tree.GetComponentAtIndex(1)).SetBillboard(PPtr<BillboardAsset>(&asset));

    struct View
    {
        Vector3f position;
        float yawDegrees;
    };
    // Along +z, then along +x: a quad fixed in the xy plane would be seen edge-on the second time.
    const View views[2] = {{Vector3f(0.0f, 0.5f, -3.0f), 0.0f}, {Vector3f(-3.0f, 0.5f, 0.0f), 90.0f}};
    int widths[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        Orvex::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        Transform& transform = static_cast<Transform&>(go.GetComponentAtIndex(0));
        transform.SetLocalPosition(views[i].position);
        transform.SetLocalEulerAngles(Vector3f(0.0f, views[i].yawDegrees, 0.0f));
        Camera& camera = static_cast<Camera&>(go.GetComponentAtIndex(1));
        camera.SetClearFlags(Camera::kSolidColor);
        // The black clear wipes what the first camera drew; red left over from it would add to the
        // second count.
        camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        camera.Render();
        widths[i] = RedWidth();
    }
    // One unit at three units with a 60-degree view is about 18 of 64 pixels across.
    EXPECT_GT(widths[0], 12);
    EXPECT_LT(widths[0], 24);
    // A quad that kept its orientation could still pass the range check for the first camera but
    // would show next to no width to the second, so this equality is what proves the turning.
    EXPECT_EQ(widths[0], widths[1]);
}
} // namespace
