// A recorded list of 10,000 state calls as a frame makes them, per draw the blend, depth,
// stencil and raster objects and the world matrix, with a viewport every 50 draws; 90% of the
// calls repeat the state already set. Played through the OpenGL device and, in the same
// iterations, as the raw OpenGL calls each would make unfiltered. "ratio" is the device's time
// over the raw calls' (goal: at most 0.5). World matrices and viewports reach OpenGL every time
// on both sides.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/BatchTransforms.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgram.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengl/GLBuffer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/VertexUtility.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/GfxDevice/BatchTestRenderer.h"
#include "Benchmarks/GfxDeviceGL/PretransformedBatches.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <random>
#include <vector>

void InstallMeshClass();

namespace
{
typedef std::chrono::steady_clock Clock;

double Over(Clock::duration a, Clock::duration b)
{
    return b.count() > 0 ? (double)a.count() / (double)b.count() : 0.0;
}

// Runs the sides one after another in each iteration and returns each side's total; between
// iterations whatever "after" does is not timed.
template <class After, class... Sides>
std::array<Clock::duration, sizeof...(Sides)> TimeInTurns(benchmark::State& state, After after, Sides... sides)
{
    std::array<Clock::duration, sizeof...(Sides)> totals{};
    for (auto _ : state)
    {
        size_t side = 0;
        Clock::time_point last = Clock::now();
        const auto run = [&](auto& work)
        {
            work();
            const Clock::time_point now = Clock::now();
            totals[side++] += now - last;
            last = now;
        };
        (run(sides), ...);
        after();
    }
    return totals;
}

// Runs ours and the reference in the same iterations and reports ours over the reference as
// "ratio"; between runs whatever "after" does is not timed.
template <class Ours, class Reference, class After>
void TimeSideBySide(benchmark::State& state, Ours ours, Reference reference, After after)
{
    const auto totals = TimeInTurns(state, after, ours, reference);
    state.counters["ratio"] = Over(totals[0], totals[1]);
}

// The same with a third side after the two, a floor of ours: also reports the floor over the
// reference as "floor" and ours over the floor as "overFloor".
template <class Ours, class Reference, class Floor, class After>
void TimeSideBySideWithFloor(benchmark::State& state, Ours ours, Reference reference, Floor floor, After after)
{
    const auto totals = TimeInTurns(state, after, ours, reference, floor);
    state.counters["ratio"] = Over(totals[0], totals[1]);
    state.counters["floor"] = Over(totals[2], totals[1]);
    state.counters["overFloor"] = Over(totals[0], totals[2]);
}

enum Kind
{
    kBlend,
    kDepth,
    kStencil,
    kRaster,
    kWorld,
    kViewport,
    kKindCount
};
const int kVariants = 4;

struct Call
{
    Kind kind;
    int variant;
};

struct Fixture
{
    GfxDeviceGL* device = nullptr;
    std::vector<Call> calls;
    GfxBlendState blend[kVariants];
    GfxDepthState depth[kVariants];
    GfxStencilState stencil[kVariants];
    GfxRasterState raster[kVariants];
    DeviceBlendState* blendObjects[kVariants];
    DeviceDepthState* depthObjects[kVariants];
    DeviceStencilState* stencilObjects[kVariants];
    DeviceRasterState* rasterObjects[kVariants];
    Matrix4x4f world[kVariants];
    RectT<int> viewport[kVariants];
};

Fixture& GetFixture()
{
    static Fixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    fixture = new Fixture;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    fixture->device = CreateGLGfxDevice();
    if (fixture->device == nullptr)
        abort();
    SetGfxDevice(fixture->device);
    Fixture& f = *fixture;
    for (int i = 0; i < kVariants; ++i)
    {
        memset(&f.blend[i], 0, sizeof(f.blend[i]));
        f.blend[i].renderTargetWriteMask = 15;
        f.blend[i].srcBlend = f.blend[i].srcBlendAlpha = (UInt8)(i == 0 ? 1 : 5);
        f.blend[i].dstBlend = f.blend[i].dstBlendAlpha = (UInt8)(i == 0 ? 0 : 10 - i);
        f.blend[i].blendOp = f.blend[i].blendOpAlpha = (UInt8)(i % 2);
        memset(&f.depth[i], 0, sizeof(f.depth[i]));
        f.depth[i].depthWrite = i % 2 == 0;
        f.depth[i].depthFunc = (UInt8)(2 + i);
        memset(&f.stencil[i], 0, sizeof(f.stencil[i]));
        f.stencil[i].stencilEnable = i != 0;
        f.stencil[i].readMask = f.stencil[i].writeMask = 255;
        f.stencil[i].stencilFuncFront = f.stencil[i].stencilFuncBack = (UInt8)(8 - i);
        f.stencil[i].stencilPassOpFront = f.stencil[i].stencilPassOpBack = (UInt8)i;
        memset(&f.raster[i], 0, sizeof(f.raster[i]));
        f.raster[i].cullMode = i % 3;
        f.raster[i].depthBias = i;
        f.blendObjects[i] = f.device->CreateBlendState(f.blend[i]);
        f.depthObjects[i] = f.device->CreateDepthState(f.depth[i]);
        f.stencilObjects[i] = f.device->CreateStencilState(f.stencil[i]);
        f.rasterObjects[i] = f.device->CreateRasterState(f.raster[i]);
        f.world[i] = Matrix4x4f::CreateIdentity();
        f.world[i].Get(0, 3) = (float)i;
        f.viewport[i] = RectT<int>(0, 0, 64 + i, 64);
    }
    std::mt19937 random(12345);
    int current[kKindCount] = {};
    f.calls.reserve(10000);
    for (int draw = 0; f.calls.size() < 10000; ++draw)
        for (int k = 0; k < kKindCount && f.calls.size() < 10000; ++k)
        {
            const Kind kind = (Kind)k;
            if (kind == kViewport && draw % 50 != 0)
                continue;
            if (random() % 10 == 0)
                current[kind] = (current[kind] + 1 + (int)(random() % (kVariants - 1))) % kVariants;
            f.calls.push_back(Call{kind, current[kind]});
        }
    return f;
}

void PlayThroughDevice(Fixture& f)
{
    GfxDeviceGL& device = *f.device;
    for (const Call& call : f.calls)
    {
        switch (call.kind)
        {
        case kBlend:
            device.SetBlendState(f.blendObjects[call.variant], 0.0f);
            break;
        case kDepth:
            device.SetDepthState(f.depthObjects[call.variant]);
            break;
        case kStencil:
            device.SetStencilState(f.stencilObjects[call.variant], 1);
            break;
        case kRaster:
            device.SetRasterState(f.rasterObjects[call.variant]);
            break;
        case kWorld:
            device.SetWorldMatrix(f.world[call.variant]);
            break;
        case kViewport:
            device.SetViewport(f.viewport[call.variant]);
            break;
        case kKindCount:
            break;
        }
    }
}

// The calls each request makes when nothing is filtered.
void PlayRaw(Fixture& f)
{
    const Matrix4x4f view = Matrix4x4f::CreateIdentity();
    for (const Call& call : f.calls)
    {
        switch (call.kind)
        {
        case kBlend:
        {
            const GfxBlendState& b = f.blend[call.variant];
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            if (b.srcBlend == 1 && b.dstBlend == 0)
                glDisable(GL_BLEND);
            else
            {
                glBlendFuncSeparateEXT(kBlendModeGL[b.srcBlend], kBlendModeGL[b.dstBlend],
                                       kBlendModeGL[b.srcBlendAlpha], kBlendModeGL[b.dstBlendAlpha]);
                glBlendEquationSeparateEXT(kBlendFuncGL[b.blendOp], kBlendFuncGL[b.blendOpAlpha]);
                glEnable(GL_BLEND);
            }
            glDisable(GL_ALPHA_TEST);
            break;
        }
        case kDepth:
        {
            const GfxDepthState& d = f.depth[call.variant];
            glDepthFunc(kCmpFuncGL[d.depthFunc]);
            glEnable(GL_DEPTH_TEST);
            glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
            break;
        }
        case kStencil:
        {
            const GfxStencilState& s = f.stencil[call.variant];
            if (s.stencilEnable)
                glEnable(GL_STENCIL_TEST);
            else
                glDisable(GL_STENCIL_TEST);
            glStencilFuncSeparate(GL_FRONT, kCmpFuncGL[s.stencilFuncFront], 1, s.readMask);
            glStencilOpSeparate(GL_FRONT, kStencilOpGL[s.stencilFailOpFront],
                                kStencilOpGL[s.stencilZFailOpFront], kStencilOpGL[s.stencilPassOpFront]);
            glStencilFuncSeparate(GL_BACK, kCmpFuncGL[s.stencilFuncBack], 1, s.readMask);
            glStencilOpSeparate(GL_BACK, kStencilOpGL[s.stencilFailOpBack],
                                kStencilOpGL[s.stencilZFailOpBack], kStencilOpGL[s.stencilPassOpBack]);
            glStencilMask(s.writeMask);
            break;
        }
        case kRaster:
        {
            const GfxRasterState& r = f.raster[call.variant];
            if (r.cullMode == 0)
                glDisable(GL_CULL_FACE);
            else
            {
                glCullFace(r.cullMode == 2 ? GL_BACK : GL_FRONT);
                glEnable(GL_CULL_FACE);
            }
            glPolygonOffset(r.slopeScaledDepthBias, (float)r.depthBias);
            if (r.depthBias != 0 || r.slopeScaledDepthBias != 0.0f)
                glEnable(GL_POLYGON_OFFSET_FILL);
            else
                glDisable(GL_POLYGON_OFFSET_FILL);
            break;
        }
        case kWorld:
            glLoadMatrixf(view.GetPtr());
            glMultMatrixf(f.world[call.variant].GetPtr());
            break;
        case kViewport:
        {
            const RectT<int>& v = f.viewport[call.variant];
            glViewport(v.x, v.y, v.width, v.height);
            break;
        }
        case kKindCount:
            break;
        }
    }
}

// Both in the same iterations (registered first, so the CSV header has its column).
void BM_DeviceStateCallsOverRawGL(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    // The raw calls leave OpenGL out of step with the device's mirror.
    TimeSideBySide(
        state, [&] { PlayThroughDevice(fixture); }, [&] { PlayRaw(fixture); },
        [&] { fixture.device->InvalidateState(); });
}
BENCHMARK(BM_DeviceStateCallsOverRawGL);

void BM_DeviceStateCalls(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
        PlayThroughDevice(fixture);
    state.SetItemsProcessed(state.iterations() * (int64_t)fixture.calls.size());
}
BENCHMARK(BM_DeviceStateCalls);

void BM_RawGLStateCalls(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
        PlayRaw(fixture);
    state.SetItemsProcessed(state.iterations() * (int64_t)fixture.calls.size());
}
BENCHMARK(BM_RawGLStateCalls);

// A program with 20 vec4 uniforms and 10 value buffers played in turn: from one buffer to the
// next 4 uniforms change and 16 (80%) stay, the cycle closing the same way. Through the
// program's ApplyGpuProgram (its uniform cache) beside raw glUniform4fvARB of all 20 values, in
// the same iterations; "ratio" is ours over raw (goal: at most 0.5).
const int kUniformCount = 20;
const int kUniformBuffers = 10;

struct UniformFixture
{
    CreateGpuProgramOutput output;
    GpuProgram* program = nullptr;
    std::vector<std::vector<UInt8>> buffers;
};

UniformFixture& GetUniformFixture()
{
    static UniformFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    GetFixture();
    fixture = new UniformFixture;
    std::string text =
        "!!GLSL#ifdef VERTEX\nvoid main() { gl_Position = gl_Vertex; }\n#endif\n#ifdef FRAGMENT\n";
    std::string sum = "vec4(0.0)";
    for (int i = 0; i < kUniformCount; ++i)
    {
        text += "uniform vec4 _BenchUniform" + std::to_string(i) + ";\n";
        sum += " + _BenchUniform" + std::to_string(i);
    }
    text += "void main() { gl_FragColor = " + sum + "; }\n#endif\n";
    fixture->program = GetGfxDevice().CreateGpuProgram(text, fixture->output);
    if (fixture->program == nullptr || !fixture->program->IsSupported() ||
        (int)fixture->output.GetParams()->GetValueParams().size() != kUniformCount)
        abort();
    glUseProgramObjectARB(static_cast<GlslGpuProgram*>(fixture->program)->GetGLProgram());
    // Uniform j belongs to group j / 4; group g changes on draws k with k % 5 == g and toggles
    // between two values.
    for (int k = 0; k < kUniformBuffers; ++k)
    {
        std::vector<UInt8> buffer((size_t)kUniformCount * 16);
        for (int j = 0; j < kUniformCount; ++j)
        {
            const int group = j / 4;
            const float value = (float)(j * 10 + ((k + 5 - group) / 5) % 2);
            const float words[4] = {value, value + 0.25f, value + 0.5f, value + 0.75f};
            memcpy(buffer.data() + j * 16, words, 16);
        }
        fixture->buffers.push_back(buffer);
    }
    return *fixture;
}

void ApplyThroughCache(UniformFixture& f)
{
    const GpuProgramParameters& params = *f.output.GetParams();
    for (const std::vector<UInt8>& buffer : f.buffers)
        f.program->ApplyGpuProgram(params, buffer.data());
}

void ApplyRaw(UniformFixture& f)
{
    const GpuProgramParameters::ValueParameterArray& values = f.output.GetParams()->GetValueParams();
    for (const std::vector<UInt8>& buffer : f.buffers)
        for (int j = 0; j < kUniformCount; ++j)
            glUniform4fvARB(values[j].m_Index, 1, reinterpret_cast<const float*>(buffer.data() + j * 16));
}

void BM_UniformUploadOverRawGL(benchmark::State& state)
{
    UniformFixture& fixture = GetUniformFixture();
    TimeSideBySide(
        state, [&] { ApplyThroughCache(fixture); }, [&] { ApplyRaw(fixture); }, [] {});
}
BENCHMARK(BM_UniformUploadOverRawGL);
} // namespace

