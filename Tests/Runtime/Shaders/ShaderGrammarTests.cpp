/*
 * Feeds small shader texts to PreParseShader and compares the resulting tree and the recorded
 * messages with tables of expected values. Most tests take the same path: wrap commands in a
 * minimal shader, parse with a fresh ShaderErrors, then read fields of the first pass. A syntax
 * error yields no tree, whereas other problems are recorded beside a usable one, so both results
 * are checked. The tests of platform words and of channel bindings also call the functions behind
 * the parser directly.
 */
#include "Runtime/Shaders/ParseShader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Tests/Runtime/Shaders/ShaderTestFixture.h"

#include <memory>
#include <string>
#include <vector>

using namespace Glintwork;

namespace
{
// The parser hands over a raw pointer that the caller owns, null when parsing failed; the
// unique_ptr takes it so that a failed assertion does not leak the tree.
std::unique_ptr<ParserShader> GrammarTestParse(const std::string& text, ShaderErrors& errors, int renderer = 4)
{
    return std::unique_ptr<ParserShader>(PreParseShader(text.data(), text.size(), renderer, errors));
}

std::string GrammarTestPass(const std::string& commands)
{
    return "Shader \"T\" { SubShader { Pass { " + commands + " } } }";
}

// The cast is unchecked and holds only when the first pass is an ordinary one, not a grab or use
// pass. A missing subshader or pass makes at() throw.
const ParserPass& GrammarTestFirstPass(const ParserShader& shader)
{
    return *static_cast<const ParserPass*>(shader.m_SubShaders.at(0)->m_Passes.at(0));
}

// Flattens an entry to text, line and kind, as in "Parse error: syntax error@3e". The order is
// that of the error set, not the order in which the parser reported.
std::vector<std::string> GrammarTestMessages(const ShaderErrors& errors)
{
    std::vector<std::string> messages;
    for (const ShaderErrors::ShaderError& e : errors.GetErrors())
        messages.push_back(e.message + "@" + std::to_string(e.line) + (e.warning ? "w" : "e"));
    return messages;
}

// A value bound to a property name has no number yet, so it is shown as -100. A table row must
// therefore not use -100 for a literal.
float GrammarTestValue(const FloatVal& value)
{
    return value.name.IsValid() ? -100.0f : value.val;
}

class ShaderGrammarTest : public ShaderSystemTest
{
};
} // namespace

TEST_F(ShaderGrammarTest, VerdictsAndMessages)
{
    struct Case
    {
        const char* text;
        bool parsed;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"Shader \"A\" { }", true, {}},
        {"Shader \"A\" { SubShader { Pass { } } }\n\n junk", false, {"Parse error: syntax error@3e"}},
        {"Shader \"A\" { SubShader { } }", false, {"Parse error: syntax error@1e"}},
        {"Shader \"A\" { SubShader { Pass { } Cull Off } }", false, {"Parse error: syntax error@1e"}},
        {"Shader \"A\" { SubShader { Pass { SetTexture [_A] Cull Off } } }", false, {"Parse error: syntax error@1e"}},
        {"Shader \"A\" { SubShader { Pass { Blend 1 } } }", false, {"Parse error: syntax error@1e"}},
        {"Shader \"A\" { SubShader { Program \"xx\" { } Pass { } } }", true, {"Shader program had errors@1e"}},
        {"Shader \"A\" { SubShader { Pass { } } }\n#warning x", true, {"Parse error: #warning not terminated@2e"}},
        {"Shader \"A\" { Properties { _T (\"t\", 2D) = \"white\" {\nTexGen SphereMap Matrix [_M] } } }", true,
         {"Fixed function TexGen used; it doesn't do anything now@2w",
          "Fixed function texture matrix '_M' used; they don't do anything now@2w"}},
        {"Shader \"A\" { SubShader { Pass { BindChannels { Bind \"normal\", color Bind \"vertex\", vertex } } } }",
         true, {"Invalid channel binding (1 to 1)@0e"}},
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        std::unique_ptr<ParserShader> shader = GrammarTestParse(c.text, errors);
        EXPECT_EQ(c.parsed, shader != nullptr) << c.text;
        // Messages are compared for parsed shaders too, since a tree alone does not mean that
        // nothing was recorded.
        EXPECT_EQ(c.messages, GrammarTestMessages(errors)) << c.text;
    }
}

TEST_F(ShaderGrammarTest, ProgramsGoToTheNextPass)
{
    ShaderErrors errors;
    // Programs written directly in the subshader wait for the pass that follows them. The second
    // "vp" collides with the waiting first one and replaces it, with an error on its own line, 3.
    std::unique_ptr<ParserShader> shader = GrammarTestParse(
        "Shader \"A\" { SubShader {\n"
        "Program \"vp\" { SubProgram { \"first\" } }\n"
        "Program \"vp\" { SubProgram { \"second\" } }\n"
        "Pass { Name \"base\" }\n"
        "Pass { Program \"fp\" { SubProgram \"d3d9 opengl\" { \"kept\" } SubProgram \"gles3 \" { \"x\" } } }\n"
        "} }",
        errors, 0);
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(std::vector<std::string>{"Shader program of type 'vp' already exists@3e"}, GrammarTestMessages(errors));
    const ParserPass& first = GrammarTestFirstPass(*shader);
    // Pass names are stored in upper case.
    EXPECT_EQ("BASE", first.m_State.m_PassName);
    ASSERT_NE(nullptr, first.m_Programs[kShaderVertex]);
    ASSERT_EQ(1u, first.m_Programs[kShaderVertex]->m_SubPrograms.size());
    EXPECT_EQ("second", first.m_Programs[kShaderVertex]->m_SubPrograms[0]->m_ProgramText);
    const ParserPass& second = *static_cast<const ParserPass*>(shader->m_SubShaders[0]->m_Passes[1]);
    // The first pass used up the waiting program, so the second has just the one written inside
    // it.
    EXPECT_EQ(nullptr, second.m_Programs[kShaderVertex]);
    ASSERT_NE(nullptr, second.m_Programs[kShaderFragment]);
    // Parsed for renderer 0, the block marked "d3d9 opengl" is kept and the one marked "gles3 " is
    // dropped.
    ASSERT_EQ(1u, second.m_Programs[kShaderFragment]->m_SubPrograms.size());
    EXPECT_EQ("kept", second.m_Programs[kShaderFragment]->m_SubPrograms[0]->m_ProgramText);

    // On renderer 8 the word is "gles " with its blank: "gles3 " does not contain it.
    const char* platforms[] = {"gles3 ", "gles ", "opengl gles ", nullptr};
    // The null entry stands for a subprogram that names no platform, and such a one is not
    // ignored.
    const bool ignored8[] = {true, false, false, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ignored8[i], ComputeIgnoreCurrentSubProgram(8, platforms[i])) << i;
    EXPECT_FALSE(ComputeIgnoreCurrentSubProgram(0, "d3d9 opengl"));
    // The same text is judged per renderer: "d3d9" alone is ignored on 0 but accepted on 4.
    EXPECT_TRUE(ComputeIgnoreCurrentSubProgram(0, "d3d9"));
    EXPECT_FALSE(ComputeIgnoreCurrentSubProgram(4, "d3d9"));
}

