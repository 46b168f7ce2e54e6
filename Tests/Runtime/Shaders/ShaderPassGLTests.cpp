#include "Runtime/Shaders/Shader.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetWorld.h"

#include <string>
#include <vector>

using namespace Glintwork;

namespace
{
// A GLSL pass whose colour is _Color, or a constant when FOO is enabled.
const char* const kPassGLTint = "!!GLSL#version 120\n"
                                "#ifdef VERTEX\n"
                                "void main() { gl_Position = gl_Vertex; }\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "uniform vec4 _Color;\n"
                                "void main() { gl_FragColor = _Color; }\n"
                                "#endif\n";
const char* const kPassGLGreen = "!!GLSL#version 120\n"
                                 "#ifdef VERTEX\n"
                                 "void main() { gl_Position = gl_Vertex; }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n"
                                 "#endif\n";

class ShaderPassGLTest : public GLDeviceTestFixture
{
  protected:
    void SetUp() override
    {
        GLDeviceTestFixture::SetUp();
        InstallShaderDeviceHooks();
        keywords::Cleanup();
        ShaderPassContextStaticInitialize();
        g_SharedPassContext->m_KeywordWordCount = 1;
        m_World.Create();
    }
    void TearDown() override
    {
        m_World.Destroy();
        ShaderPassContextStaticDestroy();
        GLDeviceTestFixture::TearDown();
    }
    // Clears colour, depth and stencil, then applies every pass of the active subshader in turn,
    // each with a full-screen quad.
    void DrawAllPasses(Shader& shader, const PropertySheet* sheet)
    {
        m_Device->Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        for (int p = 0; p < shader.GetActiveSubShaderPassCount(); ++p)
        {
            const ChannelAssigns* channels =
                shader.SetPass(shader.GetActiveSubShaderIndex(), p, 0, sheet, *g_SharedPassContext);
            m_Device->ImmediateBegin(kPrimitiveQuads, channels);
            m_Device->ImmediateColor(1, 1, 1, 1);
            // Clockwise, the engine's front faces.
            const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            for (const auto& c : corners)
                m_Device->ImmediateVertex(c[0], c[1], 0.0f);
            m_Device->ImmediateEnd();
        }
    }
    static std::vector<unsigned char> Centre()
    {
        const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
        const size_t at = (32 * 64 + 32) * 4;
        return std::vector<unsigned char>(pixels.begin() + at, pixels.begin() + at + 4);
    }
    static std::string Program(const char* text) { return std::string("\"") + text + "\""; }

    ShaderAssetWorld m_World;
};

TEST_F(ShaderPassGLTest, FixedFunctionPassesColourAndBlend)
{
    Shader* red = m_World.AddShader("Shader \"Red\" { SubShader { Pass { Color (1,0,0,1) } } }");
    ASSERT_TRUE(red->IsSupported());
    DrawAllPasses(*red, nullptr);
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 0, 255}), Centre());

    Shader* both = m_World.AddShader("Shader \"RedGreen\" { SubShader { Pass { Color (1,0,0,1) }"
                                     " Pass { Blend One One Color (0,1,0,1) } } }");
    DrawAllPasses(*both, nullptr);
    EXPECT_EQ((std::vector<unsigned char>{255, 255, 0, 255}), Centre());
}

TEST_F(ShaderPassGLTest, GlslPassReadsItsValuesAndPicksTheKeywordVariant)
{
    const std::string text = "Shader \"Tint\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) }"
                             " SubShader { Pass { Program \"vp\" { SubProgram { " +
                             Program(kPassGLTint) + " } SubProgram { Keywords { \"FOO\" } " + Program(kPassGLGreen) +
                             " } } } } }";
    Shader* tint = m_World.AddShader(text);
    ASSERT_TRUE(tint->IsSupported());
    PropertySheet* sheet = tint->MakeProperties();
    FastPropertyName color;
    color.Init("_Color");
    sheet->SetVector(color, Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    DrawAllPasses(*tint, sheet);
    EXPECT_EQ((std::vector<unsigned char>{64, 128, 191, 255}), Centre());

    g_SharedPassContext->m_Keywords.Enable(keywords::Create("FOO"));
    DrawAllPasses(*tint, sheet);
    EXPECT_EQ((std::vector<unsigned char>{0, 255, 0, 255}), Centre());
    g_SharedPassContext->m_Keywords = ShaderKeywordSet();
    DrawAllPasses(*tint, sheet);
    EXPECT_EQ((std::vector<unsigned char>{64, 128, 191, 255}), Centre());
    sheet->Release();
}
} // namespace