// The capability summary would land in the benchmark's own output.
bool SilenceConsole(LogType, const char*, va_list)
{
    return false;
}

// 10^5 triangle vertices through the device's immediate mode (DrawImmediate: 88-byte vertices,
// drawn every 768) beside the same vertices written straight into GenericDynamicVBO chunks of
// 768, attribute by attribute, with the same draws, in the same iterations; "ratio" is immediate over direct
// (goal: at most 1.3). The triangles are degenerate, so the rasteriser does little on both sides.
// Beside both, the floor of the immediate calls: the work they must do written plainly (a virtual
// call per attribute and per vertex, as the device's are, since a threaded device overrides them;
// the attributes kept in a cache-line-aligned current vertex and copied into the chunk at each
// vertex in the pieces they were stored in, as the device does); "floor" is that over direct and
// "overFloor" immediate over it.
const int kImmediateVertices = 100000;

struct ImmediateFixture
{
    std::vector<DrawImmediate::ImmediateVert> vertices;
    ChannelAssigns channels;
    VertexDeclaration* declaration = nullptr;
};

ImmediateFixture& GetImmediateFixture()
{
    static ImmediateFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    GetFixture();
    fixture = new ImmediateFixture;
    fixture->vertices.resize(kImmediateVertices);
    for (int i = 0; i < kImmediateVertices; ++i)
    {
        DrawImmediate::ImmediateVert& v = fixture->vertices[i];
        memset(static_cast<void*>(&v), 0, sizeof(v));
        v.vertex = Vector3f((float)(i % 3) * 1e-6f, 0.0f, 0.0f);
        v.normal = Vector3f(0.0f, 0.0f, 1.0f);
        v.color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
        for (Vector3f& t : v.texCoords)
            t = Vector3f(0.5f, 0.5f, 0.0f);
    }
    fixture->channels.Bind(kShaderChannelVertex, 0);
    fixture->channels.Bind(kShaderChannelColor, 1);
    fixture->channels.Bind(kShaderChannelNormal, 2);
    for (int unit = 0; unit < 4; ++unit)
        fixture->channels.Bind((ShaderChannel)(kShaderChannelTexCoord0 + unit), 4 + unit);
    VertexChannelsInfo info;
    memset(&info, 0, sizeof(info));
    const UInt8 offsets[7] = {0, 12, 24, 40, 52, 64, 76};
    const UInt8 dimensions[7] = {3, 3, 4, 3, 3, 3, 3};
    for (int c = 0; c < 7; ++c)
    {
        info.channels[c].offset = offsets[c];
        info.channels[c].format = kChannelFormatFloat;
        info.channels[c].dimension = dimensions[c];
    }
    fixture->declaration = GetGfxDevice().GetVertexDeclaration(info);
    return *fixture;
}

