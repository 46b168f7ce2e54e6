/*
 * Runs shader text through ParseShader on a test device and compares the built shader, the
 * messages and the logged warnings with expected values. The fixture's Parse starts each run with
 * fresh errors, records whether a parse tree came back and frees that tree, leaving the shader to
 * the caller. Dump turns a built shader into text so that many states can be compared at once.
 * Shaders that UsePass refers to are added to m_World before the text naming them is parsed. Log
 * callbacks write to lists outside the fixture, so these are cleared before use.
 */
#include "Runtime/Shaders/ParseShader.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderParser.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Tests/Runtime/Shaders/ShaderAssetWorld.h"
#include "Tests/Runtime/Shaders/ShaderTestDevice.h"

#include <sstream>
#include <string>
#include <vector>

using namespace Glintwork;

namespace
{
std::vector<std::string>& ParseShaderTestWarnings()
{
    static std::vector<std::string> s_Warnings;
    return s_Warnings;
}

void ParseShaderTestCapture(const std::string& message, const std::string&, int type)
{
    if (type == kLogTypeWarning)
        ParseShaderTestWarnings().push_back(message);
}

// The object each warning names.
std::vector<int> s_ParseShaderTestWarningObjects;
// Keeps the instance ID that comes with each warning, in logging order. SetUp does not clear this
// list, so a test that installs the hook clears it first.
void ParseShaderTestRecordObject(const std::string&, std::string&, std::string&, int, std::string&, int*,
                                 int mode, int instanceID)
{
    if (mode == kLogModeWarning)
        s_ParseShaderTestWarningObjects.push_back(instanceID);
}

std::string ParseShaderTestFloat(const FloatVal& value)
{
    std::ostringstream out;
    // A value bound to a property prints as its name in brackets, such as [orvex_FogStart], and a
    // literal as its number. The name wins, since the number next to it is then not the one asked
    // for.
    if (value.name.IsValid())
        out << "[" << value.name.GetName() << "]";
    else
        out << value.val;
    return out.str();
}

// What a built shader holds, in text: subshaders, passes, their states, programs and stages.
std::string ParseShaderTestDump(const IntShader& shader)
{
    std::ostringstream out;
    out << "fallback=" << shader.m_FallbackName << " editor=" << shader.m_SecondName << "\n";
    for (int s = 0; s < shader.GetSubShaderCount(); ++s)
    {
        const SubShader& subShader = shader.GetSubShader(s);
        out << "subshader lod=" << subShader.m_LOD << " tags=" << subShader.m_Tags.size() << "\n";
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            const Pass& pass = *subShader.GetPass(p);
            const ShaderState& state = pass.m_State;
            out << " pass " << pass.GetPassType() << " '" << pass.m_Name << "' ztest="
                << ParseShaderTestFloat(state.m_DepthDesc.depthFunc)
                << " blend=" << ParseShaderTestFloat(state.m_BlendDesc.srcBlend) << ","
                << ParseShaderTestFloat(state.m_BlendDesc.destBlend)
                << " offset=" << ParseShaderTestFloat(state.m_RasterDesc.slopeScaledDepthBias) << ","
                << ParseShaderTestFloat(state.m_RasterDesc.depthBias)
                << " fog=" << state.m_FogMode << ":" << ParseShaderTestFloat(state.m_FogStart)
                << " stages=" << pass.GetTextureBindingCount() << " names=" << pass.m_PropertyNames.names.size()
                << "/" << pass.m_PropertyNames.valueSize;
            // Stages without a program print nothing, so two vertex variants and one fragment
            // variant give "prog1=2 prog2=1" and no other entry.
            for (int type = kShaderVertex; type < kShaderTypeCount; ++type)
                if (const Program* program = state.GetProgram((ShaderType)type))
                    out << " prog" << type << "=" << program->GetSubPrograms().size();
            out << "\n";
        }
    }
    return out.str();
}

// _Cutoff, _Shininess and _Tint are used by the pass but not declared under Properties; the shader
// must build all the same, with the states holding those names.
const char* const kParseShaderTestText =
    "Shader \"Test/Full\" {\n"
    "Properties {\n"
    "  _Color (\"Color\", Color) = (1, 0, 0, 1)\n"
    "  _Amount (\"Amount\", Range(0, 2)) = 0.5\n"
    "  _MainTex (\"Base\", 2D) = \"white\" {}\n"
    "}\n"
    "SubShader { LOD 100 Tags { \"Queue\" = \"Transparent\" }\n"
    "  Pass { Name \"Base\" Blend SrcAlpha OneMinusSrcAlpha AlphaTest Greater [_Cutoff]\n"
    "    Material { Diffuse [_Color] Shininess [_Shininess] }\n"
    "    Program \"vp\" { SubProgram { \"ok\" } SubProgram { Keywords { \"FOO\" } \"ok\" } }\n"
    "    Program \"fp\" { SubProgram { \"ok\" } }\n"
    "    SetTexture [_MainTex] { ConstantColor [_Tint] combine texture * constant } }\n"
    "}\n"
    "CustomEditor \"Editor\"\n"
    "}\n";

class ParseShaderTest : public ShaderDeviceTest
{
  protected:
    void SetUp() override
    {
        // The base SetUp comes first because m_Device is used on the next line. Renderer 4 is also
        // the default that Parse hands to ParseShader, so the device and the argument agree.
        ShaderDeviceTest::SetUp();
        m_Device->SetRenderer(4);
        // The list is static and outlives a test, so warnings from an earlier test would otherwise
        // show up in this one.
        ParseShaderTestWarnings().clear();
        RegisterLogCallback(ParseShaderTestCapture, true);
        m_World.Create();
    }
    void TearDown() override
    {
        m_World.Destroy();
        ShaderDeviceTest::TearDown();
    }

    // Returns null when no shader could be built; otherwise the caller owns the shader. The owner,
    // when given, is the object that warnings about the text are logged against.
    IntShader* Parse(const std::string& text, int renderer = 4, Shader* owner = nullptr)
    {
        // Fresh errors for each call: program errors left from an earlier parse would make this
        // one fail.
        m_Errors = ShaderErrors();
        ParserShader* parsed = nullptr;
        IntShader* shader = ParseShader(text.data(), text.size(), m_Dependencies, false, &parsed, m_Errors, renderer,
                                        owner);
        // Noted before the delete, since a parse can yield a tree and still no shader, and tests
        // tell the two outcomes apart.
        m_HadParsed = parsed != nullptr;
        delete parsed;
        return shader;
    }
    std::string Dump(const std::string& text, int renderer = 4)
    {
        IntShader* shader = Parse(text, renderer);
        if (shader == nullptr)
            return "null";
        // The text has to be taken before the shader is deleted, as it is read from the live
        // passes.
        const std::string dump = ParseShaderTestDump(*shader);
        ORVEX_DELETE(shader, kMemShader);
        return dump;
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const ShaderErrors::ShaderError& e : m_Errors.GetErrors())
            messages.push_back(e.message + "@" + std::to_string(e.line) + (e.warning ? "w" : "e"));
        return messages;
    }
    Shader* AddLookupShader(const std::string& text) { return m_World.AddShader(text); }

    ShaderErrors m_Errors;
    std::vector<PPtr<Shader>> m_Dependencies;
    ShaderAssetWorld m_World;
    bool m_HadParsed = false;
};
} // namespace

