/*
 * Runs variant lookup in Program against a real OpenGL device, so the driver's GLSL compiler
 * decides which variants are accepted. The fixture brings up the device, the hooks, the keyword
 * state and the shared pass context before a test builds programs through Make and Variant. A
 * lookup that meets a rejected variant returns it once, marked unsupported, and lists its keyword
 * set; the same request then falls to the best variant left.
 */
#include "Runtime/Shaders/ShaderProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgram.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <vector>

using namespace Glintwork;

namespace
{
// Variants compiled by Mesa: "unsupported" is a real GLSL compile failure.
const char* const kProgramGLGood = "!!GLSL#version 120\n"
                                   "#ifdef VERTEX\n"
                                   "void main() { gl_Position = gl_Vertex; }\n"
                                   "#endif\n"
                                   "#ifdef FRAGMENT\n"
                                   "uniform vec4 _VariantTint;\n"
                                   "void main() { gl_FragColor = _VariantTint; }\n"
                                   "#endif\n";
// Both stages are broken, by an undeclared identifier in the vertex half and a lacking semicolon
// in the fragment half, so compiling fails whichever stage comes first.
const char* const kProgramGLRejected = "!!GLSL#version 120\n"
                                       "#ifdef VERTEX\n"
                                       "void main() { gl_Position = undeclared * gl_Vertex; }\n"
                                       "#endif\n"
                                       "#ifdef FRAGMENT\n"
                                       "void main() { gl_FragColor = vec4(1.0) }\n"
                                       "#endif\n";

class ShaderProgramGLTest : public GLDeviceTestFixture
{
  protected:
    void SetUp() override
    {
        GLDeviceTestFixture::SetUp();
        InstallShaderDeviceHooks();
        keywords::Cleanup();
        ShaderPassContextStaticInitialize();
        // One word in use covers keywords 0 to 31, enough for the 0 and 1 scored here.
        g_SharedPassContext->m_KeywordWordCount = 1;
    }
    void TearDown() override
    {
        // Must come before the context and the device go away, because the last release of a
        // program has the device destroy its variants.
        for (Program* program : m_Programs)
            program->Release();
        m_Programs.clear();
        ShaderPassContextStaticDestroy();
        GLDeviceTestFixture::TearDown();
    }
    Program& Make()
    {
        // A new program starts with one reference; the fixture holds it until TearDown.
        m_Programs.push_back(ORVEX_NEW(Program, kMemShader)(2, kShaderVertex));
        return *m_Programs.back();
    }
    SubProgram* Variant(std::initializer_list<int> keywords, const char* source)
    {
        SubProgram* sub = ORVEX_NEW(SubProgram, kMemShader)(source, &m_Names);
        ShaderKeywordSet set;
        for (int keyword : keywords)
            set.Enable(keyword);
        sub->SetKeywords(set);
        return sub;
    }
    static ShaderKeywordSet Keywords(std::initializer_list<int> keywords)
    {
        ShaderKeywordSet set;
        for (int keyword : keywords)
            set.Enable(keyword);
        return set;
    }

    PropertyNamesSet m_Names;
    std::vector<Program*> m_Programs;
};

TEST_F(ShaderProgramGLTest, AVariantMesaRejectsIsListedUnsupportedAndTheNextBestAnswers)
{
    ConsoleCapture console; // the driver's compile log
    Program& program = Make();
    program.AddSubProgram(Variant({0}, kProgramGLGood));
    program.AddSubProgram(Variant({0, 1}, kProgramGLRejected));

    ShaderKeywordSet used;
    ShaderSnippetResult result;
    // The exact match {0, 1} beats {0}. Its compile fails, yet the variant is returned and not
    // null, so the caller has to read result.
    SubProgram* rejected = program.GetMatchingSubProgram(nullptr, nullptr, Keywords({0, 1}), used, result);
    ASSERT_NE(nullptr, rejected);
    EXPECT_EQ(Keywords({0, 1}), used);
    EXPECT_EQ(kShaderSnippetUnsupported, result);
    ASSERT_NE(nullptr, rejected->GetGpuProgram());
    EXPECT_FALSE(rejected->GetGpuProgram()->IsSupported());
    EXPECT_TRUE(program.IsVariantUnsupported(Keywords({0, 1})));

    // With {0, 1} listed, the same request now reaches {0}, and used reports the chosen variant's
    // set instead of the requested one.
    SubProgram* good = program.GetMatchingSubProgram(nullptr, nullptr, Keywords({0, 1}), used, result);
    ASSERT_NE(nullptr, good);
    EXPECT_EQ(kShaderSnippetNormal, result);
    EXPECT_EQ(Keywords({0}), used);
    ASSERT_NE(nullptr, good->GetGpuProgram());
    EXPECT_TRUE(good->GetGpuProgram()->IsSupported());
    EXPECT_EQ(kGpuProgramKindGLSL, good->GetGpuProgram()->GetProgramKind());
    EXPECT_EQ(kGpuParamVectorBytes, good->GetParams().GetValuesSize()); // the tint, copied from the device
    EXPECT_TRUE(good->GetSource().empty());

    // A first variant compiled while building and rejected is dropped at once.
    Program& built = Make();
    SubProgram* first = Variant({}, kProgramGLRejected);
    // Compiling before the add lets AddSubProgram see a program already judged unsupported. The
    // add then destroys the variant, so first must not be used afterwards.
    first->EnsureCompiled();
    built.AddSubProgram(first);
    EXPECT_TRUE(built.GetSubPrograms().empty());
    EXPECT_TRUE(built.IsVariantUnsupported(Keywords({})));
}
} // namespace