void DrawThroughImmediate(ImmediateFixture& f)
{
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    for (const DrawImmediate::ImmediateVert& v : f.vertices)
    {
        device.ImmediateNormal(v.normal.x, v.normal.y, v.normal.z);
        device.ImmediateColor(v.color.r, v.color.g, v.color.b, v.color.a);
        device.ImmediateTexCoordAll(v.texCoords[0].x, v.texCoords[0].y, v.texCoords[0].z);
        device.ImmediateVertex(v.vertex.x, v.vertex.y, v.vertex.z);
    }
    device.ImmediateEnd();
}

void DrawThroughChunks(ImmediateFixture& f)
{
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    const int stride = (int)sizeof(DrawImmediate::ImmediateVert);
    for (int first = 0; first < kImmediateVertices; first += DrawImmediate::kMaxVertices)
    {
        const int count = std::min<int>(DrawImmediate::kMaxVertices, kImmediateVertices - first);
        void* vertices = nullptr;
        void* indices = nullptr;
        if (!vbo.GetChunk(stride, DrawImmediate::kMaxVertices, 0, kPrimitiveTriangles, &vertices, &indices))
            abort();
        // Written as a caller fills a chunk itself: vertex by vertex, attribute by attribute.
        DrawImmediate::ImmediateVert* out = static_cast<DrawImmediate::ImmediateVert*>(vertices);
        for (int i = 0; i < count; ++i)
        {
            const DrawImmediate::ImmediateVert& v = f.vertices[first + i];
            out[i].vertex = v.vertex;
            out[i].normal = v.normal;
            out[i].color = v.color;
            for (Vector3f& t : out[i].texCoords)
                t = v.texCoords[0];
        }
        vbo.ReleaseChunk(count, 0);
        vbo.DrawChunk(f.channels, f.declaration);
    }
}

