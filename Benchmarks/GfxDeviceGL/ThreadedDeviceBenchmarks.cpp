// One frame of 5,000 device calls (per object: blend, depth, world matrix, viewport and a draw
// of a small triangle) through the direct OpenGL device and through the threaded client, in the
// same iterations. "mainThreadRatio" is the main thread's time for the threaded frame (writing
// its commands) over the direct frame's (goal: at most 0.5); "throughputRatio" is the direct
// frames' total time over the threaded frames' until the worker has drawn them (goal: at least
// 1.0 on two or more cores).

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace
{
typedef std::chrono::steady_clock Clock;

const int kObjects = 1000; // five calls each
const int kFrames = 8;

struct ColoredVertex
{
    float x, y, z;
    UInt8 rgba[4];
};

struct Scene
{
    VertexBuffer* triangle = nullptr;
    VertexDeclaration* declaration = nullptr;
    DeviceBlendState* blend[2] = {};
    DeviceDepthState* depth[2] = {};
    Matrix4x4f world[4];
    ChannelAssigns channels;
};

Scene MakeScene(GfxDevice& device)
{
    Scene scene;
    const ColoredVertex vertices[3] = {{-1.0f, -1.0f, 0.0f, {255, 0, 0, 255}},
                                       {-0.9f, -1.0f, 0.0f, {255, 0, 0, 255}},
                                       {-1.0f, -0.9f, 0.0f, {255, 0, 0, 255}}};
    scene.triangle = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(scene.triangle, kGfxBufferModeStatic, kGfxBufferLabelDefault, sizeof(vertices),
                              vertices, 0);
    VertexChannelsInfo info;
    memset(&info, 0, sizeof(info));
    info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    info.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 1};
    scene.declaration = device.GetVertexDeclaration(info);
    for (int i = 0; i < 2; ++i)
    {
        GfxBlendState blend = {};
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = blend.srcBlendAlpha = 1;
        blend.dstBlend = blend.dstBlendAlpha = (UInt8)i;
        scene.blend[i] = device.CreateBlendState(blend);
        GfxDepthState depth = {i == 0, (UInt8)(4 + i)};
        scene.depth[i] = device.CreateDepthState(depth);
    }
    for (int i = 0; i < 4; ++i)
    {
        scene.world[i] = Matrix4x4f::CreateIdentity();
        scene.world[i].Get(0, 3) = 0.1f * (float)i;
    }
    scene.channels.Bind(kShaderChannelVertex, 0);
    scene.channels.Bind(kShaderChannelColor, 1);
    return scene;
}

void Frame(GfxDevice& device, const Scene& scene)
{
    device.BeginFrame();
    device.Clear(7, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    const VertexStreamSource stream{scene.triangle, sizeof(ColoredVertex)};
    const DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 3};
    for (int i = 0; i < kObjects; ++i)
    {
        device.SetBlendState(scene.blend[i & 1], 0.0f);
        device.SetDepthState(scene.depth[(i >> 1) & 1]);
        device.SetWorldMatrix(scene.world[i & 3]);
        device.SetViewport(RectT<int>(0, 0, 64 + (i & 1), 64));
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, scene.declaration, scene.channels);
    }
    device.EndFrame();
    device.PresentFrame();
}

void Release(GfxDevice& device, Scene& scene)
{
    device.DeleteVertexBuffer(scene.triangle);
    scene.triangle = nullptr;
}

GfxDevice& StartDevice(bool threaded)
{
    MakeMasterGLContext();
    GfxDevice* device =
        CreateClientGfxDevice(kGfxRendererOpenGL, threaded ? kGfxCreateThreaded : kGfxCreateDirect);
    if (device == nullptr)
        abort();
    SetGfxDevice(device);
    const Matrix4x4f identity = Matrix4x4f::CreateIdentity();
    device->SetProjectionMatrix(identity);
    device->SetViewMatrix(identity);
    return *device;
}

void StopDevice()
{
    DestroyGfxDevice();
    DestroyMainContextGL();
    CleanupMasterContext();
    SetMainGraphicsContext(GraphicsContextHandle());
    gGraphicsCaps = GraphicsCaps();
    SetGfxThreadingMode(kGfxThreadingModeDirect);
}

void BM_ThreadedFrameOverDirect(benchmark::State& state)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    Clock::duration directTotal(0), threadedMain(0), threadedTotal(0);
    for (auto _ : state)
    {
        {
            GfxDevice& device = StartDevice(false);
            Scene scene = MakeScene(device);
            Frame(device, scene); // warm-up
            device.FinishRendering();
            const Clock::time_point start = Clock::now();
            for (int frame = 0; frame < kFrames; ++frame)
                Frame(device, scene);
            device.FinishRendering();
            directTotal += Clock::now() - start;
            Release(device, scene);
            StopDevice();
        }
        {
            GfxDevice& device = StartDevice(true);
            GfxDeviceClient& client = static_cast<GfxDeviceClient&>(device);
            Scene scene = MakeScene(device);
            Frame(device, scene);
            device.FinishRendering();
            const Clock::time_point start = Clock::now();
            for (int frame = 0; frame < kFrames; ++frame)
            {
                // The wait for the previous present is the render thread's time, not this one's.
                client.WaitForPendingPresent();
                const Clock::time_point frameStart = Clock::now();
                Frame(device, scene);
                threadedMain += Clock::now() - frameStart;
            }
            device.FinishRendering();
            threadedTotal += Clock::now() - start;
            Release(device, scene);
            StopDevice();
        }
    }
    state.counters["mainThreadRatio"] =
        directTotal.count() > 0 ? (double)threadedMain.count() / (double)directTotal.count() : 0.0;
    state.counters["throughputRatio"] =
        threadedTotal.count() > 0 ? (double)directTotal.count() / (double)threadedTotal.count() : 0.0;
}
BENCHMARK(BM_ThreadedFrameOverDirect)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace
