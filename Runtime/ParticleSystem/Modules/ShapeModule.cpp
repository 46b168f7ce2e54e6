/*
 * Places newly emitted particles on or in a shape and gives them their direction, axis and, for
 * meshes, a colour factor. Loading resolves the mesh, copies its vertices and triangles into
 * arrays of the module and seeds the generator; Start then draws a placement for each new particle
 * from that one generator, so the number and order of draws decide every later result. The
 * procedural bounds repeat the shapes' geometry without drawing, so a change to a shape's
 * placement needs a matching change there.
 */
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/ComputationalGeometry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemMesh.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

#include <algorithm>
#include <cmath>

namespace
{
const float kTwoPi = 6.28318530717958647692f;
const float kMinAxisSqr = 0.01f;

float Clamp(float value, float lo, float hi)
{
    // Written so that NaN lands on the lower bound.
    return value >= lo ? (value <= hi ? value : hi) : lo;
}

// A point on the unit sphere from two draws.
Vector3f SpherePoint(Rand& random)
{
    // Equal steps in z cut equal areas from a sphere, so a uniform z gives an even spread. A draw
    // of 0.25 gives z = 0.5 and a ring of radius 0.866.
    const float z = 1.0f - 2.0f * random.GetFloat();
    const float theta = kTwoPi * (1.0f - random.GetFloat());
    const float ring = std::sqrt(1.0f - z * z);
    return Vector3f(std::cos(theta) * ring, std::sin(theta) * ring, z);
}

// A point of the unit disc from two draws, as (cos, sin) times the distance from the centre.
Vector2f DiscPoint(Rand& random)
{
    const float theta = kTwoPi * (1.0f - random.GetFloat());
    // The square root keeps the density even over the area: a draw of 0.75 gives a distance of
    // 0.5, and a quarter of the points fall inside that, as a quarter of the area does.
    const float rho = std::sqrt(1.0f - random.GetFloat());
    return Vector2f(std::cos(theta) * rho, std::sin(theta) * rho);
}

// A point of the unit circle from one draw (zero when it rounds below length 1e-5).
Vector2f CirclePoint(Rand& random)
{
    const float theta = kTwoPi * (1.0f - random.GetFloat());
    Vector2f p(std::cos(theta), std::sin(theta));
    const float length = std::sqrt(p.x * p.x + p.y * p.y);
    return length > Vector3f::epsilon ? Vector2f(p.x / length, p.y / length) : Vector2f(0.0f, 0.0f);
}

Vector3f ConeDirection(const Vector2f& disc, float sinA, float cosA)
{
    // The tilt grows from none at the disc's centre to the full cone angle at its rim. Only rim
    // points give unit length, so callers normalize before using the result as a direction.
    return Vector3f(disc.x * sinA, disc.y * sinA, cosA);
}

UInt8 WeightedChannel(float u, float v, float w, UInt8 c0, UInt8 c1, UInt8 c2)
{
    // The clamp keeps rounding in the weights from pushing the cast past 255, and the added half
    // rounds to nearest: 255 at weight 0.5 with zeros elsewhere gives 128.
    const float value = Clamp(u * (c0 / 255.0f) + v * (c1 / 255.0f) + w * (c2 / 255.0f), 0.0f, 1.0f);
    return (UInt8)(int)(value * 255.0f + 0.5f);
}
} // namespace

ShapeModule::ShapeModule()
    : ParticleSystemModule(true)
    , m_Type(kShapeConeBase)
    , m_Radius(1.0f)
    , m_Angle(25.0f)
    , m_Length(5.0f)
    , m_BoxX(1.0f)
    , m_BoxY(1.0f)
    , m_BoxZ(1.0f)
    , m_Arc(360.0f)
    , m_PlacementMode(kMeshPlacementVertex)
    , m_CachedMesh(nullptr)
    , m_Vertices(kMemParticles)
    , m_Triangles(kMemParticles)
    , m_TotalArea(0.0f)
    , m_MeshUserNode(nullptr)
    , m_System(nullptr)
    , m_RandomDirection(false)
    , m_Random(0)
{
}

ShapeModule::~ShapeModule()
{
    ORVEX_DELETE(m_MeshUserNode, kMemParticles);
}