// Its calls stay virtual as the device's do: the loop below is built without speculative
// devirtualisation, which would otherwise inline the one override the compiler sees.
class PlainImmediateCalls
{
  public:
    virtual ~PlainImmediateCalls() = default;
    virtual void Normal(float x, float y, float z) { m_Current.normal = Vector3f(x, y, z); }
    virtual void Color(float r, float g, float b, float a) { m_Current.color = ColorRGBAf(r, g, b, a); }
    // Stored in the pieces Vertex reads back, as the device's are.
    virtual void TexCoordAll(float x, float y, float z)
    {
        float* d = &m_Current.texCoords[0].x;
        _mm_storel_pi(reinterpret_cast<__m64*>(d), _mm_setr_ps(x, y, 0.0f, 0.0f));
        _mm_storeu_ps(d + 2, _mm_setr_ps(z, x, y, z));
        _mm_storeu_ps(d + 6, _mm_setr_ps(x, y, z, x));
        _mm_storel_pi(reinterpret_cast<__m64*>(d + 10), _mm_setr_ps(y, z, 0.0f, 0.0f));
    }
    virtual void Vertex(float x, float y, float z)
    {
        if (m_Write == nullptr)
            return;
        DrawImmediate::ImmediateVert& dest = m_Write[m_Count++];
        dest.vertex = Vector3f(x, y, z);
        dest.normal = m_Current.normal;
        dest.color = m_Current.color;
        UInt8* d = reinterpret_cast<UInt8*>(dest.texCoords);
        const UInt8* t = reinterpret_cast<const UInt8*>(m_Current.texCoords);
        memcpy(d, t, 8);
        memcpy(d + 8, t + 8, 16);
        memcpy(d + 24, t + 24, 16);
        memcpy(d + 40, t + 40, 8);
        if (m_Count == DrawImmediate::kMaxVertices)
        {
            Flush();
            Open();
        }
    }
    void Begin(const ChannelAssigns& channels, VertexDeclaration* declaration)
    {
        m_Channels = &channels;
        m_Declaration = declaration;
        Open();
    }
    void End() { Flush(); }

