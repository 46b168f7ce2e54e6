/*
 * Builds, caches and draws two sky meshes: a cube drawn one face per pass, and a sphere drawn
 * whole by each suitable pass. Buffers, sphere vertices and vertex formats are file statics made
 * on first use and shared by all draws; ReleaseSkyboxVertexBuffers drops them together and the
 * next draw makes them again. A draw applies a material pass, picks the vertex declaration from
 * the channels that SetPass returns, then sends a range of vertices to the device. Nothing here is
 * locked, so all calls have to come from one thread.
 */
#include "Runtime/Camera/SkyboxMeshGenerator.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <strings.h>
#include <vector>

namespace
{
const UInt32 kWhite = 0xFFFFFFFFu;
// Both formats are built from these three channels, so they have to match the members of the two
// vertex structs: position, colour, uv.
const UInt32 kSkyChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// Each corner argument is a parenthesised triple, so "Vector3f tl" expands to a constructor call.
// The quad becomes two triangles that share the tl-br diagonal, which gives six vertices without
// indices.
#define ORVEX_SKY_FACE(tl, tr, br, bl)                                                                       \
    {Vector3f tl, kWhite, {0, 1}}, {Vector3f tr, kWhite, {1, 1}}, {Vector3f br, kWhite, {1, 0}},             \
        {Vector3f tl, kWhite, {0, 1}}, {Vector3f br, kWhite, {1, 0}}, {Vector3f bl, kWhite, {0, 0}}
} // namespace

// The row order is part of the contract with RenderSingleFace, which starts at vertex face * 6:
// face 2 reads vertices 12 to 17, the x = 1 side.
const SkyboxGenerator::SixFaceVertex SkyboxGenerator::kSkyboxVB[36] = {
    ORVEX_SKY_FACE((-1, 1, 1), (1, 1, 1), (1, -1, 1), (-1, -1, 1)),
    ORVEX_SKY_FACE((1, 1, -1), (-1, 1, -1), (-1, -1, -1), (1, -1, -1)),
    ORVEX_SKY_FACE((1, 1, 1), (1, 1, -1), (1, -1, -1), (1, -1, 1)),
    ORVEX_SKY_FACE((-1, 1, -1), (-1, 1, 1), (-1, -1, 1), (-1, -1, -1)),
    ORVEX_SKY_FACE((-1, 1, -1), (1, 1, -1), (1, 1, 1), (-1, 1, 1)),
    ORVEX_SKY_FACE((-1, -1, 1), (1, -1, 1), (1, -1, -1), (-1, -1, -1)),
};
#undef ORVEX_SKY_FACE

