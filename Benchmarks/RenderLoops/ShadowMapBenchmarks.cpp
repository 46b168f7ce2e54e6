// ShadowMapFrame: a sun's cascaded shadow map (4 cascades in a 1024 x 1024 map) of 2,000 box
// casters already culled for a camera: the casters gathered with their shadow-caster passes, the
// cascades fitted and every caster drawn into the cascades it reaches. Beside it the same number of
// caster draws made by hand, per cascade one glUniformMatrix4fv and one glDrawElements each, into
// a framebuffer of the same size and format. Goal: at most 1.5 times the hand-made map.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowRendering.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/VertexUtility.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"

#include "Benchmarks/RenderLoops/GlslByHand.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Measures one cascaded shadow map rendered by the engine against the same work written in plain
// OpenGL. GetShadowFixture builds the scene on first use, culls it once, renders one map through
// RenderShadowMaps to learn its draw count and cascade matrices, and then makes the GL objects of
// the hand-made side. Both benchmarks share that fixture, so whichever runs first pays for the
// set-up, outside its timed loop. The hand-made side depends on the counted engine map and cannot
// be set up before it.
void InstallMeshClass();
void InstallShaderClasses();

namespace
{
const int kShadowCasters = 2000;

// Both stages sit in one text, and the macro VERTEX or FRAGMENT picks the one to compile. The
// vertex stage adds bias.x times w to z, so that after the division by w the depth has moved by
// exactly bias.x, whatever the projection.
const char kCasterGlsl[] = "#version 120\n"
                           "#ifdef VERTEX\n"
                           "uniform vec4 orvex_LightShadowBias;\n"
                           "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
                           " gl_Position.z += orvex_LightShadowBias.x * gl_Position.w; }\n"
                           "#endif\n"
                           "#ifdef FRAGMENT\n"
                           "void main() { gl_FragColor = vec4(0.0); }\n"
                           "#endif\n";

// Each part tests whether its work is already done, so the function can run after other benchmarks
// have started the engine in the same process. The device comes first, then the classes, then the
// shared pass context.
void EnsureShadowBenchEngine()
{
    if (GetUncheckedGfxDevice() == nullptr)
    {
        // The last argument 0 keeps a value the user has already exported. Both variables are set
        // before the device is made, because Mesa reads them while it starts.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        GfxDeviceGL* device = CreateGLGfxDevice();
        if (device == nullptr)
            abort();
        SetGfxDevice(device);
    }
    // The forward benchmarks of this program may have registered the classes already.
    if (Object::ClassIDToRTTI(Camera::GetClassIDStatic()) == nullptr)
    {
        // The order matters here: the Install calls come before RegisterAllClasses, and the
        // classes are initialized only after they are registered. A class added to this program
        // has to be installed in the first group.
        BaseObjectManager::StaticInitialize();
        InstallMeshClass();
        InstallCameraClass();
        InstallRenderLoops();
        InstallShaderClasses();
        InstallRenderTextureClass();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        ManagerContextInitializeClasses();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        InstallVertexUtilities();
        Glintwork::InstallShaderDeviceHooks();
    }
    if (Glintwork::g_SharedPassContext == nullptr)
        Glintwork::ShaderPassContextStaticInitialize();
    // Assigned outside the test above, so it also holds when another benchmark had made the
    // context earlier.
    Glintwork::g_SharedPassContext->m_KeywordWordCount = 1;
}

// The peer's caster: the same program with its matrix as a uniform.
const char kCasterByHandGlsl[] = "#version 120\n"
                                 "#ifdef VERTEX\n"
                                 "uniform mat4 mvp;\n"
                                 "uniform vec4 orvex_LightShadowBias;\n"
                                 "void main() { gl_Position = mvp * gl_Vertex;"
                                 " gl_Position.z += orvex_LightShadowBias.x * gl_Position.w; }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "void main() { gl_FragColor = vec4(0.0); }\n"
                                 "#endif\n";


// Makes an engine object from the class ID of T, so the unchecked cast always names the class that
// was asked for. Nothing here destroys the object; it lives as long as the process, like the
// fixture.
template <class T> T& ProduceForShadows()
{
    return *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

// Holds what both benchmarks need between frames. The fixture is made once with new and kept to
// the end of the process, so its pointers and GL names stay valid for every run.
struct ShadowFixture
{
    Camera* camera = nullptr;
    Light* light = nullptr;
    // Kept whole, because each engine frame reads its first active light and its shadow cull data
    // again without culling anew.
    CullResults* results = nullptr;
    MinMaxAABB receivers;
    // Entry i is the world matrix of caster i, built from the same position as its Transform, so
    // both sides place the boxes alike.
    std::vector<Matrix4x4f> worlds;
    int drawsPerFrame = 0; // caster draws of one Orvex map
    // The hand-made side.
    GLuint program = 0, vertexBuffer = 0, indexBuffer = 0, framebuffer = 0, depth = 0;
    // GL reports -1 for a uniform it cannot find and silently ignores writes to that location.
    GLint bias = -1, mvp = -1;
    // Copied from the matrices that RenderShadowMaps filled in for the counted map; the hand-made
    // draws multiply each of them by a caster's world matrix.
    Matrix4x4f cascades[4];
};

// Later calls return the first fixture unchanged. A set-up that yields no usable map ends the
// process with a message, since timings of an empty map would look like very good ones.
ShadowFixture& GetShadowFixture()
{
    static ShadowFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    EnsureShadowBenchEngine();
    RenderBufferManager::InitRenderBufferManager();
    // A camera of 320 pixels: NP(3.8 x 320) = 2048, halved by the light's high resolution.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 240.0f));
    fixture = new ShadowFixture;
    QualitySettings& quality = ProduceForShadows<QualitySettings>();
    quality.Reset();
    SetManagerPtrInContext(ManagerContext::kQualitySettings, &quality);
    // A reference into the manager's own list, so the assignments below change the current level
    // in place. They must come before the light is set up and the map is rendered.
    QualitySetting& level = quality.GetLevelsForEditing()[(size_t)quality.GetCurrentIndex()];
    level.shadows = 1;
    level.shadowCascades = 4;
    level.shadowDistance = 60.0f;
    level.shadowProjection = 1;
    level.shadowResolution = 2;

    Orvex::GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Transform& cameraTransform = static_cast<Transform&>(cameraObject.GetComponentAtIndex(0));
    cameraTransform.SetLocalPosition(Vector3f(0.0f, 12.0f, -30.0f));
    // A turn of 22.5 degrees about x: 0.19509 is the sine and 0.98079 the cosine of half that
    // angle.
    cameraTransform.SetLocalRotation(Quaternionf(0.19509032f, 0.0f, 0.0f, 0.98078528f));
    Camera& camera = static_cast<Camera&>(cameraObject.GetComponentAtIndex(1));
    camera.SetFar(100.0f);
    camera.SetRenderingPath(1);
    fixture->camera = &camera;

    Mesh& mesh = ProduceForShadows<Mesh>();
    std::vector<Vector3f> positions;
    // The three low bits of i choose the corner: bit 0 the x side, bit 1 the height, bit 2 the z
    // side. Corner 5, binary 101, is (0.4, 0, 0.4). The box stands on y = 0 rather than around it.
    for (int i = 0; i < 8; ++i)
        positions.push_back(Vector3f((i & 1) ? 0.4f : -0.4f, (i & 2) ? 0.8f : 0.0f, (i & 4) ? 0.4f : -0.4f));
    // Two triangles for each of the six faces, 12 in all. The triangle count further down is
    // divided by this 12, so another mesh needs another divisor.
    const UInt32 indices[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    mesh.SetVertices(positions.data(), 8);
    mesh.SetIndices(indices, 36, 0, kPrimitiveTriangles);
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    Shader& shader = ProduceForShadows<Shader>();
    const std::string text = std::string("Shader \"Bench/Caster\" { SubShader {\n"
                                         " Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Program \"vp\" {"
                                         " SubProgram { \"!!GLSL") +
                             kCasterGlsl + "\" } } }\n} }";
    if (!shader.SetScript(text))
        abort();
    Orvex::Material& material = ProduceForShadows<Orvex::Material>();
    material.SetShaderPPtr(PPtr<Shader>(&shader));
    for (int i = 0; i < kShadowCasters; ++i)
    {
        Orvex::GameObject& go = CreateGameObject("Caster", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        // A grid of 50 columns and 40 rows, 1.2 apart. Caster 0 stands at (-30, 0, -10) and caster
        // 1999 at (28.8, 0, 36.8); with boxes 0.8 wide, neighbours stay 0.4 apart.
        const Vector3f at((float)(i % 50) * 1.2f - 30.0f, 0.0f, (float)(i / 50) * 1.2f - 10.0f);
        static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(at);
        static_cast<MeshFilter&>(go.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(&mesh));
        MeshRenderer& renderer = static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&material), 0);
        Matrix4x4f world;
        world.SetTranslate(at);
        fixture->worlds.push_back(world);
    }
    Orvex::GameObject& sun = CreateGameObject("Sun", "Transform", "Light", nullptr);
    // A quarter turn about the axis (0.8, 0.6, 0). It carries the z axis to (0.6, -0.8, 0), so the
    // sun shines down at a slant along x.
    static_cast<Transform&>(sun.GetComponentAtIndex(0))
        .SetLocalRotation(Quaternionf(0.5656854f, 0.42426407f, 0.0f, 0.70710677f));
    Light& light = static_cast<Light&>(sun.GetComponentAtIndex(1));
    light.Reset();
    light.SetType(kLightDirectional);
    light.SetShadows(1);
    light.AwakeFromLoad(kAwakeFromLoadDefault);
    light.TransformChanged();
    fixture->light = &light;

    // One cull, kept: the sun's casters are culled once and the map rendered from them per frame.
    camera.Render(); // registers the renderers with the scene
    fixture->results = new CullResults;
    CameraCullingParameters parameters(camera, kCullLights);
    camera.CustomCull(parameters, *fixture->results);
    SyncShadowCasterCulling(*fixture->results);
    // Written by hand to enclose the whole grid: the boxes span x from -30.4 to 29.2, y from 0 to
    // 0.8 and z from -10.4 to 37.2. Widen these bounds if the grid grows.
    fixture->receivers.m_Min = Vector3f(-31.0f, -0.1f, -11.0f);
    fixture->receivers.m_Max = Vector3f(31.0f, 1.0f, 40.0f);

    // The draws of one map, counted by the device.
    GfxDevice& device = GetGfxDevice();
    device.ResetFrameStats();
    device.BeginFrameStats();
    // Read after the statistics have begun, so the difference taken below holds the triangles of
    // this one map alone.
    const UInt32 trianglesBefore = device.GetFrameStats().GetDrawStats().tris;
    // Both lists are tested before the first active light is taken by index here and in the timed
    // loop.
    if (fixture->results->activeLights.lights.empty() || fixture->results->shadowedLights.empty())
    {
        fprintf(stderr, "ShadowMapFrame: the sun is not a shadowed light (%d lights)\n",
                (int)fixture->results->activeLights.lights.size());
        abort();
    }
    ActiveLight& active = fixture->results->activeLights.lights[0];
    ShadowCameraData data(*fixture->results->shadowCullData);
    Matrix4x4f matrices[4];
    RenderTexture* map = RenderShadowMaps(data, active, fixture->receivers, *Glintwork::g_SharedPassContext, matrices);
    // The size is checked because the hand-made framebuffer and its viewports are fixed at 1024; a
    // map of another size would make the pair incomparable.
    if (map == nullptr || map->GetWidth() != 1024 || map->GetHeight() != 1024)
    {
        fprintf(stderr, "ShadowMapFrame: no 1024 x 1024 map (%d)\n", map != nullptr ? map->GetWidth() : 0);
        abort();
    }
    GetRenderBufferManager().ReleaseTempBuffer(map);
    // Counting triangles gives the caster draws even if several casters were drawn by one call.
    // With 12 triangles to a box, 48,000 triangles would be 4,000 caster draws.
    fixture->drawsPerFrame = (int)(device.GetFrameStats().GetDrawStats().tris - trianglesBefore) / 12;
    device.EndFrameStats();
    if (fixture->drawsPerFrame <= 0)
    {
        fprintf(stderr, "ShadowMapFrame: no caster drawn\n");
        abort();
    }
    for (int k = 0; k < 4; ++k)
        fixture->cascades[k] = matrices[k];
    RenderTexture::SetActive(nullptr);

    // The peer's program, box and framebuffer.
    fixture->program = CompileGlslByHand(kCasterByHandGlsl);
    fixture->bias = glGetUniformLocation(fixture->program, "orvex_LightShadowBias");
    fixture->mvp = glGetUniformLocation(fixture->program, "mvp");
    std::vector<float> interleaved;
    for (const Vector3f& p : positions)
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z});
    // The indices run from 0 to 7, so narrowing them to 16 bits loses nothing.
    std::vector<GLushort> shortIndices(indices, indices + 36);
    glGenBuffers(1, &fixture->vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, fixture->vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(interleaved.size() * sizeof(float)), interleaved.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &fixture->indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fixture->indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(shortIndices.size() * sizeof(GLushort)), shortIndices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glGenTextures(1, &fixture->depth);
    glBindTexture(GL_TEXTURE_2D, fixture->depth);
    // The null pointer reserves storage without uploading data; each frame clears it before
    // drawing.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 1024, 1024, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                 nullptr);
    // The default minifying filter expects mipmaps, and this texture has only its base level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fixture->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, fixture->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, fixture->depth, 0);
    // The framebuffer has no colour attachment, so drawing and reading of colour are switched off.
    // The setting is stored with the framebuffer object and need not be repeated per frame.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return *fixture;
}

// Draws the whole map with the state set once and only a matrix changed between draws, then
// restores most of that state, so that an engine frame may follow.
void RenderShadowMapByHand(ShadowFixture& f)
{
    glBindFramebuffer(GL_FRAMEBUFFER, f.framebuffer);
    glViewport(0, 0, 1024, 1024);
    // Depth writes must be on before the clear, since glClear leaves the depth buffer untouched
    // while the depth mask is off.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    glUseProgram(f.program);
    // The shader reads x alone, so every depth moves by 0.001 after the division by w.
    glUniform4f(f.bias, 0.001f, 1.0f, 0.0f, 0.0f);
    glBindBuffer(GL_ARRAY_BUFFER, f.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.indexBuffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 12, (const void*)0);
    // The engine's draws are spread evenly over the cascades: 4,000 draws give 1,000 each. The
    // division rounds down.
    const int perCascade = f.drawsPerFrame / 4;
    for (int k = 0; k < 4; ++k)
    {
        // Each cascade fills one quarter of the map: 0 at (0, 0), 1 at (512, 0), 2 at (0, 512) and
        // 3 at (512, 512).
        glViewport((k % 2) * 512, (k / 2) * 512, 512, 512);
        for (int i = 0; i < perCascade; ++i)
        {
            // The product is computed per draw inside the timed part, as a plain renderer would
            // have to. The modulo keeps the index within the world matrices whatever the draw
            // count.
            const Matrix4x4f mvp = f.cascades[k] * f.worlds[(size_t)(i % kShadowCasters)];
            glUniformMatrix4fv(f.mvp, 1, GL_FALSE, mvp.GetPtr());
            glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, (const void*)0);
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Waits until GL has finished, so the time covers the drawing and not just the queuing of
    // commands. The engine's loop ends the same way.
    glFinish();
}

void BM_ShadowMapFrameOrvex(benchmark::State& state)
{
    ShadowFixture& f = GetShadowFixture();
    ActiveLight& active = f.results->activeLights.lights[0];
    for (auto _ : state)
    {
        ShadowCameraData data(*f.results->shadowCullData);
        Matrix4x4f matrices[4];
        RenderTexture* map = RenderShadowMaps(data, active, f.receivers, *Glintwork::g_SharedPassContext, matrices);
        // Given back in every iteration, so no earlier map is still held when the next one is
        // requested.
        if (map != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(map);
        glFinish();
    }
    RenderTexture::SetActive(nullptr);
    state.counters["draws"] = (double)f.drawsPerFrame;
    // Items are casters, not draws: a caster that reaches two cascades is two draws but one item.
    // Both benchmarks count alike, so their rates compare directly.
    state.SetItemsProcessed(state.iterations() * kShadowCasters);
}
BENCHMARK(BM_ShadowMapFrameOrvex)->Name("ShadowMapFrame/Orvex")->Unit(benchmark::kMicrosecond);

void BM_ShadowMapFrameRawGL(benchmark::State& state)
{
    ShadowFixture& f = GetShadowFixture();
    // One map is drawn untimed, which keeps first-use work in the driver out of the loop. The
    // engine's side has had its own first map in the set-up.
    RenderShadowMapByHand(f);
    for (auto _ : state)
        RenderShadowMapByHand(f);
    state.counters["draws"] = (double)f.drawsPerFrame;
    state.SetItemsProcessed(state.iterations() * kShadowCasters);
}
BENCHMARK(BM_ShadowMapFrameRawGL)->Name("ShadowMapFrame/RawGL")->Unit(benchmark::kMicrosecond);
} // namespace
