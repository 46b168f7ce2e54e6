/*
 * Exercises the common graphics device code through RecordingGfxDevice, whose recorded draws,
 * buffers and flags the tests read back. The first tests cover ID generation and the process-wide
 * device accessors, including which thread owns the real device. The fixture tests then cover
 * stored state, shader values, cached state objects, shared payloads, service hooks and
 * immediate-mode drawing. Several tests change process-wide state such as graphics caps, hooks or
 * the threading mode, and put it back at the end because later tests rely on the defaults.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace
{
// GoogleTest builds a new fixture object for each test, so device state set in one test doesn't
// reach the next. Process-wide state does carry over and has to be restored by the test that
// changes it.
class GfxDeviceTest : public ErrorRecordingTest
{
  protected:
    RecordingGfxDevice device;
};

TEST(GfxDeviceIDs, ConcurrentTextureIDsAreUniqueAndStartAtEleven)
{
    // The first test of the process to create IDs sees the counters at their start.
    const int kThreads = 8;
    const int kPerThread = 10000;
    // The generator is static and shared by the process, so the exact ID range can be checked only
    // if nothing has drawn from it yet. Uniqueness is checked either way.
    const bool fresh = GfxDevice::ms_TextureIDGenerator.load() == 10;
    RecordingGfxDevice device;
    std::vector<std::vector<UInt32>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Each thread fills its own inner vector, and the outer one was sized before the
                // threads started, so the lists need no lock. The ID generator is the shared state
                // under test.
                ids[t].reserve(kPerThread);
                for (int i = 0; i < kPerThread; ++i)
                    ids[t].push_back(device.CreateTextureID().m_ID);
            });
    for (std::thread& thread : threads)
        thread.join();
    std::set<UInt32> all;
    for (const std::vector<UInt32>& list : ids)
        all.insert(list.begin(), list.end());
    // A set drops duplicates, so a size of 8 * 10000 = 80000 proves that no ID was handed out
    // twice. From a fresh counter the IDs then run without gaps from 11 to 80010.
    EXPECT_EQ((size_t)kThreads * kPerThread, all.size());
    if (fresh)
    {
        EXPECT_EQ(11u, *all.begin());
        EXPECT_EQ(10u + kThreads * kPerThread, *all.rbegin());
    }
}

TEST(GfxDeviceIDs, FreeingAnIDDoesNotReuseIt)
{
    RecordingGfxDevice device;
    const TextureID texture = device.CreateTextureID();
    device.FreeTextureID(texture);
    // The next ID is one higher even though the previous one was freed: freeing leaves the
    // generator where it is. A stale ID therefore can't come to mean a newer texture.
    EXPECT_EQ(texture.m_ID + 1, device.CreateTextureID().m_ID);

    const ComputeBufferID buffer = device.CreateComputeBufferID();
    EXPECT_GE(buffer.m_ID, 1u);
    device.FreeComputeBufferID(buffer);
    EXPECT_EQ(buffer.m_ID + 1, device.CreateComputeBufferID().m_ID);
}

TEST(GfxDeviceAccessors, RealDeviceIsTheCurrentOneUntilRegisteredAndOwnedByOneThread)
{
    ASSERT_FALSE(IsGfxDevice());
    DestroyGfxDevice(); // nothing to destroy
    // The device is allocated on the heap because DestroyGfxDevice ends its life below; the test
    // has no delete of its own.
    RecordingGfxDevice* current = ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)();
    SetGfxDevice(current);
    EXPECT_TRUE(IsGfxDevice());
    EXPECT_EQ(current, &GetRealGfxDevice());
    EXPECT_EQ(current, GetUncheckedRealGfxDevice());

    // Without a real device every thread owns it.
    std::atomic<bool> otherOwns(false);
    // Joining at once makes the other thread's answer available before it is checked, and keeps
    // the two threads from touching the accessors at the same time.
    std::thread([&] { otherOwns = IsRealGfxDeviceThreadOwner(); }).join();
    EXPECT_TRUE(otherOwns);
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());

    // A registered real device belongs to the thread that registered it until another takes it.
    RecordingGfxDevice* real = ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)();
    // Registration happens on a thread that ends right away, so this thread sees the new real
    // device but doesn't own it until it takes ownership explicitly.
    std::thread([&] { SetRealGfxDevice(real); }).join();
    EXPECT_EQ(real, &GetRealGfxDevice());
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());
    SetRealGfxDeviceThreadOwnership();
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    std::thread([&] { otherOwns = IsRealGfxDeviceThreadOwner(); }).join();
    EXPECT_FALSE(otherOwns);

    // The registered real device goes first. GetRealGfxDevice then falls back to the current
    // device, which is still alive and is destroyed separately.
    DestroyRealGfxDevice();
    EXPECT_EQ(current, &GetRealGfxDevice());
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ(nullptr, GetUncheckedGfxDevice());
}

TEST(GfxDeviceAccessors, ThreadingModeIsStored)
{
    EXPECT_EQ(kGfxThreadingModeDirect, GetGfxThreadingMode());
    SetGfxThreadingMode(kGfxThreadingModeThreaded);
    EXPECT_EQ(kGfxThreadingModeThreaded, GetGfxThreadingMode());
    // The mode outlives this test, and the first expectation relies on finding it direct, so it is
    // put back.
    SetGfxThreadingMode(kGfxThreadingModeDirect);
}

TEST(GfxDeviceAccessors, ThreadableRenderers)
{
    // The index is the numeric value of the renderer kind, so reordering or inserting enumerators
    // means updating this table.
    const bool expected[16] = {true,  true,  true,  false, true, false, true, false,
                               false, false, false, false, true, true,  true, false};
    for (int kind = 0; kind < 16; ++kind)
        EXPECT_EQ(expected[kind], IsThreadableGfxDevice((GfxDeviceRenderer)kind)) << kind;
    // Values on either side of the table must give false instead of wrapping round to an entry
    // inside it.
    EXPECT_FALSE(IsThreadableGfxDevice((GfxDeviceRenderer)-1));
    EXPECT_FALSE(IsThreadableGfxDevice((GfxDeviceRenderer)31));
}

TEST_F(GfxDeviceTest, CreationState)
{
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_FALSE(device.IsRecording());
    EXPECT_FALSE(device.GetInvertProjectionMatrix());
    EXPECT_EQ(kCubeFaceUnknown, device.GetCurrentCubemapFace());
    EXPECT_EQ(kCullUnknown, device.GetForceCullMode());
    EXPECT_EQ(kDepthFormatNone, device.GetFramebufferDepthFormat());
    EXPECT_EQ(0, device.GetStencilRefWhenSkipped());
    EXPECT_EQ(nullptr, device.m_CustomIndexBuffer);
    EXPECT_EQ(nullptr, device.m_AllWhiteVertexBuffer);
    // Each slot points at the shared null record until real indices are set, so code may follow
    // these pointers without a null check. The record's gpuIndex of -1 marks a parameter as
    // absent.
    for (const BuiltinShaderParamIndices* indices : device.m_BuiltinParamIndices)
        EXPECT_EQ(&device.m_NullParamIndices, indices);
    for (const BuiltinShaderParamIndices::MatrixParamData& entry : device.m_NullParamIndices.mat)
    {
        EXPECT_EQ(-1, entry.gpuIndex);
        EXPECT_EQ(0, entry.rows);
        EXPECT_EQ(0, entry.cols);
    }
    // Light positions start at (1, 0, 0, 0), everything else at zero.
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    EXPECT_EQ(1.0f, values.GetVectorParam(kShaderVecLightPosition0).x);
    // Adding 7 reaches the eighth light position, which relies on the light position enumerators
    // being consecutive.
    EXPECT_EQ(1.0f, values.GetVectorParam(BuiltinShaderVectorParam(kShaderVecLightPosition0 + 7)).x);
    EXPECT_EQ(0.0f, values.GetVectorParam(kShaderVecLightColor0).x);
    EXPECT_EQ(0.0f, values.GetMatrixParam(kShaderMatProjection)[0]);
    EXPECT_EQ(32000, device.GetMaxStaticBatchIndices());
}

TEST_F(GfxDeviceTest, RepeatedCreationKeepsTheBuilderAndListsAndCleanupDropsSharedBuffers)
{
    DrawImmediate* builder = &device.GetImmediate();
    VertexBuffer* buffer = device.CreateVertexBuffer();
    device.SetGlobalDepthBias(1.0f, 2.0f);
    // A second OnCreate resets plain state such as the depth bias but must not replace the
    // immediate builder or forget live buffers. The buffer made above still has to be deleted
    // through the device.
    device.OnCreate();
    EXPECT_EQ(builder, &device.GetImmediate());
    EXPECT_EQ(0.0f, device.GetGlobalDepthBias());
    EXPECT_EQ(1, device.GetTotalVBOCount()); // the lists are kept
    device.DeleteVertexBuffer(buffer);

    RecordingGfxDevice other;
    // Both calls make buffers that the device shares among its users. The count of 0 after the
    // cleanup shows that they were removed from the device's list as well.
    other.AcquireCustomIndexBuffer(64);
    other.GetAllWhiteVertexStream(4);
    other.CleanupSharedBuffers();
    EXPECT_EQ(0, other.GetTotalVBOCount());
    other.OnDelete(); // undoes creation; the destructor copes with what is left
}

TEST_F(GfxDeviceTest, BaseBodiesAnswerNothing)
{
    EXPECT_EQ(nullptr, device.GetNativeGfxDevice());
    EXPECT_FALSE(device.ActivateDisplay(1));
    EXPECT_FALSE(device.SetDisplayTarget(1));
    EXPECT_EQ(1, device.GetMultiGPUCount());
    EXPECT_EQ(0, device.GetCurrentGPU());
    EXPECT_EQ(kRTFormatARGB32, device.GetDefaultRTFormat());
    EXPECT_EQ(kRTFormatARGBHalf, device.GetDefaultHDRRTFormat());
    EXPECT_FALSE(device.BeginRecording());
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_EQ(0u, device.InsertCPUFence());
    const RectT<int> tile =
        device.CreateSparseTexture(TextureID(5), 64, 64, (TextureFormat)4, 1, (TextureColorSpace)0);
    EXPECT_EQ(1, tile.width);
    EXPECT_EQ(1, tile.height);
    EXPECT_FALSE(device.CreateComputeProgram(nullptr, 0).IsValid());
    std::string source = "anything";
    EXPECT_EQ(nullptr, device.CreateGpuProgram(source, OpaqueRecord<CreateGpuProgramOutput>()));
    device.DestroyGpuProgram(nullptr);
    // Declining is an ordinary answer here: the calls above return null, false or a neutral value
    // and log nothing.
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(GfxDeviceTest, InvalidateStateWritesFogSentinelsAndResetsCulling)
{
    device.SetForceCullMode(kCullBack);
    device.SetUserBackfaceMode(true);
    device.InvalidateState();
    const GfxFogParams& fog = device.GetFogParams();
    EXPECT_EQ(-1, fog.mode);
    for (float c : fog.color)
        EXPECT_EQ(-1.0f, c);
    EXPECT_EQ(-1.0f, fog.start);
    EXPECT_EQ(-1.0f, fog.end);
    EXPECT_EQ(-1.0f, fog.density);
    EXPECT_EQ(kCullUnknown, device.GetForceCullMode());
    EXPECT_FALSE(device.GetUserBackfaceMode());

    // Plug-in rendering is bracketed by invalidation.
    device.SetForceCullMode(kCullFront);
    // The force cull mode set just before is lost here, so callers have to set such state again
    // after a plug-in has rendered.
    device.BeforePluginRender();
    EXPECT_EQ(kCullUnknown, device.GetForceCullMode());
}

TEST_F(GfxDeviceTest, InvertProjectionFlipsTheStoredProjectionOnlyOnChange)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    Matrix4x4f projection = Matrix4x4f::CreateIdentity();
    // Matrices are stored by column, so elements 1, 5, 9 and 13 form the y row. Element 13 is zero
    // in an identity matrix and needs a value for its sign change to show.
    projection[13] = 0.25f;
    values.SetMatrixParam(kShaderMatProjection, projection);

    device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(-1.0f, values.GetVectorParam(kShaderVecProjectionParams).x);
    EXPECT_EQ(-1.0f, values.GetMatrixParam(kShaderMatProjection)[5]);
    EXPECT_EQ(-0.25f, values.GetMatrixParam(kShaderMatProjection)[13]);
    // The setter negates the stored matrix in place, so repeating the flip would bring element 5
    // back to 1 while the flag still said inverted.
    device.SetInvertProjectionMatrix(true); // unchanged: no second flip
    EXPECT_EQ(-1.0f, values.GetMatrixParam(kShaderMatProjection)[5]);
    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(1.0f, values.GetVectorParam(kShaderVecProjectionParams).x);
    EXPECT_EQ(1.0f, values.GetMatrixParam(kShaderMatProjection)[5]);
    EXPECT_EQ(0.25f, values.GetMatrixParam(kShaderMatProjection)[13]);
    EXPECT_EQ(1.0f, values.GetMatrixParam(kShaderMatProjection)[0]);
}

TEST_F(GfxDeviceTest, DeviceProjectionMapsDepthAndFlipsY)
{
    Matrix4x4f m;
    // Sixteen different values make a swapped row or column visible, which an identity matrix
    // could hide.
    for (int i = 0; i < 16; ++i)
        m[i] = (float)(i + 1);
    Matrix4x4f unchanged = m;
    // With the first flag set the matrix stays as it is, even though the second flag asks for a
    // flip.
    device.CalculateDeviceProjectionMatrix(unchanged, true, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], unchanged[i]);

    Matrix4x4f flipped = m;
    device.CalculateDeviceProjectionMatrix(flipped, false, true);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(m[4 * c], flipped[4 * c]);
        EXPECT_EQ(-m[4 * c + 1], flipped[4 * c + 1]);
        // The z row becomes the average of z and w, which maps a clip depth of -w to 0 and leaves
        // w at w. For column 0 that is 0.5 * 3 + 0.5 * 4 = 3.5. The w row must still hold its
        // input value when this is computed.
        EXPECT_EQ(0.5f * m[4 * c + 2] + 0.5f * m[4 * c + 3], flipped[4 * c + 2]);
        EXPECT_EQ(m[4 * c + 3], flipped[4 * c + 3]);
    }
    Matrix4x4f upright = m;
    device.CalculateDeviceProjectionMatrix(upright, false, false);
    EXPECT_EQ(m[5], upright[5]);
}

TEST_F(GfxDeviceTest, LODFadeIsQuantisedInSixteenthsBelowOne)
{
    struct Case
    {
        float fade;      // argument
        float quantised; // stored y
    };
    const Case cases[] = {{0.0f, 0.0f},       {0.5f, 0.5f},    {0.3f, 0.25f},
                          {0.9999f, 0.9375f}, {1.0f, 0.9375f}, {2.0f, 0.9375f}};
    for (const Case& c : cases)
    {
        // The raw fade goes to x and the stepped one to y. For 0.3, 0.3 * 16 = 4.8 is cut to 4,
        // giving 4 / 16 = 0.25. The step stops at 15 / 16 = 0.9375, so a fade of 1 or more doesn't
        // reach 1 in y.
        device.SetLODFade(c.fade);
        const Vector4f& value = device.GetBuiltinParamValues().GetVectorParam(kShaderVecLODFade);
        EXPECT_EQ(c.fade, value.x);
        EXPECT_EQ(c.quantised, value.y) << c.fade;
        EXPECT_EQ(0.0f, value.z);
    }
    device.SetFFLightmapScaleOffset(Vector4f(1, 2, 3, 4));
    EXPECT_EQ(3.0f, device.GetBuiltinParamValues().GetVectorParam(kShaderVecLightmapST).z);
}

TEST_F(GfxDeviceTest, MirroredTransformsRenderBackFaces)
{
    Matrix4x4f m = Matrix4x4f::CreateIdentity();
    m[12] = 3.0f;
    // The matrix is an unmirrored identity with a translation, so the backface switch follows from
    // the mirrored bit of the type and not from the matrix. Callers must pass a type that matches
    // their matrix.
    device.SetWorldMatrixAndType(m, TransformType(kTransformTypeNonUniformScale | kTransformTypeMirrored));
    EXPECT_TRUE(device.backface);
    EXPECT_EQ(3.0f, device.world[12]);
    // A type without the mirrored bit has to turn the switch off again, or later objects would
    // keep drawing back faces.
    device.SetWorldMatrixAndType(m, kTransformTypeUniformScale);
    EXPECT_FALSE(device.backface);
}

TEST_F(GfxDeviceTest, RenderTargetsUpToTheMaximumSizeAreValid)
{
    const int maxSize = gGraphicsCaps.maxRenderTextureSize;
    // The limit itself is allowed, and width and height are checked separately: exceeding it in
    // one direction is enough to be refused.
    EXPECT_TRUE(device.IsRenderTargetConfigValid(maxSize, maxSize, kRTFormatARGB32, kDepthFormatNone));
    EXPECT_FALSE(device.IsRenderTargetConfigValid(maxSize + 1, 1, kRTFormatARGB32, kDepthFormatNone));
    EXPECT_FALSE(device.IsRenderTargetConfigValid(1, maxSize + 1, kRTFormatARGB32, kDepthFormatNone));
}

TEST_F(GfxDeviceTest, StateDescriptionsAreComparedByteForByte)
{
    GfxBlendState a;
    // Clearing the whole record also sets padding and reserved bytes, which take part in the
    // comparison. Assigning the fields alone would leave those bytes undefined, and equal states
    // could miss each other in the cache.
    memset(&a, 0, sizeof(a));
    a.renderTargetWriteMask = 15;
    a.srcBlend = 5;
    GfxBlendState b;
    memset(&b, 0, sizeof(b));
    b.renderTargetWriteMask = 15;
    b.srcBlend = 5;
    DeviceBlendState* first = device.CreateBlendState(a);
    EXPECT_EQ(first, device.CreateBlendState(b));
    EXPECT_EQ(5, first->sourceState.srcBlend);
    // A byte the caller failed to zero makes a different description.
    b.reserved[1] = 1;
    EXPECT_NE(first, device.CreateBlendState(b));
    // Three requests leave two entries: the first two share one, and the changed reserved byte
    // adds another.
    EXPECT_EQ(2u, device.BlendStateCount());
}

TEST_F(GfxDeviceTest, RecordingOperationsOfADeviceThatCannotRecordLogErrors)
{
    Glintwork::FloatVal f = {1.0f, {}};
    Glintwork::VectorVal v = {};
    const Glintwork::ShaderPassContext& context = OpaqueRecord<Glintwork::ShaderPassContext>();
    device.RecordSetBlendState(nullptr, f, nullptr, context);
    device.RecordSetFFMaterial(v, v, v, v, f, nullptr, context);
    device.RecordSetFFColor(v, nullptr, context);
    device.RecordEnableFFFog((FogMode)1, f, f, f, v, nullptr, context);
    // One message per call shows that each of the four recording calls reports for itself and then
    // returns normally.
    ASSERT_EQ(4u, s_Errors.size());
    for (const std::string& error : s_Errors)
        EXPECT_EQ("GfxDevice does not support recording", error);

    s_Errors.clear();
    device.SetShadersMainThread(nullptr, nullptr, context);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead",
              s_Errors[0]);
}

TEST_F(GfxDeviceTest, NativeTexturesRegisterOverwriteAndUnregister)
{
    const TextureID texture = device.CreateTextureID();
    EXPECT_EQ(0, device.GetNativeTextureID(texture));
    device.RegisterNativeTexture(texture, 77);
    // The second registration replaces the first without an unregister in between. A result of 0
    // means that no native texture is known.
    device.RegisterNativeTexture(texture, 78);
    EXPECT_EQ(78, device.GetNativeTextureID(texture));
    device.UnregisterNativeTexture(texture);
    EXPECT_EQ(0, device.GetNativeTextureID(texture));
}

// Counts destructions of shared payloads.
int s_PayloadsDestroyed = 0;
// The counting destructor runs through the base class's virtual destructor, so it shows that the
// release really destroys the object and doesn't merely lower a count.
class CountedMeshData : public SharedMeshData
{
  public:
    ~CountedMeshData() override { ++s_PayloadsDestroyed; }
};
class CountedTextureData : public SharedTextureData
{
  public:
    CountedTextureData()
        : SharedTextureData(kMemTexture, 4, 4, kTexFormatRGBA32, 64, 1, false, false)
    {
    }
    ~CountedTextureData() override { ++s_PayloadsDestroyed; }
};

TEST_F(GfxDeviceTest, SharedPayloadsAreFreedWithTheirLastReference)
{
    s_PayloadsDestroyed = 0;
    CountedMeshData* mesh = ORVEX_NEW(CountedMeshData, kMemVertexData)();
    // A new payload starts with one reference, and this makes two. The first release leaves one,
    // which is why the count may still be read; after the second release the pointer is dangling
    // and must not be used.
    mesh->AddRef();
    device.ReleaseSharedMeshData(mesh);
    EXPECT_EQ(0, s_PayloadsDestroyed);
    EXPECT_EQ(1, mesh->GetRefCount());
    device.ReleaseSharedMeshData(mesh);
    EXPECT_EQ(1, s_PayloadsDestroyed);

    CountedTextureData* texture = ORVEX_NEW(CountedTextureData, kMemTexture)();
    device.ReleaseSharedTextureData(texture);
    EXPECT_EQ(2, s_PayloadsDestroyed);
}

// The order in which the reload flags reach their subsystems.
std::vector<std::string> s_Reloads;

TEST_F(GfxDeviceTest, CommonReloadResourcesRunsTexturesThenShadersThenRenderTextures)
{
    // Slots not assigned below stay empty. The lambdas capture nothing and report through the
    // namespace-level list instead.
    GfxDeviceServiceHooks hooks = {};
    hooks.reloadAllTextures = [](bool unload, bool load, bool, bool)
    { s_Reloads.push_back(unload && load ? "textures" : "textures-partial"); };
    hooks.reloadAllShaders = [] { s_Reloads.push_back("shaders"); };
    hooks.releaseAllRenderTextures = [] { s_Reloads.push_back("render textures"); };
    SetGfxDeviceServiceHooks(&hooks);

    struct Case
    {
        unsigned flags;
        std::vector<std::string> expected;
    };
    // Bit 1 selects the render textures, while 2 and 4 together bring textures and shaders. The
    // order of work is fixed and doesn't follow the bit values: render textures come last although
    // theirs is the lowest bit.
    const Case cases[] = {
        {7, {"textures", "shaders", "render textures"}},
        {1, {"render textures"}},
        {6, {"textures", "shaders"}},
        {0, {}},
    };
    for (const Case& c : cases)
    {
        s_Reloads.clear();
        device.CommonReloadResources(c.flags);
        EXPECT_EQ(c.expected, s_Reloads) << c.flags;
    }
    // The hooks are process-wide, so clearing them keeps later tests from calling these lambdas.
    // It also sets up the final call, which must get through with nothing to call.
    SetGfxDeviceServiceHooks(nullptr);
    device.CommonReloadResources(7); // empty slots are skipped
}

int s_LastMarker = 0;

TEST_F(GfxDeviceTest, CustomMarkersReachThePlugInSlot)
{
    device.InsertCustomMarker(5); // no slot: ignored
    SetGfxPluginCustomMarkerFunc([](int eventID) { s_LastMarker = eventID; });
    device.InsertCustomMarker(42);
    EXPECT_EQ(42, s_LastMarker);
    // The slot is emptied again because it outlives the test and would keep sending markers to
    // this lambda.
    SetGfxPluginCustomMarkerFunc(nullptr);
}

TEST_F(GfxDeviceTest, ImmediateVerticesReachTheBufferOnlyWhileOpen)
{
    typedef DrawImmediate::ImmediateVert Vert;
    DrawImmediate& imm = device.GetImmediate();
    // This vertex and the one after ImmediateEnd must leave no trace: the draw below has two
    // vertices, not four.
    device.ImmediateVertex(1, 2, 3); // no primitive open
    device.ImmediateBegin(kPrimitiveLines, nullptr);
    device.ImmediateColor(0.5f, 0.5f, 0.5f, 1.0f);
    device.ImmediateTexCoord(7, 1, 1, 1); // no such unit
    device.ImmediateTexCoord(1, 0.25f, 0, 0);
    device.ImmediateVertex(1, 2, 3);
    // A nested begin neither restarts the primitive nor changes its type, so the draw stays a line
    // list holding the vertices from before and after this call.
    device.ImmediateBegin(kPrimitiveQuads, nullptr); // ignored while open
    device.ImmediateVertex(4, 5, 6);
    device.ImmediateEnd();
    device.ImmediateVertex(7, 8, 9);
    EXPECT_FALSE(imm.IsOpen());
    EXPECT_EQ(kPrimitiveLines, imm.GetPrimitiveType());
    ASSERT_EQ(1u, device.drawnRanges.size());
    EXPECT_EQ(kPrimitiveLines, device.drawnRanges[0].topology);
    EXPECT_EQ(2u, device.drawnRanges[0].vertexCount);
    const TestVertexBuffer* buffer = static_cast<const TestVertexBuffer*>(device.drawnVertexBuffer);
    ASSERT_NE(nullptr, buffer);
    // The buffer has room for a full chunk of 768 vertices of 88 bytes, although two are used
    // here.
    EXPECT_EQ(88u * 768u, buffer->data.size());
    const Vert* written = reinterpret_cast<const Vert*>(buffer->data.data());
    EXPECT_EQ(0.5f, written[0].color.r);
    // Colour and texture coordinates belong to the current vertex and are copied into each one
    // added, so the second vertex still has the coordinate set before the first.
    EXPECT_EQ(0.25f, written[1].texCoords[1].x);
    EXPECT_EQ(6.0f, written[1].vertex.z);

    // Invalidation resets the current vertex to white.
    device.InvalidateState();
    device.ImmediateBegin(kPrimitivePoints, nullptr);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    // The pointer taken after the first draw is used again, which holds because the second
    // primitive is written to the start of the same buffer.
    EXPECT_EQ(1.0f, written[0].color.r);
    EXPECT_EQ(0.0f, written[0].texCoords[1].x);
}

TEST_F(GfxDeviceTest, ImmediateQuadsWithoutNativeQuadsDrawIndexedTriangles)
{
    // Turning native quads off forces the indexed path. The caps are global, so they are put back
    // to their defaults at the end.
    gGraphicsCaps.hasNativeQuad = false;
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (int i = 0; i < 8; ++i)
        device.ImmediateVertex((float)i, 0, 0);
    device.ImmediateEnd();
    ASSERT_EQ(1u, device.drawnRanges.size());
    EXPECT_EQ(kPrimitiveTriangles, device.drawnRanges[0].topology);
    // Eight vertices make two quads, and each becomes two triangles: 2 * 2 * 3 = 12 indices.
    EXPECT_EQ(12u, device.drawnRanges[0].indexCount);
    const UInt16* indices =
        reinterpret_cast<const UInt16*>(static_cast<TestIndexBuffer*>(device.drawnIndexBuffer)->data.data());
    // The first quad is split along the edge between vertices 0 and 2. Both triangles keep the
    // quad's winding, so culling treats them as it would the quad.
    EXPECT_EQ(std::vector<UInt16>(indices, indices + 6), (std::vector<UInt16>{1, 2, 0, 2, 3, 0}));
    gGraphicsCaps = GraphicsCaps();
}

TEST_F(GfxDeviceTest, LongImmediateStripCarriesItsLastEdgeIntoTheNextChunk)
{
    // The flag is set before the inner device is built, since the fixture's own device already
    // exists by then. The inner scope destroys that device before the caps are reset.
    gGraphicsCaps.immediateModeFlag = true;
    {
        RecordingGfxDevice dynamicDevice;
        TestDynamicVBO& vbo = dynamicDevice.GetTestDynamicVBO();
        dynamicDevice.ImmediateBegin(kPrimitiveTriangleStrip, nullptr);
        for (int i = 0; i < 1000; ++i)
            dynamicDevice.ImmediateVertex((float)i, 0, 0);
        dynamicDevice.ImmediateEnd();
        // A chunk holds 768 vertices, so the strip takes two draws. The second has the remaining
        // 1000 - 768 = 232 vertices plus the 2 carried over, 234 in total.
        EXPECT_EQ(2, vbo.draws);
        EXPECT_EQ(88u, vbo.stride);
        EXPECT_EQ(2u + 1000u - 768u, vbo.releasedVertices);
        const DrawImmediate::ImmediateVert* second =
            reinterpret_cast<const DrawImmediate::ImmediateVert*>(vbo.vertices.data());
        // A strip triangle needs the two vertices before it, so without this repeat the triangles
        // that span the chunk border would be missing. The chunk length is even, which keeps the
        // alternating winding in step.
        EXPECT_EQ(766.0f, second[0].vertex.x); // the 767th vertex
        EXPECT_EQ(767.0f, second[1].vertex.x);
        EXPECT_EQ(768.0f, second[2].vertex.x);
    }
    gGraphicsCaps = GraphicsCaps();
}
} // namespace
