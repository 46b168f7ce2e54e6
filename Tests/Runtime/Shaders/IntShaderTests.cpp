/*
 * Exercises the runtime shader tree, in which a shader holds subshaders and these hold
 * reference-counted passes. Trees are parsed from text or put together by the fixture's helpers,
 * then run through support checks, linking and PostLoad, which picks the active subshader and one
 * subshader per render path. Messages are checked in two places, the captured console and
 * Errors(). Support checks also depend on gGraphicsCaps and the test device, which the cases set
 * up before each check.
 */
#include "Runtime/Shaders/IntShader.h"

#include "External/MurmurHash/MurmurHash2.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ParseShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Tests/Runtime/Shaders/ShaderAssetWorld.h"
#include "Tests/Runtime/Shaders/ShaderTestDevice.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

using namespace Glintwork;

namespace
{
std::string s_IntShaderConsole;
bool IntShaderCaptureConsole(LogType, const char* format, va_list args)
{
    // Longer messages are cut at 4095 characters. They are appended as they come, so the line
    // breaks that ConsoleLines looks for must be part of the messages.
    char text[4096];
    vsnprintf(text, sizeof(text), format, args);
    s_IntShaderConsole += text;
    return false;
}

// Tag names and tag values go through the same case-insensitive numbering, so LIGHTMODE and
// LightMode give one key.
int IntShaderTag(const char* text)
{
    return GetShaderTagID(text);
}

class IntShaderTest : public ShaderDeviceTest
{
  protected:
    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        s_IntShaderConsole.clear();
        SetLogEntryHandler(IntShaderCaptureConsole);
        // Warnings quote this global name, which is why the expected lines say 'X'.
        g_LastParsedShaderName = "X";
        m_SavedLOD = g_GlobalMaximumShaderLOD;
        // High enough to admit the LODs used in these tests, 600 at most, so that a case is
        // limited only by what it sets itself. TearDown puts the old limit back.
        g_GlobalMaximumShaderLOD = 1000;
    }
    void TearDown() override
    {
        g_GlobalMaximumShaderLOD = m_SavedLOD;
        SetLogEntryHandler(nullptr);
        g_LastParsedShaderName.clear();
        // Gives up the reference each program got at creation, before the base class is torn down.
        for (Program* program : m_Programs)
            program->Release();
        ShaderDeviceTest::TearDown();
    }

