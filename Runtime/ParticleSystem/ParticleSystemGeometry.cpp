/*
 * Turns a run of particles into quads of four vertices each, for the billboard, stretched and
 * axis-aligned render modes. DrawParticlesInternal picks the template instance for the mode; that
 * loop moves each particle to view space, caps its size, finds its sheet frames, lays out four
 * corners with their outward directions, and hands them to WriteCorner. Sizes, colours and sheet
 * indices come from the temporary arrays, which share the particles' index and so must be filled
 * for the range beforehand.
 */
#include "Runtime/ParticleSystem/ParticleSystemGeometry.h"

#include "Runtime/ParticleSystem/ParticleSystemParticle.h"

#include <cmath>

const UInt32 gParticleVertexFormat = 143;

namespace
{
// Pi / 4 radians, that is 45 degrees: turns the in-plane axes onto the diagonals, so that the
// directions point at the quad's corners.
const float kQuarterTurn = 0.7853982f;
// Squared speed at or below which a stretched particle has no usable direction; it also keeps the
// division by the speed away from zero.
const float kMinStretchSpeedSq = 1e-5f;

struct SheetRect
{
    float uMin, uMax, vMin, vMax;
};

// Frame j of the sheet; frames past the last lie below v = 0 (no wrap).
SheetRect SheetFrame(const ParticleSystemGeomConstInputData& input, int j)
{
    // Frames run left to right and then down from the top row, where v is highest. With 4 tiles
    // across, a width of 0.25 and a height of 0.5, frame 5 is row 1, column 1: u from 0.25 to 0.5,
    // v from 0 to 0.5. m_TilesX must not be zero.
    const int row = j / input.m_TilesX;
    const int col = j - row * input.m_TilesX;
    SheetRect rect;
    rect.uMin = (float)col * input.m_TileWidth;
    rect.uMax = rect.uMin + input.m_TileWidth;
    rect.vMin = (1.0f - input.m_TileHeight) - (float)row * input.m_TileHeight;
    rect.vMax = rect.vMin + input.m_TileHeight;
    return rect;
}

inline void WriteCorner(ParticleSystemVertex& v, const Vector3f& position, const Vector3f& direction,
                        const ParticleSystemGeomConstInputData& input, const Matrix4x4f& viewToWorld,
                        ColorRGBA32 color, float u, float vv, float nextU, float nextV, float blend)
{
    // The position stays in the space toView maps to; only the normal's corner direction goes
    // through viewToWorld. The sum is not normalized here.
    v.position = position;
    v.normal = input.m_FlatNormal + viewToWorld.MultiplyVector3(direction) * input.m_CornerNormalWeight;
    v.color = color;
    v.uv = Vector2f(u, vv);
    // The tangent slot carries the next frame's coordinates and the blend weight, not a surface
    // tangent.
    v.tangent = Vector4f(nextU, nextV, blend, 0.0f);
}
} // namespace

