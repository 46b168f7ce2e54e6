// HaloRender3120: one draw of the halo manager's 3,120 halos (the most one chunk holds) for a
// camera into a 16 x 16 view on the OpenGL device, beside the same 21 vertices a halo written by
// a plain loop into the same dynamic chunk, drawn with the same pass. Goal: at most 1.2 times the
// plain loop.
//
// FlareRender64: the flare manager's draw of 64 visible flares of 8 elements sharing one texture
// (the visibility step included), beside the same chunks filled by a plain loop and drawn with
// the pass set once. Goal: at most 1.2 times the plain loop.

#include "Benchmarks/Cameras/CameraBenchmarkEngine.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// At 21 vertices each, 3,120 halos make 65,520 vertices; one more would make 65,541 and pass
// 65,536. The count also fills the fixture's 60 columns to exactly 52 rows.
const int kHalos = 3120;
const int kFlares = 64;
const int kElements = 8;

// The class of T has to be registered before this runs, so InitializeCameraBenchmarkEngine comes
// first; the result is dereferenced without a check. Nothing here destroys the object, which lets
// the fixtures hand out plain references.
template <class T> T& ProduceObject()
{
    return *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

// The device, the shaders found by name, a camera at the origin looking along +z into 16 x 16.
struct Scene
{
    Camera* camera = nullptr;
    Texture2D* texture = nullptr;
};

// The first call does the whole setup and later calls return the same scene. Each benchmark calls
// it ahead of its timing loop, so setup is not measured. The scene is never deleted, so nothing is
// torn down at exit.
Scene& GetScene()
{
    static Scene* scene = nullptr;
    if (scene != nullptr)
        return *scene;
    // The last argument, 0, keeps a value already set in the environment. Mesa reads these
    // variables while the context is made, so they have to be set before the device is created.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    GfxDeviceGL* device = CreateGLGfxDevice();
    if (device == nullptr)
        abort();
    SetGfxDevice(device);
    InitializeCameraBenchmarkEngine();
    Glintwork::InstallShaderDeviceHooks();
    if (Glintwork::g_SharedPassContext == nullptr)
        Glintwork::ShaderPassContextStaticInitialize();
    Glintwork::g_SharedPassContext->m_KeywordWordCount = 1;
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 16.0f, 16.0f));
    scene = new Scene;
    ScriptMapper& mapper = ProduceObject<ScriptMapper>();
    for (const char* text : {kBuiltinFlareShaderText, kBuiltinHaloShaderText})
    {
        Shader& shader = ProduceObject<Shader>();
        // The script goes in first because the name the shader is registered under on the next
        // line is read back from it.
        shader.SetScript(text);
        mapper.AddBuiltinShader(shader.GetScriptClassName(), PPtr<Shader>(&shader));
    }
    SetManagerPtrInContext(ManagerContext::kScriptMapper, &mapper);
    Orvex::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    // Component indices follow the order of the class names given to CreateGameObject: 0 is the
    // Transform, 1 the Camera.
    scene->camera = static_cast<Camera*>(&go.GetComponentAtIndex(1));
    scene->texture = &ProduceObject<Texture2D>();
    scene->texture->Reset();
    scene->texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 0);
    // 4 x 4 texels of 4 bytes are 64 bytes, all 255: opaque white everywhere. A change of size or
    // format has to change this count too.
    memset(scene->texture->GetRawImageData(), 255, 64);
    scene->texture->UpdateImageData();
    Glintwork::FastPropertyName falloff;
    falloff.Init("_HaloFalloff");
    // Set on the shared pass context, which both halo benchmarks draw with, so they sample the
    // same falloff texture.
    Glintwork::g_SharedPassContext->m_Properties.SetTexture(falloff, scene->texture);
    GetGfxDevice().SetViewport(RectT<int>(0, 0, 16, 16));
    GetGfxDevice().SetProjectionMatrix(scene->camera->GetProjectionMatrix());
    return *scene;
}

// Halos on a 60 x 52 grid 20 to 30 units ahead, some nearer than twice their size.
HaloManager& GetHaloManagerFixture()
{
    static HaloManager* manager = nullptr;
    if (manager != nullptr)
        return *manager;
    // Called for its side effects: the classes must be registered before the manager can be
    // produced.
    GetScene();
    manager = &ProduceObject<HaloManager>();
    for (int i = 0; i < kHalos; ++i)
    {
        const int handle = manager->AddHalo();
        // Column i % 60, row i / 60, depth stepping through seven values. Halo 0 is at (-9, -7.8,
        // 20); halo 3,119 is in column 59, row 51, at (8.7, 7.5, 26).
        const Vector3f position((float)(i % 60) * 0.3f - 9.0f, (float)(i / 60) * 0.3f - 7.8f,
                                20.0f + (float)(i % 7) * 1.5f);
        manager->UpdateHalo(handle, position, ColorRGBA32(10, 20, 30, 255), 0.2f + (float)(i % 5) * 2.0f, 1u);
    }
    return *manager;
}