TEST_F(ParseShaderTest, VerdictsOfTheFrontDoor)
{
    struct Case
    {
        const char* text;
        bool built;
        bool parsed;
        std::vector<std::string> messages;
    };
    // The rows work in pairs. Without a usable subshader there is a warning, but "Fallback Off"
    // silences it, both for an empty shader and for a missing UsePass target. A UsePass without a
    // slash is an error even then. Text after the closing brace is the one row with no parse tree,
    // while an unknown program type keeps the tree but gives no shader. Falling back to itself
    // only warns, and the shader is built.
    const Case cases[] = {
        {"Shader \"A\" { }", false, true, {"No subshaders can run on this graphics card@-1w"}},
        {"Shader \"A\" { Fallback Off }", false, true, {}},
        {"Shader \"A\" { SubShader { Pass { } } }", true, true, {}},
        {"Shader \"A\" { SubShader { Pass { } } } x", false, false, {"Parse error: syntax error@1e"}},
        {"Shader \"A\" { SubShader { Program \"xx\" { } Pass { } } }", false, true, {"Shader program had errors@1e"}},
        {"Shader \"A\" { SubShader { UsePass \"Missing/P\" } }", false, true,
         {"No subshaders can run on this graphics card@-1w"}},
        {"Shader \"A\" { SubShader { UsePass \"Missing/P\" } Fallback Off }", false, true, {}},
        {"Shader \"A\" { SubShader { UsePass \"NoSlash\" } Fallback Off }", false, true,
         {"UsePass: unable to separate shader/passname part in 'NoSlash'@-1e"}},
        {"Shader \"A\" { SubShader { Pass { } } Fallback \"A\" }", true, true,
         {"can't fallback to the same shader name 'A'@0w"}},
    };
    for (const Case& c : cases)
    {
        IntShader* shader = Parse(c.text);
        EXPECT_EQ(c.built, shader != nullptr) << c.text;
        EXPECT_EQ(c.parsed, m_HadParsed) << c.text;
        EXPECT_EQ(c.messages, Messages()) << c.text;
        ORVEX_DELETE(shader, kMemShader);
    }

    // The name stays readable after a syntax error that follows it; a parse that failed after a
    // program block leaves nothing pending for the next parse.
    EXPECT_EQ(nullptr, Parse("Shader \"Named\" { SubShader { Pass { Program \"vp\" { SubProgram { \"ok\" } } Cull 7"));
    EXPECT_EQ("Named", g_LastParsedShaderName);
    IntShader* next = Parse("Shader \"Next\" { SubShader { Pass { } } }");
    ASSERT_NE(nullptr, next);
    // The "vp" block of the broken text above must not turn up in this pass, which has no program
    // of its own.
    EXPECT_EQ(nullptr, next->GetSubShader(0).GetPass(0)->m_State.GetProgram(kShaderVertex));
    ORVEX_DELETE(next, kMemShader);
    // Earlier program errors are kept, and they fail the next parse too.
    m_Errors = ShaderErrors();
    m_Errors.AddShaderError("compile", 3, false, true);
    ParserShader* parsed = nullptr;
    const std::string text = "Shader \"A\" { SubShader { Pass { } } }";
    // Calls ParseShader directly because the Parse helper would replace m_Errors and lose the
    // error just added.
    EXPECT_EQ(nullptr, ParseShader(text.data(), text.size(), m_Dependencies, false, &parsed, m_Errors, 4, nullptr));
    // The text itself is fine, so the tree is still handed out, and the test has to delete it.
    EXPECT_NE(nullptr, parsed);
    delete parsed;
}

// Shutdown leaves the parser with no shader name and no states, and parsing still works after it.
TEST_F(ParseShaderTest, CleanupGlintworkEmptiesTheParserState)
{
    // The text stops inside an open pass, after the shader name and a ZWrite Off have been read.
    EXPECT_EQ(nullptr, Parse("Shader \"Cut\" { SubShader { Pass { ZWrite Off"));
    EXPECT_EQ("Cut", g_LastParsedShaderName);
    g_StateStack.push_back(new ParserShaderState()); // as a parse cut short inside a block leaves it
    CleanupGlintwork();
    EXPECT_TRUE(g_StateStack.empty());
    EXPECT_EQ("", g_LastParsedShaderName);

    IntShader* shader = Parse("Shader \"After\" { SubShader { Pass { } } }");
    ASSERT_NE(nullptr, shader);
    EXPECT_TRUE(g_StateStack.empty());
    EXPECT_EQ("After", g_LastParsedShaderName);
    // Depth writing is back at its default of 1, so the ZWrite Off from the cut text has not
    // leaked into this pass.
    EXPECT_EQ(1.0f, shader->GetSubShader(0).GetPass(0)->m_State.m_DepthDesc.depthWrite.val);
    ORVEX_DELETE(shader, kMemShader);
}

