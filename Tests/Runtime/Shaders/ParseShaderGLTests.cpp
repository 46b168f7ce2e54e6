/*
 * Builds tiny shaders with ParseShader on the OpenGL test device and checks which vertex variants
 * get a GPU program at once, and what is left when the GLSL compiler rejects one. Parse wraps one
 * or two program strings in a one-pass shader, frees the parse tree and hands back the built
 * shader, which the test must delete. The last case builds a pass by hand from the parse tree,
 * because ParseShader returns no shader to look into.
 */
#include "Runtime/Shaders/ParseShader.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <string>
#include <vector>

using namespace Glintwork;

namespace
{
class ParseShaderGLTest : public GLDeviceTestFixture
{
  protected:
    void SetUp() override
    {
        GLDeviceTestFixture::SetUp();
        InstallShaderDeviceHooks();
        keywords::Cleanup();
        ShaderPassContextStaticInitialize();
    }
    void TearDown() override
    {
        // Undone in reverse of SetUp: the pass context goes while the device of the base fixture
        // still exists.
        ShaderPassContextStaticDestroy();
        GLDeviceTestFixture::TearDown();
    }
    // A one-pass shader whose vertex program has these variants (the second with keyword B).
    IntShader* Parse(const char* first, const char* second)
    {
        // The program text is put between the quotes as it is, so it must not contain a double
        // quote itself.
        std::string text = std::string("Shader \"GL\" { SubShader { Pass { Program \"vp\" {\n") + "SubProgram { \"" +
                           first + "\" }\n";
        if (second != nullptr)
            text += std::string("SubProgram { Keywords { \"B\" } \"") + second + "\" }";
        text += "} } } }";
        ParserShader* parsed = nullptr;
        std::vector<PPtr<Shader>> dependencies;
        // m_Errors is not reset between calls, so messages from successive parses in one test add
        // up.
        IntShader* shader = ParseShader(text.data(), text.size(), dependencies, false, &parsed, m_Errors,
                                        GetGfxDevice().GetRenderer(), nullptr);
        delete parsed;
        return shader;
    }
    ShaderErrors m_Errors;
};

// One source serves both stages, picked by VERTEX and FRAGMENT. The rejected twin below has a
// fault in each: an undeclared name in the vertex part and a missing semicolon in the fragment
// part.
const char* const kParseShaderGLGood = "!!GLSL#version 120\n"
                                       "#ifdef VERTEX\n"
                                       "void main() { gl_Position = gl_Vertex; }\n"
                                       "#endif\n"
                                       "#ifdef FRAGMENT\n"
                                       "void main() { gl_FragColor = vec4(1.0); }\n"
                                       "#endif\n";
const char* const kParseShaderGLRejected = "!!GLSL#version 120\n"
                                           "#ifdef VERTEX\n"
                                           "void main() { gl_Position = undeclared * gl_Vertex; }\n"
                                           "#endif\n"
                                           "#ifdef FRAGMENT\n"
                                           "void main() { gl_FragColor = vec4(1.0) }\n"
                                           "#endif\n";
} // namespace

TEST_F(ParseShaderGLTest, FirstVariantIsCompiledWhileBuilding)
{
    // Good variants: the first is compiled at once, the second waits for its first use.
    IntShader* shader = Parse(kParseShaderGLGood, kParseShaderGLGood);
    ASSERT_NE(nullptr, shader);
    const Program* program = shader->GetSubShader(0).GetPass(0)->m_State.GetProgram(kShaderVertex);
    ASSERT_NE(nullptr, program);
    ASSERT_EQ(2u, program->GetSubPrograms().size());
    EXPECT_NE(nullptr, program->GetSubPrograms()[0]->GetGpuProgram());
    EXPECT_EQ(nullptr, program->GetSubPrograms()[1]->GetGpuProgram());
    // program points into this shader, so it is dead from here on and is fetched again from the
    // next one.
    ORVEX_DELETE(shader, kMemShader);

    // A rejected first variant is listed unsupported; the next one still serves.
    shader = Parse(kParseShaderGLRejected, kParseShaderGLGood);
    ASSERT_NE(nullptr, shader);
    program = shader->GetSubShader(0).GetPass(0)->m_State.GetProgram(kShaderVertex);
    ASSERT_NE(nullptr, program);
    EXPECT_EQ(1u, program->GetSubPrograms().size());
    // The rejected variant had no keywords, so the empty keyword set is the one to look up; the
    // survivor is the variant with B.
    EXPECT_TRUE(program->IsVariantUnsupported(ShaderKeywordSet()));
    ORVEX_DELETE(shader, kMemShader);

    // The only variant rejected: the pass is unsupported, and with it the only subshader.
    EXPECT_EQ(nullptr, Parse(kParseShaderGLRejected, nullptr));
    // Exactly one entry after three parses: the rejected variant in the second parse, which still
    // built, added nothing.
    ASSERT_EQ(1u, m_Errors.GetErrors().size());
    EXPECT_EQ("No subshaders can run on this graphics card", m_Errors.GetErrors().begin()->message);
    const std::string text = std::string("Shader \"GL\" { SubShader { Pass { Program \"vp\" { SubProgram { \"") +
                             kParseShaderGLRejected + "\" } } } } }";
    ShaderErrors errors;
    ParserShader* parsed = PreParseShader(text.data(), text.size(), 0, errors);
    ASSERT_NE(nullptr, parsed);
    Pass* pass = Pass::CreateFromParsedPass(*static_cast<const ParserPass*>(parsed->m_SubShaders[0]->m_Passes[0]),
                                            errors, nullptr);
    EXPECT_TRUE(pass->m_State.IsUnsupported());
    EXPECT_FALSE(pass->IsPassSupported(nullptr));
    // A pass is reference counted, so it is released, while the parse tree is deleted directly.
    pass->Release();
    delete parsed;
}