void BM_HaloRender3120Orvex(benchmark::State& state)
{
    Scene& scene = GetScene();
    HaloManager& manager = GetHaloManagerFixture();
    CullResults results;
    // The current camera is shared state on the render manager: it is set around the loop and
    // cleared afterwards, so the next benchmark does not inherit it.
    GetRenderManager().SetCurrentCamera(scene.camera);
    for (auto _ : state)
    {
        manager.RenderRenderable(results, *Glintwork::g_SharedPassContext);
        // Waits until OpenGL has finished the draw, so the time covers the rendering and not just
        // the queuing of commands.
        glFinish();
    }
    GetRenderManager().SetCurrentCameraID(0);
    state.SetItemsProcessed(state.iterations() * kHalos);
}
BENCHMARK(BM_HaloRender3120Orvex)->Name("HaloRender3120/Orvex")->Unit(benchmark::kMicrosecond);

// The same strip, written straight: transform, depth test, fade, 21 vertices.
void BM_HaloRender3120PlainLoop(benchmark::State& state)
{
    Scene& scene = GetScene();
    HaloManager& manager = GetHaloManagerFixture();
    Orvex::Material* material = HaloManager::GetHaloMaterial();
    Shader* shader = material->GetShader();
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f& worldToCamera = scene.camera->GetWorldToCameraMatrix();
    const std::vector<HaloManager::Halo>& halos = manager.GetHalos();
    // A fan of eight triangles written as a strip: the centre, 0, alternates with the ring 1 to 8
    // and back to 1. Windows such as (1, 0, 2) and (2, 0, 3) are real triangles; those that repeat
    // an index have no area. The doubled 0 at both ends makes the triangles joining one halo to
    // the next vanish as well, so all halos fit in one strip.
    static const int kOrder[21] = {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 1, 0, 0};
    Matrix4x4f identity;
    identity.SetIdentity();
    for (auto _ : state)
    {
        DynamicVBO& vbo = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        // Room is reserved for every halo, since how many pass the depth test is not known yet. No
        // indices are asked for.
        if (!vbo.GetChunk(sizeof(FlareVertex), kHalos * 21, 0, kPrimitiveTriangleStrip, &vertices, &indices))
            abort();
        FlareVertex* out = static_cast<FlareVertex*>(vertices);
        int drawn = 0;
        for (const HaloManager::Halo& halo : halos)
        {
            const float s = halo.size;
            const Vector3f p = worldToCamera.MultiplyPoint3(halo.position);
            // Visible points have negative z in camera space, so this drops halos behind the
            // camera or nearer than their own size: with s = 2, a centre at z = -1.5 is skipped.
            if (p.z > -s)
                continue;
            ColorRGBA32 c = halo.color;
            if (p.z > -2.0f * s)
            {
                // Fades from full colour at distance 2s to almost nothing at s. k runs from 256
                // down to 1: with s = 2 and z = -3, 382.5 - 255 + 0.5 is 128, so k is 129 and a
                // red of 10 becomes 10 * 129 / 256 = 5. At k = 256 the colour is unchanged.
                const int k = (int)(-255.0f * p.z / s - 255.0f + 0.5f) + 1;
                c = ColorRGBA32((UInt8)(c.r * k / 256), (UInt8)(c.g * k / 256), (UInt8)(c.b * k / 256),
                                (UInt8)(c.a * k / 256));
            }
            // Vertex 0 is the centre, raised towards the camera by a third of the size, so the
            // halo is a shallow pyramid. The other eight go round the square from the middle of
            // the left edge, through the bottom left corner, with texture coordinates following x
            // and y.
            const FlareVertex v[9] = {
                {p.x, p.y, p.z + 0.333f * s, c, 0.5f, 0.5f}, {p.x - s, p.y, p.z, c, 0.0f, 0.5f},
                {p.x - s, p.y - s, p.z, c, 0.0f, 0.0f},      {p.x, p.y - s, p.z, c, 0.5f, 0.0f},
                {p.x + s, p.y - s, p.z, c, 1.0f, 0.0f},      {p.x + s, p.y, p.z, c, 1.0f, 0.5f},
                {p.x + s, p.y + s, p.z, c, 1.0f, 1.0f},      {p.x, p.y + s, p.z, c, 0.5f, 1.0f},
                {p.x - s, p.y + s, p.z, c, 0.0f, 1.0f}};
            for (int index : kOrder)
                *out++ = v[index];
            ++drawn;
        }
        // Skipped halos leave no gap, because the write pointer moves only for drawn ones; the
        // count released is therefore exactly what was written.
        vbo.ReleaseChunk((unsigned)(drawn * 21), 0);
        // The vertices are already in camera space, so the view matrix must not transform them
        // again.
        device.SetViewMatrix(identity);
        // The pass has to be set before the draw: it returns the channel assignments that
        // DrawChunk needs.
        const ChannelAssigns* channels = material->SetPassWithShader(
            0, shader, *Glintwork::g_SharedPassContext, shader->GetActiveSubShaderIndex());
        MeshVertexFormat* format = GetMeshVertexFormatManager().GetDefault(kFlareVertexChannels);
        vbo.DrawChunk(*channels, format->GetVertexDeclaration(device, kFlareVertexChannels));
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kHalos);
}
BENCHMARK(BM_HaloRender3120PlainLoop)->Name("HaloRender3120/PlainLoop")->Unit(benchmark::kMicrosecond);

