/*
 * Turns an emitter's live particles into view-space quads, four vertices a particle, and draws
 * them through the device's dynamic vertex buffer. Updates show or hide the renderer by particle
 * count and report its bounds as changed; UpdateTransformInfo derives padded boxes from the info
 * the emitter shares. At draw time Render gathers the matrix and camera values into a
 * LegacyParticleView, BuildQuads fills the vertex chunk, and the draw runs under an identity view
 * matrix. The tile settings reach the quads only through the frame table, so a change of tiles
 * needs GenerateUVFrames before it shows.
 */
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/ParticlesLegacy/ParticleEmitter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace
{
// Position, normal, colour and the first texture coordinate.
const UInt32 kLegacyParticleVertexFormat = 15;
// AllocateUVFrames refuses a larger count and GenerateUVFrames cuts its table to this length, so
// tile counts read from a file cannot ask for an unbounded allocation.
const int kMaxUVFrames = 65536;
// Adjacent swaps the sorted mode's in-place pass may make before it hands the rest to a stable
// sort: a cloud in order costs one pass, one turned around costs O(n log n), never O(n²).
const size_t kSortSwapBudgetPerParticle = 8;

// Sort keys of the sorted mode, kept between frames; only grows.
std::vector<float>& SortKeys()
{
    // One buffer serves all renderers, so its contents mean something only within a single
    // BuildQuads call, and entries past the current particle count are leftovers.
    static std::vector<float> s_Dist;
    return s_Dist;
}

// Ascending keys (farthest first); equal keys keep their order, as the gnome sort does.
void SortByDepth(ParticleArray& particles, std::vector<float>& keys)
{
    const size_t count = particles.size();
    // 100 particles allow 816 swaps; fully reversed they would need 4950, so they go to the stable
    // sort, while 17 reversed ones need 136 of their 152 and finish in place.
    const size_t budget = kSortSwapBudgetPerParticle * count + 16;
    size_t swaps = 0;
    // Both loops stop once the budget is passed. Each swap moves key and particle together, so the
    // pairs still match when the fallback takes over, and the strict comparison leaves equal keys
    // alone.
    for (size_t i = 1; i < count && swaps <= budget; ++i)
        for (size_t j = i; j > 0 && keys[j] < keys[j - 1] && swaps <= budget; --j, ++swaps)
        {
            std::swap(keys[j], keys[j - 1]);
            std::swap(particles[j], particles[j - 1]);
        }
    if (swaps <= budget)
        return;
    // Indices are sorted instead of whole particle records, then both arrays are gathered through
    // them into temporaries, since writing in place would overwrite records still to be read.
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), (size_t)0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::vector<Particle> sorted(count);
    std::vector<float> sortedKeys(count);
    for (size_t i = 0; i < count; ++i)
    {
        sorted[i] = particles[order[i]];
        sortedKeys[i] = keys[order[i]];
    }
    std::copy(sorted.begin(), sorted.end(), particles.begin());
    std::copy(sortedKeys.begin(), sortedKeys.end(), keys.begin());
}

// Turns a corner clockwise by the angle whose cosine and sine are c and s: at a quarter turn (c =
// 0, s = 1) the upper left corner (-h, h) becomes (h, h), the upper right one.
Vector2f Rotated(float x, float y, float c, float s)
{
    return Vector2f(x * c + y * s, -x * s + y * c);
}
} // namespace

template <class TransferFunction> void ParticleRenderer::UVAnimation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(xTile, "x Tile", 2048);
    transfer.Transfer(yTile, "y Tile", 2048);
    transfer.Transfer(cycles, "cycles", 2048);
}

ParticleRenderer::ParticleRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererLegacyParticle, label, mode)
    , m_UVFrames(nullptr)
    , m_NumUVFrames(0)
{
    // Reset sets the plain settings but not the frame table, so the initialiser list has to clear
    // the pointer and the count.
    Reset();
    // Hidden until UpdateRenderer finds particles to draw.
    SetVisible(false);
}

ParticleRenderer::~ParticleRenderer()
{
    FreeUVFrames();
}

void ParticleRenderer::Reset()
{
    Super::Reset();
    m_CameraVelocityScale = 0.0f;
    m_StretchParticles = kBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
}

