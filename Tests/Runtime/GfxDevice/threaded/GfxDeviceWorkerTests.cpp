#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/ClientDeviceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/GfxDevice/threaded/ThreadedTestSupport.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>

namespace
{
// The recording device also notes when the device changes hands.
class HandOverDevice : public RecordingGfxDevice
{
  public:
    void AcquireThreadOwnership() override { log.push_back("AcquireThreadOwnership"); }
    void ReleaseThreadOwnership() override { log.push_back("ReleaseThreadOwnership"); }
    void EnableFFFog(const GfxFogParams& fog) override { lastFog = fog; }
    void SetFFColor(const ColorRGBAf& color) override { lastColor = color; }

    void UploadTextureCube(TextureID, const unsigned char* data, int dataSize, int, int, TextureFormat, int,
                           unsigned, TextureColorSpace) override
    {
        uploaded.assign(data, data + dataSize);
        uploadedFrom = data;
    }
    GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput&) override
    {
        programSource = source;
        return reinterpret_cast<GpuProgram*>(&programSource);
    }

    std::vector<UInt8> uploaded;
    const unsigned char* uploadedFrom = nullptr;
    std::string programSource;
    GfxFogParams lastFog = {};
    ColorRGBAf lastColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
};

GfxDevice* MakeHandOverDevice(GfxDeviceRenderer, bool)
{
    return ORVEX_NEW(HandOverDevice, kMemGfxDevice)();
}

// A threaded client whose worker thread replays onto a recording device.
class GfxDeviceWorkerTest : public ErrorRecordingTest
{
  protected:
    void SetUp() override
    {
        ErrorRecordingTest::SetUp();
        // The worker reports from its own thread; each report is read after a hand-shake.
        RegisterLogCallback(RecordFromAnyThread, true);
        SetRealGfxDeviceFactory(MakeHandOverDevice);
        m_Client =
            static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGL, kGfxCreateThreaded));
        ASSERT_NE(m_Client, nullptr);
        ASSERT_TRUE(m_Client->IsThreaded());
        SetGfxDevice(m_Client);
        m_Real = static_cast<HandOverDevice*>(m_Client->GetRealDevice());
        Sync();
        m_Real->log.clear();
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        SetRealGfxDeviceFactory(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        ErrorRecordingTest::TearDown();
    }
    static void RecordFromAnyThread(const std::string& message, const std::string&, int logType)
    {
        if (logType == kLogTypeError)
            s_Errors.push_back(message);
    }
    // Everything written so far has run once this returns.
    void Sync() { m_Client->FinishRendering(); }
    int Count(const char* name) const
    {
        return (int)std::count(m_Real->log.begin(), m_Real->log.end(), name);
    }

    Watchdog m_Watchdog{60};
    GfxDeviceClient* m_Client = nullptr;
    HandOverDevice* m_Real = nullptr;
};

TEST_F(GfxDeviceWorkerTest, NestedOwnershipPairsHandTheDeviceOverOnce)
{
    m_Client->AcquireThreadOwnership();
    m_Client->AcquireThreadOwnership();
    EXPECT_FALSE(m_Client->IsSerializing());
    m_Client->SetWireframe(true); // straight to the device on this thread
    m_Client->ReleaseThreadOwnership();
    m_Client->ReleaseThreadOwnership();
    EXPECT_TRUE(m_Client->IsSerializing());
    Sync();
    // Worker lends, client takes, client gives back, worker takes back.
    EXPECT_EQ(m_Real->log, (std::vector<std::string>{"ReleaseThreadOwnership", "AcquireThreadOwnership",
                                                     "SetWireframe", "ReleaseThreadOwnership",
                                                     "AcquireThreadOwnership", "FinishRendering"}));
}

TEST_F(GfxDeviceWorkerTest, AnUnhandledIdIsReportedOnceWithThePreviousOne)
{
    m_Client->SetWireframe(true);
    ThreadedStreamBuffer& ring = *m_Client->GetMainQueue();
    ring.WriteValueType<UInt32>(10002, 4);
    ring.WriteValueType<UInt32>(10157, 4);
    Sync();
    EXPECT_EQ(s_Errors, (std::vector<std::string>{"Gfx command not handled: 10002 (Last command: 10104)",
                                                  "Gfx command not handled: 10157 (Last command: 10002)"}));
    EXPECT_EQ(Count("SetWireframe"), 1);
}