  private:
    void Open()
    {
        void* vertices = nullptr;
        void* indices = nullptr;
        m_Count = 0;
        if (!GetGfxDevice().GetDynamicVBO().GetChunk((unsigned)sizeof(DrawImmediate::ImmediateVert),
                                                     DrawImmediate::kMaxVertices, 0, kPrimitiveTriangles,
                                                     &vertices, &indices))
            abort();
        m_Write = static_cast<DrawImmediate::ImmediateVert*>(vertices);
    }
    void Flush()
    {
        DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
        vbo.ReleaseChunk((unsigned)m_Count, 0);
        if (m_Count >= 3)
            vbo.DrawChunk(*m_Channels, m_Declaration);
        m_Write = nullptr;
    }

    // Cache-line aligned as the device's is: no piece read back spans two lines.
    alignas(64) DrawImmediate::ImmediateVert m_Current = {};
    DrawImmediate::ImmediateVert* m_Write = nullptr;
    int m_Count = 0;
    const ChannelAssigns* m_Channels = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
};

__attribute__((optimize("no-devirtualize-speculatively"))) void
DrawThroughPlainCalls(ImmediateFixture& f, PlainImmediateCalls& calls)
{
    calls.Begin(f.channels, f.declaration);
    for (const DrawImmediate::ImmediateVert& v : f.vertices)
    {
        calls.Normal(v.normal.x, v.normal.y, v.normal.z);
        calls.Color(v.color.r, v.color.g, v.color.b, v.color.a);
        calls.TexCoordAll(v.texCoords[0].x, v.texCoords[0].y, v.texCoords[0].z);
        calls.Vertex(v.vertex.x, v.vertex.y, v.vertex.z);
    }
    calls.End();
}