void ParticleRenderer::MainThreadCleanup()
{
    // The destructor frees as well; FreeUVFrames clears the pointer, so a second call finds
    // nothing to release.
    FreeUVFrames();
    Super::MainThreadCleanup();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // A negative limit would make the half-size in BuildQuads negative and mirror the quads.
    m_MaxParticleSize = std::max(m_MaxParticleSize, 0.0f);
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    m_UVAnimation.cycles = std::max(m_UVAnimation.cycles, 0.0f);
}

template <class TransferFunction> void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", 2048);
    transfer.Transfer(m_LengthScale, "m_LengthScale", 2048);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    // Version 1 data holds one integer, taken as the column count. Rows and cycles keep the values
    // they already have, so a stored 4 over the defaults gives a 4 × 1 sheet.
    if (transfer.IsOldVersion(1))
        transfer.Transfer(m_UVAnimation.xTile, "m_AnimatedTextureCount");
    else
        transfer.Transfer(m_UVAnimation, "UV Animation");
}

#define ORVEX_LEGACY_RENDERER_REDIRECT(TransferType)                                                         \
    void ParticleRenderer::VirtualRedirectTransfer(TransferType& transfer)                                   \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void ParticleRenderer::Transfer<TransferType>(TransferType&);
// The body of Transfer is in this file, so each transfer type needs its explicit instantiation
// here; a new type needs a line in this list and an override declared in the header.
ORVEX_LEGACY_RENDERER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_LEGACY_RENDERER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_LEGACY_RENDERER_REDIRECT(RemapPPtrTransfer)
ORVEX_LEGACY_RENDERER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_LEGACY_RENDERER_REDIRECT(SafeBinaryRead)
ORVEX_LEGACY_RENDERER_REDIRECT(ProxyTransfer)
#undef ORVEX_LEGACY_RENDERER_REDIRECT

void ParticleRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Only the tile settings are transferred, so the table is rebuilt from them. Frames given
    // through SetUVFrames do not survive this.
    GenerateUVFrames();
}

void ParticleRenderer::FreeUVFrames()
{
    if (m_UVFrames != nullptr)
        ORVEX_FREE(kMemParticles, m_UVFrames);
    // Pointer and count are cleared together because BuildQuads tests only the count before it
    // indexes the table.
    m_UVFrames = nullptr;
    m_NumUVFrames = 0;
}

// The old table goes first, so a refused count or a failed allocation leaves no frames and the
// quads fall back to the whole texture. The returned entries are uninitialised and the caller must
// fill them all; the table stays owned by this renderer.
Rectf* ParticleRenderer::AllocateUVFrames(int count)
{
    FreeUVFrames();
    if (count <= 0 || count > kMaxUVFrames)
        return nullptr;
    m_UVFrames = static_cast<Rectf*>(ORVEX_MALLOC(kMemParticles, sizeof(Rectf) * (size_t)count));
    m_NumUVFrames = m_UVFrames != nullptr ? count : 0;
    return m_UVFrames;
}

void ParticleRenderer::SetUVFrames(const Rectf* frames, int count)
{
    // The source must not point into this renderer's own table, which is freed before the copy. A
    // count outside 1 to 65536 just clears the table.
    Rectf* out = AllocateUVFrames(count);
    if (out != nullptr)
        std::copy(frames, frames + count, out);
}

void ParticleRenderer::GenerateUVFrames()
{
    // Clamped here as well as in CheckConsistency, because both counts are divisors below.
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    FreeUVFrames();
    // Counts from files multiply in 64 bits and are capped.
    const long long n = (long long)m_UVAnimation.xTile * (long long)m_UVAnimation.yTile;
    // A single tile is the whole texture, which an empty table already stands for.
    if (n == 1)
        return;
    Rectf* frames = AllocateUVFrames((int)std::min<long long>(n, kMaxUVFrames));
    if (frames == nullptr)
        return;
    const float w = 1.0f / (float)m_UVAnimation.xTile;
    const float h = 1.0f / (float)m_UVAnimation.yTile;
    // Frames run left to right from the top row down, while v grows upwards. In a 4 × 2 sheet (w =
    // 0.25, h = 0.5) frame 0 starts at (0, 0.5) and frame 5, column 1 of row 1, at (0.25, 0). The
    // loop runs to m_NumUVFrames because the cap may have cut the product.
    for (int i = 0; i < m_NumUVFrames; ++i)
        frames[i] = Rectf((float)(i % m_UVAnimation.xTile) / (float)m_UVAnimation.xTile,
                          1.0f - h - (float)(i / m_UVAnimation.xTile) / (float)m_UVAnimation.yTile, w, h);
}

