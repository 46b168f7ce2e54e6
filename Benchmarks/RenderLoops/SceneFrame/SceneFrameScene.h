/*
 * Builds the scene through the engine's own objects, then draws the same visible set a second time
 * with plain OpenGL calls. The engine side goes from generated geometry and shader text to meshes,
 * shaders and materials, which MakeSceneFrameRenderer hands out to game objects. The OpenGL side
 * starts from a loaded level: PrepareRawGLScene compiles the same GLSL, regenerates the same
 * geometry and turns one cull of the camera into a sorted draw list, which DrawRawGLScene replays.
 * Both sides rest on one numbering, in which material m uses shader m % kShaders. CoveredPixels
 * reads back whichever frame was drawn last.
 */
#pragma once
// The frame-at-scale scene's parts, shared by the benchmarks that draw it: the four programs, the
// box and sphere meshes, the 64 materials, the camera and sun, the renderers' layout (a tenth in
// view, the rest behind the camera), and the hand-made GL side that draws the visible set.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/JobQueue.h"

#include "Benchmarks/RenderLoops/GlslByHand.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace sceneframe
{
// The colours in MakeSceneFrameAssets are counted in base 4 with three digits, so 64 is the number
// that gives each material its own colour.
const int kMaterials = 64;
const int kShaders = 4;
// Indices are 16-bit, so rings times segments must stay within 65,536.
const int kSphereRings = 20, kSphereSegments = 25; // 500 vertices

// The four programs differ in how they shade, so the frame switches programs as a scene does.
inline std::string SceneFrameGlsl(int variant)
{
    static const char* const kShading[kShaders] = {
        "  gl_FragColor = vec4(_Color.rgb * light, 1.0);\n",
        "  gl_FragColor = vec4(_Color.rgb * light * light, 1.0);\n",
        "  gl_FragColor = vec4(_Color.rgb * (0.5 + 0.5 * light), 1.0);\n",
        "  gl_FragColor = vec4(mix(_Color.rgb, light, 0.25), 1.0);\n"};
    // One text holds both stages, and the VERTEX and FRAGMENT defines pick the half that is
    // compiled. The vertex stage reads gl_Vertex, gl_Normal and gl_ModelViewProjectionMatrix, so
    // whoever draws with it must feed the fixed-function arrays and matrix stacks. The normal is
    // transformed with w = 0, which leaves the object's translation out of it.
    return std::string("#version 120\n"
                       "varying vec3 n;\n"
                       "#ifdef VERTEX\n"
                       "uniform mat4 _Object2World;\n"
                       "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
                       " n = (_Object2World * vec4(gl_Normal, 0.0)).xyz; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "uniform vec4 _Color; uniform vec4 _WorldSpaceLightPos0; uniform vec4 _LightColor0;\n"
                       "uniform vec4 orvex_SHAr; uniform vec4 orvex_SHAg; uniform vec4 orvex_SHAb;\n"
                       "void main() { vec3 N = normalize(n); vec4 N1 = vec4(N, 1.0);\n"
                       "  vec3 light = _LightColor0.rgb * max(0.0, dot(N, _WorldSpaceLightPos0.xyz))"
                       " + vec3(dot(orvex_SHAr, N1), dot(orvex_SHAg, N1), dot(orvex_SHAb, N1));\n") +
           kShading[variant] + "}\n#endif\n";
}

// Wraps the GLSL that PrepareRawGLScene compiles directly, so an edit to SceneFrameGlsl reaches
// both sides. The GLSL sits inside a quoted string here and must not contain a double quote.
inline std::string SceneFrameShaderText(int variant)
{
    return "Shader \"Bench/Scene " + std::to_string(variant) +
           "\" {\n Properties { _Color (\"Color\", Color) = (1,1,1,1) }\n SubShader {\n"
           " Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" { SubProgram { \"!!GLSL" +
           SceneFrameGlsl(variant) + "\" } } }\n} }";
}

// The cast is unchecked and relies on the class ID being T's own. Neither Reset nor AwakeFromLoad
// is called here; callers whose object needs them do so themselves, as SceneFrameMesh does.
template <class T> T& SceneFrameProduce()
{
    return *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

// The two meshes: positions and normals, 16-bit indices.
struct SceneFrameGeometry
{
    // Parallel arrays: entry v of each describes the same vertex.
    std::vector<Vector3f> positions, normals;
    std::vector<UInt16> indices;
};

// A cube of edge 1 around the origin. Corners are not shared between faces, because each face
// needs its own normal: 6 faces of 4 vertices make 24, with 36 indices.
inline SceneFrameGeometry SceneFrameBox()
{
    SceneFrameGeometry box;
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int face = 0; face < 6; ++face)
    {
        // Faces run +x, -x, +y, -y, +z, -z.
        const Vector3f n = axes[face / 2] * (face % 2 == 0 ? 1.0f : -1.0f);
        // Taking v as n x u makes u x v equal n for either sign of n, so the six faces of the box
        // wind alike about their outward normals.
        const Vector3f u = axes[(face / 2 + 1) % 3], v = Cross(n, u);
        const UInt16 first = (UInt16)box.positions.size();
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const float* c : corners)
        {
            // For face 0, n is +x, u is +y and v is +z, so corner (-1, -1) lands at (0.5, -0.5,
            // -0.5).
            box.positions.push_back((n + u * c[0] + v * c[1]) * 0.5f);
            box.normals.push_back(n);
        }
        for (int k : {0, 1, 2, 0, 2, 3})
            box.indices.push_back((UInt16)(first + k));
    }
    return box;
}

// A sphere of radius 0.5, as wide as the box. Its 19 bands of 25 quads give 2,850 indices.
inline SceneFrameGeometry SceneFrameSphere()
{
    SceneFrameGeometry sphere;
    for (int r = 0; r < kSphereRings; ++r)
    {
        // Dividing by rings - 1 puts the first and last rings on the poles, where their 25
        // vertices coincide. One triangle of each quad touching a pole therefore has practically
        // no area.
        const float theta = 3.14159265f * (float)r / (float)(kSphereRings - 1);
        for (int s = 0; s < kSphereSegments; ++s)
        {
            // Dividing by the full segment count stops the last column one step short of the full
            // turn, so no vertex is doubled at the seam.
            const float phi = 6.2831853f * (float)s / (float)kSphereSegments;
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta),
                             std::sin(theta) * std::sin(phi));
            sphere.positions.push_back(n * 0.5f);
            sphere.normals.push_back(n);
        }
    }
    for (int r = 0; r + 1 < kSphereRings; ++r)
        for (int s = 0; s < kSphereSegments; ++s)
        {
            // The modulo closes the seam: in ring 0, segment 24 gives a = 24 and b = 0.
            const int a = r * kSphereSegments + s, b = r * kSphereSegments + (s + 1) % kSphereSegments;
            for (int k : {a, a + kSphereSegments, b, b, a + kSphereSegments, b + kSphereSegments})
                sphere.indices.push_back((UInt16)k);
        }
    return sphere;
}

