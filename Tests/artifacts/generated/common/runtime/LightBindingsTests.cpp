/*
 * Runs managed sample methods of the LightSamples class inside a live scripting runtime and
 * compares the one line of text they return with an expected line, which pins values, exception
 * types and messages together. Most tests pass native objects in as script wrappers and afterwards
 * read the native fields back, so both sides of a binding are checked. The fixture installs a
 * recording graphics device whose call list and matrix order show what reached the device. Log
 * text, and the arguments of GUI texture drawing, are caught in file-level strings that tests
 * clear before use. Two tests call no sample and check the registration order and the record
 * layouts instead.
 */
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/IMGUI/GUITextureDrawingHook.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/GraphicsBindingTables.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Tests/Runtime/Shaders/ComputeTestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
// Gathers log text for the tests that install CaptureGraphicsLog. It outlives a single test, so a
// test has to clear it before installing the handler or it would search messages left by an
// earlier one.
std::string s_GraphicsLog;
// Appends a formatted message and a newline, so several messages from one sample call can be
// searched for in one string. vsnprintf cuts a message at 1023 characters plus the terminator;
// longer ones lose their end but cannot overrun the buffer.
bool CaptureGraphicsLog(LogType, const char* format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    s_GraphicsLog += text;
    s_GraphicsLog += "\n";
    return false;
}

// The compute-recording device keeping its three matrices, and the order they were set in.
class MatrixKeepingDevice : public ComputeTestDevice
{
  public:
    // The world-view product depends on this matrix, so it is rebuilt at once. GetWorldViewMatrix
    // returns a reference to the stored product and computes nothing itself, so a setter that left
    // out Update would leave it stale.
    void SetWorldMatrix(const Matrix4x4f& m) override
    {
        m_World = m;
        order += "w";
        Update();
    }
    void SetViewMatrix(const Matrix4x4f& m) override
    {
        m_View = m;
        order += "v";
        Update();
    }
    // No Update here: the stored product is made from view and world alone, so a new projection
    // leaves it valid.
    void SetProjectionMatrix(const Matrix4x4f& m) override
    {
        m_Projection = m;
        order += "p";
    }
    const Matrix4x4f& GetWorldViewMatrix() const override { return m_WorldView; }
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }

    // One letter per setter call, w, v or p, oldest first. It is never cleared here, so it also
    // holds whatever was set before the part a test looks for; hence tests search it for a run of
    // letters and do not compare the whole.
    std::string order;

  private:
    // View is the left factor and world the right one, so a point goes through world first and
    // view second. Swapping the two arguments would give a different matrix as soon as both hold
    // more than the identity.
    void Update() { MultiplyMatrices4x4REF(&m_View, &m_World, &m_WorldView); }
    Matrix4x4f m_World = Matrix4x4f::identity;
    Matrix4x4f m_View = Matrix4x4f::identity;
    Matrix4x4f m_Projection = Matrix4x4f::identity;
    Matrix4x4f m_WorldView = Matrix4x4f::identity;
};