void ShapeModule::AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& settings)
{
    // The node may still be linked to the mesh of an earlier load, so it is unlinked before the
    // mesh is resolved anew.
    MainThreadCleanup();
    m_System = system;
    m_CachedMesh = ResolveParticleMesh(m_Mesh);
    if (m_CachedMesh != nullptr && system != nullptr)
    {
        // Created once and linked again on later loads; the destructor deletes it.
        if (m_MeshUserNode == nullptr)
            m_MeshUserNode = ORVEX_NEW(MeshUserNode, kMemParticles)(system);
        m_CachedMesh->AddObjectUser(*m_MeshUserNode);
    }
    DidModifyMeshData();
    ResetSeed(settings);
}

void ShapeModule::ResetSeed(const ParticleSystemReadOnlyState& settings)
{
    // A nonzero seed in the settings repeats the same sequence of placements after each reset;
    // zero takes a new seed from the global counter.
    m_Random.SetSeed(settings.randomSeed != 0 ? settings.randomSeed : GetGlobalRandomSeed());
}

void ShapeModule::MainThreadCleanup()
{
    // The node is only unlinked, not deleted, so AwakeFromLoad can use it again.
    if (m_MeshUserNode != nullptr)
        m_MeshUserNode->RemoveFromList();
}

void ShapeModule::DidDeleteMesh(ParticleSystem*)
{
    // The copied arrays stay filled, but PlaceOnMesh tests this pointer first and so places
    // nothing from them, and the mesh bounds shrink to a point.
    m_CachedMesh = nullptr;
}

void ShapeModule::ClearMeshData()
{
    m_Vertices.resize_uninitialized(0);
    m_Triangles.resize_uninitialized(0);
    m_TotalArea = 0.0f;
}

void ShapeModule::DidModifyMeshData()
{
    // Cleared before the null test, so that losing the mesh leaves no old triangles behind.
    ClearMeshData();
    if (m_CachedMesh == nullptr)
        return;
    const Mesh& mesh = *m_CachedMesh;
    dynamic_array<UInt16> indices(kMemTempAlloc);
    if (!GetFirstSubMeshTriangleList(mesh, indices))
    {
        // Lines, quads and points are no emitting surface.
        m_CachedMesh = nullptr;
        return;
    }
    // Without vertex data the count is zero, and every triangle then fails the index test below.
    const unsigned vertexCount = mesh.HasVertexData() ? mesh.GetVertexCount() : 0;
    m_Vertices.resize_uninitialized(vertexCount);
    // The mesh hands out each attribute as a packed array while the vertices here interleave them,
    // so positions and then normals pass through the same scratch buffer.
    dynamic_array<Vector3f> scratch(kMemTempAlloc);
    scratch.resize_uninitialized(vertexCount);
    if (vertexCount != 0)
        mesh.ExtractVertexArray(scratch.data());
    for (unsigned i = 0; i < vertexCount; ++i)
        m_Vertices[i].position = scratch[i];
    const bool hasNormals = mesh.IsAvailable(kShaderChannelNormal);
    if (hasNormals && vertexCount != 0)
        mesh.ExtractNormalArray(scratch.data());
    // A mesh without normals yields a zero direction, which Start replaces only when random
    // directions are on.
    for (unsigned i = 0; i < vertexCount; ++i)
        m_Vertices[i].normal = hasNormals ? scratch[i] : Vector3f::zero;
    const ChannelInfo& colors = mesh.GetVertexData().GetChannel(kShaderChannelColor);
    const bool hasColors =
        mesh.IsAvailable(kShaderChannelColor) && colors.format == kChannelFormatColor && colors.dimension == 4;
    dynamic_array<ColorRGBA32> colorScratch(kMemTempAlloc);
    if (hasColors && vertexCount != 0)
    {
        colorScratch.resize_uninitialized(vertexCount);
        mesh.ExtractColorArray(colorScratch.data());
    }
    // White is the neutral factor: MultiplyColor with 255 computes (c * 256) >> 8, which is c.
    // Colours in another format or dimension are treated as absent.
    for (unsigned i = 0; i < vertexCount; ++i)
        m_Vertices[i].color = hasColors ? colorScratch[i] : ColorRGBA32(255, 255, 255, 255);

    // Indices come from files unchecked: a triangle naming no vertex is left out.
    const size_t triangleCount = indices.size() / 3;
    m_Triangles.reserve(triangleCount);
    for (size_t t = 0; t < triangleCount; ++t)
    {
        const UInt16* corner = &indices[t * 3];
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
            continue;
        MeshTriangleData triangle;
        triangle.area = TriangleArea3D(m_Vertices[corner[0]].position, m_Vertices[corner[1]].position,
                                       m_Vertices[corner[2]].position);
        triangle.indices[0] = corner[0];
        triangle.indices[1] = corner[1];
        triangle.indices[2] = corner[2];
        m_Triangles.push_back(triangle);
        // Only triangles that were kept count, so the total matches the list that PlaceOnMesh
        // walks.
        m_TotalArea += triangle.area;
    }
    // The likeliest picks first in the linear walk.
    std::stable_sort(m_Triangles.begin(), m_Triangles.end(),
                     [](const MeshTriangleData& a, const MeshTriangleData& b) { return a.area > b.area; });
}