inline Mesh& SceneFrameMesh(const SceneFrameGeometry& geometry, const char* name)
{
    Mesh& mesh = SceneFrameProduce<Mesh>();
    mesh.SetName(name);
    mesh.SetVertices(geometry.positions.data(), (int)geometry.positions.size());
    mesh.SetNormals(geometry.normals.data(), (int)geometry.normals.size());
    mesh.SetIndices(geometry.indices.data(), (unsigned)geometry.indices.size(), 0, kPrimitiveTriangles);
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    return mesh;
}

// Renderer i: a box when i is even; in view when (i / 2) % 10 == 0, so a tenth of either kind is.
inline bool SceneFrameInView(int i)
{
    // Halving first pairs each box with the sphere after it: 0 and 1 are in view, 2 to 19 are not,
    // 20 and 21 are again. A test of i % 10 would pick boxes alone.
    return (i / 2) % 10 == 0;
}

// The shared assets: the two meshes, the four shaders and the materials over them.
struct SceneFrameAssets
{
    // Plain pointers that the struct does not free; WriteSceneFrameLevel destroys the objects once
    // the level is written.
    Mesh* box = nullptr;
    Mesh* sphere = nullptr;
    Shader* shaders[kShaders] = {};
    Orvex::Material* materials[kMaterials] = {};
};