class LightBindingsTest : public ScriptingRuntimeTest
{
  protected:
    // The base fixture comes up first. The capabilities are then reset to their defaults with
    // compute switched on, so the compute test does not depend on the machine. The device is
    // installed before OnCreate, and the light manager and the managed assemblies follow once it
    // is in place.
    void SetUp() override
    {
        ScriptingRuntimeTest::SetUp();
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.hasComputeShaders = true;
        // The fixture keeps a raw pointer just to read the device's records. The device is ended
        // by DestroyGfxDevice in TearDown, not through this pointer, so m_Device must not be used
        // after that.
        m_Device = ORVEX_NEW(MatrixKeepingDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        m_Device->OnCreate();
        LightManager::InitializeClass();
        LoadedMonoManager();
    }
    // Runs the base teardown while the light manager and the device are still installed, then
    // removes those two in the reverse of their setup order. Resetting the capabilities last keeps
    // the compute flag from leaking into the next test.
    void TearDown() override
    {
        ScriptingRuntimeTest::TearDown();
        LightManager::CleanupClass();
        DestroyGfxDevice();
        gGraphicsCaps = GraphicsCaps();
    }
    // Arguments travel as untyped pointers, so their number and order must fit the managed method
    // named here. They are script wrappers of native objects, or null where a test wants to pass
    // no object.
    static std::string Sample(const char* method, std::vector<void*> arguments = {})
    {
        return CallStaticForString("LightSamples", method, std::move(arguments));
    }

    MatrixKeepingDevice* m_Device = nullptr;
};

// A refused setter shows up in the line as the exception's type followed by its message in quotes.
// An empty pair of quotes therefore means that the exception carried no message, as in the last
// part.
TEST_F(LightBindingsTest, LightSettersClampRefuseAndFindLightsByTypeAndLayer)
{
    EXPECT_EQ("range 0 0 7 strength 0.25 color 0.25 modes System.ArgumentException \"Invalid value for renderMode\" "
              "System.ArgumentException \"Invalid value for renderMode\" none 2 lights 1 0 0 Sun cookie True "
              "destroyed System.ArgumentException \"Invalid value for renderMode\" "
              "System.NullReferenceException \"\"",
              Sample("Lights"));
}

// Builds a property name from text. Kernels are not its sole use: the queued mesh test looks up
// the float "_Glow" with it too.
Glintwork::FastPropertyName KernelName(const char* text)
{
    Glintwork::FastPropertyName name;
    name.Init(text);
    return name;
}

// Builds a shader in memory with one variant holding one kernel, KMain, and hands it to the
// sample. The returned line covers what the script sees; the device's call list covers what was
// sent on.
TEST_F(LightBindingsTest, ComputeCallsDispatchCopyWholeElementsAndReleaseOnce)
{
    ComputeShader& shader = *static_cast<ComputeShader*>(ProduceNew(ComputeShader::GetClassIDStatic()));
    ComputeShaderVariant variant;
    ComputeShaderKernel kernel;
    kernel.name = KernelName("KMain");
    const UInt8 code[] = {1, 2, 3};
    // The end pointer must match the length of the array above, three bytes.
    kernel.code.assign(code, code + 3);
    variant.kernels.push_back(kernel);
    shader.GetVariants().push_back(variant);
    // The variant is pushed before this call, so the load step finds the kernel already in place.
    shader.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ("kernel 0 count 4 stride 4 back 140 texture System.NullReferenceException \"\" bytes none "
              "released System.NullReferenceException \"GetRef\" System.NullReferenceException \"GetRef\" none "
              "destroyed System.NullReferenceException \"\"",
              Sample("Compute", {Scripting::ScriptingWrapperFor(&shader)}));
    // A reference into the device's own list, read after the sample has run. Entries are compared
    // as whole strings, so a dispatch with another group count would not match.
    const std::vector<std::string>& calls = m_Device->calls;
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "DispatchComputeProgram(1,4,2,1)"));
    // Ten elements into four: 16 bytes; the 4-byte array asked for 16 per element moves its own 4.
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "SetComputeBufferData(1,16)"));
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "SetComputeBufferData(1,4)"));
    // The searches above accept one or more matches, while this wants exactly one: using the
    // buffer after its release must not destroy it on the device a second time.
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "DestroyComputeBuffer(1)"));
}