void BM_DrawImmediateOverDirectChunks(benchmark::State& state)
{
    ImmediateFixture& fixture = GetImmediateFixture();
    PlainImmediateCalls* calls = new PlainImmediateCalls;
    benchmark::DoNotOptimize(calls);
    // The first draws of a layout compile the driver's vertex code: not part of any side.
    DrawThroughImmediate(fixture);
    DrawThroughChunks(fixture);
    DrawThroughPlainCalls(fixture, *calls);
    glFinish();
    TimeSideBySideWithFloor(
        state,
        [&]
        {
            DrawThroughImmediate(fixture);
            glFinish();
        },
        [&]
        {
            DrawThroughChunks(fixture);
            glFinish();
        },
        [&]
        {
            DrawThroughPlainCalls(fixture, *calls);
            glFinish();
        },
        [] {});
    delete calls;
}
BENCHMARK(BM_DrawImmediateOverDirectChunks)->Unit(benchmark::kMicrosecond);

// 1,000 meshes of 24 vertices (position and normal, 12 triangles each, a tiny box) rendered as one
// run through RenderMultipleMeshes with dynamic batching, beside the same meshes drawn one by one
// (world matrix, then DrawBuffers of the mesh's buffers), in the same iterations; "ratio" is
// batched over one by one (goal: at most 0.5).
const int kBatchMeshes = 1000;

struct BatchFixture
{
    std::vector<Mesh*> meshes;
    std::vector<BatchTestRenderer*> renderers;
    std::vector<BatchInstanceData> instances;
    std::vector<MeshBuffers> buffers;
    ChannelAssigns channels;
};

BatchFixture& GetBatchFixture()
{
    static BatchFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    GetFixture();
    fixture = new BatchFixture;
    const UInt32 channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);
    fixture->channels.Bind(kShaderChannelVertex, 0);
    fixture->channels.Bind(kShaderChannelNormal, 2);
    std::vector<float> vertices(24 * 6);
    for (int v = 0; v < 24; ++v)
    {
        const int face = v / 4, corner = v % 4;
        float* out = &vertices[(size_t)v * 6];
        out[0] = (float)(corner & 1) * 1e-3f;
        out[1] = (float)(corner >> 1) * 1e-3f;
        out[2] = (float)face * 1e-3f;
        out[3 + face % 3] = face < 3 ? 1.0f : -1.0f;
    }
    std::vector<UInt16> indices;
    for (int face = 0; face < 6; ++face)
        for (int i : {0, 1, 2, 2, 1, 3})
            indices.push_back((UInt16)(face * 4 + i));
    for (int m = 0; m < kBatchMeshes; ++m)
    {
        Mesh* mesh = ORVEX_NEW(Mesh, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
        mesh->ResizeVertices(24, channels);
        mesh->SetVertexData(vertices.data(), mesh->GetVertexData().GetStream(0).stride, 24, 0, 0);
        mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
        BatchTestRenderer* renderer = new BatchTestRenderer();
        renderer->m_Mesh = mesh;
        BatchInstanceData instance;
        instance.xform.SetTranslate(
            Vector3f((float)(m % 40) * 0.05f - 1.0f, (float)(m / 40) * 0.05f - 1.0f, 0.0f));
        instance.renderer = renderer;
        instance.subsetIndex = 0;
        instance.xformType = 0;
        MeshBuffers buffers;
        mesh->GetMeshBuffers(buffers, channels);
        fixture->meshes.push_back(mesh);
        fixture->renderers.push_back(renderer);
        fixture->instances.push_back(instance);
        fixture->buffers.push_back(buffers);
    }
    return *fixture;
}