TEST_F(ParseShaderTest, BuildsPropertiesPassesAndNames)
{
    IntShader* shader = Parse(kParseShaderTestText);
    ASSERT_NE(nullptr, shader) << (Messages().empty() ? "" : Messages()[0]);
    // Blend 5,10 is what SrcAlpha OneMinusSrcAlpha turns into, and the pass name "Base" is stored
    // in capitals. The text sets no ZTest, Offset or Fog, so those fields show defaults; the fog
    // start defaults to a property name, not a number. One SetTexture gives stages=1.
    EXPECT_EQ("fallback= editor=Editor\n"
              "subshader lod=100 tags=1\n"
              " pass 0 'BASE' ztest=4 blend=5,10 offset=0,0 fog=-1:[orvex_FogStart] stages=1 names=5/52 prog1=2 "
              "prog2=1\n",
              ParseShaderTestDump(*shader));

    const PropertySheet& defaults = *shader->GetDefaultProperties();
    // A Color property lands in the vector map and is tagged as a colour besides, so both places
    // are checked. The Range property is kept as a plain float.
    EXPECT_EQ(1u, defaults.GetColorTags().count(Name("_Color")));
    EXPECT_EQ(1.0f, defaults.GetVectorMap().at(Name("_Color")).x);
    EXPECT_EQ(0.5f, defaults.GetFloatsMap().at(Name("_Amount")));
    ASSERT_NE(nullptr, defaults.FindTexEnv(Name("_MainTex")));

    const Pass& pass = *shader->GetSubShader(0).GetPass(0);
    // States written with brackets keep the property name instead of a number, whereas "AlphaTest
    // Greater" is a literal and is read through val.
    EXPECT_EQ(Name("_Cutoff"), pass.m_State.m_AlphaRef.name);
    EXPECT_EQ(Name("_Color"), pass.m_State.m_Diffuse.name);
    EXPECT_EQ(5.0f, pass.m_State.m_BlendDesc.alphaTest.val);
    EXPECT_EQ(Name("_Tint"), pass.GetTextureBindings()[0].constantColor.name);
    EXPECT_TRUE(pass.GetTextureBindings()[0].hasConstantColor);
    EXPECT_EQ(0x01010102u, pass.GetTextureBindings()[0].combColor);
    // Tags written in the subshader before the pass are in the pass's state too.
    EXPECT_EQ(GetShaderTagID("TRANSPARENT"), pass.GetTag(GetShaderTagID("Queue")));
    EXPECT_FALSE(pass.m_State.GetDeviceStateBlocks().empty());
    // The first variant is compiled while building, the second on first use.
    const Program& vertex = *pass.m_State.GetProgram(kShaderVertex);
    EXPECT_NE(nullptr, vertex.GetSubPrograms()[0]->GetGpuProgram());
    EXPECT_EQ(nullptr, vertex.GetSubPrograms()[1]->GetGpuProgram());
    EXPECT_TRUE(vertex.GetSubPrograms()[1]->GetKeywords().IsEnabled(keywords::Create("FOO")));
    ORVEX_DELETE(shader, kMemShader);

    // Built straight from a parsed struct, without shader text or an error list, to check that
    // type, name, texture name and tags all reach the pass.
    ParserGrabPass grab;
    grab.m_Name = "GRAB";
    grab.m_GrabTextureName = "_Grabbed";
    grab.m_Tags[GetShaderTagID("A")] = GetShaderTagID("B");
    Pass* grabbed = Pass::CreateFromParsedPass(grab);
    EXPECT_EQ(kPassGrab, grabbed->GetPassType());
    EXPECT_EQ("GRAB", grabbed->m_Name);
    EXPECT_EQ(Name("_Grabbed"), grabbed->m_GrabTextureName);
    EXPECT_EQ(GetShaderTagID("B"), grabbed->GetTag(GetShaderTagID("A")));
    // Gives up the reference that CreateFromParsedPass returned.
    grabbed->Release();

    // The signature bytes change nothing.
    EXPECT_EQ(Dump(kParseShaderTestText), Dump(std::string("\xEF\xBB\xBF") + kParseShaderTestText));
}