// The wanted run "wwvvvwpvwp" splits into two world sets, two view sets and two rounds of view,
// world, projection. A failure prints the full recorded order, as the run may start anywhere in
// it.
TEST_F(LightBindingsTest, GLMatricesReplaceTheWorldAndSurviveAReset)
{
    EXPECT_EQ("mult 2 identity 2 invalidated 12 popped 2 begin OrvexEngine.OrvexException \"Invalid mode for GL.Begin\" "
              "OrvexEngine.OrvexException \"Invalid mode for GL.Begin\" culling True gpu 3",
              Sample("Matrices"));
    // Pop and the reset set view, world, then projection.
    EXPECT_NE(std::string::npos, m_Device->order.find("wwvvvwpvwp")) << m_Device->order;
}
TEST_F(LightBindingsTest, DrawingWithoutAPassAndMixedTargetsLogAndForgedBuffersReadZero)
{
    s_GraphicsLog.clear();
    // The handler is global, so it is taken out again straight after the sample call. What the
    // assertions below may log then stays out of the captured text.
    SetLogEntryHandler(CaptureGraphicsLog);
    const std::string line = Sample("Targets");
    SetLogEntryHandler(nullptr);
    EXPECT_EQ("forged 0", line);
    // The messages are looked for one by one, so neither their order nor other text between them
    // matters. A missing one prints everything captured.
    for (const char* message :
         {"DrawMesh requires material.SetPass before!",
          "You're trying to set depth buffer from the screen.", "You're trying to set color buffer from the screen."})
        EXPECT_NE(std::string::npos, s_GraphicsLog.find(message)) << s_GraphicsLog;
}
TEST_F(LightBindingsTest, LensFlareSettersRefreshItsFlareSlot)
{
    // The component names form a variable argument list, and the closing null ends it. Leaving it
    // out would make the call read past its arguments.
    Orvex::GameObject& go = CreateGameObject("Flare Source", "Transform", "LensFlare", nullptr);
    LensFlare& lens = *static_cast<LensFlare*>(go.QueryComponentImplementation(LensFlare::GetClassIDStatic()));
    // The flare is made on its own and belongs to no game object, which is why it is destroyed
    // separately at the end.
    Flare& flare = *static_cast<Flare*>(Object::Produce(Flare::GetClassIDStatic(), 0, kMemBaseObject,
                                                        kObjectCreationNormal));
    flare.Reset();
    // The handle is used below as an index into the manager's list. A handle of -1 cast to size_t
    // would become the largest index there is, so the test stops here if the lens has no slot.
    ASSERT_NE(-1, lens.GetHandle());
    EXPECT_EQ("flare True True brightness 0.5 fade 7 color 0.75 cleared True",
              Sample("LensFlares", {Scripting::ScriptingWrapperFor(&lens), Scripting::ScriptingWrapperFor(&flare)}));
    // Reads the manager's copy of the settings and not the component's, which shows that the
    // script setters pushed their values on. The sample ends with the flare cleared, so the slot's
    // flare reference must be 0.
    const FlareManager::FlareEntry& entry = FlareManager::Get().GetFlares()[(size_t)lens.GetHandle()];
    EXPECT_EQ(0.5f, entry.brightness);
    EXPECT_EQ(7.0f, entry.fadeSpeed);
    EXPECT_EQ(0.75f, entry.color.b);
    EXPECT_EQ(0, entry.flare);
    DestroyObjectHighLevel(&go);
    DestroySingleObject(&flare);
}
TEST_F(LightBindingsTest, MaterialListsKeepWrapperOrObjectIDsAndLineColoursClamp)
{
    Orvex::GameObject& go = CreateGameObject("Line", "Transform", "LineRenderer", nullptr);
    LineRenderer& line =
        *static_cast<LineRenderer*>(go.QueryComponentImplementation(LineRenderer::GetClassIDStatic()));
    // The null array is refused with an exception and the count after it is still 3, so a failed
    // call leaves the earlier list as it was.
    EXPECT_EQ("none True 1 list 3 True True null System.NullReferenceException \"material array is null\" 3 "
              "sorting -25536 world True",
              Sample("Renderers", {Scripting::ScriptingWrapperFor(&line)}));
    // The destroyed material: 0 through the list, and 0 through the first material's setter too,
    // since destroying an object clears its wrapper's ID.
    ASSERT_EQ(3, line.GetMaterialCount());
    EXPECT_EQ(0, line.GetMaterial(0).GetInstanceID());
    EXPECT_NE(0, line.GetMaterial(1).GetInstanceID());
    EXPECT_EQ(0, line.GetMaterial(2).GetInstanceID());
    // The colour is kept as bytes, so a script value of 1 corresponds to 255 and one half to 128
    // after rounding. The channels are compared together as integers, and a mismatch prints all
    // four.
    const ColorRGBA32 start = line.GetParameters().m_StartColor;
    EXPECT_EQ((std::vector<int>{128, 255, 0, 255}), (std::vector<int>{start.r, start.g, start.b, start.a}));
    EXPECT_EQ(2, line.GetVertexCount());
    EXPECT_EQ(3.0f, line.GetPositions()[1].z);
    DestroyObjectHighLevel(&go);
}
// The queued renderer keeps its own copy of the block, and the records' flags and transforms.
TEST_F(LightBindingsTest, AQueuedMeshKeepsTheBlockAsItWasQueued)
{
    Orvex::GameObject& go = CreateGameObject("Eye", "Transform", "Camera", nullptr);
    Camera& camera = *go.QueryComponent<Camera>();
    EXPECT_EQ("queued 5", Sample("QueueMesh", {Scripting::ScriptingWrapperFor(&camera)}));
    IntermediateRenderers& queued = camera.GetIntermediateRenderers();
    // Stops the test before the nodes at index 0 and 1 are read if the sample queued fewer than
    // two renderers.
    ASSERT_EQ(2, queued.GetRendererCount());
    IntermediateRenderer& first = *static_cast<IntermediateRenderer*>(queued.GetSceneNodes()[0].renderer);
    ASSERT_NE(nullptr, first.GetCustomProperties());
    // The lookup gives a pointer to the stored value, or null when the block has no such property,
    // so it is checked before it is read.
    const float* glow = first.GetCustomProperties()->FindFloat(KernelName("_Glow"));
    ASSERT_NE(nullptr, glow);
    EXPECT_EQ(2.0f, *glow);
    EXPECT_EQ(0, first.m_CastShadows);
    EXPECT_EQ(1, first.m_ReceiveShadows);
    EXPECT_EQ(4, first.GetLayer());
    EXPECT_EQ(Vector3f(1, 2, 3), first.GetTransformInfo().worldMatrix.GetPosition());
    // A null mesh is queued as it is; no block leaves none.
    IntermediateRenderer& second = *static_cast<IntermediateRenderer*>(queued.GetSceneNodes()[1].renderer);
    EXPECT_EQ(nullptr, second.GetCustomProperties());
    EXPECT_EQ(1, second.m_CastShadows);
    EXPECT_EQ(0, second.m_ReceiveShadows);
    // The list belongs to the camera and is held here by reference, so it is emptied while the
    // camera still exists. After the next line neither it nor the two renderers may be touched.
    queued.Clear();
    DestroyObjectHighLevel(&go);
}