// 64 flares of 8 elements on a ring around the view axis, all visible to the camera.
Flare& GetFlareFixture()
{
    static Flare* flare = nullptr;
    if (flare != nullptr)
        return *flare;
    Scene& scene = GetScene();
    flare = &ProduceObject<Flare>();
    flare->Reset();
    flare->SetTexture(scene.texture);
    flare->SetUseFog(false);
    flare->SetTextureLayout(1);
    // A copy, not a reference: the list is cleared on the next line. It serves as the template, so
    // colour and size stay as Reset left them for all eight elements.
    Flare::FlareElement element = flare->GetElements()[0];
    flare->GetElements().clear();
    for (int e = 0; e < kElements; ++e)
    {
        element.m_ImageIndex = (UInt32)e;
        // Positions run from 0 to 1.75: 0 is on the flare itself, 1 on the view axis, and anything
        // beyond lies on the opposite side.
        element.m_Position = (float)e * 0.25f;
        element.m_Rotate = e % 2 == 1;
        flare->GetElements().push_back(element);
    }
    FlareManager& manager = FlareManager::Get();
    manager.AddCamera(*scene.camera);
    for (int i = 0; i < kFlares; ++i)
    {
        // Steps of 5.625 degrees on a circle of radius 3. No flare lies on the view axis, so the
        // plain loop can divide by its distance from the axis.
        const float angle = (float)i * 6.2831853f / kFlares;
        manager.UpdateFlare(manager.AddFlare(), flare->GetInstanceID(),
                            Vector3f(std::cos(angle) * 3.0f, std::sin(angle) * 3.0f, 20.0f), false, 1.0f,
                            ColorRGBAf(0.5f, 0.4f, 0.3f, 1.0f), 3.0f, 0u);
    }
    // Outside play each step is the whole fade speed: every flare is at full visibility.
    SetIsWorldPlaying(false);
    GetRenderManager().SetCurrentCamera(scene.camera);
    manager.Update();
    GetRenderManager().SetCurrentCameraID(0);
    return *flare;
}

void BM_FlareRender64Orvex(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Called for its side effect of filling the flare manager, which RenderFlares then draws from.
    GetFlareFixture();
    GetRenderManager().SetCurrentCamera(scene.camera);
    for (auto _ : state)
    {
        FlareManager::Get().RenderFlares();
        glFinish();
    }
    GetRenderManager().SetCurrentCameraID(0);
    state.SetItemsProcessed(state.iterations() * kFlares);
}
BENCHMARK(BM_FlareRender64Orvex)->Name("FlareRender64/Orvex")->Unit(benchmark::kMicrosecond);