TEST_F(ParseShaderTest, VariantsKeptPerRenderer)
{
    // Five variants, from which the counts below follow. Renderer 8 loses "gles3 " and "d3d9
    // opengl", leaving 3. Renderer 0 loses both gles ones, also leaving 3, or 2 when the shadow
    // variant goes too. The space inside the quotes matters: "gles3 " does not contain "gles ".
    const std::string programs = "Shader \"P\" { SubShader { Pass {\n"
                                 "Program \"vp\" { SubProgram \"gles3 \" { \"ok\" } SubProgram \"gles \" { \"ok\" }\n"
                                 "  SubProgram \"d3d9 opengl\" { \"ok\" } SubProgram { \"ok\" }\n"
                                 "  SubProgram { Keywords { \"SHADOWS_NATIVE\" } \"ok\" } }\n"
                                 "} } }";
    struct Case
    {
        int renderer;
        bool nativeShadows;
        size_t variants;
    };
    const Case cases[] = {
        {8, true, 3},  // "gles " and the two without platforms
        {0, true, 3},  // "d3d9 opengl" and the two without platforms
        {0, false, 2}, // no native shadow maps: the SHADOWS_NATIVE variant goes
        {4, false, 5}, // no word, and the device without graphics keeps everything
    };
    for (const Case& c : cases)
    {
        m_Device->SetRenderer(c.renderer);
        // Has to be set before Parse, because variants are dropped while the shader is built and
        // not when it is used.
        gGraphicsCaps.hasNativeShadowMap = c.nativeShadows;
        IntShader* shader = Parse(programs, c.renderer);
        ASSERT_NE(nullptr, shader) << c.renderer;
        EXPECT_EQ(c.variants,
                  shader->GetSubShader(0).GetPass(0)->m_State.GetProgram(kShaderVertex)->GetSubPrograms().size())
            << c.renderer << " " << c.nativeShadows;
        ORVEX_DELETE(shader, kMemShader);
    }

    // Old assembly programs are reported on OpenGL and skipped.
    m_Device->SetRenderer(0);
    // This object is passed as the owner below, so the warning can be traced to its instance ID.
    Shader& owner = *AddLookupShader("Shader \"Old\" { SubShader { Pass { } } }");
    s_ParseShaderTestWarningObjects.clear();
    RegisterLogPreprocessor(ParseShaderTestRecordObject);
    IntShader* shader = Parse("Shader \"Old\" { SubShader { Pass { Program \"vp\" { SubProgram { \"!!ARBvp1.0 x\" } "
                              "SubProgram { \"ok\" } } } } }",
                              0, &owner);
    ASSERT_NE(nullptr, shader);
    // Two variants were written; the assembly one is left out and the shader is built with the
    // other.
    EXPECT_EQ(1u, shader->GetSubShader(0).GetPass(0)->m_State.GetProgram(kShaderVertex)->GetSubPrograms().size());
    // The whole list is compared, so the parses in the loop above must not have logged any warning
    // either.
    EXPECT_EQ(std::vector<std::string>{"Failed to create a shader variant in 'Old'. You probably have precompiled "
                                       "shader asset from an old Orvex version."},
              ParseShaderTestWarnings());
    RegisterLogPreprocessor(nullptr);
    // One entry only: a single warning was logged, and it points at the owner.
    EXPECT_EQ(std::vector<int>{owner.GetInstanceID()}, s_ParseShaderTestWarningObjects);
    ORVEX_DELETE(shader, kMemShader);
}