std::string s_DrawnTexture;
// Stands in for the real drawing through the hook and writes its arguments into one line: screen
// rectangle, source rectangle, borders, colour bytes, then the IDs of texture and material. %g
// drops trailing zeros, so a width of 30.0 reads "30". A null texture or material is written as 0.
void RecordGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int left, int right,
                      int top, int bottom, ColorRGBA32 colour, Orvex::Material* material)
{
    char text[256];
    snprintf(text, sizeof(text), "%g %g %g %g | %g %g %g %g | %d %d %d %d | %d %d %d %d | %d %d", screen.x,
             screen.y, screen.width, screen.height, source.x, source.y, source.width, source.height, left,
             right, top, bottom, colour.r, colour.g, colour.b, colour.a,
             texture != nullptr ? texture->GetInstanceID() : 0,
             material != nullptr ? material->GetInstanceID() : 0);
    s_DrawnTexture = text;
}
// The record reaches the GUI textures' drawing field by field: borders in record order, the colour
// in bytes, the texture and material as objects.
TEST_F(LightBindingsTest, DrawTextureHandsItsRecordToTheGUITextures)
{
    Orvex::Material* material =
        Orvex::Material::CreateMaterial("Shader \"Tests/Screen\" { SubShader { Pass { } } }", 0);
    ASSERT_NE(nullptr, material);
    // The hook is a global shared with other tests. The old function is put back before the
    // recorded line is compared, so a mismatch cannot leave the recorder installed.
    const auto saved = g_GUITextureDrawingHook.draw;
    g_GUITextureDrawingHook.draw = RecordGUITexture;
    s_DrawnTexture.clear();
    EXPECT_EQ("drawn", Sample("ScreenTexture", {nullptr, Scripting::ScriptingWrapperFor(material)}));
    g_GUITextureDrawingHook.draw = saved;
    // The texture ID is 0 because the sample was given null in its place, while the material's ID
    // is known only at run time and is joined on.
    EXPECT_EQ("1 2 30 40 | 0.25 0.5 0.5 0.25 | 1 2 3 4 | 128 255 0 255 | 0 " +
                  std::to_string(material->GetInstanceID()),
              s_DrawnTexture);
}