TEST_F(ShaderGrammarTest, ShaderStructurePropertiesAndTags)
{
    ShaderErrors errors;
    std::unique_ptr<ParserShader> shader = GrammarTestParse(
        "Shader \"Outer\" {\n"
        "Properties {\n"
        "  [hideininspector] [MyDrawer(1)] _Color (\"Main\", Color) = (1, 0.5, 0, 1)\n"
        "  _V (\"V\", Float) = (1, 2, 3, 4)\n"
        "  _F (\"F\", Float) = 2\n"
        "  _R (\"R\", Range(0, 10)) = 3\n"
        "  _T (\"T\", Cube) = \"black\" {}\n"
        "}\n"
        "Category { Tags { \"Queue\" = \"Transparent\" } LOD 200\n"
        "  SubShader { Tags { \"Queue\" = \"Geometry\" RenderType = Opaque RenderType = Other }\n"
        "    Pass { Tags { \"Queue\" = \"Overlay\" LightMode = Always } }\n"
        "    GrabPass { Name \"grab\" \"_Grab\" Tags { A = B } Tags { A = C } }\n"
        "    UsePass \"Other/BASE\" }\n"
        "}\n"
        "Fallback \"Diffuse\", 2\n"
        "Dependency \"Base\" = \"Other\"\n"
        "CustomEditor \"Inspector\"\n"
        "}",
        errors);
    ASSERT_NE(nullptr, shader) << (errors.GetErrors().empty() ? "" : errors.GetErrors().begin()->message);
    EXPECT_EQ("Outer", shader->m_Name);
    EXPECT_EQ("Diffuse", shader->m_FallbackName);
    EXPECT_EQ("Inspector", shader->m_CustomEditorName);
    ASSERT_EQ(1u, shader->m_Dependencies.size());
    EXPECT_EQ("Other", shader->m_Dependencies[0].second);

    const std::vector<ParserProperty>& properties = shader->m_PropertyList.m_Properties;
    ASSERT_EQ(5u, properties.size());
    EXPECT_EQ(ParserProperty::kColor, properties[0].m_Type);
    // The hide attribute turns into a flag and leaves the list, while the drawer stays as text
    // with its argument.
    EXPECT_EQ(1u, properties[0].m_Flags);
    EXPECT_EQ(std::vector<std::string>{"MyDrawer(1)"}, properties[0].m_Attributes);
    EXPECT_EQ(0.5f, properties[0].m_Value[1]);
    // The default value decides the type: _V is declared Float, but its four numbers make it a
    // vector, whereas _F with one number stays a float.
    EXPECT_EQ(ParserProperty::kVector, properties[1].m_Type);
    EXPECT_EQ(4.0f, properties[1].m_Value[3]);
    EXPECT_EQ(ParserProperty::kFloat, properties[2].m_Type);
    EXPECT_EQ(ParserProperty::kRange, properties[3].m_Type);
    // A range keeps its default first and its limits after it: 3, then 0 and 10.
    EXPECT_EQ(3.0f, properties[3].m_Value[0]);
    EXPECT_EQ(0.0f, properties[3].m_Value[1]);
    EXPECT_EQ(10.0f, properties[3].m_Value[2]);
    EXPECT_EQ(ParserProperty::kTexture, properties[4].m_Type);
    EXPECT_EQ("black", properties[4].m_DefaultTextureName);
    EXPECT_EQ(kTexDimCUBE, properties[4].m_TextureDimension);

    ASSERT_EQ(1u, shader->m_SubShaders.size());
    const ParserSubShader& subShader = *shader->m_SubShaders[0];
    // The LOD was given on the Category and reached the subshader inside it.
    EXPECT_EQ(200, subShader.m_LOD);
    // Tag names are looked up without regard to case, so "QUEUE" finds what the text wrote as
    // "Queue".
    const int queue = GetShaderTagID("QUEUE");
    // An inherited key keeps its value; a later key of one list replaces the earlier.
    EXPECT_EQ(GetShaderTagID("Transparent"), subShader.m_Tags.at(queue));
    EXPECT_EQ(GetShaderTagID("Other"), subShader.m_Tags.at(GetShaderTagID("RenderType")));
    ASSERT_EQ(3u, subShader.m_Passes.size());
    const ParserPass& pass = GrammarTestFirstPass(*shader);
    // The outermost value wins down to the pass, so "Overlay" is dropped; LightMode has no outer
    // value and stays.
    EXPECT_EQ(GetShaderTagID("Transparent"), pass.m_State.m_StateTags.at(queue));
    EXPECT_EQ(GetShaderTagID("Always"), pass.m_State.m_StateTags.at(GetShaderTagID("LIGHTMODE")));
    // The kinds share one pass list, so these casts rely on the order in the text: pass, grab,
    // use.
    const ParserGrabPass& grab = *static_cast<const ParserGrabPass*>(subShader.m_Passes[1]);
    EXPECT_EQ(kPassGrab, grab.m_PassKind);
    EXPECT_EQ("GRAB", grab.m_Name);
    EXPECT_EQ("_Grab", grab.m_GrabTextureName);
    // The two values of A stand in separate Tags blocks, where the first stays. Within a single
    // list, as with RenderType above, the later one wins.
    EXPECT_EQ(GetShaderTagID("B"), grab.m_Tags.at(GetShaderTagID("A")));
    EXPECT_EQ("Other/BASE", static_cast<const ParserUsePass*>(subShader.m_Passes[2])->m_Name);
}

