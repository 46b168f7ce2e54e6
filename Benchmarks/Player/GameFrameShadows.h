/*
 * Builds the text of scene shaders that carry an extra caster pass, and separately draws sun
 * shadows with direct GL calls. PrepareRawShadows does the one-time work: it compiles the two
 * programs, creates the textures and targets, culls, and stores per-cascade matrices and draw
 * lists in a RawShadows. DrawRawShadows then only reads that object, filling the map, next the
 * camera's depth, and last the screen-space term that samples both. Everything after shader text
 * needs a current GL context, including the destruction of RawShadows. The stored matrices are a
 * snapshot, so a moved camera, sun or caster needs a new RawShadows.
 */
#pragma once
// The game frame's shadows: the scene's shaders with a shadow-caster pass, and the hand-made GL
// side of the sun's hard shadows (the cascaded map of the casters, the camera's depth and the
// screen-space collection) over the casters the light's cull keeps.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ShadowRendering.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"

#include "Benchmarks/RenderLoops/GlslByHand.h"
#include "Benchmarks/RenderLoops/SceneFrame/SceneFrameScene.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace gameshadows
{
// Four is also built into the shader's arrays of four matrices, the splits packed as one vec4 and
// the two-by-two layout of the map, so this number can't change alone.
const int kCascades = 4;

// Position only: the map and the camera's depth need nothing else.
inline const char* CasterGlsl()
{
    // The same text serves the pass in ShaderTextWithCaster and the program compiled by hand. It
    // reads the fixed-function matrices, so the hand-made draws load a full matrix into modelview
    // and keep projection at identity.
    return "#version 120\n"
           "#ifdef VERTEX\n"
           "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() { gl_FragColor = vec4(0.0); }\n"
           "#endif\n";
}

// The scene's shader variant with the caster pass after its forward pass.
inline std::string ShaderTextWithCaster(int variant)
{
    // The caster text is pasted in after the forward pass of the same SubShader, so only the
    // forward program differs from one variant to the next.
    return "Shader \"Bench/Scene " + std::to_string(variant) +
           "\" {\n Properties { _Color (\"Color\", Color) = (1,1,1,1) }\n SubShader {\n"
           " Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" { SubProgram { \"!!GLSL" +
           sceneframe::SceneFrameGlsl(variant) +
           "\" } } }\n"
           " Pass { Name \"ShadowCaster\" Tags { \"LightMode\"=\"ShadowCaster\" } Program \"vp\" { "
           "SubProgram { \"!!GLSL" +
           CasterGlsl() + "\" } } }\n} }";
}

// The collection: the camera's depth back to a world position, its cascade by eye depth, one
// compared tap of the map.
inline const char* CollectGlsl()
{
    // Each cascade covers a half-open range, near <= eye < far, so w has at most one component set
    // and the weighted sum picks one matrix without a branch. With splits at 5 and 15, an eye
    // depth of 15 belongs only to the cascade starting there. Outside all four ranges w is zero, c
    // is meaningless, and the dot test replaces the tap with 1, fully lit. The last mix then fades
    // the result towards lit with distance.
    return "#version 120\n"
           "varying vec2 uv;\n"
           "varying vec3 ray;\n"
           "#ifdef VERTEX\n"
           "uniform vec4 corners[4];\n"
           "void main() { gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0); uv = gl_Vertex.xy * 0.5 + 0.5;"
           " ray = corners[int(gl_Vertex.z)].xyz; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform sampler2D depthTexture;\n"
           "uniform sampler2DShadow shadowMap;\n"
           "uniform vec4 zParams;\n"
           "uniform mat4 cameraToWorld;\n"
           "uniform mat4 worldToShadow[4];\n"
           "uniform vec4 splitsNear; uniform vec4 splitsFar;\n"
           "uniform vec4 shadowData;\n"
           "void main() {\n"
           "  float d = texture2D(depthTexture, uv).r;\n"
           "  float eye = 1.0 / (zParams.z * d + zParams.w);\n"
           "  vec4 wpos = cameraToWorld * vec4(ray * (eye / ray.z), 1.0);\n"
           "  vec4 w = vec4(greaterThanEqual(vec4(eye), splitsNear)) * vec4(lessThan(vec4(eye), "
           "splitsFar));\n"
           "  vec4 c = (worldToShadow[0] * wpos) * w.x + (worldToShadow[1] * wpos) * w.y +"
           " (worldToShadow[2] * wpos) * w.z + (worldToShadow[3] * wpos) * w.w;\n"
           "  float s = shadow2D(shadowMap, c.xyz).r;\n"
           "  if (dot(w, vec4(1.0)) < 0.5) s = 1.0;\n"
           "  s = mix(max(s, shadowData.x), 1.0, clamp(eye * shadowData.z + shadowData.w, 0.0, 1.0));\n"
           "  gl_FragColor = vec4(s, 1.0, 1.0, 1.0);\n"
           "}\n"
           "#endif\n";
}

// The hand-made shadows: a map of four cells, each with its casters' matrices, the camera's depth of
// the visible set and the screen-space term.
struct RawShadows
{
    // The GL names start at zero, which the glDelete calls in the destructor ignore, so a partly
    // filled object can still be destroyed.
    GLuint casterProgram = 0, collectProgram = 0;
    GLuint mapTexture = 0, mapTarget = 0, depthTexture = 0, depthTarget = 0, screenTexture = 0,
           screenDepth = 0, screenTarget = 0, quad = 0;
    // Width of the map in texels. DrawRawShadows uses it for both axes and halves it for a cell,
    // so the map is treated as square: 2048 gives cells of 1024.
    int mapSize = 0;
    struct Draw
    {
        // Index into the scene's two vertex arrays and index counts, either 0 or 1.
        int mesh;
        // Object space straight to the clip space of one cascade, which is why a caster kept by
        // several cascades has a separate entry in each.
        Matrix4x4f mvp;
    };
    std::vector<Draw> cells[kCascades];
    // World position to map coordinates, already moved into the cascade's cell. The array is
    // uploaded with one call from its first element, so the matrices must stay contiguous.
    Matrix4x4f worldToShadow[kCascades];
    float splitsNear[kCascades], splitsFar[kCascades];
    Vector4f corners[4], zParams, shadowData;
    Matrix4x4f cameraToWorld;
    // Number of casters gathered from the cull before they are shared out to cascades. One listed
    // by two shadowed lights counts twice.
    int casters = 0;
    // A location of -1 means the uniform is not active in the program, and glUniform calls
    // silently ignore it.
    GLint depthUnit = -1, mapUnit = -1, cornersAt = -1, zParamsAt = -1, cameraToWorldAt = -1,
          worldToShadowAt = -1, splitsNearAt = -1, splitsFarAt = -1, shadowDataAt = -1;

    RawShadows() = default;
    // The object owns its GL names, so a copy would delete them a second time.
    RawShadows(const RawShadows&) = delete;
    RawShadows& operator=(const RawShadows&) = delete;
    ~RawShadows()
    {
        const GLuint textures[4] = {mapTexture, depthTexture, screenTexture, screenDepth};
        glDeleteTextures(4, textures);
        const GLuint targets[3] = {mapTarget, depthTarget, screenTarget};
        glDeleteFramebuffers(3, targets);
        glDeleteBuffers(1, &quad);
        glDeleteProgram(casterProgram);
        glDeleteProgram(collectProgram);
    }
};

// With compare set, a lookup through sampler2DShadow returns the result of reference <= stored
// depth, so 1 means nothing nearer to the light was drawn; linear filtering may blend neighbouring
// results. Without it the texture yields plain depth for a sampler2D, and nearest filtering avoids
// depths averaged across an edge. The caller owns the returned name.
inline GLuint MakeDepthTexture(int width, int height, GLenum format, bool compare)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, compare ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, compare ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (compare)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// A colour of 0 asks for a depth-only target. The textures stay the property of the caller and
// must be deleted apart from the framebuffer.
inline GLuint MakeTarget(GLuint colour, GLuint depth)
{
    GLuint target = 0;
    glGenFramebuffers(1, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    if (colour != 0)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    else
    {
        // Draw and read buffers are state of the bound framebuffer. Left at their defaults they
        // would name a colour attachment that does not exist, which older GL rules treat as
        // incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return target;
}

// The casters are the light's culled renderers; each cascade is fitted around its slice of the
// view (near to the shadow distance split as the quality level splits it) in the light's frame,
// deep enough for every caster, and keeps the casters whose shadows can fall in the slice.
inline RawShadows* PrepareRawShadows(Camera& camera, const Transform& sun, int width, int height)
{
    // The caller owns the result and must delete it. Width and height fix the size of the screen
    // textures, so DrawRawShadows has to be given the same values.
    RawShadows* raw = new RawShadows;
    raw->casterProgram = CompileGlslByHand(CasterGlsl());
    const GLuint program = raw->collectProgram = CompileGlslByHand(CollectGlsl());
    raw->depthUnit = glGetUniformLocation(program, "depthTexture");
    raw->mapUnit = glGetUniformLocation(program, "shadowMap");
    raw->cornersAt = glGetUniformLocation(program, "corners");
    raw->zParamsAt = glGetUniformLocation(program, "zParams");
    raw->cameraToWorldAt = glGetUniformLocation(program, "cameraToWorld");
    raw->worldToShadowAt = glGetUniformLocation(program, "worldToShadow");
    raw->splitsNearAt = glGetUniformLocation(program, "splitsNear");
    raw->splitsFarAt = glGetUniformLocation(program, "splitsFar");
    raw->shadowDataAt = glGetUniformLocation(program, "shadowData");

    int mapWidth = 0, mapHeight = 0;
    CalculateShadowMapSize(kLightDirectional, 1.0f, 1.0f, (float)width, (float)height, kCascades, 0, mapWidth,
                           mapHeight);
    raw->mapSize = mapWidth;
    raw->mapTexture = MakeDepthTexture(mapWidth, mapHeight, GL_DEPTH_COMPONENT16, true);
    raw->mapTarget = MakeTarget(0, raw->mapTexture);
    raw->depthTexture = MakeDepthTexture(width, height, GL_DEPTH_COMPONENT24, false);
    raw->depthTarget = MakeTarget(0, raw->depthTexture);
    glGenTextures(1, &raw->screenTexture);
    glBindTexture(GL_TEXTURE_2D, raw->screenTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    raw->screenDepth = MakeDepthTexture(width, height, GL_DEPTH_COMPONENT16, false);
    raw->screenTarget = MakeTarget(raw->screenTexture, raw->screenDepth);
    // Two triangles; z picks the corner's view ray.
    const float quad[] = {-1, -1, 0, 1, -1, 1, 1, 1, 2, -1, -1, 0, 1, 1, 2, -1, 1, 3};
    // Each vertex is three floats: x and y already in clip space, then the corner number. The
    // vertex (1, 1, 2) therefore takes corners[2], the ray through the top right.
    glGenBuffers(1, &raw->quad);
    glBindBuffer(GL_ARRAY_BUFFER, raw->quad);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // The casters and their meshes, from the cull.
    CullResults results;
    camera.Cull(results);
    // Both waits come before the visible lists are read, because the loops below use the cull's
    // output directly.
    SyncFence(results.sceneCullingFence);
    SyncShadowCasterCulling(results);
    struct Caster
    {
        AABB bounds;
        Matrix4x4f world;
        int mesh;
    };
    std::vector<Caster> casters;
    for (const ShadowedLight& light : results.shadowedLights)
        for (int n = 0; n < kVisibleListCount; ++n)
        {
            const IndexList& list = light.cullingOutput.visible[n];
            const RendererCullData& renderers = results.sceneCullParameters.renderers[n];
            for (int i = 0; i < list.size; ++i)
            {
                const int index = list.indices[i];
                // The sign is tested first, since a negative index cast to UInt32 would turn into
                // a huge one. Entries without a renderer are skipped.
                if (index < 0 || (UInt32)index >= renderers.rendererCount ||
                    renderers.nodes[index].renderer == nullptr)
                    continue;
                // The cast has no type check, so casters in this scene must be mesh renderers.
                MeshRenderer& renderer = *static_cast<MeshRenderer*>(renderers.nodes[index].renderer);
                MeshFilter* filter = renderer.GetGameObject().QueryComponent<MeshFilter>();
                Mesh* mesh = filter != nullptr ? (Mesh*)filter->GetSharedMesh() : nullptr;
                Caster caster;
                caster.bounds = renderers.bounds[index];
                caster.world = renderer.GetGameObject().QueryComponentTransform()->GetLocalToWorldMatrix();
                // Tells the scene's two meshes apart by vertex count. A cube with four vertices
                // per face has 24 and gets 0, anything larger gets 1, and a missing mesh also
                // falls to 0. The number must agree with the order of scene.arrays.
                caster.mesh = mesh != nullptr && mesh->GetVertexCount() > 24 ? 1 : 0;
                casters.push_back(caster);
            }
        }
    raw->casters = (int)casters.size();

    // The light's frame.
    const Quaternionf rotation = sun.GetRotation();
    const Vector3f right = RotateVectorByQuat(rotation, Vector3f(1, 0, 0));
    const Vector3f up = RotateVectorByQuat(rotation, Vector3f(0, 1, 0));
    const Vector3f forward = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
    // The depth range starts inverted so that the first caster sets both ends.
    float zmin = std::numeric_limits<float>::infinity(), zmax = -zmin;
    for (const Caster& caster : casters)
    {
        const float z = Dot(caster.bounds.m_Center, forward);
        // The length of the extent is the radius of a sphere around the box, so the range holds
        // whatever way the light is turned. An extent of (1, 2, 2) gives 3, and a centre at depth
        // 10 then covers 7 to 13.
        const float r = Magnitude(caster.bounds.m_Extent);
        zmin = std::min(zmin, z - r);
        zmax = std::max(zmax, z + r);
    }

    // The view's corner rays at the near and far planes.
    const Matrix4x4f viewProjection = camera.GetProjectionMatrix() * camera.GetWorldToCameraMatrix();
    // Inverting the combined matrix takes clip-space corners back to world space, which suits
    // whatever field of view or aspect the camera has.
    Matrix4x4f clipToWorld;
    Matrix4x4f::Invert_Full(viewProjection, clipToWorld);
    Vector3f nearCorners[4], farCorners[4];
    const float ndc[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int c = 0; c < 4; ++c)
    {
        clipToWorld.PerspectiveMultiplyPoint3(Vector3f(ndc[c][0], ndc[c][1], -1.0f), nearCorners[c]);
        clipToWorld.PerspectiveMultiplyPoint3(Vector3f(ndc[c][0], ndc[c][1], 1.0f), farCorners[c]);
    }
    const float N = camera.GetNear(), F = camera.GetFar();
    float distances[kCascades + 1], percentages[kCascades + 1];
    const float D = camera.CalculateShadowDistance();
    CalculatePSSMDistances(N, D, kCascades, distances, percentages);
    const Vector3f eye = camera.GetCameraToWorldMatrix().GetPosition();
    const Vector3f viewAxis = -camera.GetCameraToWorldMatrix().GetAxisZ();
    // Cosine of the angle between the light and the view axis: how much view depth a shadow gains,
    // or loses when negative, per unit it travels along the light.
    const float sweep = Dot(forward, viewAxis);

    for (int k = 0; k < kCascades; ++k)
    {
        raw->splitsNear[k] = distances[k];
        raw->splitsFar[k] = distances[k + 1];
        float xmin = std::numeric_limits<float>::infinity(), xmax = -xmin, ymin = xmin, ymax = -xmin;
        for (int c = 0; c < 4; ++c)
            for (float d : {distances[k], distances[k + 1]})
            {
                // View depth grows linearly along a corner ray, so a slice's corner is a plain
                // interpolation. With N = 1, F = 101 and d = 26 the factor is 0.25.
                const Vector3f p = nearCorners[c] + (farCorners[c] - nearCorners[c]) * ((d - N) / (F - N));
                xmin = std::min(xmin, Dot(p, right));
                xmax = std::max(xmax, Dot(p, right));
                ymin = std::min(ymin, Dot(p, up));
                ymax = std::max(ymax, Dot(p, up));
            }
        // Light space to the cell's clip space: x and y over the slice, z over the casters.
        Matrix4x4f view;
        // A pure rotation whose rows are the light's axes. It needs no translation because the
        // slice's limits and the caster range were measured with the same dot products from the
        // world origin.
        view.SetIdentity();
        for (int j = 0; j < 3; ++j)
        {
            view.Get(0, j) = (&right.x)[j];
            view.Get(1, j) = (&up.x)[j];
            view.Get(2, j) = (&forward.x)[j];
        }
        Matrix4x4f projection;
        projection.SetIdentity();
        // Maps each range onto -1 to 1. For xmin = 10 and xmax = 30 the scale is 0.1 and the
        // offset -2, so 10 becomes -1 and 30 becomes 1. Depth keeps its direction along the light,
        // so what is nearest to the light ends up with the smallest value and wins the depth test.
        projection.Get(0, 0) = 2.0f / (xmax - xmin);
        projection.Get(0, 3) = -(xmax + xmin) / (xmax - xmin);
        projection.Get(1, 1) = 2.0f / (ymax - ymin);
        projection.Get(1, 3) = -(ymax + ymin) / (ymax - ymin);
        projection.Get(2, 2) = 2.0f / (zmax - zmin);
        projection.Get(2, 3) = -(zmax + zmin) / (zmax - zmin);
        const Matrix4x4f worldToClip = projection * view;
        // A caster's shadow can fall in the slice when its bounds, swept along the light over the
        // shadow distance, reach between the slice's near and far planes (no near plane for the
        // first cascade, no far plane for the last).
        for (const Caster& caster : casters)
        {
            const Vector3f& e = caster.bounds.m_Extent;
            // Half the box's size along the view axis; the absolute values make it hold for any
            // direction of that axis.
            const float reach =
                std::fabs(e.x * viewAxis.x) + std::fabs(e.y * viewAxis.y) + std::fabs(e.z * viewAxis.z);
            const float depth = Dot(caster.bounds.m_Center - eye, viewAxis);
            // Only one end moves, depending on the sign of sweep. With depth 30, reach 2, D = 40
            // and sweep 0.5, low is 28 and high is 32 + 20 = 52: a slice from 40 to 60 keeps the
            // caster, while one from 5 to 15 drops it because 28 is beyond 15.
            const float low = depth - reach + std::min(0.0f, D * sweep),
                        high = depth + reach + std::max(0.0f, D * sweep);
            if ((k > 0 && high < distances[k]) || (k < kCascades - 1 && low > distances[k + 1]))
                continue;
            raw->cells[k].push_back({caster.mesh, worldToClip * caster.world});
        }
        // Grouping by mesh lets DrawCasterList bind each vertex array at most once per cell; the
        // stable sort keeps the cull's order within a mesh.
        std::stable_sort(raw->cells[k].begin(), raw->cells[k].end(),
                         [](const RawShadows::Draw& a, const RawShadows::Draw& b)
                         { return a.mesh < b.mesh; });
        // Clip space to the cell of the atlas, depth into [0, 1].
        Matrix4x4f atlas;
        atlas.SetIdentity();
        // A scale of 0.25 shrinks the clip range of width 2 to half the map, and the offset
        // centres it on 0.25 or 0.75. Cascade 1 gets x from 0.5 to 1 and y from 0 to 0.5. The k %
        // 2 and k / 2 layout must match the viewports in DrawRawShadows.
        atlas.Get(0, 0) = atlas.Get(1, 1) = 0.25f;
        atlas.Get(2, 2) = 0.5f;
        atlas.Get(0, 3) = 0.25f + 0.5f * (float)(k % 2);
        atlas.Get(1, 3) = 0.25f + 0.5f * (float)(k / 2);
        atlas.Get(2, 3) = 0.5f;
        raw->worldToShadow[k] = atlas * worldToClip;
    }

    // The collection's view rays (z = 1 at unit depth), its depth decoding and fade.
    const Matrix4x4f& inverse = camera.GetCameraToWorldMatrix();
    raw->cameraToWorld = inverse;
    Matrix4x4f cameraProjection = camera.GetProjectionMatrix(), projectionInverse;
    Matrix4x4f::Invert_Full(cameraProjection, projectionInverse);
    // Same corner order as the number in the third float of the quad's vertices; reordering one
    // without the other would give pixels the wrong rays.
    const float rays[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int c = 0; c < 4; ++c)
    {
        Vector3f p;
        projectionInverse.PerspectiveMultiplyPoint3(Vector3f(rays[c][0], rays[c][1], 1.0f), p);
        // Dividing by -p.z, the distance along the camera's negative z axis, leaves x and y as
        // offsets per unit of depth, so the plane chosen for p does not matter.
        raw->corners[c] = Vector4f(p.x / -p.z, p.y / -p.z, 1.0f, 0.0f);
    }
    // The shader turns stored depth d into 1 / (z * d + w). For N = 1 and F = 100, z is -0.99 and
    // w is 1, so d = 0 gives 1 and d = 1 gives 100, the two planes.
    const float x = 1.0f - F / N, y = F / N;
    raw->zParams = Vector4f(x, y, x / F, y / F);
    // The first value is the darkest the term may get, here fully dark. The last two make the fade
    // zero up to 0.9 D and then raise it by 0.1 per unit of eye depth, so D = 100 fades from 90 to
    // 100.
    raw->shadowData = Vector4f(0.0f, 1.0f, 0.1f, -0.9f * D * 0.1f);
    // Waits while results is still alive, since it is a local that goes away on return.
    SyncFenceCullResults(results);
    return raw;
}

inline void DrawCasterList(const std::vector<RawShadows::Draw>& draws, const GLuint (&arrays)[2],
                           const GLsizei (&counts)[2])
{
    // No mesh has index -1, so the first draw always binds. The modelview matrix mode must be
    // current, and the last vertex array stays bound on return.
    int mesh = -1;
    for (const RawShadows::Draw& draw : draws)
    {
        if (draw.mesh != mesh)
        {
            mesh = draw.mesh;
            glBindVertexArray(arrays[mesh]);
        }
        glLoadMatrixf(draw.mvp.GetPtr());
        glDrawElements(GL_TRIANGLES, counts[mesh], GL_UNSIGNED_SHORT, (const void*)0);
    }
}

// The map, the camera's depth of the visible set and the screen-space term, before the scene.
inline void DrawRawShadows(const RawShadows& shadows, const sceneframe::RawGLScene& scene, int width,
                           int height)
{
    // Projection stays at identity throughout because each draw loads its whole transform into
    // modelview. Both matrices are saved here and restored at the end.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The scissor box would also limit the clears below, and a false depth mask would stop them
    // from clearing depth at all.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glUseProgram(shadows.casterProgram);

    glBindFramebuffer(GL_FRAMEBUFFER, shadows.mapTarget);
    glViewport(0, 0, shadows.mapSize, shadows.mapSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Pushes the stored depths slightly away from the light so that lit surfaces do not shadow
    // themselves. It is switched off again before the camera's depth, which has to be exact for
    // rebuilding eye depth.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    const int cell = shadows.mapSize / 2;
    for (int k = 0; k < kCascades; ++k)
    {
        // Clipping to the clip volume keeps a caster that reaches past its slice out of the
        // neighbouring cells, so no scissor is needed.
        glViewport((k % 2) * cell, (k / 2) * cell, cell, cell);
        DrawCasterList(shadows.cells[k], scene.arrays, scene.indexCounts);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);

    glBindFramebuffer(GL_FRAMEBUFFER, shadows.depthTarget);
    glViewport(0, 0, width, height);
    glClear(GL_DEPTH_BUFFER_BIT);
    int mesh = -1;
    // These matrices are the scene's own camera draws, so the depth covers what the camera sees,
    // while the cells above may also hold casters outside the view.
    for (const sceneframe::RawGLScene::Draw& draw : scene.draws)
    {
        if (draw.mesh != mesh)
        {
            mesh = draw.mesh;
            glBindVertexArray(scene.arrays[mesh]);
        }
        glLoadMatrixf(draw.mvp.GetPtr());
        glDrawElements(GL_TRIANGLES, scene.indexCounts[mesh], GL_UNSIGNED_SHORT, (const void*)0);
    }
    // The client-array state set for the quad belongs to the bound vertex array, so a mesh's array
    // left bound here would be overwritten by it.
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);

    glBindFramebuffer(GL_FRAMEBUFFER, shadows.screenTarget);
    glClearColor(1.0f, 0.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The quad covers the whole target, so it needs no depth test and leaves the target's depth
    // attachment alone.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    const GLuint program = shadows.collectProgram;
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadows.depthTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows.mapTexture);
    // The samplers take the unit numbers used in the two binds above: 0 for the camera's depth, 1
    // for the map.
    glUniform1i(shadows.depthUnit, 0);
    glUniform1i(shadows.mapUnit, 1);
    glUniform4fv(shadows.cornersAt, 4, shadows.corners[0].GetPtr());
    glUniform4fv(shadows.zParamsAt, 1, shadows.zParams.GetPtr());
    glUniformMatrix4fv(shadows.cameraToWorldAt, 1, GL_FALSE, shadows.cameraToWorld.GetPtr());
    glUniformMatrix4fv(shadows.worldToShadowAt, kCascades, GL_FALSE, shadows.worldToShadow[0].GetPtr());
    // The four floats of each split array go up as a single vec4, one component per cascade.
    glUniform4fv(shadows.splitsNearAt, 1, shadows.splitsNear);
    glUniform4fv(shadows.splitsFarAt, 1, shadows.splitsFar);
    glUniform4fv(shadows.shadowDataAt, 1, shadows.shadowData.GetPtr());
    glBindBuffer(GL_ARRAY_BUFFER, shadows.quad);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 12, (const void*)0);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Unit 1 is still active here, so the map is released first; unit 0 follows and stays active
    // for the caller.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Depth writes come back on, but the depth test, blending and face culling stay off and the
    // viewport stays at width by height, so later drawing must set what it needs.
    glDepthMask(GL_TRUE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
} // namespace gameshadows