// The same chunks: the pass once, then per flare its elements' quads written straight and drawn.
void BM_FlareRender64PlainLoop(benchmark::State& state)
{
    Scene& scene = GetScene();
    Flare& flare = GetFlareFixture();
    Orvex::Material* material = FlareManager::GetFlareMaterial();
    Shader* shader = material->GetShader();
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f& worldToCamera = scene.camera->GetWorldToCameraMatrix();
    // The manager's own records, so both benchmarks draw the same flares. The fixture above must
    // have filled them.
    const std::vector<FlareManager::FlareEntry>& entries = FlareManager::Get().GetFlares();
    Glintwork::FastPropertyName textureName;
    textureName.Init("_FlareTexture");
    const Vector2f half(0.5f * scene.texture->GetTexelSizeX(), 0.5f * scene.texture->GetTexelSizeY());
    Matrix4x4f identity;
    identity.SetIdentity();
    for (auto _ : state)
    {
        device.SetViewMatrix(identity);
        // Set before the pass, which is given this same context. Once a frame is enough because
        // all the flares share the texture.
        Glintwork::g_SharedPassContext->m_Properties.SetTexture(textureName, scene.texture);
        const ChannelAssigns* channels = material->SetPassWithShader(
            0, shader, *Glintwork::g_SharedPassContext, shader->GetActiveSubShaderIndex());
        MeshVertexFormat* format = GetMeshVertexFormatManager().GetDefault(kFlareVertexChannels);
        VertexDeclaration* declaration = format->GetVertexDeclaration(device, kFlareVertexChannels);
        for (const FlareManager::FlareEntry& entry : entries)
        {
            // Passes over free slots and entries that belong to another flare.
            if (!entry.used || entry.flare != flare.GetInstanceID())
                continue;
            const Vector3f p = worldToCamera.MultiplyPoint3(entry.position);
            const float length = std::sqrt(p.x * p.x + p.y * p.y);
            // Unit direction from the view axis to the flare, used to turn the rotated elements.
            const Vector2f d(p.x / length, p.y / length);
            DynamicVBO& vbo = device.GetDynamicVBO();
            void* vertices = nullptr;
            void* indices = nullptr;
            // One chunk a flare: 8 elements of 4 corners, 32 vertices. The element list must hold
            // exactly kElements, as the loop below writes a quad for each one it finds.
            if (!vbo.GetChunk(sizeof(FlareVertex), kElements * 4, 0, kPrimitiveQuads, &vertices, &indices))
                abort();
            FlareVertex* out = static_cast<FlareVertex*>(vertices);
            for (const Flare::FlareElement& e : flare.GetElements())
            {
                float uMin, uMax, vMin, vMax;
                Flare::GetImageCell(1, e.m_ImageIndex, half, uMin, uMax, vMin, vMax);
                // Growing with depth keeps the size on screen constant. p.z is negative, so s is
                // too: size 1 at z = -20 and brightness 1 gives -0.2. The corner order below
                // relies on that sign, which puts out[0] at the upper right, where u is uMax.
                const float s = e.m_Size * p.z * 0.01f * entry.brightness;
                // The offset from centre to corner. The factor 1.4 stands in for the square root
                // of 2, the length of (s, s) over s, so turned and unturned squares come out
                // nearly equal in size.
                const Vector2f a = e.m_Rotate ? Vector2f(1.4f * s * d.x, 1.4f * s * d.y) : Vector2f(s, s);
                // Slides the element along the line through the flare and the view axis: position
                // 0.25 gives 0.75 of p, position 1.75 gives -0.75 of it.
                const Vector2f c((1.0f - e.m_Position) * p.x, (1.0f - e.m_Position) * p.y);
                const ColorRGBA32 color(ColorRGBAf(e.m_Color.r * entry.color.r, e.m_Color.g * entry.color.g,
                                                   e.m_Color.b * entry.color.b, e.m_Color.a * entry.color.a));
                // The corners are one offset turned by quarter turns: -a, (a.y, -a.x), a and
                // (-a.y, a.x), which walks round the quad in order.
                out[0] = FlareVertex{c.x - a.x, c.y - a.y, p.z, color, uMax, 1.0f - vMin};
                out[1] = FlareVertex{c.x + a.y, c.y - a.x, p.z, color, uMin, 1.0f - vMin};
                out[2] = FlareVertex{c.x + a.x, c.y + a.y, p.z, color, uMin, 1.0f - vMax};
                out[3] = FlareVertex{c.x - a.y, c.y + a.x, p.z, color, uMax, 1.0f - vMax};
                out += 4;
            }
            vbo.ReleaseChunk(kElements * 4, 0);
            vbo.DrawChunk(*channels, declaration);
        }
        // One wait after all 64 draws, as in the manager's benchmark, so both times include the
        // same kind of finish.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kFlares);
}
BENCHMARK(BM_FlareRender64PlainLoop)->Name("FlareRender64/PlainLoop")->Unit(benchmark::kMicrosecond);
} // namespace