TEST_F(ShaderGrammarTest, RenderStateCommands)
{
    struct Case
    {
        const char* commands;
        // A pointer to member lets a row choose which field of the pass state it reads.
        FloatVal ParserShaderState::*field;
        float value; // -100: a property name
    };
    // Several rows read a field the command does not name. One Blend pair also sets the alpha
    // factors, so the alpha destination is 10, and "Blend Off" puts back source 1 and destination
    // 0. A lone BlendOp covers alpha as well. "AlphaTest Off" leaves the earlier reference of 0.5,
    // and a plain stencil Comp leaves the front and back functions at 8.
    const Case cases[] = {
        {"ZTest On", &ParserShaderState::m_ZTest, 4},
        {"ZTest Off", &ParserShaderState::m_ZTest, 0},
        {"ZTest Greater", &ParserShaderState::m_ZTest, 5},
        {"ZTest [_Z]", &ParserShaderState::m_ZTest, -100},
        {"ZWrite Off", &ParserShaderState::m_ZWrite, 0},
        {"Cull Off", &ParserShaderState::m_Cull, 0},
        {"Cull Front", &ParserShaderState::m_Cull, 1},
        {"AlphaTest Greater 0.5", &ParserShaderState::m_AlphaTestFunc, 5},
        {"AlphaTest On [_Cut]", &ParserShaderState::m_AlphaTestRef, -100},
        {"AlphaTest Greater 0.5 AlphaTest Off", &ParserShaderState::m_AlphaTestRef, 0.5f},
        {"Offset 1, 2", &ParserShaderState::m_OffsetUnits, 2},
        {"Blend SrcAlpha OneMinusSrcAlpha", &ParserShaderState::m_SrcBlend, 5},
        {"Blend SrcAlpha OneMinusSrcAlpha", &ParserShaderState::m_DstBlendAlpha, 10},
        {"Blend SrcAlpha OneMinusSrcAlpha, One Zero", &ParserShaderState::m_SrcBlendAlpha, 1},
        {"Blend [_Src] One", &ParserShaderState::m_SrcBlend, -100},
        {"Blend SrcAlpha One Blend Off", &ParserShaderState::m_DstBlend, 0},
        {"Blend SrcAlpha One Blend Off", &ParserShaderState::m_SrcBlendAlpha, 1},
        {"BlendOp Max", &ParserShaderState::m_BlendOpAlpha, 4},
        {"BlendOp Sub, LogicalOrInverted", &ParserShaderState::m_BlendOpAlpha, 20},
        {"ColorMask Off", &ParserShaderState::m_ColorMask, 0},
        {"ColorMask RGBA", &ParserShaderState::m_ColorMask, 15},
        {"AlphaToMask On", &ParserShaderState::m_AlphaToMask, 1},
        {"Stencil { Comp Equal }", &ParserShaderState::m_StencilComp, 3},
        {"Stencil { Comp Equal }", &ParserShaderState::m_StencilCompFront, 8},
        {"Stencil { Comp Equal }", &ParserShaderState::m_StencilCompBack, 8},
        {"Stencil { Ref 2 PassBack Replace ZFailFront DecrWrap }", &ParserShaderState::m_StencilZFailFront, 7},
        {"Stencil { Ref 2 ReadMask [_M] }", &ParserShaderState::m_StencilRef, 2},
        {"Material { Shininess 0.25 }", &ParserShaderState::m_Shininess, 0.25f},
        {"Fog { Range 1, 5 }", &ParserShaderState::m_FogEnd, 5},
        {"Fog { Density 2 }", &ParserShaderState::m_FogStart, -100}, // the global fog start stays
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        std::unique_ptr<ParserShader> shader = GrammarTestParse(GrammarTestPass(c.commands), errors);
        ASSERT_NE(nullptr, shader) << c.commands;
        EXPECT_EQ(c.value, GrammarTestValue(GrammarTestFirstPass(*shader).m_State.*c.field)) << c.commands;
    }

    ShaderErrors errors;
    std::unique_ptr<ParserShader> shader = GrammarTestParse(
        GrammarTestPass("Color (1, 0.5, 0) Material { Diffuse [_D] } Fog { Mode Off Color (1,1,1,1) } "
                        "Lighting On SeparateSpecular On ColorMaterial Emission "
                        "BindChannels { Bind \"vertex\", vertex Bind \"texcoord1\", texcoord0 }"),
        errors);
    ASSERT_NE(nullptr, shader);
    const ParserShaderState& state = GrammarTestFirstPass(*shader).m_State;
    // A colour of three numbers gets an alpha of 1.
    EXPECT_EQ(1.0f, state.m_Color.val[3].val);
    EXPECT_EQ(0.5f, state.m_Color.val[1].val);
    // An index of -1 marks a literal value with no property behind it.
    EXPECT_EQ(-1, state.m_Color.name.index);
    EXPECT_TRUE(state.m_Diffuse.name.IsValid());
    // A colour given by property name leaves its literal components at 0.
    EXPECT_EQ(0.0f, state.m_Diffuse.val[0].val);
    EXPECT_EQ(0, state.m_FogMode);
    EXPECT_EQ(-1, state.m_FogColor.name.index);
    EXPECT_TRUE(state.m_Lighting);
    EXPECT_TRUE(state.m_SeparateSpecular);
    EXPECT_EQ(1, state.m_ColorMaterial);
    EXPECT_EQ(0, state.m_BindChannels.m_ChannelOfComponent[0]);
    // The "texcoord1" source feeds component 4, the one for texcoord0; source and target may
    // differ.
    EXPECT_EQ(kShaderChannelTexCoord1, state.m_BindChannels.m_ChannelOfComponent[4]);
    // One bit per bound component: bit 0 for vertex and bit 4 for texcoord0 make 0x11.
    EXPECT_EQ(0x11u, state.m_BindChannels.m_ComponentMask);
}