TEST_F(GfxDeviceWorkerTest, FencesCountExecutedCommands)
{
    const UInt32 fence = m_Client->InsertCPUFence();
    EXPECT_EQ(fence, 1u);
    m_Client->WaitOnCPUFence(fence);
    EXPECT_GE(m_Client->GetWorker()->GetCPUFenceCount(), 1u);
    EXPECT_TRUE(s_Errors.empty());
    m_Client->WaitOnCPUFence(m_Client->GetNextCPUFence());
    EXPECT_EQ(s_Errors, (std::vector<std::string>{"CPU fence is invalid or very old!"}));
}

TEST_F(GfxDeviceWorkerTest, EqualStateDescriptionsShareOneRecord)
{
    GfxBlendState blend = {};
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = 1;
    DeviceBlendState* first = m_Client->CreateBlendState(blend);
    DeviceBlendState* second = m_Client->CreateBlendState(blend);
    blend.dstBlend = 2;
    DeviceBlendState* third = m_Client->CreateBlendState(blend);
    m_Client->SetBlendState(first, 0.5f);
    Sync();
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
    EXPECT_EQ(Count("CreateBlendState"), 2);
    EXPECT_EQ(Count("SetBlendState"), 1);
}

TEST_F(GfxDeviceWorkerTest, BufferWritesAreCheckedAgainstTheDeviceBuffer)
{
    VertexBuffer* buffer = m_Client->CreateVertexBuffer();
    std::vector<UInt8> initial(64, 0);
    m_Client->UpdateVertexBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 64, initial.data(),
                                 0);
    struct Case
    {
        UInt32 offset, size;
        bool accepted;
    } cases[] = {{0, 64, true}, {60, 4, true}, {61, 4, false}, {65, 0, false}, {0xFFFFFFF0u, 0x20, false}};
    for (const Case& c : cases)
    {
        s_Errors.clear();
        UInt8* data = static_cast<UInt8*>(m_Client->BeginWriteVertices(buffer, c.offset, c.size));
        ASSERT_NE(data, nullptr);
        memset(data, 0xAB, c.size);
        m_Client->EndWriteVertices(buffer, c.size == 0 ? 1 : c.size);
        Sync();
        EXPECT_EQ(s_Errors.size(), c.accepted ? 0u : 1u) << c.offset << "+" << c.size;
        if (!c.accepted && !s_Errors.empty())
        {
            EXPECT_EQ(s_Errors[0], "Illegal offset/size in BeginWriteVertices()");
        }
    }
    const TestVertexBuffer* real =
        static_cast<const TestVertexBuffer*>(static_cast<ThreadedVertexBuffer*>(buffer)->real);
    EXPECT_EQ(real->data[63], 0xAB);
    m_Client->DeleteVertexBuffer(buffer);
}