TEST_F(ParseShaderTest, ShadowCasterOffsetsAndChannels)
{
    struct Case
    {
        const char* commands;
        const char* offsets;
    };
    // Of these rows only the literal pair 1, 1 in a ShadowCaster pass becomes 0, 0. Another pair,
    // the same pair without the tag, or a factor bound to a property is kept as written.
    const Case cases[] = {
        {"Tags { LightMode = ShadowCaster } Offset 1, 1", "1:0,0"},
        {"Tags { LightMode = shadowcaster } Offset 1, 2", "1:1,2"},
        {"Offset 1, 1", "1:1,1"},
        {"Tags { LightMode = ShadowCaster } Offset [_F], 1", "1:-1,1"},
    };
    for (const Case& c : cases)
    {
        IntShader* shader = Parse(std::string("Shader \"S\" { SubShader { Pass { ") + c.commands + " } } }");
        ASSERT_NE(nullptr, shader) << c.commands;
        const ShaderRasterStateDesc& raster = shader->GetSubShader(0).GetPass(0)->m_State.m_RasterDesc;
        // The "1:" is a fixed prefix. A slope factor bound to a property is written as -1, so
        // "Offset [_F], 1" reads "1:-1,1"; literals are cut to whole numbers.
        std::string got = "1:" + std::string(raster.slopeScaledDepthBias.name.IsValid()
                                                  ? "-1"
                                                  : std::to_string((int)raster.slopeScaledDepthBias.val)) +
                          "," + std::to_string((int)raster.depthBias.val);
        EXPECT_EQ(c.offsets, got) << c.commands;
        ORVEX_DELETE(shader, kMemShader);
    }

    // A variant without bindings of its own gets the vertex channel; the pass keeps its bindings.
    IntShader* shader = Parse("Shader \"C\" { SubShader { Pass { BindChannels { Bind \"normal\", normal }\n"
                              "Program \"vp\" { SubProgram { \"ok\" } SubProgram { \"ok\" Bind \"texcoord\" TexCoord0 } } } } }");
    ASSERT_NE(nullptr, shader);
    const Pass& pass = *shader->GetSubShader(0).GetPass(0);
    // The target map has one bit per bound target. Only bit 2, the normal, is set here, so the
    // vertex channel given to the first variant was not added to the pass.
    EXPECT_EQ(1u << 2, pass.m_Channels.GetTargetMap());
    EXPECT_EQ(kShaderChannelNormal, pass.m_Channels.GetSourceForTarget(2));
    const dynamic_array<SubProgram*>& variants = pass.m_State.GetProgram(kShaderVertex)->GetSubPrograms();
    // The first variant has just bit 0, the vertex channel. The second binds texcoord itself, so
    // it has bit 4 alone and gets no vertex bit.
    EXPECT_EQ(1u, variants[0]->GetChannels().GetTargetMap());
    EXPECT_EQ(1u << 4, variants[1]->GetChannels().GetTargetMap());
    ORVEX_DELETE(shader, kMemShader);
}

TEST_F(ParseShaderTest, UsePassesTakeNamedPassesOfTheFirstSubShader)
{
    // Must exist before the loop, since a UsePass reference is resolved while the text that
    // contains it is being parsed.
    Shader* base =
        AddLookupShader("Shader \"Base\" { SubShader { Pass { Name \"Shared\" ZTest Less } Pass { Name \"Other\" } } }");
    ASSERT_NE(nullptr, base->GetGlintworkShader());
    struct Case
    {
        const char* reference;
        bool built;
    };
    // Pass names are stored in capitals, so "Shared" is found as SHARED. The reference is not
    // converted, which is why "Base/shared" finds nothing.
    const Case cases[] = {{"Base/SHARED", true}, {"Base/shared", false}, {"Nothing/SHARED", false}};
    for (const Case& c : cases)
    {
        IntShader* shader = Parse(std::string("Shader \"U\" { SubShader { UsePass \"") + c.reference +
                                  "\" } Fallback Off }");
        // A reference that is not found leaves the only subshader without a pass, so no shader is
        // built.
        EXPECT_EQ(c.built, shader != nullptr) << c.reference;
        if (shader != nullptr)
        {
            ASSERT_EQ(1, shader->GetSubShader(0).GetPassCount());
            Pass* used = shader->GetSubShader(0).GetPass(0);
            // The pass is shared, not copied, so a change made to it through one shader would show
            // in the other.
            EXPECT_EQ(base->GetGlintworkShader()->GetSubShader(0).GetPass(0), used);
            // One reference is held by Base and one by the shader just built.
            EXPECT_EQ(2, used->GetRefCount());
        }
        ORVEX_DELETE(shader, kMemShader);
    }
}