void DrawBatched(BatchFixture& f)
{
    RenderMultipleMeshData data = {f.instances.data(), (int)f.instances.size(), true};
    RenderMultipleMeshes(data, f.channels);
}

void DrawOneByOne(BatchFixture& f)
{
    GfxDevice& device = GetGfxDevice();
    for (size_t i = 0; i < f.instances.size(); ++i)
    {
        const MeshBuffers& buffers = f.buffers[i];
        const DrawBuffersRange range = f.meshes[i]->GetSubMeshDrawBuffersRange(0, false);
        device.SetWorldMatrix(f.instances[i].xform);
        device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1,
                           buffers.vertexDecl, f.channels);
    }
}

void BM_DynamicBatchingOverOneByOne(benchmark::State& state)
{
    BatchFixture& fixture = GetBatchFixture();
    DrawBatched(fixture);
    DrawOneByOne(fixture);
    glFinish();
    TimeSideBySide(
        state,
        [&]
        {
            DrawBatched(fixture);
            glFinish();
        },
        [&]
        {
            DrawOneByOne(fixture);
            glFinish();
        },
        [] {});
}
BENCHMARK(BM_DynamicBatchingOverOneByOne)->Unit(benchmark::kMicrosecond);

PretransformedBatches& GetPretransformedBatches(BatchFixture& f)
{
    static PretransformedBatches* batches = nullptr;
    if (batches != nullptr)
        return *batches;
    batches = new PretransformedBatches;
    std::vector<Matrix4x4f> matrices;
    for (const BatchInstanceData& instance : f.instances)
        matrices.push_back(instance.xform);
    MakePretransformedBatches(*batches, f.meshes, matrices,
                              (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal),
                              f.buffers[0].vertexStreams[0].stride);
    return *batches;
}

void DrawPretransformed(BatchFixture& f, PretransformedBatches& batches)
{
    DrawPretransformedBatches(batches, f.buffers[0].vertexDecl, f.channels);
}

// The driver's share of the batched side (PretransformedBatches.h) beside the same one-by-one draws:
// "ratio" is the lowest the batching ratio above can reach on this driver.
void BM_PretransformedBatchesOverOneByOne(benchmark::State& state)
{
    BatchFixture& fixture = GetBatchFixture();
    PretransformedBatches& batches = GetPretransformedBatches(fixture);
    DrawPretransformed(fixture, batches);
    DrawOneByOne(fixture);
    glFinish();
    TimeSideBySide(
        state,
        [&]
        {
            DrawPretransformed(fixture, batches);
            glFinish();
        },
        [&]
        {
            DrawOneByOne(fixture);
            glFinish();
        },
        [] {});
}
BENCHMARK(BM_PretransformedBatchesOverOneByOne)->Unit(benchmark::kMicrosecond);

// The batching beside its fair peer: the same batches, pretransformed, drawn by plain OpenGL calls
// from system memory ("ratio": ours over theirs).
void BM_DynamicBatchingOverRawGL(benchmark::State& state)
{
    BatchFixture& fixture = GetBatchFixture();
    PretransformedBatches& batches = GetPretransformedBatches(fixture);
    DrawBatched(fixture);
    DrawPretransformedBatchesRawGL(batches, true);
    GetGfxDevice().InvalidateState();
    glFinish();
    TimeSideBySide(
        state,
        [&]
        {
            DrawBatched(fixture);
            glFinish();
        },
        [&]
        {
            DrawPretransformedBatchesRawGL(batches, true);
            glFinish();
        },
        [] { GetGfxDevice().InvalidateState(); });
}
BENCHMARK(BM_DynamicBatchingOverRawGL)->Unit(benchmark::kMicrosecond);