TEST_F(ShaderGrammarTest, CombinerWords)
{
    struct Case
    {
        const char* stage;
        UInt32 color;
        UInt32 alpha;
        std::vector<std::string> warnings;
    };
    // In 0x02010103 the top byte is the scale 2 (Double), the next holds source 0 (texture, 1),
    // then comes operation 1 (multiply), and the low byte holds source 1 (primary, 3). With three
    // arguments the factor moves: 0xA300 has primary in bits 8-9 and previous, 0, in the low byte.
    // "One - constant" is 0x0A: source 2 with operand 2. A removed operator warns and takes the
    // word of a remaining one: +- and dot3 use that of +, while *- and *+- use that of * with +.
    const Case cases[] = {
        {"SetTexture [_A]", 0x01010000u, 0x01050004u, {}},
        {"SetTexture [_A] { combine texture * primary Double }", 0x02010103u, 0x02010103u, {}},
        {"SetTexture [_A] { combine previous + texture Quad }", 0x04000201u, 0x04000201u, {}},
        {"SetTexture [_A] { combine previous +- texture }", 0x01000201u, 0x01000201u,
         {"Support for SetTexture combiner +- has been removed@1w"}},
        {"SetTexture [_A] { combine texture - One - constant }", 0x0101040Au, 0x0101040Au, {}},
        {"SetTexture [_A] { combine texture lerp(texture alpha) previous }", 0x01018500u, 0x01018500u, {}},
        {"SetTexture [_A] { combine texture * primary + previous }", 0x0101A300u, 0x0101A300u, {}},
        {"SetTexture [_A] { combine texture * primary - previous }", 0x0101A300u, 0x0101A300u,
         {"Support for SetTexture combiner *- has been removed@1w"}},
        {"SetTexture [_A] { combine texture * primary +- previous }", 0x0101A300u, 0x0101A300u,
         {"Support for SetTexture combiner *+- has been removed@1w"}},
        {"SetTexture [_A] { combine texture dot3 primary }", 0x01010203u, 0x01010203u,
         {"Support for SetTexture combiner dot3 has been removed@1w"}},
        {"SetTexture [_A] { combine texture * primary, texture }", 0x01010103u, 0x01050004u, {}},
        {"SetTexture [_A] { Matrix [orvex_LightmapMatrix] }", 0x01010000u, 0x01050004u, {}},
        {"SetTexture [_A] { Matrix [_Other] }", 0x01010000u, 0x01050004u,
         {"Fixed function texture matrix '_Other' used; they don't do anything now@1w"}},
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        std::unique_ptr<ParserShader> shader = GrammarTestParse(GrammarTestPass(c.stage), errors);
        ASSERT_NE(nullptr, shader) << c.stage;
        const std::vector<ParserSetTexture>& stages = GrammarTestFirstPass(*shader).m_TextureStages;
        // A stage must be present before its words can be read, hence the assertion.
        ASSERT_EQ(1u, stages.size()) << c.stage;
        EXPECT_EQ(c.color, stages[0].m_ColorCombiner) << c.stage;
        EXPECT_EQ(c.alpha, stages[0].m_AlphaCombiner) << c.stage;
        EXPECT_EQ(c.warnings, GrammarTestMessages(errors)) << c.stage;
    }

    ShaderErrors errors;
    std::unique_ptr<ParserShader> shader = GrammarTestParse(
        GrammarTestPass("SetTexture [_A] { ConstantColor [_C] Matrix [orvex_LightmapMatrix] } SetTexture [_B]"), errors);
    ASSERT_NE(nullptr, shader);
    const std::vector<ParserSetTexture>& stages = GrammarTestFirstPass(*shader).m_TextureStages;
    ASSERT_EQ(2u, stages.size());
    EXPECT_TRUE(stages[0].m_HasConstantColor);
    EXPECT_TRUE(stages[0].m_ConstantColor.name.IsValid());
    // This matrix name sets a flag without a warning; the table above shows another name being
    // warned about.
    EXPECT_TRUE(stages[0].m_UsesLightmapMatrix);
    EXPECT_EQ(Name("_B"), stages[1].m_TextureName);
    // Settings of one stage do not run on into the next.
    EXPECT_FALSE(stages[1].m_HasConstantColor);
}

TEST_F(ShaderGrammarTest, SubProgramParameters)
{
    ShaderErrors errors;
    std::unique_ptr<ParserShader> shader = GrammarTestParse(
        GrammarTestPass("Program \"vp\" { SubProgram { Keywords { \"FOO_ON\" \"BAR\" } \"text\"\n"
                        "Bind \"normal\" Normal\n"
                        "Float 0 [_A] Vector 1 [_B] Vector 2 [_C] 3 ScalarInt 3 [_D] VectorHalf 4 [_E] 2\n"
                        "Matrix 5 [_M] MatrixHalf 6 [_N] 3\n"
                        "SetTexture 0 [_T] 2D 2 SetTexture 1 [_U] Cube SetTexture [_W] 3D\n"
                        "ConstBuffer \"CB\" 64 Vector 7 [_InCB] BindCB \"CB\" 1 SetBuffer 2 [_Buf] } }"),
        errors);
    ASSERT_NE(nullptr, shader) << (errors.GetErrors().empty() ? "" : errors.GetErrors().begin()->message);
    const ParserSubProgram& sub = *GrammarTestFirstPass(*shader).m_Programs[kShaderVertex]->m_SubPrograms.at(0);
    EXPECT_EQ("text", sub.m_ProgramText);
    // The check relies on Create giving the same keyword for a name that the parser has already
    // created.
    EXPECT_TRUE(sub.m_Keywords.IsEnabled(keywords::Create("FOO_ON")));
    EXPECT_TRUE(sub.m_Keywords.IsEnabled(keywords::Create("BAR")));
    EXPECT_EQ(kShaderChannelNormal, sub.m_BindChannels.m_ChannelOfComponent[2]);
    // Five and not six: the vector after ConstBuffer goes to that buffer instead.
    ASSERT_EQ(5u, sub.m_VectorParams.size());
    // A Float is stored as a vector of one component. A Vector has 4 unless a number follows the
    // name, as the 3 after _C.
    EXPECT_EQ(1, sub.m_VectorParams[0].m_ComponentCount);
    EXPECT_EQ(4, sub.m_VectorParams[1].m_ComponentCount);
    EXPECT_EQ(3, sub.m_VectorParams[2].m_ComponentCount);
    EXPECT_EQ(1, (int)sub.m_VectorParams[3].m_Type);
    EXPECT_EQ(3, (int)sub.m_VectorParams[4].m_Type);
    EXPECT_EQ(2, sub.m_VectorParams[4].m_ComponentCount);
    ASSERT_EQ(2u, sub.m_MatrixParams.size());
    // Matrices likewise have 4 rows unless a number follows.
    EXPECT_EQ(4, sub.m_MatrixParams[0].m_RowCount);
    EXPECT_EQ(3, sub.m_MatrixParams[1].m_RowCount);
    ASSERT_EQ(3u, sub.m_TextureParams.size());
    // The number after the dimension is the sampler; without it the sampler equals the texture
    // index, as for _U.
    EXPECT_EQ(2, sub.m_TextureParams[0].m_SamplerIndex);
    EXPECT_EQ(1, sub.m_TextureParams[1].m_SamplerIndex);
    // A texture without an index gets 2, following on from the 0 and 1 before it.
    EXPECT_EQ(2, sub.m_TextureParams[2].m_Index);
    EXPECT_EQ(kTexDim3D, sub.m_TextureParams[2].m_TextureDimension);
    ASSERT_EQ(1u, sub.m_ConstantBuffers.size());
    EXPECT_EQ(64, sub.m_ConstantBuffers[0].m_Size);
    ASSERT_EQ(1u, sub.m_ConstantBuffers[0].m_VectorParams.size());
    EXPECT_EQ("_InCB", sub.m_ConstantBuffers[0].m_VectorParams[0].m_Name);
    ASSERT_EQ(1u, sub.m_ConstantBufferBindings.size());
    ASSERT_EQ(1u, sub.m_BufferParams.size());
    EXPECT_EQ("_Buf", sub.m_BufferParams[0].m_Name);
}