// The module's names in the order of its parts: the renderer family first, the occlusion area's
// four leading.
TEST_F(LightBindingsTest, TheGraphicsModuleRegistersTheRendererFamilyThenTheGraphicsCallsInOrder)
{
    std::vector<std::string> names;
    // Skips the registry up to the first occlusion area call and keeps everything from there on:
    // once one name is in the list, it is no longer empty and the rest follow. Index 0 is thus
    // that first call, whatever was registered ahead of it.
    for (const RegisteredInternalCall& call : GetRegisteredInternalCalls())
        if (!names.empty() || call.name == "OrvexEngine.OcclusionArea::INTERNAL_get_center")
            names.push_back(call.name);
    // Guards the fixed indices below, the highest of which is 108.
    ASSERT_GE(names.size(), 120u);
    EXPECT_EQ("OrvexEngine.OcclusionPortal::get_open", names[4]);
    EXPECT_EQ("OrvexEngine.SkinnedMeshRenderer::get_bones", names[6]);
    EXPECT_EQ("OrvexEngine.LensFlare::get_flare", names[21]);
    EXPECT_EQ("OrvexEngine.Renderer::get_staticBatchRootTransform", names[29]);
    // Neighbouring indices pin a border between two classes: 76 ends the Renderer calls and 77
    // starts the Projector ones. Adding or dropping a call shifts every later index, so those must
    // then be changed together.
    EXPECT_EQ("OrvexEngine.Renderer::GetClosestReflectionProbesInternal", names[76]);
    EXPECT_EQ("OrvexEngine.Projector::get_nearClipPlane", names[77]);
    EXPECT_EQ("OrvexEngine.Projector::set_material", names[92]);
    EXPECT_EQ("OrvexEngine.Skybox::get_material", names[93]);
    EXPECT_EQ("OrvexEngine.TrailRenderer::get_time", names[95]);
    EXPECT_EQ("OrvexEngine.LineRenderer::set_useWorldSpace", names[108]);
    // Gives the position of a name in the list, or the list's size when the name is absent. Later
    // checks compare these positions with each other, so they hold even if the part before them
    // grows.
    const auto at = [&](const char* name)
    { return std::find(names.begin(), names.end(), name) - names.begin(); };
    // The Graphics calls follow the mesh and block calls, the render buffer helper's four first.
    const long helper = at("OrvexEngine.RenderBufferHelper::GetLoadAction");
    EXPECT_GT(helper, at("OrvexEngine.MaterialPropertyBlock::Clear"));
    // The helper's four calls take positions helper to helper + 3, so the first Graphics call
    // comes at helper + 4.
    EXPECT_EQ(helper + 4, at("OrvexEngine.Graphics::Internal_DrawMeshTR"));
    EXPECT_EQ(helper + 5, at("OrvexEngine.Graphics::Internal_DrawMeshMatrix"));
    EXPECT_EQ(helper + 10, at("OrvexEngine.Graphics::DrawTexture"));
    EXPECT_LT(at("OrvexEngine.Graphics::SetupVertexLights"), at("OrvexEngine.GL::Vertex3"));
    // The settings calls sit between the GL calls and the mesh renderer's two; the static batching
    // utility's two end the module: 242 names besides the settings' 128.
    const long settings = at("OrvexEngine.GL::IssuePluginEvent") + 1;
    const long meshRenderer = at("OrvexEngine.MeshRenderer::get_additionalVertexStreams");
    EXPECT_EQ(128, meshRenderer - settings);
    EXPECT_EQ(meshRenderer + 3, at("OrvexEngine.StaticBatchingUtility::InternalCombineIndices"));
    // The last call stands at meshRenderer + 3, so the module holds meshRenderer + 4 names. With
    // 128 settings calls taken off, 242 must remain, which puts meshRenderer at 366 and the
    // module's total at 370. The list may run on past the module, so its size is not used.
    EXPECT_EQ(242, meshRenderer + 4 - 128);
}