namespace
{
typedef SkyboxGenerator::CubemapSkyboxVertex SphereVertex;

VertexBuffer* s_SixFaceVB = nullptr;
VertexBuffer* s_SphereVB = nullptr;
MeshVertexFormat* s_SixFaceFormat = nullptr;
MeshVertexFormat* s_SphereFormat = nullptr;
// Filled exactly when the sphere buffer has been built or asked for; cleared together with it, so
// a live buffer implies a non-empty list and a valid vertex count.
std::vector<SphereVertex> s_SphereVertices;

// The position doubles as the lookup direction, which works because the sphere is centred on the
// origin.
SphereVertex MakeVertex(const Vector3f& p)
{
    SphereVertex v;
    v.position = p;
    v.color = kWhite;
    v.uv = p;
    return v;
}

// The vector must not be zero. Midpoint meets this because the two ends of an edge of the
// octahedron, or of its finer pieces, are never opposite each other.
Vector3f Normalized(const Vector3f& p)
{
    return p / std::sqrt(p.z * p.z + (p.x * p.x + p.y * p.y));
}

// The middle of a chord lies inside the sphere, so it is pushed back to radius 1. The result
// depends only on the two ends, so neighbouring triangles split a shared edge at the same point.
SphereVertex Midpoint(const SphereVertex& p, const SphereVertex& q)
{
    const Vector3f m((p.position.x + q.position.x) * 0.5f, (p.position.y + q.position.y) * 0.5f,
                     (p.position.z + q.position.z) * 0.5f);
    return MakeVertex(Normalized(m));
}

void Emit(std::vector<SphereVertex>& out, const SphereVertex& a, const SphereVertex& b, const SphereVertex& c)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// Splits each triangle into four through its edge midpoints: three corner pieces and the middle
// one. All four keep the winding of the source triangle.
void SubdivideUniformly(std::vector<SphereVertex>& triangles)
{
    std::vector<SphereVertex> out;
    out.reserve(triangles.size() * 4);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
    {
        const SphereVertex& p = triangles[i];
        const SphereVertex& q = triangles[i + 1];
        const SphereVertex& r = triangles[i + 2];
        const SphereVertex a = Midpoint(p, q), b = Midpoint(q, r), c = Midpoint(r, p);
        Emit(out, p, a, c);
        Emit(out, a, q, b);
        Emit(out, b, c, a);
        Emit(out, r, c, b);
    }
    triangles.swap(out);
}

float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Triangles reaching above the threshold stay; the band around the horizon is split in three.
void SubdivideHorizon(std::vector<SphereVertex>& triangles, float threshold)
{
    // Written to a second list because the loop holds references into the first, which growing it
    // would invalidate.
    std::vector<SphereVertex> out;
    out.reserve(triangles.size() * 2);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
    {
        const SphereVertex& A = triangles[i];
        const SphereVertex& B = triangles[i + 1];
        const SphereVertex& C = triangles[i + 2];
        const float ay = A.position.y, by = B.position.y, cy = C.position.y;
        // Absolute heights are compared, so the band reaches equally far below the horizon. One
        // corner outside it is enough to keep the triangle whole.
        if (std::max(std::fabs(ay), std::max(std::fabs(by), std::fabs(cy))) > threshold)
        {
            Emit(out, A, B, C);
            continue;
        }
        // The base is the edge whose ends differ least in height, the flattest one, and the apex
        // is the corner opposite. With heights 0.1, 0.1 and 0.3 the differences are 0, 0.2 and
        // 0.2, so A-B is the base and C the apex. Ties for the smallest difference fall to C-A. In
        // all three cases b1, b2, apex is a rotation of A, B, C, which preserves the winding.
        const SphereVertex *b1, *b2, *apex;
        if (std::fabs(by - ay) < std::fabs(by - cy) && std::fabs(by - ay) < std::fabs(cy - ay))
            b1 = &A, b2 = &B, apex = &C;
        else if (std::fabs(ay - by) > std::fabs(by - cy) && std::fabs(cy - ay) > std::fabs(by - cy))
            b1 = &B, b2 = &C, apex = &A;
        else
            b1 = &C, b2 = &A, apex = &B;
        const SphereVertex m1 = Midpoint(*b1, *apex);
        const SphereVertex m2 = Midpoint(*b2, *apex);
        Emit(out, *apex, m1, m2);
        // Cutting off the apex leaves the quad m1, b1, b2, m2. It is cut along its shorter
        // diagonal, which avoids needlessly thin triangles.
        if (SquaredDistance(m2.position, b1->position) > SquaredDistance(m1.position, b2->position))
        {
            Emit(out, m1, *b1, *b2);
            Emit(out, m2, m1, *b2);
        }
        else
        {
            Emit(out, m2, m1, *b1);
            Emit(out, m2, *b1, *b2);
        }
    }
    triangles.swap(out);
}

void BuildSphere(std::vector<SphereVertex>& triangles)
{
    const Vector3f top(0, 1, 0), bottom(0, -1, 0), px(1, 0, 0), nx(-1, 0, 0), pz(0, 0, 1), nz(0, 0, -1);
    const Vector3f octahedron[24] = {top,    nz, px, top,    px, pz, top,    pz, nx, top,    nx, nz,
                                     bottom, px, nz, bottom, pz, px, bottom, nx, pz, bottom, nz, nx};
    triangles.clear();
    for (const Vector3f& p : octahedron)
        triangles.push_back(MakeVertex(Normalized(p)));
    // Each pass multiplies the count by four: 8 triangles become 32, 128 and then 512, or 1536
    // vertices.
    for (int pass = 0; pass < 3; ++pass)
        SubdivideUniformly(triangles);
    SubdivideHorizon(triangles, 0.5f);
    // Works on the output of the wider band, so a triangle close to the horizon may be split
    // twice, into as many as nine.
    SubdivideHorizon(triangles, 0.25f);
}

// Size is in bytes. A null result is not remembered as a failure: the callers' statics stay null
// and the next request tries again.
VertexBuffer* MakeBuffer(const void* data, unsigned long size)
{
    GfxDevice& device = GetGfxDevice();
    VertexBuffer* buffer = device.CreateVertexBuffer();
    if (buffer != nullptr)
        device.UpdateVertexBuffer(buffer, kGfxBufferModeStatic, kGfxBufferLabelInternal, size, data, 0);
    return buffer;
}

// Draws vertices directly, without an index buffer, as each triangle in both meshes carries its
// own three corners. A missing input makes the call do nothing.
void DrawSkyBuffer(VertexBuffer* buffer, UInt32 stride, VertexDeclaration* declaration, const ChannelAssigns* channels,
                   int firstVertex, int vertexCount)
{
    if (buffer == nullptr || declaration == nullptr || channels == nullptr || vertexCount <= 0)
        return;
    VertexStreamSource stream = {buffer, stride};
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.firstVertex = (UInt32)firstVertex;
    range.vertexCount = (UInt32)vertexCount;
    GetGfxDevice().DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, *channels);
}

// Tag names are compared without regard to case, so "ForwardBase" passes. A pass with any other
// light mode is left out of the sky.
bool IsSkyLightMode(const Glintwork::Pass& pass)
{
    static const char* const kSkyModes[] = {"ALWAYS", "VERTEX", "FORWARDBASE"};
    const int value = pass.GetTag(Glintwork::GetShaderTagID("LIGHTMODE"));
    if (value < 0)
        return true; // no tag: always
    const char* name = Glintwork::GetShaderTagName(value);
    if (name == nullptr)
        return false;
    for (const char* mode : kSkyModes)
    {
        if (strcasecmp(name, mode) == 0)
            return true;
    }
    return false;
}
} // namespace