TEST(ParserBindChannelsTest, CheckingBindingAndMerging)
{
    struct Case
    {
        int channel;
        int component;
        bool allowed;
    };
    // Channels and components are numbered differently: normal is channel 1 but component 2, so
    // (1, 2) passes while (1, 1) would feed normals to the colour and fails. A component of -1 is
    // accepted from channel 4, and channel -1 is accepted for component 27 but not for 0.
    const Case cases[] = {
        {0, 0, true},  {1, 2, true},  {2, 1, true},   {3, 3, true},   {6, 11, true},  {7, 4, true},
        {5, 12, true}, {-1, 27, true}, {4, -1, true}, {1, 1, false},  {0, 1, false},  {7, 2, false},
        {-1, 0, false}, {2, 3, false},
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        EXPECT_EQ(c.allowed, CheckChannelBinding(c.channel, c.component, &errors)) << c.channel << " " << c.component;
        // A refusal reports exactly one error, an accepted pair none.
        EXPECT_EQ(c.allowed ? 0u : 1u, errors.GetErrors().size());
    }

    ShaderErrors errors;
    ParserBindChannels checked;
    checked.Bind(1, 1, true, &errors);
    // A refused binding leaves the table and both masks as they were.
    EXPECT_EQ(-1, checked.m_ChannelOfComponent[1]);
    EXPECT_EQ(0u, checked.m_ComponentMask | checked.m_ChannelMask);
    ASSERT_EQ(1u, errors.GetErrors().size());
    EXPECT_EQ("Invalid channel binding (1 to 1)", errors.GetErrors().begin()->message);
    EXPECT_EQ(0, errors.GetErrors().begin()->line);
    // With checking off the same pair is stored, and bit 1 of both masks makes 2.
    checked.Bind(1, 1, false, &errors);
    EXPECT_EQ(1, checked.m_ChannelOfComponent[1]);
    EXPECT_EQ(2u, checked.m_ComponentMask);
    EXPECT_EQ(2u, checked.m_ChannelMask);

    ParserBindChannels merged;
    merged.Bind(0, 0, false, nullptr);
    // Merging an empty set must not wipe what is already bound.
    merged.MergeWith(ParserBindChannels());
    EXPECT_EQ(1u, merged.m_ComponentMask);
    // The masks are joined bit by bit: 1 | 2 = 3.
    merged.MergeWith(checked);
    EXPECT_EQ(1, merged.m_ChannelOfComponent[1]);
    EXPECT_EQ(3u, merged.m_ComponentMask);
    EXPECT_EQ(3u, merged.m_ChannelMask);
}

