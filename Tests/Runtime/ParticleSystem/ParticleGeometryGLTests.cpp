#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <vector>

namespace
{
// One white particle drawn by an orthographic camera of size 1 (2 units across 64 pixels) into the
// OpenGL device's 64 x 64 view, through a pass that draws the vertex colours.
class ParticleGeometryGLTests : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        InstallParticleSystemClasses();
        CameraSceneGLTest::SetUp();
    }

    static Camera& NewOrthographicCamera()
    {
        Camera& camera = NewCamera(Vector3f(0, 0, -3));
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(1.0f);
        camera.SetClearFlags(Camera::kSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        return camera;
    }
    static ParticleSystem& NewParticle(float size)
    {
        Shader& shader = Produce<Shader>();
        shader.SetScript("Shader \"VertexColor\" { SubShader { Pass { BindChannels { Bind \"vertex\", vertex "
                         "Bind \"color\", color } } } }");
        Orvex::Material& material = Produce<Orvex::Material>();
        material.SetShaderPPtr(PPtr<Shader>(&shader));
        Orvex::GameObject& go = CreateGameObject("Sparks", "Transform", "ParticleSystem", "ParticleSystemRenderer",
                                                 nullptr);
        ParticleSystem& system = *go.QueryComponent<ParticleSystem>();
        ParticleSystemRenderer& renderer = *go.QueryComponent<ParticleSystemRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&material), 0);
        ParticleSystemParticle p = {};
        p.size = size;
        p.color = ColorRGBA32(255, 255, 255, 255);
        p.lifetime = p.startLifetime = 10.0f;
        system.EmitParticleExternal(&p);
        // One short update hands the renderer its bounds.
        ParticleSystem::Update(system, 0.001f, false, false, 0);
        return system;
    }
    // The lit columns of the middle row and the lit rows of the middle column.
    static void LitSpan(int& columns, int& rows, int& firstColumn)
    {
        const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
        columns = rows = 0;
        firstColumn = -1;
        for (int i = 0; i < 64; ++i)
        {
            if (pixels[((size_t)32 * 64 + (size_t)i) * 4] > 128)
            {
                firstColumn = firstColumn < 0 ? i : firstColumn;
                ++columns;
            }
            rows += pixels[((size_t)i * 64 + 32) * 4] > 128 ? 1 : 0;
        }
    }
};

TEST_F(ParticleGeometryGLTests, AParticleIsACentredSquareOfItsSizeOrTheLimit)
{
    Camera& camera = NewOrthographicCamera();
    ParticleSystem& system = NewParticle(1.0f);
    camera.Render();
    int columns = 0, rows = 0, first = 0;
    LitSpan(columns, rows, first);
    // Size 1 of a view 2 high: 32 pixels, from column 16.
    EXPECT_NEAR(32, columns, 1);
    EXPECT_NEAR(32, rows, 1);
    EXPECT_NEAR(16, first, 1);

    // At most 0.1 of the view's width: 6.4 pixels.
    system.GetRenderer()->SetMaxParticleSize(0.1f);
    camera.Render();
    LitSpan(columns, rows, first);
    EXPECT_NEAR(6.4, columns, 1.0);
    EXPECT_NEAR(6.4, rows, 1.0);
    EXPECT_NEAR(28.8, first, 1.0);
}
} // namespace