bool ShapeModule::PlaceOnMesh(Vector3f& position, Vector3f& direction, ColorRGBA32& colorFactor)
{
    if (m_CachedMesh == nullptr || m_Vertices.empty() || m_Triangles.empty())
        return false;
    if (m_PlacementMode == kMeshPlacementVertex)
    {
        // Each vertex is equally likely, whatever the area around it, and one that no triangle
        // uses can be picked too.
        const ParticleSystemEmitterMeshVertex& vertex = m_Vertices[m_Random.Get() % (UInt32)m_Vertices.size()];
        position = vertex.position;
        direction = vertex.normal;
        colorFactor = vertex.color;
        return true;
    }
    // Picks a triangle in proportion to its area. With areas 6, 3 and 1 a target of 7 passes the
    // first sum, 6, and stops at the second, 9.
    const float target = (1.0f - m_Random.GetFloat()) * m_TotalArea;
    // The total was added up in file order and the walk adds in sorted order, so rounding can
    // leave the last sum just below the target; the largest triangle is then the fallback.
    const MeshTriangleData* chosen = &m_Triangles[0];
    float sum = 0.0f;
    for (const MeshTriangleData& triangle : m_Triangles)
    {
        sum += triangle.area;
        if (target <= sum)
        {
            chosen = &triangle;
            break;
        }
    }
    float u = m_Random.GetFloat();
    float v = m_Random.GetFloat();
    // Two free draws cover a parallelogram; folding its far half back keeps the spread even inside
    // the triangle. Draws of 0.7 and 0.6 become 0.3 and 0.4, leaving 0.3 for w.
    if (u + v > 1.0f)
    {
        u = 1.0f - u;
        v = 1.0f - v;
    }
    float w = 1.0f - u - v;
    if (m_PlacementMode == kMeshPlacementEdge)
    {
        // Onto the edge of the first and third corner, or of the second and third.
        if (m_Random.Get() & 1u)
        {
            // The dropped weight is split evenly so that the three still sum to 1: (0.2, 0.4, 0.4)
            // becomes (0.4, 0, 0.6).
            u += v * 0.5f;
            w += v * 0.5f;
            v = 0.0f;
        }
        else
        {
            v += u * 0.5f;
            w += u * 0.5f;
            u = 0.0f;
        }
    }
    const ParticleSystemEmitterMeshVertex& a = m_Vertices[chosen->indices[0]];
    const ParticleSystemEmitterMeshVertex& b = m_Vertices[chosen->indices[1]];
    const ParticleSystemEmitterMeshVertex& c = m_Vertices[chosen->indices[2]];
    position = a.position * u + b.position * v + c.position * w;
    // Blended normals are generally shorter than unit length; Start normalizes them.
    direction = a.normal * u + b.normal * v + c.normal * w;
    colorFactor = ColorRGBA32(WeightedChannel(u, v, w, a.color.r, b.color.r, c.color.r),
                              WeightedChannel(u, v, w, a.color.g, b.color.g, c.color.g),
                              WeightedChannel(u, v, w, a.color.b, b.color.b, c.color.b),
                              WeightedChannel(u, v, w, a.color.a, b.color.a, c.color.a));
    return true;
}