void ParticleRenderer::SetUVAnimationXTile(int value)
{
    value = std::max(value, 1);
    // An unchanged count returns before the rebuild, and so also keeps frames set through
    // SetUVFrames.
    if (value == m_UVAnimation.xTile)
        return;
    m_UVAnimation.xTile = value;
    GenerateUVFrames();
}

void ParticleRenderer::SetUVAnimationYTile(int value)
{
    value = std::max(value, 1);
    if (value == m_UVAnimation.yTile)
        return;
    m_UVAnimation.yTile = value;
    GenerateUVFrames();
}

void ParticleRenderer::SetUVAnimationCycles(float value)
{
    // The cycles are read when quads are built and are no part of the table, so nothing is
    // regenerated.
    m_UVAnimation.cycles = std::max(value, 0.0f);
}

ParticleEmitter* ParticleRenderer::GetEmitter() const
{
    // Looked up on each call and not cached, so callers must be ready for null whenever the object
    // has no emitter.
    Orvex::GameObject* go = GetGameObjectPtr();
    return go != nullptr
               ? static_cast<ParticleEmitter*>(go->QueryComponentImplementation(ParticleEmitter::GetClassIDStatic()))
               : nullptr;
}

void ParticleRenderer::UpdateParticleRenderer()
{
    // The counterpart of the false in UpdateRenderer, which is passed once no emitter is found.
    UpdateManagerState(true);
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        const bool any = emitter->GetParticleCount() != 0;
        SetVisible(any);
        if (any)
            BoundsChanged();
    }
    else
        UpdateManagerState(false);
    Super::UpdateRenderer();
}

// Grows the box by each particle's tail, using the same reach as the stretched mode in BuildQuads.
// With speed 4, size 0.5, length scale 2 and velocity scale 0.1 the factor is 2 × 0.5 / 4 + 0.1 =
// 0.35, a tail 1.4 units behind the particle.
void ParticleRenderer::AdjustBoundsForStretch(const ParticleEmitter& emitter, MinMaxAABB& bounds) const
{
    for (const Particle& p : emitter.GetParticles())
    {
        const float speedSquared = SqrMagnitude(p.velocity);
        // Nearly still particles have no usable direction, and dividing by their speed would blow
        // the factor up.
        if (speedSquared <= 0.00001f)
            continue;
        const float speed = std::sqrt(speedSquared);
        bounds.Encapsulate(p.position - p.velocity * (m_LengthScale * p.size / speed + m_VelocityScale));
    }
}

void ParticleRenderer::UpdateTransformInfo()
{
    Transform& transform = GetTransform();
    if (m_TransformDirty)
    {
        m_TransformInfo.worldMatrix = transform.GetLocalToWorldMatrixNoScale();
        m_TransformInfo.transformType = 0;
    }
    if (!m_BoundsDirty)
        return;
    ParticleEmitter* emitter = GetEmitter();
    // An emitter without particles may hold the inverted infinite box, which must not reach the
    // padding and transforms below.
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
    {
        m_TransformInfo.worldAABB = AABB(Vector3f::zero, Vector3f::zero);
        m_TransformInfo.localAABB = m_TransformInfo.worldAABB;
        return;
    }
    const PrivateParticleInfo& info = emitter->GetPrivateInfo();
    MinMaxAABB bounds = info.bounds;
    if (m_StretchParticles == kStretched)
        AdjustBoundsForStretch(*emitter, bounds);
    // Half the diagonal of a square is its side times 0.7071, so a quad of the largest size fits
    // at whatever angle it is turned: size 2 pads by 1.414.
    const float pad = info.grownSizeLimit * 0.70710677f;
    bounds.m_Min -= Vector3f(pad, pad, pad);
    bounds.m_Max += Vector3f(pad, pad, pad);
    const AABB box(bounds);
    // The box is in simulation space. It is stored as it stands for that space and converted for
    // the other by position and rotation alone, matching the unscaled matrix used for drawing.
    if (info.worldSpace)
    {
        m_TransformInfo.worldAABB = box;
        InverseTransformAABB(box, transform.GetPosition(), transform.GetRotation(), m_TransformInfo.localAABB);
    }
    else
    {
        m_TransformInfo.localAABB = box;
        TransformAABB(box, transform.GetPosition(), transform.GetRotation(), m_TransformInfo.worldAABB);
    }
}