    // The runtime form of a shader text (the device without graphics); null when it fails.
    static IntShader* FromText(const std::string& text)
    {
        // The dependencies and errors of the parse are dropped on return. The caller owns the
        // shader and deletes it with ORVEX_DELETE.
        std::vector<PPtr<Shader>> dependencies;
        ShaderErrors errors;
        IntShader* shader = ParseShader(text.data(), text.size(), dependencies, false, nullptr, errors, 4, nullptr);
        // Set back after the parse, so that messages checked later name 'X' whatever name the text
        // carried.
        g_LastParsedShaderName = "X";
        return shader;
    }
    static SubShader* NewSubShader(int lod = 0)
    {
        // Belongs to the caller, who either deletes it or hands it to a shader with AddSubShader.
        SubShader* subShader = ORVEX_NEW(SubShader, kMemShader)();
        subShader->m_LOD = lod;
        return subShader;
    }
    // A normal pass held by the subshader only.
    static Pass* AddPass(SubShader& subShader, const char* name, const char* lightMode = nullptr)
    {
        Pass* pass = ORVEX_NEW(Pass, kMemShader)(kPassNormal);
        pass->m_Name = name;
        if (lightMode != nullptr)
            pass->m_Tags[IntShaderTag("LIGHTMODE")] = IntShaderTag(lightMode);
        subShader.AddPass(pass);
        // Drops the reference from creation. The subshader's own reference keeps the pass alive,
        // so the returned pointer is good for as long as the subshader holds the pass.
        pass->Release();
        return pass;
    }
    static void SetTag(ShaderTagMap& tags, const char* tag, const char* value)
    {
        tags[IntShaderTag(tag)] = IntShaderTag(value);
    }
    // A blend this device cannot do makes a pass unsupported without a message.
    static void MakeUnsupported(Pass& pass)
    {
        pass.m_State.m_BlendDesc.blendOp.val = 3.0f; // Min
        pass.m_State.m_BlendDesc.blendOpAlpha.val = 3.0f;
    }
    // Vertex and fragment programs with one keyword-less variant each.
    void GivePrograms(Pass& pass, const char* source = "ok")
    {
        // Each stage gets its own Program, and the fixture keeps a pointer to it for the release
        // in TearDown. A pass given programs this way can be supported on a device without fixed
        // function.
        for (ShaderType type : {kShaderVertex, kShaderFragment})
        {
            Program* program = ORVEX_NEW(Program, kMemShader)(1, type);
            program->AddSubProgram(ORVEX_NEW(SubProgram, kMemShader)(source, &pass.m_PropertyNames));
            pass.m_State.SetProgram(type, program, nullptr);
            m_Programs.push_back(program);
        }
    }
    static std::vector<std::string> ConsoleLines()
    {
        std::vector<std::string> lines;
        size_t start = 0;
        // A line counts only once its newline is found; text after the last newline is left out.
        for (size_t end; (end = s_IntShaderConsole.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(s_IntShaderConsole.substr(start, end - start));
        return lines;
    }

    std::vector<Program*> m_Programs;
    int m_SavedLOD = 0;
};

TEST(ParseQueueAndOffsetTest, NamesWithOptionalOffsets)
{
    struct Case
    {
        const char* text;
        bool parsed;
        int queue; // 7 when left unchanged
    };
    // The name ignores letter case and may be followed by an offset, either signed or after a
    // space. transparent+5 is 3000 + 5 = 3005, and text after the digits is ignored. A bare
    // number, an unfinished or extended name, or a sign without digits fails.
    const Case cases[] = {
        {"Geometry", true, 2000},
        {"transparent+5", true, 3005},
        {"Transparent-10", true, 2990},
        {"Geometry+1", true, 2001},
        {"OVERLAY", true, 4000},
        {"AlphaTest", true, 2450},
        {"Background", true, 1000},
        {"Geometry 3", true, 2003},
        {"Transparent+5abc", true, 3005},
        {"3000", false, 7},
        {"Geometryx", false, 7},
        {"Geom", false, 7},
        {"", false, 7},
        {"Overlay+", false, 7},
    };
    for (const Case& c : cases)
    {
        // Seeded with 7, which is not the queue of a parsed case, to show that a failed parse
        // leaves the output alone.
        int queue = 7;
        EXPECT_EQ(c.parsed, ParseQueueAndOffset(c.text, queue)) << c.text;
        EXPECT_EQ(c.queue, queue) << c.text;
    }
}

TEST_F(IntShaderTest, PostLoadChoosesTheActiveAndPerPathSubShaders)
{
    struct Case
    {
        int lods[2];
        const char* lightModes[2]; // the one pass of each subshader
        int limit;                 // the shader's maximum LOD
        int active;
        int paths[5];
    };
    // The five paths are vertex-lit, lightmapped vertex-lit, forward, pre-pass and deferred, in
    // that order; -1 means that no subshader serves the path. In the first case LOD 300 is over
    // the limit of 250, so subshader 1 becomes active and also serves the forward path. A shader
    // limit of -1 leaves the choice to the global limit of 1000.
    const Case cases[] = {
        {{300, 200}, {"ForwardBase", "ForwardBase"}, 250, 1, {-1, -1, 1, -1, -1}},
        // Forward in 0 makes the deferred subshader 1 unused.
        {{0, 0}, {"ForwardBase", "Deferred"}, -1, 0, {-1, -1, 0, -1, -1}},
        // The lightmapped vertex-lit path is exempt.
        {{0, 0}, {"Vertex", "VertexLM"}, -1, 0, {0, 1, -1, -1, -1}},
        // Deferred first: the later subshader's forward path stays.
        {{0, 0}, {"Deferred", "ForwardBase"}, -1, 0, {-1, -1, 1, -1, 0}},
        // Nothing qualifies: active 0, no paths.
        {{500, 600}, {"ForwardBase", "Vertex"}, 250, 0, {-1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        std::string text = "Shader \"X\" {";
        for (int s = 0; s < 2; ++s)
            text += " SubShader { LOD " + std::to_string(c.lods[s]) + " Pass { Name \"P\" Tags { LightMode = " +
                    c.lightModes[s] + " } } }";
        IntShader* shader = FromText(text + " }");
        ASSERT_NE(nullptr, shader) << text;
        shader->m_MaximumShaderLOD = c.limit;
        shader->PostLoad();
        EXPECT_EQ(c.active, shader->GetActiveSubShaderIndex()) << c.lightModes[0] << c.lightModes[1];
        for (int path = 0; path < 5; ++path)
            EXPECT_EQ(c.paths[path], shader->GetRenderPathSubShader(path)) << c.lightModes[1] << path;
        ORVEX_DELETE(shader, kMemShader);
    }

    // The global limit applies when the shader has none; a new limit posts again.
    IntShader* shader = FromText("Shader \"X\" { SubShader { LOD 300 Pass { } } SubShader { LOD 200 Pass { } } }");
    ASSERT_NE(nullptr, shader);
    // LOD 300 exceeds 250, so subshader 1 is chosen. The shader's own limit of 400 then takes
    // precedence over the global 250 and admits subshader 0.
    g_GlobalMaximumShaderLOD = 250;
    shader->PostLoad();
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());
    shader->SetMaximumShaderLOD(400);
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
    ORVEX_DELETE(shader, kMemShader);
}

TEST_F(IntShaderTest, QueueAndTagsComeFromTheActiveSubShader)
{
    struct Case
    {
        const char* queueTag; // null: none
        int queue;
        int subShaderQueue;
        const char* error; // logged, or null
    };
    // A missing tag, or one that does not parse, leaves the shader's queue at 2000 and the
    // subshader's at -1. The offset forms end up in both, so Transparent-10 gives 2990 twice.
    const Case cases[] = {
        {"Transparent+5", 3005, 3005, nullptr}, {"Transparent-10", 2990, 2990, nullptr},
        {"Overlay", 4000, 4000, nullptr},       {"3000", 2000, -1, "Undefined Queue: '3000'"},
        {nullptr, 2000, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        const std::string queue = c.queueTag != nullptr ? std::string("\"Queue\" = \"") + c.queueTag + "\" " : "";
        IntShader* parsed = FromText("Shader \"X\" { SubShader { Tags { " + queue +
                                     "\"IgnoreProjector\" = \"True\" DISABLEBATCHING = lodfading } Pass { } } }");
        ASSERT_NE(nullptr, parsed) << c.queueTag;
        IntShader& shader = *parsed;
        SubShader* subShader = &shader.GetSubShader(0);
        // Only the errors logged by PostLoad are to be counted below, not those of the parse.
        Errors().clear();
        shader.PostLoad();
        EXPECT_EQ(c.queue, shader.m_RenderQueue) << c.queueTag;
        EXPECT_EQ(c.subShaderQueue, subShader->m_RenderQueue) << c.queueTag;
        EXPECT_EQ(c.queue, shader.GetRenderQueue(0))
            << c.queueTag; // the shader's when the subshader has none
        EXPECT_TRUE(shader.m_IgnoreProjector);
        // The text has the tag in capitals and its value without quotes; it must still be
        // recognized.
        EXPECT_EQ(2, shader.m_DisableBatching);
        if (c.error != nullptr)
        {
            // Once for the subshader, once for the shader.
            ASSERT_EQ(2u, Errors().size()) << c.queueTag;
            EXPECT_EQ(c.error, Errors()[0]);
        }
        else
            EXPECT_TRUE(Errors().empty()) << c.queueTag;
        EXPECT_EQ(IntShaderTag("true"), shader.GetTag(IntShaderTag("IGNOREPROJECTOR"), true));
        // A tag that is not set reads as -1, which is therefore never a tag ID.
        EXPECT_EQ(-1, shader.GetTag(IntShaderTag("RenderType"), false));
        ORVEX_DELETE(parsed, kMemShader);
    }
}

TEST_F(IntShaderTest, WithoutSubShadersPostLoadKeepsTheDefaults)
{
    IntShader shader;
    // These four values differ from the defaults, so the checks below prove that PostLoad resets
    // them, not merely that a new shader already has them.
    shader.m_RenderQueue = 3000;
    shader.m_IgnoreProjector = true;
    shader.m_DisableBatching = 1;
    shader.m_HasPathPasses = true;
    shader.PostLoad();
    EXPECT_EQ(0, shader.GetActiveSubShaderIndex());
    for (int path = 0; path < 5; ++path)
        EXPECT_EQ(-1, shader.GetRenderPathSubShader(path));
    EXPECT_EQ(2000, shader.m_RenderQueue);
    EXPECT_FALSE(shader.m_IgnoreProjector);
    EXPECT_EQ(0, shader.m_DisableBatching);
    EXPECT_FALSE(shader.m_HasPathPasses);
    EXPECT_EQ(-1, shader.GetTag(IntShaderTag("QUEUE"), true));
    EXPECT_EQ(2000, shader.GetRenderQueue(0));
}

TEST_F(IntShaderTest, SubShaderPostLoadDerivesPathsFlagsAndTheShadowCaster)
{
    struct Case
    {
        std::vector<const char*> lightModes; // null: no tag (lighting on)
        UInt32 mask;
        bool pathPasses;
        int shadowCaster;
    };
    // Bit n of the mask stands for render path n. Always on its own serves paths 0 and 2, so the
    // mask is 1 + 4 = 5, yet beside PrePassBase it adds nothing and the mask stays 8. A shadow
    // caster sets no bit; its pass index is recorded instead, with -1 for none.
    const Case cases[] = {
        {{"Always"}, 5u, false, -1},
        {{nullptr}, 1u, true, -1}, // lighting on, no tag: vertex-lit
        {{"ShadowCaster", "VertexLMRGBM"}, 2u, false, 0},
        {{"Deferred", "shadowcaster"}, 16u, false, 1},
        {{"PrePassBase", "Always"}, 8u, true, -1},
    };
    for (const Case& c : cases)
    {
        SubShader* subShader = NewSubShader();
        for (const char* mode : c.lightModes)
        {
            Pass* pass = AddPass(*subShader, "P", mode);
            pass->m_State.m_Lighting = mode == nullptr;
            // Turns the tags into the light mode held in the pass state, so it has to run before
            // the subshader's PostLoad.
            pass->SetupPassOptions();
        }
        subShader->PostLoad();
        EXPECT_EQ(c.mask, subShader->m_PathMask) << c.lightModes[0];
        EXPECT_EQ(c.pathPasses, subShader->m_HasPathPasses) << c.lightModes[0];
        EXPECT_EQ(c.shadowCaster, subShader->m_ShadowCasterPass) << c.lightModes[0];
        ORVEX_DELETE(subShader, kMemShader);
    }

    SubShader* forward = NewSubShader();
    AddPass(*forward, "Base", "ForwardBase");
    Pass* add = AddPass(*forward, "Add", "ForwardAdd");
    SetTag(add->m_Tags, "SHADOWSUPPORT", "true");
    // Set on the whole subshader, while shadow support is set on the add pass alone. Both values
    // go through the tag numbering, so true and TRUE mean the same.
    SetTag(forward->m_Tags, "ForceNoShadowCasting", "TRUE");
    for (int i = 0; i < forward->GetPassCount(); ++i)
        forward->GetPass(i)->SetupPassOptions();
    forward->PostLoad();
    EXPECT_TRUE(forward->m_HasForwardAddPass);
    EXPECT_TRUE(forward->m_ForwardAddShadows);
    EXPECT_FALSE(forward->m_CastsShadows);
    // Base and add passes both belong to path 2, hence the single bit 4.
    EXPECT_EQ(4u, forward->m_PathMask);
    ORVEX_DELETE(forward, kMemShader);
}

TEST_F(IntShaderTest, PassOptionsFromTags)
{
    SubShader* subShader = NewSubShader();
    Pass* bogus = AddPass(*subShader, "P", "Bogus");
    SetTag(bogus->m_Tags, "RequireOptions", "SoftVegetation");
    // A leftover light mode, which the unknown tag value must replace with kPassAlways instead of
    // keeping.
    bogus->m_State.m_LightMode = 5;
    bogus->SetupPassOptions();
    EXPECT_EQ(kPassAlways, bogus->m_State.m_LightMode);
    EXPECT_EQ(1, bogus->m_PassOptions);
    ASSERT_EQ(1u, Errors().size());
    EXPECT_EQ("Invalid lightMode: Bogus", Errors()[0]);
    Pass* caster = AddPass(*subShader, "P", "SHADOWCASTER");
    caster->SetupPassOptions();
    EXPECT_EQ(kPassShadowCaster, caster->m_State.m_LightMode);
    EXPECT_EQ(0, caster->m_PassOptions);
    ORVEX_DELETE(subShader, kMemShader);
}

TEST_F(IntShaderTest, PassSupportPrintsOneWarningLinePerReason)
{
    TextureBinding bindings[5] = {};
    struct Case
    {
        bool fixedFunction; // the device can draw without programs
        bool programs;
        int bindings;
        bool refuseCombiners;
        bool badBlend;
        bool supported;
        const char* line; // the console's line, or null
    };
    // Each failing row breaks one condition. Four bindings are within the limit, so in the third
    // row it is the device's refusal that counts. The last row passes without fixed function
    // because it has programs.
    const Case cases[] = {
        {false, false, 0, false, false, false,
         "WARNING: Shader Unsupported: 'X' - Pass 'P' has no shader programs (Fixed-Function not supported)"},
        {true, false, 5, false, false, false,
         "WARNING: Shader Unsupported: 'X' - Too many SetTexture combiners used (maximum is 4)"},
        {true, false, 4, true, false, false, "WARNING: Shader Unsupported: 'X' - Invalid texture combiner"},
        {true, false, 2, false, true, false, nullptr}, // the state says no, silently
        {true, false, 4, false, false, true, nullptr},
        {false, true, 1, false, false, true, nullptr},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.hasFixedFunction = c.fixedFunction;
        m_Device->refuseCombiners = c.refuseCombiners;
        s_IntShaderConsole.clear();
        SubShader* subShader = NewSubShader();
        Pass* pass = AddPass(*subShader, "P");
        // The bindings stay zeroed; only their number matters, and it must not exceed the five in
        // the array.
        pass->SetTextureBindings(bindings, c.bindings);
        if (c.programs)
            GivePrograms(*pass);
        if (c.badBlend)
            MakeUnsupported(*pass);
        EXPECT_EQ(c.supported, pass->IsPassSupported(nullptr)) << c.line;
        const std::vector<std::string> lines = ConsoleLines();
        if (c.line != nullptr)
        {
            ASSERT_EQ(1u, lines.size()) << c.line;
            EXPECT_EQ(c.line, lines[0]);
        }
        else
            EXPECT_TRUE(lines.empty()) << s_IntShaderConsole;
        if (c.supported)
        {
            EXPECT_EQ(c.bindings, m_Device->lastCombinerCount);
            // The second check must reuse the combiner object the first one made, so the count of
            // created objects stays the same.
            const int made = m_Device->combinersCreated;
            EXPECT_TRUE(pass->IsPassSupported(nullptr));
            EXPECT_EQ(made, m_Device->combinersCreated); // made once
        }
        // Read before the delete, since destroying the subshader frees the pass and its combiner
        // object with it. A pass that failed has none to give back.
        const int deleted = m_Device->combinersDeleted;
        ORVEX_DELETE(subShader, kMemShader);
        EXPECT_EQ(deleted + (c.supported ? 1 : 0), m_Device->combinersDeleted);
    }
    m_Device->refuseCombiners = false;

    // Use passes never; grab passes with render textures, NPOT render textures and the pass flag.
    Pass* use = ORVEX_NEW(Pass, kMemShader)(kPassUse);
    EXPECT_FALSE(use->IsPassSupported(nullptr));
    // A pass made outside a subshader has only its creation reference, so this destroys it.
    use->Release();
    Pass* grab = ORVEX_NEW(Pass, kMemShader)(kPassGrab);
    RenderTexture::SetEnabled(true);
    gGraphicsCaps.hasRenderToTexture = true;
    gGraphicsCaps.npotRT = 0;
    EXPECT_FALSE(grab->IsPassSupported(nullptr));
    gGraphicsCaps.npotRT = 1;
    // Compared with IsEnabled() and not with true, so the check holds whether or not the call
    // above took effect.
    EXPECT_EQ(RenderTexture::IsEnabled(), grab->IsPassSupported(nullptr));
    // Everything else the grab pass needs is still in place, so the flag alone turns the answer to
    // false.
    gGraphicsCaps.passSupportFlag = false;
    EXPECT_FALSE(grab->IsPassSupported(nullptr));
    grab->Release();
}

TEST_F(IntShaderTest, UnsupportedShadowCastersCheckedFromTheLastSubShader)
{
    IntShader shader;
    // Both subshaders have the same shape, a usable forward pass and a shadow caster whose blend
    // fails, so only their position can explain which one stays.
    for (int s = 0; s < 2; ++s)
    {
        SubShader* subShader = NewSubShader();
        AddPass(*subShader, "Base", "ForwardBase");
        MakeUnsupported(*AddPass(*subShader, "Caster", "ShadowCaster"));
        shader.AddSubShader(subShader);
    }
    // Remembered by address, because removing the first subshader moves the last one to index 0.
    SubShader* last = &shader.GetSubShader(1);
    shader.RemoveUnsupportedSubShaders();
    ASSERT_EQ(1, shader.GetSubShaderCount());
    EXPECT_EQ(last, &shader.GetSubShader(0));
    // The failed caster stays in the pass list but no longer counts as usable, and nothing is
    // printed about it.
    EXPECT_EQ(2, last->GetPassCount());
    EXPECT_EQ(1, last->m_UsablePassCount);
    EXPECT_TRUE(s_IntShaderConsole.empty()) << s_IntShaderConsole;
}

TEST_F(IntShaderTest, UnsupportedPassesAreWeededOutByLightMode)
{
    struct Case
    {
        bool fixedFunction;
        std::vector<const char*> lightModes; // null: no tag
        std::vector<bool> unsupported;
        bool supported;
        int passesLeft;
        bool onlyShadows;
        std::vector<const char*> lines;
    };
    // In the second row the broken ForwardBase takes ForwardAdd with it, so one pass of three is
    // left. Without fixed function, what remains decides: a lone shadow caster keeps the subshader
    // as shadow-only, while a remaining Always pass does not save it, and an empty list fails with
    // its own message. Passes already removed stay removed even when the verdict is a failure.
    const Case cases[] = {
        // Removed silently, with every other pass of the same render path.
        {true, {"VertexLMRGBM", "Vertex"}, {true, false}, true, 1, false, {}},
        {true, {"ForwardBase", "ForwardAdd", "Always"}, {true, false, false}, true, 1, false, {}},
        // An untagged or vertex-lit pass fails the subshader when the device has fixed function.
        {true, {nullptr, "Always"}, {true, false}, false, 2, false, {}},
        {true, {"VertexLM"}, {true}, false, 1, false, {}},
        // Without fixed function it is removed with a message.
        {false,
         {"Vertex", "ShadowCaster"},
         {true, false},
         true,
         1,
         true,
         {"WARNING: Shader Unsupported: 'X' - Pass 'P0' removed."}},
        {false,
         {"Vertex", "Always"},
         {true, false},
         false,
         1,
         false,
         {"WARNING: Shader Unsupported: 'X' - Pass 'P0' removed.",
          "WARNING: Shader Unsupported: 'X' - Has unsupported passes"}},
        {false,
         {"Vertex"},
         {true},
         false,
         0,
         false,
         {"WARNING: Shader Unsupported: 'X' - Pass 'P0' removed.",
          "WARNING: Shader Unsupported: 'X' - All passes removed"}},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case& c = cases[i];
        gGraphicsCaps.hasFixedFunction = c.fixedFunction;
        s_IntShaderConsole.clear();
        SubShader* subShader = NewSubShader();
        for (size_t p = 0; p < c.lightModes.size(); ++p)
        {
            // Named by position, P0 and P1, so that the expected lines tell which pass was
            // removed.
            Pass* pass = AddPass(*subShader, ("P" + std::to_string(p)).c_str(), c.lightModes[p]);
            // Every pass gets programs, so the missing fixed function is not itself the reason for
            // a failure; the blend is.
            GivePrograms(*pass);
            if (c.unsupported[p])
                MakeUnsupported(*pass);
        }
        // Handed over by reference, so it starts as false for each case to keep the cases
        // independent.
        bool shadowPassSeen = false;
        EXPECT_EQ(c.supported, subShader->IsSubShaderSupported(nullptr, shadowPassSeen)) << i;
        EXPECT_EQ(c.passesLeft, subShader->GetPassCount()) << i;
        EXPECT_EQ(c.onlyShadows, subShader->m_OnlyShadowPassesLeft) << i;
        subShader->PostLoad(); // keeps the verdict
        EXPECT_EQ(c.onlyShadows, subShader->m_OnlyShadowPassesLeft) << i;
        const std::vector<std::string> lines = ConsoleLines();
        ASSERT_EQ(c.lines.size(), lines.size()) << i << s_IntShaderConsole;
        for (size_t l = 0; l < lines.size(); ++l)
            EXPECT_EQ(c.lines[l], lines[l]) << i;
        ORVEX_DELETE(subShader, kMemShader);
    }
}

TEST_F(IntShaderTest, FallbackDependenciesAndLinking)
{
    ShaderAssetWorld world;
    world.Create();
    Shader* fallback = world.AddShader("Shader \"Fallback/Shader\" { SubShader { LOD 100 Tags { \"Queue\"=\"Overlay\" }"
                                       " Pass { Name \"Shared\" Tags { \"LightMode\"=\"ForwardBase\" } } } }");
    ASSERT_NE(nullptr, fallback->GetGlintworkShader());
    Pass* sharedPass = fallback->GetGlintworkShader()->GetSubShader(0).GetPass(0);
    // An asset that can be found but has no parsed shader, which must give a different message
    // from a missing one.
    world.AddUnparsedShader("Bare");
    // Set again once the fallback texts have gone in, because the expected messages name 'X'.
    g_LastParsedShaderName = "X";

    std::vector<PPtr<Shader>> dependencies;
    ShaderErrors errors;
    IntShader shader;
    // One shader tries all three names in turn. The first two must add nothing, or the subshader
    // count checked afterwards would be above 1.
    for (const char* name : {"Missing", "Bare", "Fallback/Shader"})
    {
        s_IntShaderConsole.clear();
        shader.m_FallbackName = name;
        shader.ResolveFallback(nullptr, nullptr, dependencies, false, errors);
        const std::string line = ConsoleLines().empty() ? "" : ConsoleLines()[0];
        if (std::string(name) == "Missing")
            EXPECT_EQ("Shader 'X': fallback shader 'Missing' not found", line);
        else if (std::string(name) == "Bare")
            EXPECT_EQ("Shader 'X': failed to set fallback shader 'Bare'", line);
        else
            EXPECT_EQ("", line);
    }
    ASSERT_EQ(1, shader.GetSubShaderCount());
    SubShader& copy = shader.GetSubShader(0);
    EXPECT_EQ(sharedPass, copy.GetPass(0)); // shared, retained
    // One reference for the fallback's subshader and one for the copy. Tags and LOD belong to the
    // copy, but a change to this pass is seen by both shaders.
    EXPECT_EQ(2, sharedPass->GetRefCount());
    EXPECT_EQ(100, copy.m_LOD);
    EXPECT_EQ(1, copy.m_UsablePassCount);
    EXPECT_EQ(-1, copy.m_RenderQueue); // until PostLoad
    EXPECT_EQ("X", g_LastParsedShaderName);

    // Linking reports missing dependencies and collects the state properties of usable passes.
    sharedPass->m_State.m_BlendDesc.srcBlend.name = Name("_LinkSrc");
    shader.m_Dependencies.push_back(std::make_pair(std::string("BaseMap"), std::string("Nowhere")));
    // Bare counts as found although it has no parsed shader, so only Nowhere is reported.
    shader.m_Dependencies.push_back(std::make_pair(std::string("Other"), std::string("Bare")));
    s_IntShaderConsole.clear();
    shader.LinkShader(dependencies, false, errors);
    ASSERT_EQ(1u, ConsoleLines().size());
    EXPECT_EQ("Shader 'X': dependency 'BaseMap' shader 'Nowhere' not found", ConsoleLines()[0]);
    ASSERT_EQ(1u, shader.m_PropsAffectingStateBlocks.size());
    EXPECT_EQ(Name("_LinkSrc").index, shader.m_PropsAffectingStateBlocks[0]);
    // The shader was given no default properties, so _LinkSrc is not declared.
    EXPECT_TRUE(sharedPass->m_State.DependsOnUndeclaredProperties());
    EXPECT_EQ(1u, sharedPass->m_Channels.GetTargetMap()); // default channels: the position
    ASSERT_NE(nullptr, shader.GetDependency("Other"));
    EXPECT_EQ("Bare", *shader.GetDependency("Other"));
    // Dependency names are compared with their letter case, unlike tags.
    EXPECT_EQ(nullptr, shader.GetDependency("other"));

    // The key is arbitrary; the states made under it must be found again under the same number.
    shader.CreateStateBlocksForKey(77, nullptr, Context());
    EXPECT_NE(nullptr, sharedPass->m_State.FindDeviceStates(77));
    // The copied tags still say Overlay, so the queue becomes 4000 only now that they are
    // evaluated.
    shader.PostLoad();
    EXPECT_EQ(4000, shader.m_RenderQueue);
}

TEST_F(IntShaderTest, PassChannelsFromBindingsProgramsAndTextureSlots)
{
    TextureBinding bindings[2] = {};
    bindings[0].texName = Name("_ChannelTexA");
    bindings[1].texName = Name("_ChannelTexB");
    PropertySheet sheet;
    // A null texture still makes a slot. _ChannelTexB gets none, and that difference is what the
    // second pass below depends on.
    sheet.SetTexture(Name("_ChannelTexA"), nullptr);

    SubShader* subShader = NewSubShader();
    // No declared bindings: the defaults.
    Pass* defaults = AddPass(*subShader, "Defaults");
    // Lighting and colour material add their own inputs to the defaults, beside the position and
    // the texture coordinates.
    defaults->m_State.m_Lighting = true;
    defaults->m_State.m_ColorMaterial = 1;
    defaults->SetTextureBindings(bindings, 2);
    // Texture coordinates from one channel, for the stages whose texture has a slot.
    Pass* fixed = AddPass(*subShader, "Fixed");
    fixed->SetTextureBindings(bindings, 2);
    // Target 3 stands for all texture coordinates and is resolved into one target per stage, 4 +
    // the stage number. Only stage 0 has a slot in the sheet, so target 4 (0x10) is bound and
    // target 5 (0x20) is not.
    fixed->m_Channels.Bind(kShaderChannelTexCoord1, 3);
    // A vertex program drops the all-coordinates binding only.
    Pass* programmed = AddPass(*subShader, "Programmed");
    GivePrograms(*programmed);
    programmed->m_Channels.Bind(kShaderChannelTexCoord0, 3);
    programmed->m_Channels.Bind(kShaderChannelNormal, 2);
    subShader->CollectChannels(&sheet);

    // The defaults cover both stages, although the sheet has a slot for the first one only.
    EXPECT_EQ(0x1u | 0x2u | 0x4u | 0x10u | 0x20u, defaults->m_Channels.GetTargetMap());
    EXPECT_EQ(kShaderChannelTexCoord0, defaults->m_Channels.GetSourceForTarget(5));
    // The position was not declared; it is added for a pass without programs.
    EXPECT_EQ(0x1u | 0x10u, fixed->m_Channels.GetTargetMap());
    EXPECT_EQ(kShaderChannelTexCoord1, fixed->m_Channels.GetSourceForTarget(4));
    EXPECT_EQ(kShaderChannelVertex, fixed->m_Channels.GetSourceForTarget(0));
    // Only the normal is left. For a pass with a vertex program the position is not added.
    EXPECT_EQ(0x4u, programmed->m_Channels.GetTargetMap());
    ORVEX_DELETE(subShader, kMemShader);
}

TEST_F(IntShaderTest, PassValuesHashCoversThePassTheKeywordsAndTheVariantValues)
{
    SetKeywordWords(1);
    SubShader* subShader = NewSubShader();
    Pass* pass = AddPass(*subShader, "P");
    GivePrograms(*pass, "ok:2"); // two float parameters per stage
    ShaderKeywordSet keywords;
    PropertySheet sheet;
    // Only the first of the two parameters has a value in the sheet, and the checks further down
    // vary that one.
    sheet.SetFloat(Name("_TestParam1"), 0.5f);

    const UInt32 hash = pass->ComputePassValuesHash(keywords, &sheet, Context(), nullptr);
    EXPECT_EQ(hash, pass->ComputePassValuesHash(keywords, &sheet, Context(), nullptr));

    // The buffer: 20 bytes of pass and keywords, then each stage's values.
    SubProgram* vertex = pass->m_State.GetProgram(kShaderVertex)->GetSubPrograms()[0];
    const int valuesSize = vertex->GetParams().GetValuesSize();
    ASSERT_EQ(2 * kGpuParamVectorBytes, valuesSize);
    // Zero-filled, so bytes 4 to 19 stand for the empty keyword set.
    std::vector<UInt8> buffer(20 + 2 * (size_t)valuesSize, 0);
    // Only the low 32 bits of the pass address go in, so a hash means something only in this
    // process and while the pass lives.
    const UInt32 identity = (UInt32)(uintptr_t)pass;
    memcpy(buffer.data(), &identity, 4);
    // PrepareValues returns the position after what it wrote. The vertex values must come before
    // the fragment values, because the hash depends on the order of the bytes.
    UInt8* cursor = buffer.data() + 20;
    for (ShaderType type : {kShaderVertex, kShaderFragment})
        cursor = pass->m_State.GetProgram(type)->GetSubPrograms()[0]->GetParams().PrepareValues(
            &sheet, Context(), cursor, buffer.data());
    EXPECT_EQ(MurmurHash2A(buffer.data(), (int)buffer.size(), 0x9747b28cu), hash);

    sheet.SetFloat(Name("_TestParam1"), 0.75f);
    EXPECT_NE(hash, pass->ComputePassValuesHash(keywords, &sheet, Context(), nullptr));
    // Back to the first value, so that the enabled keyword is the only difference in the last
    // check.
    sheet.SetFloat(Name("_TestParam1"), 0.5f);
    keywords.Enable(3);
    EXPECT_NE(hash, pass->ComputePassValuesHash(keywords, &sheet, Context(), nullptr));
    ORVEX_DELETE(subShader, kMemShader);
}

TEST_F(IntShaderTest, DefaultPassesNamedPassesCopiesAndProperties)
{
    SubShader* subShader = NewSubShader(7);
    Pass* a = AddPass(*subShader, "Same");
    AddPass(*subShader, "same");
    Pass* b = AddPass(*subShader, "Same");
    SetTag(subShader->m_Tags, "RenderType", "Opaque");
    dynamic_array<Pass*> found;
    // The match is exact in letter case, so "same" is passed over, and the results keep the order
    // of the passes. Each one found is retained for the caller, taking the count from 1 to 2, and
    // has to be released after use.
    subShader->FindNamedPasses("Same", found);
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(a, found[0]);
    EXPECT_EQ(b, found[1]);
    EXPECT_EQ(2, a->GetRefCount());
    for (Pass* pass : found)
        pass->Release();

    Pass* inserted = ORVEX_NEW(Pass, kMemShader)(kPassNormal);
    // Goes in front of the existing passes and counts as usable: 3 + 1 = 4. The subshader takes
    // its own reference, so the one from creation can be released next.
    subShader->InsertDefaultPass(inserted);
    inserted->Release();
    EXPECT_EQ(inserted, subShader->GetPass(0));
    EXPECT_EQ(4, subShader->m_UsablePassCount);

    // The copy takes over the LOD, the usable count and the tags, and holds its own references to
    // the same passes. Deleting the source must therefore leave the passes alive.
    SubShader* copy = SubShader::CreateFromSubShader(*subShader);
    EXPECT_EQ(7, copy->m_LOD);
    EXPECT_EQ(4, copy->m_UsablePassCount);
    EXPECT_EQ(IntShaderTag("Opaque"), copy->GetTag(IntShaderTag("RENDERTYPE")));
    ORVEX_DELETE(subShader, kMemShader);
    EXPECT_EQ(1, a->GetRefCount()); // the copy keeps it
    ORVEX_DELETE(copy, kMemShader);

    IntShader shader;
    PropertySheet* defaults = ORVEX_NEW(PropertySheet, kMemShader)(kMemShader);
    defaults->SetFloat(Name("_DefaultShininess"), 0.25f);
    shader.SetDefaultProperties(defaults);
    // The shader keeps its own reference, so the test can give up this one before MakeProperties
    // reads the defaults.
    defaults->Release();
    // The new sheet starts with the default values and comes with a reference that the caller must
    // release.
    PropertySheet* made = shader.MakeProperties();
    EXPECT_EQ(0.25f, made->GetFloatsMap().at(Name("_DefaultShininess")));
    made->Release();
}
} // namespace