VertexBuffer* SkyboxGenerator::GetSixFaceSkyboxVBO()
{
    if (s_SixFaceVB == nullptr)
        s_SixFaceVB = MakeBuffer(kSkyboxVB, sizeof(kSkyboxVB));
    return s_SixFaceVB;
}

VertexDeclaration* SkyboxGenerator::GetSixFaceSkyboxVertexDeclaration(unsigned channels)
{
    if (s_SixFaceFormat == nullptr)
        s_SixFaceFormat = GetMeshVertexFormatManager().GetDefault(kSkyChannels);
    return s_SixFaceFormat->GetVertexDeclaration(channels);
}

const SkyboxGenerator::CubemapSkyboxVertex* SkyboxGenerator::GetCubemapSkyboxVertices()
{
    // The sphere is plain static state, built once on the main thread.
    Assert(Thread::CurrentThreadIsMainThread());
    if (s_SphereVertices.empty())
        BuildSphere(s_SphereVertices);
    return s_SphereVertices.data();
}

VertexBuffer* SkyboxGenerator::GetCubemapSkyboxVBO()
{
    if (s_SphereVB == nullptr)
    {
        // Has to come before the size is read: this call fills the vector, whose size would
        // otherwise still be 0.
        const CubemapSkyboxVertex* vertices = GetCubemapSkyboxVertices();
        s_SphereVB = MakeBuffer(vertices, s_SphereVertices.size() * sizeof(CubemapSkyboxVertex));
    }
    return s_SphereVB;
}

// Zero until the sphere has been built, since counting does not build it.
int SkyboxGenerator::GetCubemapSkyboxVertexCount()
{
    return (int)s_SphereVertices.size();
}

VertexDeclaration* SkyboxGenerator::GetCubemapSkyboxVertexDeclaration(unsigned channels)
{
    if (s_SphereFormat == nullptr)
    {
        VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
        // The sphere's uv is a three-component direction, so the default layout's dimension for
        // this channel is replaced.
        layout.channels[kShaderChannelTexCoord0].dimension = 3;
        VertexChannelsInfo info{};
        BuildSingleStreamChannelInfo(kSkyChannels, layout, info.channels);
        s_SphereFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(info);
    }
    return s_SphereFormat->GetVertexDeclaration(channels);
}

// Clearing the vertices also invalidates any pointer obtained earlier from
// GetCubemapSkyboxVertices.
void SkyboxGenerator::ReleaseSkyboxVertexBuffers()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (s_SixFaceVB != nullptr)
        device.DeleteVertexBuffer(s_SixFaceVB);
    if (s_SphereVB != nullptr)
        device.DeleteVertexBuffer(s_SphereVB);
    s_SixFaceVB = s_SphereVB = nullptr;
    // The formats go with the format manager's release that comes with a new device.
    s_SixFaceFormat = s_SphereFormat = nullptr;
    s_SphereVertices.clear();
}

void SkyboxGenerator::RenderSingleFace(Orvex::Material* material, int face)
{
    if (material == nullptr || face < 0 || face >= 6 || Glintwork::g_SharedPassContext == nullptr)
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr)
        return;
    const ChannelAssigns* channels =
        material->SetPass(face, *Glintwork::g_SharedPassContext, shader->GetActiveSubShaderIndex(), false);
    if (channels == nullptr)
        return;
    // The declaration follows the channels that the pass reads, so it is looked up after SetPass.
    DrawSkyBuffer(GetSixFaceSkyboxVBO(), sizeof(SixFaceVertex),
                  GetSixFaceSkyboxVertexDeclaration(channels->GetSourceMap()), channels, face * 6, 6);
}

void SkyboxGenerator::RenderAllFaces(Orvex::Material* material)
{
    if (material == nullptr || Glintwork::g_SharedPassContext == nullptr)
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr || shader->GetGlintworkShader() == nullptr)
        return;
    const int subShaderIndex = shader->GetActiveSubShaderIndex();
    if (subShaderIndex < 0 || subShaderIndex >= shader->GetGlintworkShader()->GetSubShaderCount())
        return;
    const Glintwork::SubShader& subShader = shader->GetGlintworkShader()->GetSubShader(subShaderIndex);
    // Fetched before the loop because this also builds the vertices that
    // GetCubemapSkyboxVertexCount counts below.
    VertexBuffer* buffer = GetCubemapSkyboxVBO();
    for (int pass = 0; pass < subShader.GetPassCount(); ++pass)
    {
        if (!IsSkyLightMode(*subShader.GetPass(pass)))
            continue;
        const ChannelAssigns* channels =
            material->SetPass(pass, *Glintwork::g_SharedPassContext, subShaderIndex, false);
        // A pass that can't be set is skipped and the remaining ones are still drawn.
        if (channels == nullptr)
            continue;
        DrawSkyBuffer(buffer, sizeof(CubemapSkyboxVertex), GetCubemapSkyboxVertexDeclaration(channels->GetSourceMap()),
                      channels, 0, GetCubemapSkyboxVertexCount());
    }
}