// Fills four vertices for each particle in the order upper left, upper right, lower right, lower
// left of its texture frame. Render modes differ only in how they place the corners; limits,
// frames, normal and colour are handled alike. The caller must provide room for 4 × count
// vertices.
void ParticleRenderer::BuildQuads(ParticleArray& particles, const LegacyParticleView& view,
                                  LegacyParticleVertex* out) const
{
    const size_t count = particles.size();
    // Copies the vertex stores cannot reach (their colour bytes may alias anything), so that the
    // loop keeps the matrix and the settings in registers.
    const Matrix4x4f m = view.toView;
    const int mode = m_StretchParticles;
    const int uvFrameCount = m_NumUVFrames;
    const Rectf* const uvFrames = m_UVFrames;
    // The frames a particle passes over its life: the same for every particle.
    const float uvFrameSpan = (float)(int)((float)uvFrameCount * m_UVAnimation.cycles);
    const float velocityScale = m_VelocityScale, lengthScale = m_LengthScale;
    // The plane of the two fixed-axis modes, in simulation space: x and z for horizontal quads,
    // while vertical ones stand on y and turn about it to face the view.
    Vector3f axisA(1, 0, 0), axisB(0, 0, 1);
    if (mode == kVerticalBillboard)
    {
        axisB = Vector3f(0, 1, 0);
        const Vector3f a = Cross(Vector3f(0, 1, 0), view.forward);
        const float length = Magnitude(a);
        // Looking straight up or down leaves no sideways direction; the zero axis then collapses
        // the quads to lines instead of dividing by zero.
        axisA = length > 0.00001f ? a / length : Vector3f::zero;
    }
    // The size limit at depth z: fixed for an orthographic view, growing with distance otherwise.
    const float fixedLimit = view.orthographic ? view.farPlaneWidth * m_MaxParticleSize : 0.0f;
    // View space looks down negative z, hence the minus sign. With a far width of 200, a far clip
    // of 100 and a maximum of 0.25 the factor is -0.5, so at z = -10 the limit is 5, a quarter of
    // the 20 units visible there.
    const float depthLimit = view.orthographic ? 0.0f : -view.farPlaneWidth * m_MaxParticleSize / view.farClip;
    const auto limit = [fixedLimit, depthLimit](float z) { return fixedLimit + depthLimit * z; };
    const Rectf wholeTexture(0, 0, 1, 1);
    if (mode == kSortedBillboard && count > 1)
    {
        std::vector<float>& keys = SortKeys();
        if (keys.size() < count)
            keys.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f& p = particles[i].position;
            // View depth without the matrix's translation, which would add the same amount to each
            // key and leave the order unchanged.
            keys[i] = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z;
        }
        // This reorders the emitter's own array, so indices into it do not hold across a draw. The
        // next frame starts from this order, which keeps the swaps few while the view changes
        // slowly.
        SortByDepth(particles, keys);
    }
    const Vector3f velocityOffset = view.velocity * m_CameraVelocityScale;
    const Vector3f normal(0, 0, 1);
    for (size_t i = 0; i < count; ++i)
    {
        const Particle& particle = particles[i];
        Rectf uv = wholeTexture;
        if (uvFrameCount > 0)
        {
            // The share of life left. With 8 frames and 1.5 cycles the span is 12; at energy 1 of
            // 4 the share is 0.25, the index 9 and the frame 9 % 8 = 1.
            const float t = std::min(std::max(particle.energy / particle.startEnergy, 0.0f), 1.0f);
            const float index = (1.0f - t) * uvFrameSpan;
            // A zero starting energy can give NaN, which fails the comparison and so picks frame 0
            // instead of being converted to an integer.
            const int frame = (index > 0.0f ? (int)index : 0) % uvFrameCount;
            uv = uvFrames[frame];
        }
        const Vector2f corners[4] = {Vector2f(uv.x, uv.y + uv.height), Vector2f(uv.x + uv.width, uv.y + uv.height),
                                     Vector2f(uv.x + uv.width, uv.y), Vector2f(uv.x, uv.y)};
        Vector3f positions[4];
        const Vector3f p = m.MultiplyPoint3(particle.position);
        switch (mode)
        {
            case kBillboard:
            case kSortedBillboard:
            {
                // The limit caps the full width of the quad; h is half of it.
                const float h = std::min(limit(p.z), particle.size) * 0.5f;
                Vector2f offsets[4] = {Vector2f(-h, h), Vector2f(h, h), Vector2f(h, -h), Vector2f(-h, -h)};
                if (particle.rotation != 0.0f)
                {
                    const float c = std::cos(particle.rotation), s = std::sin(particle.rotation);
                    for (Vector2f& o : offsets)
                        o = Rotated(o.x, o.y, c, s);
                }
                for (int k = 0; k < 4; ++k)
                    positions[k] = Vector3f(p.x + offsets[k].x, p.y + offsets[k].y, p.z);
                break;
            }
            case kStretched:
            case kStretchedForward:
            {
                const Vector3f v = particle.velocity - velocityOffset;
                const float speedSquared = SqrMagnitude(v);
                // Velocity scale stretches by speed, length scale by size whatever the speed. Slow
                // particles get no stretch, and their quads have no area.
                const float k = speedSquared > 0.00001f
                                    ? velocityScale + lengthScale * particle.size / std::sqrt(speedSquared)
                                    : 0.0f;
                if (mode == kStretched)
                {
                    const Vector3f tail = m.MultiplyPoint3(particle.position - v * k);
                    const float h = std::min(limit(tail.z), particle.size) * 0.5f;
                    // The cross product of the two eye rays is normal to the plane through the eye
                    // and the streak, so its x and y run across the streak as seen on screen. It
                    // is zero when the streak points at the eye or has no length, and the quad
                    // then collapses.
                    const Vector3f cross = Cross(tail, p);
                    Vector2f e(cross.x, cross.y);
                    const float length = std::sqrt(e.x * e.x + e.y * e.y);
                    e = length > 0.0f ? Vector2f(e.x / length * h, e.y / length * h) : Vector2f(0, 0);
                    // Corners 0 and 3 sit at the particle and 1 and 2 at the tail, so the
                    // texture's u runs along the streak.
                    positions[0] = Vector3f(p.x + e.x, p.y + e.y, p.z);
                    positions[1] = Vector3f(tail.x + e.x, tail.y + e.y, tail.z);
                    positions[2] = Vector3f(tail.x - e.x, tail.y - e.y, tail.z);
                    positions[3] = Vector3f(p.x - e.x, p.y - e.y, p.z);
                }
                else
                {
                    const Vector3f head = m.MultiplyPoint3(particle.position + v * k);
                    const float h = std::min(limit(head.z), particle.size) * 0.5f;
                    Vector2f d(head.x - p.x, head.y - p.y);
                    // Motion along the view axis leaves no direction on screen; an arbitrary one
                    // avoids dividing by zero.
                    if (d.x * d.x + d.y * d.y < 0.00001f)
                        d = Vector2f(1, 0);
                    const float length = std::sqrt(d.x * d.x + d.y * d.y);
                    const Vector2f e(-d.y / length * h, d.x / length * h);
                    positions[0] = Vector3f(p.x + e.x, p.y + e.y, p.z);
                    positions[1] = Vector3f(head.x + e.x, head.y + e.y, head.z);
                    positions[2] = Vector3f(head.x - e.x, head.y - e.y, head.z);
                    positions[3] = Vector3f(p.x - e.x, p.y - e.y, p.z);
                }
                break;
            }
            case kHorizontalBillboard:
            case kVerticalBillboard:
            {
                // These quads are not parallel to the screen, so the limit is taken at the
                // farthest depth a corner can reach, half a diagonal behind the centre.
                const float h = std::min(limit(p.z - 0.70710677f * particle.size), particle.size) * 0.5f;
                Vector2f ab[4] = {Vector2f(-h, h), Vector2f(h, h), Vector2f(h, -h), Vector2f(-h, -h)};
                if (particle.rotation != 0.0f)
                {
                    const float c = std::cos(particle.rotation), s = std::sin(particle.rotation);
                    for (Vector2f& o : ab)
                        o = Vector2f(o.x * c - o.y * s, o.x * s + o.y * c);
                }
                // Corners are laid out in simulation space and transformed one by one, since the
                // quad's plane is fixed there and not in the view.
                for (int k = 0; k < 4; ++k)
                    positions[k] = m.MultiplyPoint3(particle.position + axisA * ab[k].x + axisB * ab[k].y);
                break;
            }
            // SetRenderMode and loaded data accept any integer. Four corners are still written
            // because Render submits 4 × count vertices in every mode.
            default:
                // Not a drawing mode: a degenerate quad at the view's origin.
                for (Vector3f& corner : positions)
                    corner = Vector3f::zero;
                break;
        }
        const ColorRGBA32 color = particle.color;
        for (int k = 0; k < 4; ++k)
        {
            LegacyParticleVertex& vertex = out[4 * i + (size_t)k];
            vertex.position = positions[k];
            vertex.normal = normal;
            vertex.color = color;
            vertex.uv = corners[k];
        }
    }
}

