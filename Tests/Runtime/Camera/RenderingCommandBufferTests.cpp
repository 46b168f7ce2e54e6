// Command buffers recorded and replayed by a camera's rendering events, the image-effect chain with
// the engine's blits, and cube-face and stereo renders, on the OpenGL device.
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
// Fixed-function copy of the source. Depth test, culling and lighting are off, so neither the
// depth left on the target nor the vertex colour can change the copied texels; the colour checks
// after a plain blit rely on that.
const char* const kBlitCopy =
    "Shader \"Hidden/BlitCopy\" { Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
    "  SubShader { Pass { ZTest Always Cull Off ZWrite Off Lighting Off\n"
    "    SetTexture [_MainTex] { combine texture } } } }";
// One minus the source's colour.
const char* const kInvert =
    "Shader \"Test Invert\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"
    "  SubShader { Pass { ZTest Always Cull Off ZWrite Off Program \"vp\" { SubProgram { \"!!GLSL#version "
    "120\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = gl_MultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "void main() { gl_FragColor = vec4(1.0 - texture2D(_MainTex, uv).rgb, 1.0); }\n"
    "#endif\n"
    "\" } } } } }";
// Adds a quarter of red wherever it draws.
const char* const kAddRed = "Shader \"Add Red\" { SubShader { Pass { ZTest Always Cull Off ZWrite Off Blend "
                            "One One Color (0.25,0,0,1) } } }";
// Drawn by no test that expects pixels: what counts is that it has two passes, so pass 7 in a draw
// command and pass 3 in a blit are both out of range.
const char* const kTwoPasses =
    "Shader \"Two\" { SubShader { Pass { Color (1,1,1,1) } Pass { Color (1,1,1,1) } } }";