bool ShapeModule::PlaceOne(Vector3f& position, Vector3f& direction, bool& randomDirection, ColorRGBA32& colorFactor,
                           bool& tinted)
{
    const float angle = m_Angle / 360.0f * kTwoPi;
    const float sinA = std::sin(angle);
    const float cosA = std::cos(angle);
    randomDirection = m_RandomDirection;
    // Only the mesh case sets this and writes colorFactor. For the other shapes the factor stays
    // unwritten, so the caller must test the flag before reading it.
    tinted = false;
    switch (m_Type)
    {
    case kShapeSphereVolume:
    case kShapeSphereSurface:
    case kShapeHemisphereVolume:
    case kShapeHemisphereSurface:
    {
        position = SpherePoint(m_Random);
        // Volume grows with the cube of the radius, so the cube root spreads points evenly: a draw
        // of 0.125 lands at half the radius, which encloses an eighth of the volume.
        if (m_Type == kShapeSphereVolume || m_Type == kShapeHemisphereVolume)
            position *= std::pow(m_Random.GetFloat(), 0.33333334f);
        position *= m_Radius;
        // Mirrors the lower half upwards instead of drawing again, so the number of draws does not
        // depend on the result.
        if (m_Type == kShapeHemisphereVolume || m_Type == kShapeHemisphereSurface)
            position.z = std::fabs(position.z);
        direction = position;
        return true;
    }
    case kShapeConeBase:
    case kShapeConeBaseEdge:
    case kShapeConeVolume:
    case kShapeConeVolumeEdge:
    {
        const bool edge = m_Type == kShapeConeBaseEdge || m_Type == kShapeConeVolumeEdge;
        const Vector2f base = edge ? CirclePoint(m_Random) : DiscPoint(m_Random);
        position = Vector3f(base.x * m_Radius, base.y * m_Radius, 0.0f);
        direction = ConeDirection(base, sinA, cosA);
        if (m_Type == kShapeConeVolume || m_Type == kShapeConeVolumeEdge)
        {
            // The distance is measured along the particle's own slanted line, not along z.
            // Normalizing first matters because directions inside the rim are shorter than 1.
            position += NormalizeSafe(direction) * (m_Random.GetFloat() * m_Length);
            return true;
        }
        // A base's random direction is only a second point of the disc.
        if (randomDirection)
            direction = ConeDirection(DiscPoint(m_Random), sinA, cosA);
        // Cleared so that Start does not replace the cone direction with one from the whole
        // sphere.
        randomDirection = false;
        return true;
    }
    case kShapeBox:
    {
        const float half[3] = {m_BoxX * 0.5f, m_BoxY * 0.5f, m_BoxZ * 0.5f};
        for (int axis = 0; axis < 3; ++axis)
        {
            const float r = m_Random.GetFloat();
            // Maps the draw from the positive face to the negative one: with a side of 4, a draw
            // of 0.25 gives 1.5 - 0.5 = 1.
            position[axis] = (1.0f - r) * half[axis] - r * half[axis];
        }
        direction = Vector3f(0.0f, 0.0f, 1.0f);
        return true;
    }
    case kShapeMesh:
        tinted = true;
        return PlaceOnMesh(position, direction, colorFactor);
    case kShapeDisc:
    case kShapeDiscEdge:
    {
        // The arc starts at the x axis and opens towards y, so 90 degrees fills the quarter where
        // both are positive.
        const float theta = m_Arc / 360.0f * kTwoPi * (1.0f - m_Random.GetFloat());
        // The distance is uniform, without DiscPoint's square root, so particles gather towards
        // the centre: half of them fall within half the radius.
        const float rho = m_Type == kShapeDisc ? m_Radius * (1.0f - m_Random.GetFloat()) : m_Radius;
        position = Vector3f(std::cos(theta) * rho, std::sin(theta) * rho, 0.0f);
        direction = position;
        return true;
    }
    default: // kShapeLine
    {
        const float r = m_Random.GetFloat();
        position = Vector3f((1.0f - r) * m_Radius - r * m_Radius, 0.0f, 0.0f);
        direction = Vector3f(0.0f, 1.0f, 0.0f);
        return true;
    }
    }
}