void ParticleRenderer::Render(int, const ChannelAssigns& channels)
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
        return;
    ParticleArray& particles = emitter->GetParticles();
    const bool worldSpace = emitter->GetPrivateInfo().worldSpace;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    LegacyParticleView view;
    view.toView = savedView;
    Transform& transform = GetTransform();
    // Local particles go through the object's unscaled matrix first, then the view; world-space
    // ones need only the view.
    if (!worldSpace)
        view.toView = savedView * transform.GetLocalToWorldMatrixNoScale();
    RenderManagerHooks& hooks = GetRenderManagerHooks();
    const RenderManagerCamera* camera = hooks.getCurrentCamera != nullptr ? hooks.getCurrentCamera() : nullptr;
    if (camera != nullptr)
    {
        view.orthographic = camera->GetOrthographic();
        view.farPlaneWidth = camera->CalculateFarPlaneWorldSpaceLength();
        view.farClip = camera->GetFar();
        view.velocity = camera->GetVelocity();
        // A camera looks down its own negative z.
        view.forward = camera->GetCameraToWorldMatrix().MultiplyVector3(Vector3f(0, 0, -1));
        // Particle positions and velocities are local here, so the camera's vectors must be
        // brought into the same space before BuildQuads combines them.
        if (!worldSpace)
        {
            view.velocity = transform.InverseTransformDirection(view.velocity);
            view.forward = transform.InverseTransformDirection(view.forward);
        }
    }
    else
    {
        // No camera: no size limit.
        view.orthographic = true;
        view.farPlaneWidth = 1e30f;
        view.forward = Vector3f(0, 0, 1);
    }
    const size_t count = particles.size();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    // Failing here needs no restoring, because the view matrix has not been changed yet.
    if (!vbo.GetChunk(sizeof(LegacyParticleVertex), (unsigned)(4 * count), 0, kPrimitiveQuads, &vertices, nullptr))
        return;
    BuildQuads(particles, view, static_cast<LegacyParticleVertex*>(vertices));
    vbo.ReleaseChunk((unsigned)(4 * count), 0);
    // The vertices are already in view space, so the device's view matrix would otherwise be
    // applied twice. It is put back after the draw for whatever is drawn next.
    device.SetViewMatrix(Matrix4x4f::CreateIdentity());
    if (const MaterialPropertyBlock* block = GetCustomProperties())
        device.SetMaterialProperties(*block);
    // Fetched on the first draw and shared by all instances afterwards.
    static MeshVertexFormat* s_Format = GetMeshVertexFormatManager().GetDefault(kLegacyParticleVertexFormat);
    vbo.DrawChunk(channels, s_Format->GetVertexDeclaration(device, channels.GetSourceMap()));
    device.SetViewMatrix(savedView);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(ParticleRenderer, "ParticleRenderer", false)