// Adds to the camera fixture a pool of temporary render textures, a script mapper that can find
// the copy shader, and a log recorder. The log and the list of effect calls are static, so they
// outlive a test and are emptied in SetUp.
class CommandBufferTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        // The cube renders read into a cubemap.
        InstallTexture2DClass();
        // Installed before the base SetUp, as is the 2D texture class; TearDown sets both
        // registration pointers back to null so that later fixtures start without them.
        InstallCubemapClass();
        CameraSceneGLTest::SetUp();
        RenderBufferManager::InitRenderBufferManager();
        // Several tests expect a message exactly once over repeated calls. What an earlier test
        // already logged must be forgotten here, or its repeat could go missing from the count.
        ClearRepeatingLogMessageState();
        ScriptMapper& mapper = Produce<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, &mapper);
        Shader& blit = NewShader(kBlitCopy);
        // ImageFilters::Blit without a material depends on the script mapper for this shader; with
        // no mapper in the context it logs and copies nothing.
        mapper.AddBuiltinShader("Hidden/BlitCopy", PPtr<Shader>(&blit));
        s_Messages.clear();
        // The lambda captures nothing and can therefore reach s_Messages only because that is a
        // static member. It keeps the message text and drops the other two arguments.
        RegisterLogCallback([](const std::string& message, const std::string&, int)
                            { s_Messages.push_back(message); },
                            false);
        s_Seen.clear();
    }
    void TearDown() override
    {
        // The pool is emptied while its manager still exists, since the accessor needs the
        // manager, and both go before the base fixture is torn down.
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        CameraSceneGLTest::TearDown();
        g_RegisterClassTexture2D = nullptr;
        g_RegisterClassCubemap = nullptr;
    }

    static Shader& NewShader(const char* text)
    {
        Shader& shader = Produce<Shader>();
        shader.SetScript(text);
        return shader;
    }
    static Orvex::Material& NewMaterial(const char* text)
    {
        // The material refers to a new shader made from the text, so two materials from the same
        // text never share a shader object.
        Orvex::Material& material = Produce<Orvex::Material>();
        material.SetShaderPPtr(PPtr<Shader>(&NewShader(text)));
        return material;
    }
    // A camera clearing to (64, 128, 191) that sees nothing but what its buffers draw.
    static Camera& NewSolidCamera()
    {
        Camera& camera = NewCamera(Vector3f(0, 0, -3));
        camera.SetClearFlags(Camera::kSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        camera.SetCullingMask(0);
        return camera;
    }
    // Reads the whole 64 by 64 target and picks one texel of four bytes, leaving alpha out. Pixel
    // (10, 10) starts at byte (10 * 64 + 10) * 4 = 2600. Both coordinates must lie in 0 to 63, as
    // nothing checks them.
    static std::vector<int> PixelAt(int x, int y)
    {
        const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
        const unsigned char* at = &read[((size_t)y * 64 + (size_t)x) * 4];
        return {at[0], at[1], at[2]};
    }
    // Compares whole messages, so a changed word or buffer name gives 0 and not a partial match.
    static size_t CountOf(const std::string& text)
    {
        return (size_t)std::count(s_Messages.begin(), s_Messages.end(), text);
    }
    // Builds a target identifier in the field order type, name, instance ID. A name of -1 and an
    // instance ID of 0 stand for not given; type 0 with a name addresses a temporary that the
    // buffer took under that name.
    static RenderTextureParam Target(int type, int name = -1, int instanceID = 0)
    {
        RenderTextureParam target = {type, name, instanceID};
        return target;
    }
    // A square of the scene the camera does not draw itself.
    static int NewSquareID(Orvex::Material& material)
    {
        // The camera's culling mask is 0, so the square reaches the screen only through a draw
        // command. Such a command stores instance IDs, not pointers, which is why the ID is
        // returned.
        MeshRenderer& square = NewQuad(0.0f);
        static_cast<Transform&>(square.GetGameObject().GetComponentAtIndex(0))
            .SetLocalScale(Vector3f(8, 8, 1));
        square.SetMaterialCount(1);
        square.SetMaterial(PPtr<Orvex::Material>(&material), 0);
        return square.GetInstanceID();
    }

    static inline std::vector<std::string> s_Messages;
    // The textures the effects saw, as (source, destination).
    static inline std::vector<std::pair<RenderTexture*, RenderTexture*>> s_Seen;
    // Must point at a material before a camera with InvertEffect renders, because the effect is a
    // plain function and has no other way to receive one.
    static inline Orvex::Material* s_EffectMaterial = nullptr;
    // Image effect that notes its two textures and then draws the source through s_EffectMaterial.
    // A null destination is the screen; it is recorded as null, which lets a test see where the
    // chain ended.
    static void InvertEffect(Orvex::Component*, Object* source, Object* destination)
    {
        RenderTexture* from = static_cast<RenderTexture*>(source);
        RenderTexture* to = static_cast<RenderTexture*>(destination);
        s_Seen.push_back({from, to});
        ImageFilters::Blit(from, to, s_EffectMaterial, -1, true);
    }
};

// Copies the stream into 32-bit words so that it can be compared as a list. The size is divided by
// 4, so a stream that was not a whole number of words would lose its last bytes here.
std::vector<SInt32> Words(const RenderingCommandBuffer& buffer)
{
    std::vector<SInt32> words(buffer.GetBufferSize() / 4);
    memcpy(words.data(), buffer.GetBufferData(), words.size() * 4);
    return words;
}

SInt32 FloatBits(float value)
{
    SInt32 bits;
    memcpy(&bits, &value, 4);
    return bits;
}

// Fixes the binary layout of the stream. A render target record has room for eight colours
// whatever the count: unused IDs and types are 0, unused names -1. With the id, the count and
// three words of depth it takes 2 + 24 + 3 = 29 words. The blit stores its pass in 16 bits, so -1
// gives 0xFFFF in the low half and zero padding above it.
TEST_F(CommandBufferTest, RecordsLieBackToBackWithTheirIdentifiersAndUnusedSlots)
{
    // A new buffer holds one reference for its creator, so the tests end with Release and not with
    // delete.
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
    EXPECT_EQ("Unnamed command buffer", buffer->GetName());
    buffer->AddSetGlobalFloat(7, 1.5f);
    buffer->AddGetTempRT(3, 64, 32, 0, 2, 1, 1, 1);
    const RenderTextureParam colors[2] = {Target(15, -1, 11), Target(0, 3, 0)};
    buffer->AddSetRenderTarget(2, colors, Target(2));
    buffer->AddReleaseTempRT(3);
    buffer->AddBlitRenderTarget(Target(0, 3, 0), Target(2), 21, -1);
    // clang-format off
    const std::vector<SInt32> golden = {
        8, 7, FloatBits(1.5f),                                  // set global float
        6, 3, 64, 32, 0, 2, 1, 1, 1,                            // get temporary
        3, 2, 11, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, // two colours: IDs, types
        -1, 3, -1, -1, -1, -1, -1, -1, 0, 2, -1,                // names, then the depth
        7, 3,                                                   // release
        4, 0, 0, 3, 0, 2, -1, 21, (SInt32)0x0000FFFF,           // blit, pass -1 and padding
    };
    // clang-format on
    EXPECT_EQ(golden, Words(*buffer));
    // A cleared stream starts again at offset 0.
    buffer->ClearCommands();
    // The two words expected next would be preceded by the 52 golden ones if clearing had kept the
    // old commands.
    buffer->AddReleaseTempRT(5);
    EXPECT_EQ((std::vector<SInt32>{7, 5}), Words(*buffer));
    buffer->Release();
}