// The settings go into the fields as given (no clamping); the material by the wrapper's ID.
TEST_F(LightBindingsTest, ProjectorSettingsAreStoredAsGivenAndItsMaterialByWrapperID)
{
    Orvex::GameObject& go = CreateGameObject("Projector", "Transform", "Projector", nullptr);
    Projector& projector = *go.QueryComponent<Projector>();
    const std::string line = Sample("Projectors", {Scripting::ScriptingWrapperFor(&projector)});
    const std::string expected = "planes -0.5 40 fov 200 aspect 0 ortho True 3 layers -2147483644 material "
                                 "True gone True kept True True ";
    // The line ends with the material's ID, which is not known beforehand, so the fixed part is
    // compared as a prefix. This has to stop the test on a mismatch, since the next line parses
    // what follows the prefix as a number.
    ASSERT_EQ(expected, line.substr(0, expected.size()));
    EXPECT_EQ(std::stoi(line.substr(expected.size())), projector.GetMaterialID());
    ASSERT_NE(nullptr, projector.GetMaterial());
    EXPECT_EQ(projector.GetMaterialID(), projector.GetMaterial()->GetInstanceID());
    EXPECT_EQ(-0.5f, projector.GetNearClipPlane());
    EXPECT_EQ(200.0f, projector.GetFieldOfView());
    EXPECT_TRUE(projector.GetOrthographic());
    // The same 32 bits as in the script's line: read as signed, 0x80000004 is -2147483648 + 4 =
    // -2147483644. The top layer's bit must survive the crossing.
    EXPECT_EQ(0x80000004u, projector.GetIgnoreLayers());
    DestroyObjectHighLevel(&go);
}

TEST_F(LightBindingsTest, TheProbeListGrowsToTheAnswer)
{
    // The probe manager may already exist. The test creates one only if none is there, and takes
    // down only the one it made, so that others are not left without theirs.
    const bool ownManager = GetReflectionProbesPtr() == nullptr;
    if (ownManager)
        ReflectionProbes::InitializeClass();
    Orvex::GameObject& go = CreateGameObject("Line", "Transform", "LineRenderer", nullptr);
    Orvex::GameObject& anchor = CreateGameObject("Probe", "Transform", "ReflectionProbe", nullptr);
    ReflectionProbe& probe = *anchor.QueryComponent<ReflectionProbe>();
    // The weight is the manager's own answer for the renderer's box (zero extent at the origin).
    dynamic_array<ReflectionProbeBlendInfo> direct(kMemTempAlloc);
    GetReflectionProbes().GetClosestProbes(AABB(Vector3f::zero, Vector3f::zero), nullptr, 1, direct);
    ASSERT_EQ(1u, direct.size());
    char weight[32];
    // The weight is written as text with %g so that it can be joined to the line the script is
    // expected to return.
    snprintf(weight, sizeof(weight), "%g", direct[0].weight);
    EXPECT_EQ(std::string("probes 1 1 True ") + weight, Sample("ClosestProbe", {Scripting::ScriptingWrapperFor(go.QueryComponent<LineRenderer>()),
                                                             Scripting::ScriptingWrapperFor(&probe)}));
    // The probe and the renderer go before the manager, so it is still there while they are
    // destroyed.
    DestroyObjectHighLevel(&anchor);
    DestroyObjectHighLevel(&go);
    if (ownManager)
        ReflectionProbes::CleanupClass();
}