// Writes 4 * (end - begin) vertices, the first of them for particle begin, so out must already
// point at that particle's place and have the room. The mode is a template argument, which makes
// the branches on it constant inside the loop.
template <ParticleSystemRenderMode mode>
void GenerateParticleGeometry(ParticleSystemVertex* out, const ParticleSystemGeomConstInputData& input,
                              const ParticleSystemRendererData& settings, const ParticleSystemParticles& particles,
                              const ParticleSystemParticlesTempData& temp, size_t begin, size_t end,
                              const Matrix4x4f& toView, const Matrix4x4f& viewToWorld)
{
    const SheetRect whole = {0.0f, 1.0f, 0.0f, 1.0f};
    for (size_t i = begin; i < end; ++i, out += 4)
    {
        const Vector3f p = toView.MultiplyPoint3(particles.position[i]);
        const float limit = input.m_DepthSizeLimitScale * p.z + input.m_FixedSizeLimit;
        const float startSize = temp.size[i];
        // A negative limit means no cap. Size 3 becomes 2 under a limit of 2, but stays 3 under a
        // limit of -1.
        const float s = limit >= 0.0f && startSize > limit ? limit : startSize;
        const float h = 0.5f * s;
        const ColorRGBA32 color = temp.color[i];
        SheetRect cur = whole;
        SheetRect next = whole;
        float blend = 0.0f;
        if (input.m_HasSheetIndex)
        {
            // The whole part selects the frame and the fraction is the weight of the one after it:
            // with a tile count of 8, an index of 0.3 gives 2.4, so frames 2 and 3 with a blend of
            // 0.4.
            const float f = temp.sheetIndex[i] * input.m_TileCount;
            const int k = (int)f;
            blend = f - (float)k;
            cur = SheetFrame(input, k);
            next = SheetFrame(input, k + 1);
        }
        Vector3f c[4];
        Vector3f e[4];
        if (mode == kParticleRenderBillboard)
        {
            const float rc = std::cos(particles.rotation[i]);
            const float rs = std::sin(particles.rotation[i]);
            // Without rotation the directions are (-1, 1), (1, 1), (1, -1) and (-1, -1), the order
            // the texture corners below expect. Their components of 1 times half the size make
            // each edge exactly s long.
            e[0] = Vector3f(rs - rc, rs + rc, 0.0f);
            e[1] = Vector3f(rs + rc, rc - rs, 0.0f);
            e[2] = -e[0];
            e[3] = -e[1];
            for (int j = 0; j < 4; ++j)
                c[j] = p + e[j] * h;
        }
        else if (mode == kParticleRenderStretched)
        {
            const Vector3f v =
                toView.MultiplyVector3(particles.velocity[i] + particles.animatedVelocity[i]) -
                input.m_CameraVelocityView * settings.m_CameraVelocityScale;
            const float speedSq = SqrMagnitude(v);
            // A particle too slow to stretch keeps its tail on its head, so its quad has no area,
            // yet its four vertices are still written and the later particles keep their places.
            Vector3f tail = p;
            Vector3f w(1.0f, 0.0f, 0.0f);
            if (speedSq > kMinStretchSpeedSq)
            {
                // Multiplied by v this gives a streak of startSize * m_LengthScale + speed *
                // m_VelocityScale. Size 2, length scale 3, speed 4 and velocity scale 0.5 give a =
                // 2 and a length of 8. It uses the uncapped size, so the size limit narrows a
                // streak without shortening it.
                const float a = startSize * settings.m_LengthScale / std::sqrt(speedSq) + settings.m_VelocityScale;
                tail = p - v * a;
                // The x and y of the negated cross product of head and tail, taken from the view
                // origin: the width runs across the streak as seen from there.
                w = Vector3f(p.z * tail.y - p.y * tail.z, p.x * tail.z - p.z * tail.x, 0.0f);
                const float len = std::sqrt(w.x * w.x + w.y * w.y);
                // When the streak points along the line of sight the product vanishes; a zero
                // width then avoids a division by zero and collapses the quad.
                w = len > 0.0f ? w / len : Vector3f::zero;
            }
            // Head and tail lie at opposite ends of u, and the two sides at opposite ends of v.
            c[0] = p + w * h;
            c[1] = tail + w * h;
            c[2] = tail - w * h;
            c[3] = p - w * h;
            e[0] = e[1] = w;
            e[2] = e[3] = -w;
        }
        else
        {
            const float a = particles.rotation[i] + kQuarterTurn;
            const float ac = std::cos(a);
            const float as = std::sin(a);
            // The axes come from the input, so their lengths scale the quad along with h.
            e[0] = input.m_SideAxis * ac + input.m_UpAxis * as;
            e[1] = input.m_UpAxis * ac - input.m_SideAxis * as;
            e[2] = -e[0];
            e[3] = -e[1];
            for (int j = 0; j < 4; ++j)
                c[j] = p + e[j] * h;
        }
        WriteCorner(out[0], c[0], e[0], input, viewToWorld, color, cur.uMin, cur.vMax, next.uMin, next.vMax, blend);
        WriteCorner(out[1], c[1], e[1], input, viewToWorld, color, cur.uMax, cur.vMax, next.uMax, next.vMax, blend);
        WriteCorner(out[2], c[2], e[2], input, viewToWorld, color, cur.uMax, cur.vMin, next.uMax, next.vMin, blend);
        WriteCorner(out[3], c[3], e[3], input, viewToWorld, color, cur.uMin, cur.vMin, next.uMin, next.vMin, blend);
    }
}

// The template's body lives in this source file, so other sources can link only to the instances
// listed here. Vertical has none of its own and must go through the horizontal one.
template void GenerateParticleGeometry<kParticleRenderBillboard>(
    ParticleSystemVertex*, const ParticleSystemGeomConstInputData&, const ParticleSystemRendererData&,
    const ParticleSystemParticles&, const ParticleSystemParticlesTempData&, size_t, size_t, const Matrix4x4f&,
    const Matrix4x4f&);
template void GenerateParticleGeometry<kParticleRenderStretched>(
    ParticleSystemVertex*, const ParticleSystemGeomConstInputData&, const ParticleSystemRendererData&,
    const ParticleSystemParticles&, const ParticleSystemParticlesTempData&, size_t, size_t, const Matrix4x4f&,
    const Matrix4x4f&);
template void GenerateParticleGeometry<kParticleRenderHorizontal>(
    ParticleSystemVertex*, const ParticleSystemGeomConstInputData&, const ParticleSystemRendererData&,
    const ParticleSystemParticles&, const ParticleSystemParticlesTempData&, size_t, size_t, const Matrix4x4f&,
    const Matrix4x4f&);

// first selects particles only and does not offset out: first = 10 and count = 3 read particles 10
// to 12 and write out[0] to out[11].
void DrawParticlesInternal(const ParticleSystemGeomConstInputData& input, const ParticleSystemRendererData& settings,
                           const Matrix4x4f& toView, const Matrix4x4f& viewToWorld,
                           const ParticleSystemParticles& particles, const ParticleSystemParticlesTempData& temp,
                           ParticleSystemVertex* out, size_t first, size_t count, int renderMode)
{
    const size_t end = first + count;
    switch (renderMode)
    {
    case kParticleRenderBillboard:
        GenerateParticleGeometry<kParticleRenderBillboard>(out, input, settings, particles, temp, first, end, toView,
                                                           viewToWorld);
        break;
    case kParticleRenderStretched:
        GenerateParticleGeometry<kParticleRenderStretched>(out, input, settings, particles, temp, first, end, toView,
                                                           viewToWorld);
        break;
    case kParticleRenderHorizontal:
    case kParticleRenderVertical:
        // The two share one body: only the axes in the input differ.
        GenerateParticleGeometry<kParticleRenderHorizontal>(out, input, settings, particles, temp, first, end,
                                                            toView, viewToWorld);
        break;
    // Other modes write nothing, so the vertex buffer keeps its former contents.
    default:
        break;
    }
}