// False when a shader does not parse.
inline bool MakeSceneFrameAssets(SceneFrameAssets& assets)
{
    assets.box = &SceneFrameMesh(SceneFrameBox(), "Box");
    assets.sphere = &SceneFrameMesh(SceneFrameSphere(), "Sphere");
    for (int s = 0; s < kShaders; ++s)
    {
        assets.shaders[s] = &SceneFrameProduce<Shader>();
        if (!assets.shaders[s]->SetScript(SceneFrameShaderText(s)))
            return false;
    }
    Glintwork::FastPropertyName color;
    color.Init("_Color");
    for (int m = 0; m < kMaterials; ++m)
    {
        Orvex::Material* material = assets.materials[m] = &SceneFrameProduce<Orvex::Material>();
        // DrawRawGLScene and the sort in PrepareRawGLScene derive the program from the material
        // index by this same modulo, so the three must change together.
        material->SetShaderPPtr(PPtr<Shader>(assets.shaders[m % kShaders]));
        // The base-4 digits of m become red, green and blue: m = 27 has digits 3, 2 and 1 and
        // gives (1, 2/3, 1/3). Material 0 is black.
        material->SetColor(color, ColorRGBAf((float)(m % 4) / 3.0f, (float)(m / 4 % 4) / 3.0f,
                                             (float)(m / 16) / 3.0f, 1.0f));
    }
    return true;
}

// The camera at the origin looking down +z; the rest of the renderers lie behind it.
inline Camera& MakeSceneFrameCamera()
{
    // The list of component names ends with nullptr, and components are fetched by their place in
    // it: 0 is the Transform, 1 the Camera.
    Orvex::GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Camera& camera = static_cast<Camera&>(cameraObject.GetComponentAtIndex(1));
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    // Renderers lie at most 120 deep, so the far plane cuts none of them off.
    camera.SetFar(200.0f);
    // The shaders' single pass is tagged ForwardBase, which is the forward path's pass.
    camera.SetRenderingPath(Glintwork::kRenderPathForward);
    camera.SetClearFlags(Camera::kSolidColor);
    // Must stay black, and equal to the clear colour in DrawRawGLScene, because CoveredPixels
    // takes black for background.
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    return camera;
}

inline Light& MakeSceneFrameSun(int shadows)
{
    Orvex::GameObject& lightObject = CreateGameObject("Sun", "Transform", "Light", nullptr);
    static_cast<Transform&>(lightObject.GetComponentAtIndex(0))
        .SetLocalRotation(Quaternionf(0.4242641f, 0.5656854f, 0.0f, 0.70710677f));
    Light& light = static_cast<Light&>(lightObject.GetComponentAtIndex(1));
    // Reset comes first, since it would put defaults back over the type and shadow setting.
    light.Reset();
    light.SetType(kLightDirectional);
    light.SetShadows(shadows);
    return light;
}

// Renderer i of a scene seeded with its count: a box when i is even, its material at random.
inline Orvex::GameObject& MakeSceneFrameRenderer(int i, std::mt19937& random, const SceneFrameAssets& assets)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), depth(20.0f, 120.0f);
    Orvex::GameObject& go = CreateGameObject("Renderer", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    // Depth is drawn first because it scales the sideways range. At z = 20 the centre stays within
    // 10 of the axis while the frustum reaches 20 * tan(30) = 11.5, which leaves room for the
    // whole mesh. This holds sideways too as long as the window is square.
    const float z = depth(random);
    // Within 0.5 of the frustum's 30-degree half-angle in view, mirrored behind the camera out of it.
    const Vector3f at(unit(random) * z * 0.5f, unit(random) * z * 0.5f, SceneFrameInView(i) ? z : -z);
    static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(at);
    static_cast<MeshFilter&>(go.GetComponentAtIndex(1))
        .SetSharedMesh(PPtr<Mesh>(i % 2 == 0 ? assets.box : assets.sphere));
    MeshRenderer& renderer = static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
    renderer.SetMaterialCount(1);
    // 64 divides the generator's 2^32 values evenly, so the modulo favours no material.
    renderer.SetMaterial(PPtr<Orvex::Material>(assets.materials[random() % kMaterials]), 0);
    return go;
}

// The hand-made side: the same programs, one vertex array per mesh, the visible renderers' world
// matrices grouped by material.
struct RawGLScene
{
    // Indexed by shader, as are the uniform locations below, since a location has meaning only
    // within its own program.
    GLuint programs[kShaders] = {};
    GLint world[kShaders] = {}, color[kShaders] = {}, lightPos[kShaders] = {}, lightColor[kShaders] = {},
          sh[kShaders][3] = {};
    // Mesh m keeps its vertices in buffers[2m] and its indices in buffers[2m + 1].
    GLuint arrays[2] = {}, buffers[4] = {};
    GLsizei indexCounts[2] = {};
    struct Draw
    {
        // Mesh is 0 for the box and 1 for the sphere, the index into arrays and indexCounts.
        int material, mesh;
        // Both matrices are copies fixed at preparation, so the list is stale once the camera
        // moves or another level loads.
        Matrix4x4f world, mvp;
    };
    std::vector<Draw> draws;
    ColorRGBAf colors[kMaterials];
    Vector4f lightDirection, sunColor, ambient;
};