TEST_F(GfxDeviceWorkerTest, DisplayListsNestFourDeepAndAFifthCallIsRefused)
{
    const Glintwork::ShaderPassContext& context = OpaqueRecord<Glintwork::ShaderPassContext>();
    std::vector<GfxDisplayList*> lists;
    for (int level = 0; level < 5; ++level)
    {
        ASSERT_TRUE(m_Client->BeginRecording());
        if (lists.empty())
            m_Client->SetWireframe(true);
        else
            lists.back()->Call(context);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(m_Client->EndRecording(&list, context));
        ASSERT_NE(list, nullptr);
        lists.push_back(list);
        Sync();
    }
    // Each list ran once when recorded; the fifth level was refused.
    EXPECT_EQ(Count("SetWireframe"), 4);
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_NE(s_Errors[0].find("nest deeper than 4"), std::string::npos);
    s_Errors.clear();
    // Releasing the owners' references while a replay is queued keeps the lists alive.
    lists[3]->Call(context);
    for (GfxDisplayList* list : lists)
        list->Release();
    Sync();
    EXPECT_EQ(Count("SetWireframe"), 5);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(GfxDeviceWorkerTest, AnUploadInsideARecordingRunsOnceButGivesNoList)
{
    const Glintwork::ShaderPassContext& context = OpaqueRecord<Glintwork::ShaderPassContext>();
    const UInt8 pixels[16] = {};
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetWireframe(true);
    m_Client->UploadTexture2D(TextureID(), (TextureDimension)2, pixels, 16, 2, 2, (TextureFormat)4, 1, 0,
                              (TextureUsageMode)0, (TextureColorSpace)0);
    GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(&m_Real);
    EXPECT_FALSE(m_Client->EndRecording(&list, context));
    EXPECT_EQ(list, nullptr);
    Sync();
    EXPECT_EQ(Count("SetWireframe"), 1);
    EXPECT_EQ(Count("UploadTexture2D"), 1);
}

TEST_F(GfxDeviceWorkerTest, ReplayedFogAndColourFollowTheirProperties)
{
    static Vector4f s_Color;
    static float s_Density;
    s_Color = Vector4f(0.25f, 0.5f, 0.75f, 1.0f);
    s_Density = 0.5f;
    GfxDeviceServiceHooks hooks = {};
    hooks.getVector = [](const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                         Glintwork::PropertyLocation& location) -> const Vector4f*
    {
        location = Glintwork::kPropertyLocationGlobal;
        return &s_Color;
    };
    hooks.getFloat = [](const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                        Glintwork::PropertyLocation& location) -> const float*
    {
        location = Glintwork::kPropertyLocationGlobal;
        return &s_Density;
    };
    SetGfxDeviceServiceHooks(&hooks);
    const Glintwork::ShaderPassContext& context = OpaqueRecord<Glintwork::ShaderPassContext>();
    Glintwork::FloatVal density;
    density.name.index = 1;
    density.val = 0.0f;
    Glintwork::FloatVal fixed;
    fixed.name.index = -1;
    fixed.val = 2.0f;
    Glintwork::VectorVal color = {};
    color.name.index = 2;

    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->RecordEnableFFFog((FogMode)3, fixed, fixed, density, color, nullptr, context);
    m_Client->RecordSetFFColor(color, nullptr, context);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list, context));
    ASSERT_NE(list, nullptr);
    Sync();
    EXPECT_EQ(m_Real->lastFog.color[2], 0.75f);
    EXPECT_EQ(m_Real->lastFog.density, 0.5f);

    s_Color = Vector4f(1.0f, 0.0f, 0.5f, 1.0f);
    s_Density = 0.125f;
    list->Call(context);
    // The client's mirror follows at once, the device once the worker has replayed.
    EXPECT_EQ(m_Client->GetFogParams().color[0], 1.0f);
    EXPECT_EQ(m_Client->GetFogParams().density, 0.125f);
    Sync();
    EXPECT_EQ(m_Real->lastFog.mode, 3);
    EXPECT_EQ(m_Real->lastFog.color[0], 1.0f);
    EXPECT_EQ(m_Real->lastFog.color[2], 0.5f);
    EXPECT_EQ(m_Real->lastFog.start, 2.0f);
    EXPECT_EQ(m_Real->lastFog.density, 0.125f);
    EXPECT_EQ(m_Real->lastColor.r, 1.0f);
    EXPECT_EQ(m_Real->lastColor.b, 0.5f);
    list->Release();
    SetGfxDeviceServiceHooks(nullptr);
}

TEST_F(GfxDeviceWorkerTest, ARecordingWhoseBufferCannotGrowGivesNoList)
{
    const Glintwork::ShaderPassContext& context = OpaqueRecord<Glintwork::ShaderPassContext>();
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetWireframe(true);
    EXPECT_EQ(m_Client->GetCommandQueue()->GetWriteDataPointer(0x80000000u, 4), nullptr);
    GfxDisplayList* list = nullptr;
    EXPECT_FALSE(m_Client->EndRecording(&list, context));
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(m_Client->IsSerializing());
    // The next recording starts afresh.
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetWireframe(true);
    EXPECT_TRUE(m_Client->EndRecording(&list, context));
    ASSERT_NE(list, nullptr);
    list->Release();
    Sync();
    EXPECT_EQ(Count("SetWireframe"), 1);
}