namespace
{
// 1,000 mesh renderers on game objects (24 vertices, position and normal) each drawn through
// MeshRenderer::Render, beside the same device buffers drawn with glDrawElements under the same
// (fixed-function) state: the difference is the mesh's upload check, the declaration look-up and
// the device's state and binding work.
const int kDrawnRenderers = 1000;

struct RendererDrawFixture
{
    std::vector<MeshRenderer*> renderers;
    std::vector<MeshBuffers> buffers;
    ChannelAssigns channels;
};

RendererDrawFixture& GetRendererDrawFixture()
{
    static RendererDrawFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    BatchFixture& batches = GetBatchFixture();
    fixture = new RendererDrawFixture;
    BaseObjectManager::StaticInitialize();
    InstallMeshClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
    const UInt32 channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);
    fixture->channels = batches.channels;
    for (int i = 0; i < kDrawnRenderers; ++i)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(43, 0, kMemBaseObject, kObjectCreationNormal));
        const Mesh& shape = *batches.meshes[(size_t)i];
        mesh->ResizeVertices(24, channels);
        mesh->SetVertexData(shape.GetVertexData().GetDataPtr(), mesh->GetVertexData().GetStream(0).stride, 24,
                            0, 0);
        mesh->SetIndices(shape.GetIndexBuffer16(), shape.GetTotalIndexCount(), 0, kPrimitiveTriangles);
        mesh->AwakeFromLoad(kAwakeFromLoadDefault);
        Orvex::GameObject& go = CreateGameObject("Drawn", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        static_cast<MeshFilter*>(go.QueryComponentImplementation(MeshFilter::GetClassIDStatic()))
            ->SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer* renderer =
            static_cast<MeshRenderer*>(go.QueryComponentImplementation(MeshRenderer::GetClassIDStatic()));
        renderer->SetMaterialCount(1);
        MeshBuffers buffers;
        mesh->GetMeshBuffers(buffers, channels);
        fixture->renderers.push_back(renderer);
        fixture->buffers.push_back(buffers);
    }
    return *fixture;
}

void DrawRenderers(RendererDrawFixture& f)
{
    for (MeshRenderer* renderer : f.renderers)
        renderer->Render(0, f.channels);
    glFinish();
}

void DrawRawGL(RendererDrawFixture& f)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    for (const MeshBuffers& buffers : f.buffers)
    {
        const GLsizei stride = (GLsizei)buffers.vertexStreams[0].stride;
        glBindBuffer(GL_ARRAY_BUFFER,
                     static_cast<VertexBufferGL*>(buffers.vertexStreams[0].buffer)->GetGLName());
        glVertexPointer(3, GL_FLOAT, stride, nullptr);
        glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(12));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<IndexBufferGL*>(buffers.indexBuffer)->GetGLName());
        glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
    }
    glFinish();
}

void BM_MeshRendererDrawOrvex(benchmark::State& state)
{
    RendererDrawFixture& fixture = GetRendererDrawFixture();
    GetFixture().device->InvalidateState();
    DrawRenderers(fixture);
    for (auto _ : state)
        DrawRenderers(fixture);
    state.SetItemsProcessed(state.iterations() * kDrawnRenderers);
}
BENCHMARK(BM_MeshRendererDrawOrvex)->Name("MeshRendererDraw/Orvex")->Unit(benchmark::kMicrosecond);

void BM_MeshRendererDrawRawGL(benchmark::State& state)
{
    RendererDrawFixture& fixture = GetRendererDrawFixture();
    // The device's own binding sets the same fixed-function state first.
    GetFixture().device->InvalidateState();
    DrawRenderers(fixture);
    DrawRawGL(fixture);
    for (auto _ : state)
        DrawRawGL(fixture);
    // The raw calls leave OpenGL out of step with the device's mirror.
    GetFixture().device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDrawnRenderers);
}
BENCHMARK(BM_MeshRendererDrawRawGL)->Name("MeshRendererDraw/RawGL")->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    // The driver allocates and frees a 64 KiB block per draw from the C heap. When that block
    // lands at a heap's top, its free can give the pages back and the next draw faults them in
    // again: frames up to ten times slower, from the heap layout alone. Keeping the main heap's
    // top stops that there. A thread in an arena of its own is not helped: such an arena is made
    // of 64 MiB heaps, and once its long-lived blocks fill the first, the frame's blocks go into
    // a later heap that is deleted whenever they are all freed, whatever the trim threshold, and
    // made (and faulted in) again by the next frame. So every thread is kept in the main heap,
    // set before the first benchmark starts a thread: a limit set later leaves the arenas already
    // made, and a new thread then takes one of them. (The render thread's frame was three times
    // slower after any other benchmark for that reason.)
    // ORVEX_BENCH_DEFAULT_MALLOC=1 leaves the C library's defaults.
    if (getenv("ORVEX_BENCH_DEFAULT_MALLOC") == nullptr)
    {
        mallopt(M_ARENA_MAX, 1);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    }
    SetLogEntryHandler(SilenceConsole);
    // The player installs the vertex utilities before any device work; without them dynamic
    // batching has no vertex transform and every batch falls back to one draw per renderer.
    InstallVertexUtilities();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