void ShapeModule::Start(const ParticleSystemReadOnlyState&, const ParticleSystemState& state,
                        ParticleSystemParticles& particles, const Matrix4x4f& matrix, size_t fromIndex, float)
{
    const Vector3f zAxis(0.0f, 0.0f, 1.0f);
    const size_t count = particles.array_size();
    // Runs from the first new particle to the end of the store; earlier particles are not touched.
    for (size_t i = fromIndex; i < count; ++i)
    {
        Vector3f position, direction;
        bool randomDirection, tinted;
        ColorRGBA32 colorFactor;
        if (!PlaceOne(position, direction, randomDirection, colorFactor, tinted))
            continue; // no mesh to emit from: the particle stays at the emitter
        if (randomDirection)
            direction = SpherePoint(m_Random);
        // Placements return directions of varying length, such as a sphere's position; unit length
        // is needed so that the speed below is kept.
        direction = NormalizeSafe(direction);
        // Transformed as a vector, without translation, because it is added to a position the
        // particle already has.
        const Vector3f offset = matrix.MultiplyVector3(Scale(position, state.emitterScale));
        particles.position[i] += offset;
        // Only the length of the velocity set beforehand is used, so that velocity must be in
        // place before Start runs; its direction is replaced.
        const float speed = Magnitude(particles.velocity[i]);
        particles.velocity[i] = matrix.MultiplyVector3(direction * speed);
        if (particles.usesAxisOfRotation)
        {
            // The axis is perpendicular to z and the direction of travel. When those are nearly
            // parallel, the offset from the emitter takes the direction's place, and when that
            // fails too, the y axis does. Normalize therefore never receives a vector near zero.
            Vector3f axis = Cross(zAxis, direction);
            if (SqrMagnitude(axis) <= kMinAxisSqr)
                axis = Cross(zAxis, offset);
            if (SqrMagnitude(axis) <= kMinAxisSqr)
                axis = Vector3f(0.0f, 1.0f, 0.0f);
            particles.axisOfRotation[i] = Normalize(axis);
        }
        if (tinted)
            particles.color[i] = MultiplyColor(particles.color[i], colorFactor);
    }
}