// The order of attaching is chosen so that each render proves one thing: first that a buffer on an
// event that does not fire leaves the background alone, then that one on the last event overwrites
// it.
TEST_F(CommandBufferTest, EventsReplayTheirBuffersAtTheirPointsOfTheRender)
{
    Camera& camera = NewSolidCamera();
    RenderEventsContext& events = camera.GetRenderEventsContext();
    RenderingCommandBuffer* red = new RenderingCommandBuffer();
    red->AddClearRenderTarget(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    RenderingCommandBuffer* green = new RenderingCommandBuffer();
    green->AddClearRenderTarget(1, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);

    // The skybox events never fire for a camera clearing to a solid colour.
    events.AddCommandBuffer(kRenderEventBeforeSkybox, green);
    // The background 0.25, 0.5, 0.75 reads back as 64, 128, 191: each value times 255, rounded. A
    // green pixel here would mean the skybox event fired.
    camera.Render();
    EXPECT_EQ((std::vector<int>{64, 128, 191}), PixelAt(10, 10));
    events.AddCommandBuffer(kRenderEventAfterEverything, red);
    camera.Render();
    EXPECT_EQ((std::vector<int>{255, 0, 0}), PixelAt(10, 10));
    EXPECT_EQ(2, events.GetCommandBufferCount());

    // The script's reference goes; the cameras' keep the buffers alive until they drop them.
    red->Release();
    // Here the events hold the last reference to red but not to green, whose creator's reference
    // is dropped only afterwards. Both orders of letting go must work.
    events.RemoveAllCommandBuffers();
    EXPECT_EQ(0, events.GetCommandBufferCount());
    green->Release();
}

// One buffer per event, each marking the shared sheet: a forward camera with no depth textures and
// no skybox reaches the forward, image-effect and final events only.
TEST_F(CommandBufferTest, AForwardCameraFiresTheForwardAndImageEffectEventsOnly)
{
    Camera& camera = NewSolidCamera();
    camera.SetRenderingPath(1);
    RenderEventsContext& events = camera.GetRenderEventsContext();
    Glintwork::FastPropertyName marks[kRenderEventCount];
    // Each buffer writes 1 to a float named after its event number. The names are unique to the
    // events, so the presence of a name in the shared sheet afterwards is enough to tell that its
    // buffer ran.
    for (int e = 0; e < kRenderEventCount; ++e)
    {
        marks[e].Init(("_Event" + std::to_string(e)).c_str());
        RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
        buffer->AddSetGlobalFloat(marks[e].index, 1.0f);
        events.AddCommandBuffer((RenderEventType)e, buffer);
        // The events took their own reference when the buffer was added, so the creator's can go
        // at once; after this the camera alone keeps the buffer alive.
        buffer->Release();
    }
    camera.Render();
    // Collected in ascending event number, not in the order of firing. The test proves which
    // events fire and says nothing about their sequence.
    std::vector<int> fired;
    const auto& floats = Glintwork::g_SharedPassContext->m_Properties.GetFloatsMap();
    for (int e = 0; e < kRenderEventCount; ++e)
        if (floats.count(marks[e]) != 0)
            fired.push_back(e);
    EXPECT_EQ((std::vector<int>{10, 11, 12, 13, 16, 17, 18, 19, 20}), fired);
}

// Adding takes a reference and a place in the list each time, even for a buffer already attached
// to that event, and removal must undo both places in one call.
TEST_F(CommandBufferTest, ABufferAttachedTwiceRunsTwiceAndOneRemovalDropsBoth)
{
    Camera& camera = NewSolidCamera();
    // Black, because the shader adds to what is there and the sum must come from the draws alone.
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    Orvex::Material& add = NewMaterial(kAddRed);
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
    buffer->AddDrawRenderer(NewSquareID(add), add.GetInstanceID(), 0, -1);
    RenderEventsContext& events = camera.GetRenderEventsContext();
    events.AddCommandBuffer(kRenderEventBeforeForwardAlpha, buffer);
    events.AddCommandBuffer(kRenderEventBeforeForwardAlpha, buffer);
    // One reference of the creator and one for each of the two attachments.
    EXPECT_EQ(3, buffer->GetRefCount());
    camera.Render();
    // Two additions of 0.25 give 0.5, about 128 of 255. A single run would leave about 64. One
    // step of tolerance covers the rounding after each blend.
    EXPECT_NEAR(128, PixelAt(32, 32)[0], 1);
    events.RemoveCommandBuffer(kRenderEventBeforeForwardAlpha, buffer);
    // Both attachment references are gone and the creator's is left, so the buffer is still valid
    // for the Release at the end.
    EXPECT_EQ(1, buffer->GetRefCount());
    EXPECT_EQ(0, events.GetCommandBufferCount());
    camera.Render();
    EXPECT_EQ((std::vector<int>{0, 0, 0}), PixelAt(32, 32));
    buffer->Release();
}

// A bad command is logged and skipped while the following ones still run; an unknown id ends the
// replay, since nothing then tells how long its record is. The commands are ordered so that each
// case can be told from the state left behind.
TEST_F(CommandBufferTest, BadCommandsLogOnceAndTheReplayPutsTheTargetBack)
{
    Camera& camera = NewSolidCamera();
    // Leaves the background on the screen. The check after the replay finds it unchanged, which
    // shows that the red clear did not land there.
    camera.Render();
    Orvex::Material& two = NewMaterial(kTwoPasses);
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
    buffer->SetName("Bad");
    // The material has two passes, so 7 is past the last one.
    buffer->AddDrawRenderer(NewSquareID(two), two.GetInstanceID(), 0, 7);
    buffer->AddSetRenderTarget(Target(3));
    // No temporary was taken under name 99999, and the index has no registered string, so the
    // message shows the name as noninit.
    buffer->AddSetGlobalTexture(5, Target(0, 99999, 0));
    buffer->AddGetTempRT(4, 16, 16, 0, 0, 0, 1, 1);
    buffer->AddSetRenderTarget(Target(0, 4, 0));
    buffer->AddClearRenderTarget(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // An id no recorder writes stops the replay.
    buffer->AddReleaseTempRT(4);
    // A release record is two words, the id and the name, so the id of the record just added lies
    // 8 bytes before the end.
    const size_t last = buffer->GetBufferSize() - 8;
    const SInt32 unknown = 12;
    // Overwrites the id in place. The data pointer is fetched anew here because adding commands
    // may move the stream.
    memcpy(const_cast<UInt8*>(buffer->GetBufferData()) + last, &unknown, 4);
    buffer->AddClearRenderTarget(1, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);

    // The replay changes the active target twice, so both this and the stencil switch are saved to
    // compare with what it leaves.
    RenderTexture* before = RenderTexture::GetActive();
    const bool stencil = Glintwork::g_GlobalAllowShaderStencil;
    // Two runs, to show that each message is logged once only. Each run also takes a temporary for
    // name 4 without reaching a release, so the buffer holds two at the end.
    for (int i = 0; i < 2; ++i)
        buffer->ExecuteCommandBuffer(*Glintwork::g_SharedPassContext);
    EXPECT_EQ(1u, CountOf("RenderingCommandBuffer: invalid pass index 7 in DrawRenderer"));
    EXPECT_EQ(1u, CountOf("CommandBuffer: built-in render texture type 3 not found while executing Bad "
                          "(SetRenderTarget)"));
    EXPECT_EQ(1u, CountOf("CommandBuffer: temporary render texture <noninit> not found while executing Bad "
                          "(SetGlobalTexture)"));
    // The previous command, 5, is the red clear, the last one that ran before the id 12.
    EXPECT_EQ(1u, CountOf("Unknown RenderingCommandBuffer command: 12 (previous command: 5) in Bad"));
    // The temporary texture stays the buffer's (the release was not reached), the target is back,
    // the green clear after the unknown id never ran and the red one went into the temporary.
    EXPECT_EQ(2, buffer->GetTempRTCount());
    EXPECT_EQ(before, RenderTexture::GetActive());
    EXPECT_EQ(stencil, Glintwork::g_GlobalAllowShaderStencil);
    EXPECT_EQ((std::vector<int>{64, 128, 191}), PixelAt(10, 10));
    // Both temporaries are returned by one call, so the count of taken buffers falls by exactly 2.
    const size_t taken = GetRenderBufferManager().GetTakenCount();
    buffer->ReleaseTempRTs();
    EXPECT_EQ(taken - 2, GetRenderBufferManager().GetTakenCount());

    // The previous-command value starts at 12.
    RenderingCommandBuffer* first = new RenderingCommandBuffer();
    // The only record, so its id is the first word of the stream and can be overwritten without an
    // offset.
    first->AddReleaseTempRT(1);
    memcpy(const_cast<UInt8*>(first->GetBufferData()), &unknown, 4);
    first->ExecuteCommandBuffer(*Glintwork::g_SharedPassContext);
    first->ExecuteCommandBuffer(*Glintwork::g_SharedPassContext);
    EXPECT_EQ(1u,
              CountOf("Unknown RenderingCommandBuffer command: 12 (previous command: 12) in Unnamed command "
                      "buffer"));
    first->Release();
    buffer->Release();
}

// A camera render returns its buffers' temporaries when it ends, while a replay outside a camera
// leaves them with the buffer until it is destroyed. The count of taken textures is compared with
// the same starting value after each.
TEST_F(CommandBufferTest, TemporariesLiveForOneRenderAndADroppedBufferGivesThemBack)
{
    Camera& camera = NewSolidCamera();
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
    // Sides beyond the largest render texture are capped, not handed to the pool.
    buffer->AddGetTempRT(1, 1 << 30, 8, 0, 0, 0, 1, 1);
    buffer->AddSetRenderTarget(Target(0, 1, 0));
    buffer->AddClearRenderTarget(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // Material 0 means none, so the built-in copy shader takes the temporary's blue to the
    // camera's target, where PixelAt can see it.
    buffer->AddBlitRenderTarget(Target(0, 1, 0), Target(2), 0, -1);
    camera.GetRenderEventsContext().AddCommandBuffer(kRenderEventAfterEverything, buffer);
    const size_t taken = GetRenderBufferManager().GetTakenCount();
    camera.Render();
    EXPECT_EQ((std::vector<int>{0, 0, 255}), PixelAt(10, 10));
    // The stream holds no release command; the temporary went back because the render ended.
    EXPECT_EQ(0, buffer->GetTempRTCount());
    EXPECT_EQ(taken, GetRenderBufferManager().GetTakenCount());

    // Run directly this time, so the temporary is still there to be measured.
    buffer->ExecuteCommandBuffer(*Glintwork::g_SharedPassContext);
    ASSERT_EQ(1, buffer->GetTempRTCount());
    Glintwork::FastPropertyName one;
    // The stream stores the bare index 1, so the lookup name is given the same index and needs no
    // registered string.
    one.index = 1;
    EXPECT_EQ(gGraphicsCaps.maxRenderTextureSize, buffer->FindTempRT(one)->GetWidth());
    // Drops the event's reference first. The creator's Release then destroys the buffer, and that
    // must return the temporary it still holds.
    camera.GetRenderEventsContext().RemoveAllCommandBuffers();
    buffer->Release();
    EXPECT_EQ(taken, GetRenderBufferManager().GetTakenCount());
}

// Inverting makes the number of runs visible: an even number of effects would give the scene back
// unchanged. The list of calls shows which textures the chain passed from one effect to the next.
TEST_F(CommandBufferTest, ANativeEffectInvertsTheSceneAndChainsPingPongThroughOneTemporary)
{
    Camera& camera = NewSolidCamera();
    Orvex::Material& invert = NewMaterial(kInvert);
    s_EffectMaterial = &invert;
    ImageFilter filter = {&camera, InvertEffect, false, false};
    camera.AddImageFilter(filter);
    camera.Render();
    // 255 minus 64, 128 and 191. A single effect gets the screen as its destination, so no
    // temporary lies between it and the result.
    EXPECT_EQ((std::vector<int>{191, 127, 64}), PixelAt(10, 10));
    ASSERT_EQ(1u, s_Seen.size());
    EXPECT_EQ(nullptr, s_Seen[0].second);

    // Three: an odd count still inverts, and only one texture besides the chain's own source.
    camera.AddImageFilter(filter);
    // The same filter is now in the chain three times; copies are kept, not merged.
    camera.AddImageFilter(filter);
    s_Seen.clear();
    // Taken between the renders, so an equal count afterwards means the chain returned everything
    // it took.
    const size_t taken = GetRenderBufferManager().GetTakenCount();
    camera.Render();
    EXPECT_EQ((std::vector<int>{191, 127, 64}), PixelAt(10, 10));
    // With A as the chain's source and B as the temporary, the calls are A to B, B to A, A to the
    // screen. The set therefore holds two textures once the null is removed.
    ASSERT_EQ(3u, s_Seen.size());
    std::set<RenderTexture*> textures;
    for (const auto& seen : s_Seen)
        textures.insert({seen.first, seen.second});
    textures.erase(nullptr);
    EXPECT_EQ(2u, textures.size());
    EXPECT_EQ(s_Seen[0].second, s_Seen[1].first);
    EXPECT_EQ(s_Seen[0].first, s_Seen[1].second);
    EXPECT_EQ(taken, GetRenderBufferManager().GetTakenCount());

    // One removal takes every copy of the same filter.
    camera.RemoveImageFilter(filter);
    EXPECT_FALSE(camera.GetImageFilters()->HasAnyFilters());
    camera.Render();
    EXPECT_EQ((std::vector<int>{64, 128, 191}), PixelAt(10, 10));
}

// The material-free blit needs the shader from the script mapper, and a blit with a material must
// name a pass that exists. Each failed call is followed by one that works, so a failure must not
// leave blits unusable.
TEST_F(CommandBufferTest, BlitsCheckTheirPassAndCopyWithTheBuiltInShader)
{
    Camera& camera = NewSolidCamera();
    camera.Render();
    // Borrowed from the pool and given back below. It first receives the grabbed screen and then
    // serves as the source of the copies.
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(64, 64, kDepthFormatNone, kRTFormatARGB32,
                                                                    0, kRTReadWriteLinear);
    ASSERT_NE(nullptr, texture);
    // Without the shader a copy only logs.
    ScriptMapper* mapper = GetScriptMapperPtr();
    // Takes the whole mapper away, then puts the saved one back, as all later copies in this test
    // need it.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    ImageFilters::Blit(texture, nullptr);
    EXPECT_EQ(1u, CountOf("Unable to use Blit. Shader is not yet initialized!"));
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    // A null source grabs the camera's rectangle of the screen.
    ImageFilters::Blit(nullptr, texture);
    Orvex::Material& two = NewMaterial(kTwoPasses);
    two.SetName("Two");
    // The passes are numbered 0 and 1, so 3 is refused, and the message carries the name given to
    // the material just above.
    ImageFilters::Blit(texture, nullptr, &two, 3, true);
    EXPECT_EQ(1u, CountOf("Invalid pass number (3) for Graphics.Blit. Material=Two, npasses=2"));
    // Black wipes the background off the screen, so the colour read next can only have come back
    // through the texture.
    GetGfxDevice().Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    ImageFilters::Blit(texture, nullptr);
    EXPECT_EQ((std::vector<int>{64, 128, 191}), PixelAt(10, 10));
    GetRenderBufferManager().ReleaseTempBuffer(texture);

    // Taps beyond the eight texture coordinate sets are left out; without a source the step is 0.
    Orvex::Material& solid =
        NewMaterial("Shader \"Solid\" { SubShader { Pass { ZTest Always Cull Off Color (0,1,0,1) } } }");
    // Twenty taps are more than can be passed in texture coordinates, yet the array holds all
    // twenty, matching the count given. The shader reads no texture, so full green shows that the
    // quad was still drawn.
    std::vector<Vector2f> offsets(20, Vector2f(1.0f, -1.0f));
    ImageFilters::BlitMultiTap(nullptr, nullptr, &solid, 20, offsets.data());
    EXPECT_EQ((std::vector<int>{0, 255, 0}), PixelAt(10, 10));
}

// Six walls of their own colours around the camera, one per face of the cube.
TEST_F(CommandBufferTest, ACubemapReadsEachWallOnItsFaceAndTheCameraIsRestored)
{
    // At the origin, because the walls are turned around that point and the camera must see each
    // of them squarely.
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    camera.SetClearFlags(Camera::kSolidColor);
    const struct
    {
        Quaternionf rotation; // turns the wall facing -Z at z = 1 onto the face's axis
        const char* shader;
        std::vector<int> rgb;
    } walls[] = {
        {Quaternionf(0, 0.70710677f, 0, 0.70710677f),
         "Shader \"A\" { SubShader { Pass { Cull Off Color (1,0,0,1) } } }",
         {255, 0, 0}},
        {Quaternionf(0, -0.70710677f, 0, 0.70710677f),
         "Shader \"B\" { SubShader { Pass { Cull Off Color (0,1,0,1) } } }",
         {0, 255, 0}},
        {Quaternionf(-0.70710677f, 0, 0, 0.70710677f),
         "Shader \"C\" { SubShader { Pass { Cull Off Color (0,0,1,1) } } }",
         {0, 0, 255}},
        {Quaternionf(0.70710677f, 0, 0, 0.70710677f),
         "Shader \"D\" { SubShader { Pass { Cull Off Color (1,1,0,1) } } }",
         {255, 255, 0}},
        {Quaternionf(0, 0, 0, 1),
         "Shader \"E\" { SubShader { Pass { Cull Off Color (0,1,1,1) } } }",
         {0, 255, 255}},
        {Quaternionf(0, 1, 0, 0),
         "Shader \"F\" { SubShader { Pass { Cull Off Color (1,0,1,1) } } }",
         {255, 0, 255}},
    };
    // The mesh lies at z = 1, so scaling by 3 puts the wall 3 units away and the rotation then
    // swings it onto its axis. The first one, a quarter turn about Y, moves it from +Z to +X,
    // which is face 0.
    for (const auto& wall : walls)
    {
        Orvex::Material& material = NewMaterial(wall.shader);
        MeshRenderer& square = NewQuad(1.0f);
        Transform& transform = static_cast<Transform&>(square.GetGameObject().GetComponentAtIndex(0));
        transform.SetLocalScale(Vector3f(3, 3, 3));
        transform.SetLocalRotation(wall.rotation);
        square.SetMaterialCount(1);
        square.SetMaterial(PPtr<Orvex::Material>(&material), 0);
    }
    Cubemap& cubemap = Produce<Cubemap>();
    ASSERT_TRUE(cubemap.InitTexture(16, 16, kTexFormatARGB32, 0, 6, 0));
    // Rendering writes the faces into the texture's CPU copy, so a cubemap that is not readable is
    // refused, as the end of this test shows.
    cubemap.SetIsReadable(true);
    // A cube face needs a square view of 90 degrees, so 40 degrees and the path set next are
    // values the render has to change or keep and then hand back.
    camera.SetFov(40.0f);
    camera.SetRenderingPath(3);
    const float aspect = camera.GetAspect();

    // An empty face mask is a success with nothing to draw; 63 has the six lowest bits set, one
    // for each face.
    EXPECT_TRUE(camera.StandaloneRenderToCubemap(&cubemap, 0, nullptr, nullptr));
    ASSERT_TRUE(camera.StandaloneRenderToCubemap(&cubemap, 63, nullptr, nullptr));
    for (int face = 0; face < 6; ++face)
    {
        // Texel (8, 8) is next to the middle of a 16 by 16 face, well inside the wall, and starts
        // at byte (8 * 16 + 8) * 4 = 544.
        const UInt8* pixel = cubemap.GetRawImageData(face) + (8 * 16 + 8) * 4;
        // ARGB32: alpha first.
        EXPECT_EQ(walls[face].rgb, (std::vector<int>{pixel[1], pixel[2], pixel[3]})) << "face " << face;
    }
    EXPECT_EQ(40.0f, camera.GetFov());
    EXPECT_EQ(aspect, camera.GetAspect());
    EXPECT_EQ(3, camera.GetRenderingPath());
    EXPECT_EQ(nullptr, camera.GetTargetTexture());

    // A cube render texture gets each face blitted in.
    RenderTexture& cube = Produce<RenderTexture>();
    cube.SetWidth(16);
    cube.SetHeight(16);
    cube.SetDimension(kTexDimCUBE);
    ASSERT_TRUE(cube.Create());
    ASSERT_TRUE(camera.StandaloneRenderToCubemap(&cube, 63, nullptr, nullptr));
    for (int face = 0; face < 6; ++face)
    {
        // Makes one face the active target so that the pixels read next are that face's. They come
        // back as red, green, blue, alpha, unlike the cubemap's bytes above.
        RenderTexture::SetActive(&cube, 0, (CubemapFace)face, 0);
        const std::vector<unsigned char> read = gltest::ReadPixels(16, 16);
        const unsigned char* pixel = &read[(8 * 16 + 8) * 4];
        EXPECT_EQ(walls[face].rgb, (std::vector<int>{pixel[0], pixel[1], pixel[2]}))
            << "render texture face " << face;
    }
    // Leaves the screen active again, since the loop ended with a face of the cube bound.
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(40.0f, camera.GetFov());

    CaptureErrors();
    // From here on, failures: an unreadable cubemap and a null texture both return false, with one
    // error each in the order of the calls.
    cubemap.SetIsReadable(false);
    EXPECT_FALSE(camera.StandaloneRenderToCubemap(&cubemap, 63, nullptr, nullptr));
    EXPECT_FALSE(camera.StandaloneRenderToCubemap(nullptr, 63, nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"Unable to render to cubemap, make sure it's marked as'Readable'",
                                        "A valid Cubemap texture or render texture must be provided"}),
              s_Errors);
}

// Checks the matrices for each eye against values worked out here, then that a stereo render does
// not leave them on the camera.
TEST_F(CommandBufferTest, StereoEyesShiftTheViewAndSkewTheProjection)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    camera.SetStereoSeparation(0.022f);
    camera.SetStereoConvergence(10.0f);
    const Camera::StereoProjectionParams p = camera.GetStereoProjectionParams();
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    // Half the separation, 0.011, divided by half the width of the view at the convergence
    // distance. That width is 10 times the tangent of half the field of view times the aspect; the
    // factor with pi turns degrees into radians.
    const float k = 0.5f * 0.022f /
                    (10.0f * std::tan(camera.GetFov() * 0.5f * 3.14159265f / 180.0f) * camera.GetAspect());
    for (const float eye : {-1.0f, 1.0f})
    {
        // The function changes the matrices it is given, so each eye starts from fresh copies of
        // the centre view.
        Matrix4x4f v = view, m = projection;
        Camera::BuildMatricesForStereo(p, eye, v, m);
        // Element 12 is the sideways translation and element 8 the sideways skew. They move in
        // opposite senses: eye -1 has 0.011 taken off the first and k added to the second.
        EXPECT_NEAR(view.GetPtr()[12] + eye * 0.011f, v.GetPtr()[12], 1e-6f);
        EXPECT_NEAR(projection.GetPtr()[8] - eye * k, m.GetPtr()[8], 1e-6f);
        // The rest of the view matrix must be bit for bit the same, so these are compared exactly
        // and not within a tolerance.
        for (int i = 0; i < 16; ++i)
        {
            if (i != 12)
            {
                EXPECT_EQ(view.GetPtr()[i], v.GetPtr()[i]) << i;
            }
        }
    }
    // Both eyes render, and the camera keeps its own matrices.
    camera.RenderStereo(kRenderSetTarget);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(view.GetPtr()[i], camera.GetWorldToCameraMatrix().GetPtr()[i]) << i;
        EXPECT_EQ(projection.GetPtr()[i], camera.GetProjectionMatrix().GetPtr()[i]) << i;
    }
}
} // namespace