TEST_F(GfxDeviceWorkerTest, TargetsAreCheckedAndTheirContentsTrackedWhileStatisticsCollect)
{
    RenderSurfaceHandle color = m_Client->CreateRenderColorSurface(TextureID(), 512, 512, 1, 1,
                                                                   (TextureDimension)2, kRTFormatARGB32, 0);
    RenderSurfaceHandle depth =
        m_Client->CreateRenderDepthSurface(TextureID(), 256, 256, 1, (TextureDimension)2, kDepthFormat24, 0);
    GfxRenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    m_Client->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0); // not collecting: nothing tracked
    m_Client->SetRenderTargets(setup);
    EXPECT_EQ(s_Errors, (std::vector<std::string>{"Dimensions of color surface does not match dimensions of "
                                                  "depth surface"}));
    EXPECT_EQ(m_Client->GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(m_Client->GetActiveRenderDepthSurface(), depth);
    m_Client->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(ToClientSurface(color)->contents, kSurfaceContentsNone);

    m_Client->BeginFrameStats();
    m_Client->Clear(2, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(ToClientSurface(color)->contents, kSurfaceContentsNone);
    EXPECT_EQ(ToClientSurface(depth)->contents, kSurfaceContentsCleared);
    m_Client->BeforeDrawCall();
    EXPECT_EQ(ToClientSurface(color)->contents, kSurfaceContentsDrawn);
    GfxRenderTargetSetup back;
    back.color[0] = m_Client->GetBackBufferColorSurface();
    back.depth = m_Client->GetBackBufferDepthSurface();
    m_Client->SetRenderTargets(back);
    EXPECT_EQ(ToClientSurface(color)->contents, kSurfaceContentsKept);
    EXPECT_EQ(ToClientSurface(depth)->contents, kSurfaceContentsKept);
    m_Client->EndFrameStats();

    m_Client->DestroyRenderSurface(color);
    m_Client->DestroyRenderSurface(depth);
    EXPECT_FALSE(color.IsValid());
    m_Client->DestroyRenderSurface(depth); // empty: nothing
    Sync();
    EXPECT_EQ(Count("DestroyRenderSurface"), 2);
    EXPECT_EQ(s_Errors.size(), 1u);
}

TEST_F(GfxDeviceWorkerTest, DynamicChunksAreStreamedIntoTheRealBuffer)
{
    DynamicVBO& vbo = m_Client->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(8, 100, 6, kPrimitiveTriangles, &vertices, &indices));
    for (int i = 0; i < 8 * 3; ++i)
        static_cast<UInt8*>(vertices)[i] = (UInt8)(i + 1);
    const UInt16 triangle[3] = {0, 1, 2};
    memcpy(indices, triangle, sizeof(triangle));
    vbo.ReleaseChunk(3, 3);
    ChannelAssigns channels;
    vbo.DrawChunk(channels, nullptr);
    Sync();
    TestDynamicVBO& real = m_Real->GetTestDynamicVBO();
    EXPECT_EQ(real.stride, 8u);
    EXPECT_EQ(real.releasedVertices, 3u);
    EXPECT_EQ(real.releasedIndices, 3u);
    EXPECT_EQ(real.vertices[23], 24);
    EXPECT_EQ(real.indices[2], 2);
    EXPECT_EQ(real.draws, 1);
}

TEST_F(GfxDeviceWorkerTest, PresentsWithoutAFrameBetweenThemLeaveOneSignalToWaitFor)
{
    m_Client->PresentFrame();
    m_Client->PresentFrame();
    m_Client->BeginFrame(); // waits for exactly one signal
    m_Client->EndFrame();
    m_Client->BeginFrame();
    m_Client->EndFrame();
    Sync();
    EXPECT_TRUE(m_Client->GetWorker()->DidPresentFrame(2));
    EXPECT_EQ(Count("PresentFrame"), 2);
    EXPECT_EQ(Count("BeginFrame"), 2);
}

TEST_F(GfxDeviceWorkerTest, UploadsArriveWholeInEveryForm)
{
    struct Case
    {
        int size;       // bytes of face data
        unsigned flags; // upload flags: bit 0 by pointer
    } cases[] = {{6, 0}, {4194304, 0}, {5242880, 0}, {5242880, kGfxUploadByPointer}};
    for (const Case& c : cases)
    {
        std::vector<UInt8> data((size_t)c.size);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (UInt8)(i * 13 + i / 4096);
        m_Client->UploadTextureCube(TextureID(), data.data(), c.size, c.size / 6, 16, (TextureFormat)4, 1,
                                    c.flags, (TextureColorSpace)0);
        Sync();
        EXPECT_TRUE(m_Real->uploaded == data) << c.size;
        if (c.flags & kGfxUploadByPointer)
        {
            EXPECT_EQ(m_Real->uploadedFrom, data.data());
        }
    }
}

TEST_F(GfxDeviceWorkerTest, ProgramsAreMadeOnTheWorkerAndHandedBack)
{
    const std::string source = "void main() {}";
    GpuProgram* program = m_Client->CreateGpuProgram(source, OpaqueRecord<CreateGpuProgramOutput>());
    EXPECT_EQ(m_Real->programSource, source);
    EXPECT_EQ(program, reinterpret_cast<GpuProgram*>(&m_Real->programSource));
}

TEST_F(GfxDeviceWorkerTest, TheWorkerThreadIsNamed)
{
    // Linux keeps the first 15 characters of a thread's name.
    bool found = false;
    DIR* tasks = opendir("/proc/self/task");
    ASSERT_NE(tasks, nullptr);
    while (dirent* entry = readdir(tasks))
    {
        std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
        if (FILE* file = fopen(path.c_str(), "r"))
        {
            char name[32] = {};
            if (fgets(name, sizeof(name), file) != nullptr && strncmp(name, "OrvexGfxDeviceW", 15) == 0)
                found = true;
            fclose(file);
        }
    }
    closedir(tasks);
    EXPECT_TRUE(found);
}
} // namespace