// The native mirrors of the records read the managed fields where the loaded assembly puts them.
TEST_F(LightBindingsTest, GraphicsRecordsMatchTheManagedLayouts)
{
    s_GraphicsLog.clear();
    SetLogEntryHandler(CaptureGraphicsLog);
    const bool same = CheckGraphicsRecordLayouts();
    SetLogEntryHandler(nullptr);
    EXPECT_TRUE(same) << s_GraphicsLog;
    // An empty log is wanted as well as a true result: the check reports mismatches through the
    // log, and the messages searched for below must come from the deliberate mistakes alone.
    EXPECT_EQ("", s_GraphicsLog);
    // A mirror that reads a field elsewhere, or one the record lacks, is named.
    SetLogEntryHandler(CaptureGraphicsLog);
    // One offset is wrong (0 where the managed field sits at 4) and one field does not exist,
    // which is reported at -1. Both messages are expected from this single call, so the check has
    // to go on after its first mismatch.
    EXPECT_FALSE(
        CheckManagedRecordLayout(kEngineNameSpace, "BoneWeight", {{"m_Weight1", 0}, {"m_Weight9", 4}}));
    // The field list is empty, so the failure can come only from the record itself not being
    // found.
    EXPECT_FALSE(CheckManagedRecordLayout(kEngineNameSpace, "NoSuchRecord", {}));
    SetLogEntryHandler(nullptr);
    EXPECT_NE(std::string::npos,
              s_GraphicsLog.find("The managed record BoneWeight holds m_Weight1 at 4, the native one at 0"))
        << s_GraphicsLog;
    EXPECT_NE(std::string::npos, s_GraphicsLog.find("holds m_Weight9 at -1")) << s_GraphicsLog;
    EXPECT_NE(std::string::npos, s_GraphicsLog.find("The managed record NoSuchRecord is missing"))
        << s_GraphicsLog;
}

TEST_F(LightBindingsTest, RendererStateProbeListsAndTheOtherRenderers)
{
    Orvex::GameObject& go = CreateGameObject("Line", "Transform", "LineRenderer", nullptr);
    LineRenderer& line =
        *static_cast<LineRenderer*>(go.QueryComponentImplementation(LineRenderer::GetClassIDStatic()));
    // Holds nothing but a Transform. It serves as the line renderer's probe anchor here and is
    // passed again to the second sample below.
    Orvex::GameObject& anchor = CreateGameObject("Anchor", "Transform", nullptr);
    Transform& anchorTransform = *anchor.QueryComponent<Transform>();
    EXPECT_EQ("shadows 1 True False subsets 6 lightmap 3 1 5 probes True True True False block 2 "
              "System.NullReferenceException \"dest property block is null\" 0 closest 0 10 "
              "System.InvalidOperationException \"Collection was modified; enumeration operation may not "
              "execute.\" "
              "bounds 0",
              Sample("RendererState", {Scripting::ScriptingWrapperFor(&line),
                                       Scripting::ScriptingWrapperFor(&anchorTransform)}));
    EXPECT_EQ(1, line.m_CastShadows);
    EXPECT_EQ(anchorTransform.GetInstanceID(), line.m_ProbeAnchor.GetInstanceID());
    // The sample ends without a block on the renderer, and the native side must then report none,
    // not an empty one.
    EXPECT_FALSE(line.HasPropertyBlock());

    Orvex::GameObject& skinned =
        CreateGameObject("Skinned", "Transform", "SkinnedMeshRenderer", "TrailRenderer", "OcclusionArea",
                         "OcclusionPortal", nullptr);
    SkinnedMeshRenderer& skin = *skinned.QueryComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(
        "bones 3 True True root True True 2 True 3 bake System.NullReferenceException \"\" "
        "trail 2 0.5 0.25 True area 2 6 open False",
        Sample("OtherRenderers", {Scripting::ScriptingWrapperFor(&skin),
                                  Scripting::ScriptingWrapperFor(skinned.QueryComponent<TrailRenderer>()),
                                  Scripting::ScriptingWrapperFor(skinned.QueryComponent<OcclusionArea>()),
                                  Scripting::ScriptingWrapperFor(skinned.QueryComponent<OcclusionPortal>()),
                                  Scripting::ScriptingWrapperFor(&anchorTransform)}));
    // The bones by wrapper ID: the destroyed one keeps its old ID; the root bone by object ID.
    ASSERT_EQ(3u, skin.GetBones().size());
    // The list still has three entries although this one reads as 0. An empty reference keeps its
    // slot, so the bone after it stays at index 2 and is not moved up.
    EXPECT_EQ(0, skin.GetBones()[1].GetInstanceID());
    EXPECT_NE(0, skin.GetBones()[2].GetInstanceID());
    EXPECT_FALSE(skinned.QueryComponent<OcclusionPortal>()->GetIsOpen());
    DestroyObjectHighLevel(&skinned);
    DestroyObjectHighLevel(&anchor);
    DestroyObjectHighLevel(&go);
}
} // namespace