inline void BuildRawGLArrays(RawGLScene& raw)
{
    const SceneFrameGeometry geometry[2] = {SceneFrameBox(), SceneFrameSphere()};
    glGenVertexArrays(2, raw.arrays);
    glGenBuffers(4, raw.buffers);
    for (int m = 0; m < 2; ++m)
    {
        std::vector<float> interleaved;
        for (size_t v = 0; v < geometry[m].positions.size(); ++v)
        {
            const Vector3f& p = geometry[m].positions[v];
            const Vector3f& n = geometry[m].normals[v];
            interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
        // Bound before the rest, because the vertex array records the index buffer binding and the
        // pointers set while it is bound.
        glBindVertexArray(raw.arrays[m]);
        glBindBuffer(GL_ARRAY_BUFFER, raw.buffers[m * 2]);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(interleaved.size() * sizeof(float)), interleaved.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw.buffers[m * 2 + 1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(geometry[m].indices.size() * sizeof(UInt16)),
                     geometry[m].indices.data(), GL_STATIC_DRAW);
        // Fixed-function arrays, since the shaders read gl_Vertex and gl_Normal.
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        // A vertex is six floats, 24 bytes, with its normal 12 bytes in.
        glVertexPointer(3, GL_FLOAT, 24, (const void*)0);
        glNormalPointer(GL_FLOAT, 24, (const void*)12);
        raw.indexCounts[m] = (GLsizei)geometry[m].indices.size();
    }
    // The vertex array is released first; clearing the index buffer binding while it was still
    // bound would remove that buffer from it.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Needs the OpenGL context and a loaded level. Compiling, culling and sorting happen here so that
// a timed loop holds just the drawing. The caller deletes the result.
inline RawGLScene* PrepareRawGLScene(Camera& camera)
{
    RawGLScene* raw = new RawGLScene;
    for (int s = 0; s < kShaders; ++s)
    {
        const GLuint program = raw->programs[s] = CompileGlslByHand(SceneFrameGlsl(s));
        // A uniform the linker dropped gives -1, which the glUniform calls silently ignore.
        raw->world[s] = glGetUniformLocation(program, "_Object2World");
        raw->color[s] = glGetUniformLocation(program, "_Color");
        raw->lightPos[s] = glGetUniformLocation(program, "_WorldSpaceLightPos0");
        raw->lightColor[s] = glGetUniformLocation(program, "_LightColor0");
        const char* shNames[3] = {"orvex_SHAr", "orvex_SHAg", "orvex_SHAb"};
        for (int c = 0; c < 3; ++c)
            raw->sh[s][c] = glGetUniformLocation(program, shNames[c]);
    }
    BuildRawGLArrays(*raw);

    // The materials' order by name is their order of creation; the visible set from the cull.
    std::vector<int> ids;
    Object::FindAllDerivedObjects(Orvex::Material::GetClassIDStatic(), &ids, true);
    // The position in this list serves as the material index m, so one material more or fewer
    // would upset the pairing with colours and programs; the result is then null.
    if (ids.size() != (size_t)kMaterials)
    {
        delete raw;
        return nullptr;
    }
    Glintwork::FastPropertyName color;
    color.Init("_Color");
    std::vector<Orvex::Material*> materials;
    for (int m = 0; m < kMaterials; ++m)
    {
        materials.push_back(static_cast<Orvex::Material*>(Object::IDToPointer(ids[(size_t)m])));
        raw->colors[m] = materials.back()->GetColor(color);
    }
    const Matrix4x4f viewProjection = camera.GetProjectionMatrix() * camera.GetWorldToCameraMatrix();
    CullResults results;
    camera.Cull(results);
    // The cull runs on the job queue, and its nodes may be read only after this fence.
    SyncFence(results.sceneCullingFence);
    for (const VisibleNode& node : results.nodes)
    {
        MeshRenderer* renderer = static_cast<MeshRenderer*>(node.renderer);
        Orvex::Material* material = renderer->GetMaterial(0);
        RawGLScene::Draw draw;
        // Relies on each visible renderer using one of the listed materials, as
        // MakeSceneFrameRenderer assigns them.
        draw.material = (int)(std::find(materials.begin(), materials.end(), material) - materials.begin());
        MeshFilter* filter = renderer->GetGameObject().QueryComponent<MeshFilter>();
        Mesh* mesh = filter != nullptr ? (Mesh*)filter->GetSharedMesh() : nullptr;
        // The loaded meshes are told apart by size, 24 vertices against 500. A renderer without a
        // mesh counts as a box.
        draw.mesh = mesh != nullptr && mesh->GetVertexCount() > 24 ? 1 : 0;
        draw.world = node.worldMatrix;
        draw.mvp = viewProjection * draw.world;
        raw->draws.push_back(draw);
    }
    // Programs first, then materials, then meshes: the fewest changes of state.
    std::stable_sort(raw->draws.begin(), raw->draws.end(),
                     [](const RawGLScene::Draw& a, const RawGLScene::Draw& b)
                     {
                         // Material and mesh together reach at most 63 * 2 + 1 = 127, below the
                         // 256 step between programs, so the program decides first. Material 5
                         // with a sphere gives 256 + 10 + 1 = 267, after material 60 with a box at
                         // 120. The step suffices for up to 128 materials.
                         const int ka = (a.material % kShaders) * 256 + a.material * 2 + a.mesh;
                         const int kb = (b.material % kShaders) * 256 + b.material * 2 + b.mesh;
                         return ka < kb;
                     });
    raw->lightDirection = Vector4f(-0.6f, 0.8f, 0.0f, 0.0f);
    raw->sunColor = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The shader takes the dot product with (N, 1), so zeros and a w of 0.2 give 0.2 for any
    // normal, the flat ambient level set in StartSceneFrameGraphics. The one vector serves red,
    // green and blue.
    raw->ambient = Vector4f(0.0f, 0.0f, 0.0f, 0.2f);
    return raw;
}

inline void DrawRawGLScene(const RawGLScene& raw, int width, int height)
{
    glViewport(0, 0, width, height);
    // The scissor test and the depth mask both limit glClear, so they are set before it.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // The device keeps the camera's matrices loaded: they come back after the draws.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // Each draw loads its complete product into the modelview matrix, so the projection must be
    // the identity for gl_ModelViewProjectionMatrix to equal mvp.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // No index is -1, so the first draw sets program, colour and vertex array.
    int program = -1, material = -1, mesh = -1;
    for (const RawGLScene::Draw& draw : raw.draws)
    {
        const int s = draw.material % kShaders;
        if (s != program)
        {
            program = s;
            glUseProgram(raw.programs[s]);
            glUniform4fv(raw.lightPos[s], 1, raw.lightDirection.GetPtr());
            glUniform4fv(raw.lightColor[s], 1, raw.sunColor.GetPtr());
            for (int c = 0; c < 3; ++c)
                glUniform4fv(raw.sh[s][c], 1, raw.ambient.GetPtr());
            // Uniform values belong to a program, so the colour must be sent again after a switch.
            // The vertex array is not part of the program and stays bound.
            material = -1;
        }
        if (draw.material != material)
        {
            material = draw.material;
            glUniform4fv(raw.color[s], 1, raw.colors[material].GetPtr());
        }
        if (draw.mesh != mesh)
        {
            mesh = draw.mesh;
            glBindVertexArray(raw.arrays[mesh]);
        }
        glLoadMatrixf(draw.mvp.GetPtr());
        glUniformMatrix4fv(raw.world[s], 1, GL_FALSE, draw.world.GetPtr());
        // The last argument is an offset into the index buffer recorded in the bound vertex array.
        glDrawElements(GL_TRIANGLES, raw.indexCounts[mesh], GL_UNSIGNED_SHORT, (const void*)0);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
    // Modelview is still the current mode here, so this pop matches the second push; the
    // projection follows.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Waits for the drawing to complete, so a caller's timing covers it without a glFinish of its
    // own.
    glFinish();
}

// The frame's drawn pixels: both sides must cover the same ones.
inline int CoveredPixels(int width, int height)
{
    // Four bytes a pixel keep each row a multiple of 4, which matches OpenGL's default pack
    // alignment, so rows carry no padding.
    std::vector<UInt8> pixels((size_t)width * (size_t)height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int covered = 0;
    // Alpha is left out because the clear already sets it to 1. A pixel of the black material 0 is
    // not counted, since its shader multiplies the light by that colour.
    for (size_t p = 0; p < pixels.size(); p += 4)
        covered += (pixels[p] | pixels[p + 1] | pixels[p + 2]) != 0 ? 1 : 0;
    return covered;
}
} // namespace sceneframe