void ShapeModule::CalculateProceduralBounds(MinMaxAABB& out, const Vector3f& emitterScale,
                                            const Vector2f& speedRange) const
{
    const float angle = m_Angle / 360.0f * kTwoPi;
    const float sinA = std::sin(angle);
    const float r = m_Radius;
    // The cube around the radius fits the full spheres as it stands; the cases below narrow or
    // replace it for the other shapes.
    Vector3f shapeMin(-r, -r, -r), shapeMax(r, r, r);
    switch (m_Type)
    {
    case kShapeHemisphereVolume:
    case kShapeHemisphereSurface:
        shapeMin.z = 0.0f;
        break;
    case kShapeConeBase:
    case kShapeConeBaseEdge:
        shapeMin.z = shapeMax.z = 0.0f;
        break;
    case kShapeBox:
        shapeMax = Vector3f(m_BoxX, m_BoxY, m_BoxZ) * 0.5f;
        shapeMin = -shapeMax;
        break;
    case kShapeMesh:
        if (m_CachedMesh != nullptr)
        {
            const AABB& bounds = m_CachedMesh->GetBounds();
            shapeMin = bounds.GetCenter() - bounds.GetExtent();
            shapeMax = bounds.GetCenter() + bounds.GetExtent();
        }
        else
            shapeMin = shapeMax = Vector3f::zero;
        break;
    case kShapeConeVolume:
    case kShapeConeVolumeEdge:
    {
        // The rim moves outwards by the sine of the angle over the whole length: radius 1, 30
        // degrees and length 4 give 1 + 0.5 * 4 = 3.
        const float wide = r + sinA * m_Length;
        shapeMin = Vector3f(-wide, -wide, 0.0f);
        // Inside the base a particle travels the whole length along z; only the edge's tilt is
        // at the cone's angle throughout.
        shapeMax = Vector3f(wide, wide, m_Type == kShapeConeVolume ? m_Length : std::cos(angle) * m_Length);
        break;
    }
    case kShapeDisc:
    case kShapeDiscEdge:
        // The disc is flat; the small thickness keeps its box from having no depth.
        shapeMin.z = -0.1f;
        shapeMax.z = 0.1f;
        break;
    case kShapeLine:
        shapeMin = Vector3f(-r, -0.1f, -0.1f);
        shapeMax = Vector3f(r, 0.1f, 0.1f);
        break;
    default:
        break;
    }
    shapeMin = Scale(shapeMin, emitterScale);
    shapeMax = Scale(shapeMax, emitterScale);

    const bool cone = m_Type == kShapeConeBase || m_Type == kShapeConeBaseEdge || m_Type == kShapeConeVolume ||
                      m_Type == kShapeConeVolumeEdge;
    Vector2f speed = speedRange;
    // These bound the direction on each axis. The full cube stays for random directions and for
    // shapes that emit all round; the branches below tighten it where the shape limits the
    // direction.
    Vector3f dmin(-1.0f, -1.0f, -1.0f), dmax(1.0f, 1.0f, 1.0f);
    if (m_RandomDirection && m_Type != kShapeConeBase && m_Type != kShapeConeBaseEdge)
    {
        speed.x = speed.x > 0.0f ? speed.x : 0.0f;
        speed.y = speed.y > 0.0f ? speed.y : 0.0f;
    }
    else if (cone)
    {
        // Random directions of a cone base stay within its cone.
        dmin = Vector3f(-sinA, -sinA, 0.0f);
        // A particle from the centre goes straight along z, so z reaches 1 whatever the angle,
        // while sideways the sine is the limit.
        dmax = Vector3f(sinA, sinA, 1.0f);
    }
    else if (m_Type == kShapeHemisphereVolume || m_Type == kShapeHemisphereSurface)
        dmin.z = 0.0f;
    else if (m_Type == kShapeBox)
    {
        dmin = Vector3f::zero;
        dmax = Vector3f(0.0f, 0.0f, 1.0f);
    }
    else if (m_Type == kShapeLine)
    {
        dmin = Vector3f::zero;
        dmax = Vector3f(0.0f, 1.0f, 0.0f);
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        const float a = dmax[axis] * speed.x, b = dmin[axis] * speed.x;
        out.m_Min[axis] = std::min(std::min(a, b), std::min(shapeMin[axis] + dmin[axis] * speed.y, shapeMin[axis]));
        // The shape's own edge is included beside its edge plus travel, so particles that have
        // just been emitted are covered. A cone base of radius 1 at 30 degrees with speeds 0 to 2
        // reaches 1 + 0.5 * 2 = 2 on x.
        out.m_Max[axis] = std::max(std::max(a, b), std::max(shapeMax[axis] + dmax[axis] * speed.y, shapeMax[axis]));
    }
}

void ShapeModule::CheckConsistency()
{
    m_Type = m_Type < 0 ? 0 : (m_Type >= kShapeTypeCount ? kShapeTypeCount - 1 : m_Type);
    // The radius stays above zero because spheres and discs take their direction from the
    // position, which would vanish with it. The float comparisons here are false for NaN, so NaN
    // ends at the lower bound.
    m_Radius = m_Radius > 0.01f ? m_Radius : 0.01f;
    m_Angle = Clamp(m_Angle, 0.0f, 90.0f);
    m_Length = m_Length >= 0.0f ? m_Length : 0.0f;
    m_BoxX = m_BoxX >= 0.0f ? m_BoxX : 0.0f;
    m_BoxY = m_BoxY >= 0.0f ? m_BoxY : 0.0f;
    m_BoxZ = m_BoxZ >= 0.0f ? m_BoxZ : 0.0f;
    m_Arc = Clamp(m_Arc, 0.0f, 360.0f);
    // PlaceOnMesh handles vertex and edge by name and treats any other value as triangle.
    m_PlacementMode = m_PlacementMode < 0 ? 0 : (m_PlacementMode > kMeshPlacementTriangle ? kMeshPlacementTriangle
                                                                                          : m_PlacementMode);
}