TEST_F(ShaderGrammarTest, ParserStackGrowsToItsLimit)
{
    // Each Category holds five entries of the parser's stack: 100 of them pass the first 200
    // entries, 4000 pass the 10000-entry limit.
    struct Case
    {
        int depth;
        std::vector<std::string> messages;
    };
    // 100 levels take about 500 entries, so the stack has to grow once past 200 and still parse.
    // 4000 levels would take about 20000, twice the limit.
    const Case cases[] = {{100, {}}, {4000, {"Parse error: memory exhausted@1e"}}};
    for (const Case& c : cases)
    {
        std::string text = "Shader \"Deep\" { ";
        for (int i = 0; i < c.depth; ++i)
            text += "Category { ";
        // The braces balance at both depths, so a failure comes from the nesting and not from the
        // text.
        text += "SubShader { Pass { } } ";
        for (int i = 0; i < c.depth; ++i)
            text += "} ";
        text += "}";
        ShaderErrors errors;
        std::unique_ptr<ParserShader> shader = GrammarTestParse(text, errors);
        EXPECT_EQ(c.messages.empty(), shader != nullptr) << c.depth;
        EXPECT_EQ(c.messages, GrammarTestMessages(errors)) << c.depth;
        if (shader != nullptr)
        {
            // The nested categories add no subshaders of their own; the innermost one is all that
            // remains.
            EXPECT_EQ(1u, shader->m_SubShaders.size());
        }
    }
}
