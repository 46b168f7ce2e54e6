/*
 * Keeps a terrain's heights as a grid of 16-bit samples, stored with z running fastest, and
 * answers height, normal and steepness queries from it. Over the grid lies a tree of 17 x 17
 * sample patches, from the finest level 0 up to one root patch, with an error and a height range
 * kept for each. An edit writes the samples, rebuilds the physics height field, recreates the
 * linked colliders, refreshes the touched patches and then notifies the owner. A delayed edit only
 * marks patch errors as infinite, and RecomputeInvalidPatches must run later to fill them in.
 * Sizes, samples and both patch tables have to agree, because the patch code reads them without
 * bounds checks; waking verifies this and resets a grid that fails.
 */
#include "Runtime/Terrain/Heightmap.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Turns a stored sample into a normalised height: 16383 gives 0.5.
const float kInvMaxHeight = 1.0f / 32766.0f;

// When hi is below lo, hi wins: a grid without samples would give Clamp(x, 0, -1) = -1, so
// ClampedHeight needs at least one sample.
inline int Clamp(int v, int lo, int hi)
{
    return std::min(std::max(v, lo), hi);
}

// Normalised coordinate to grid position; a far-off finite value is brought near the grid, where
// it reads the same clamped edge samples, so the truncation stays defined.
inline float GridPosition(float normalised, int samples)
{
    // The last sample sits at exactly 1: with 33 samples, 0.5 gives position 16 and 1 gives 32.
    // NaN passes through both comparisons unchanged, so callers must reject it before truncating.
    const float f = normalised * (float)(samples - 1);
    return f < -1e9f ? -1e9f : (f > 1e9f ? 1e9f : f);
}

// Truncation toward zero; INT_MIN for NaN, the infinities and values outside the int range.
inline int TruncateOrMin(float f)
{
#if defined(__SSE2__)
    return _mm_cvttss_si32(_mm_set_ss(f));
#else
    return std::fabs(f) < 2147483520.0f ? (int)f : INT_MIN;
#endif
}

// Patches per level l of a tree of `levels` levels: 4^(levels − l).
inline int PatchesOfLevel(int levels, int level)
{
    // With two levels, level 0 has 16 patches, level 1 has 4 and level 2 is the single root.
    return 1 << (2 * (levels - level));
}

} // namespace

Heightmap::Heightmap(TerrainData* owner)
    : m_Owner(owner)
    , m_Heights(kMemTerrain)
    , m_PrecomputedError(kMemTerrain)
    , m_MinMaxPatchHeights(kMemTerrain)
{
}

Heightmap::~Heightmap()
{
    // Each removal brings another collider to the front, so the loop ends with no collider still
    // linked to a list that is about to go away.
    while (!m_TerrainColliders.empty())
        m_TerrainColliders.begin_node()->RemoveFromList();
    CleanupPhysics();
}

// ---------------------------------------------------------------------------------------------
// Samples

float Heightmap::ClampedHeight(int x, int z) const
{
    return LocalHeight(Clamp(x, 0, m_Width - 1), Clamp(z, 0, m_Height - 1));
}

float Heightmap::GetHeight(int x, int z) const
{
    if (m_Heights.empty())
        return 0;
    return ClampedHeight(x, z);
}

// Writes normalised heights with x running fastest, the opposite of the stored order. An empty map
// leaves the output untouched, so the caller has to have set it up.
void Heightmap::GetHeights(int xBase, int zBase, int width, int height, float* out) const
{
    if (width < 1 || m_Heights.empty())
        return;
    const size_t last = m_Heights.size() - 1;
    for (int k = 0; k < height; ++k)
        for (int i = 0; i < width; ++i)
        {
            // With 33 samples a side, sample (2, 5) is at 2 * 33 + 5 = 71. The 64-bit product
            // avoids int overflow, and a negative index becomes a huge size_t that the min below
            // turns into the last sample.
            const size_t index = (size_t)((long long)(xBase + i) * m_Height + zBase + k);
            out[(size_t)k * width + i] = (float)m_Heights[std::min(index, last)] * kInvMaxHeight;
        }
}

// Takes normalised heights in the layout GetHeights writes, x fastest. With delay set, the patch
// errors are only invalidated, and RecomputeInvalidPatches has to be called to get real values
// back.
void Heightmap::SetHeights(int xBase, int zBase, int width, int height, const float* values, bool delay)
{
    if (m_Heights.empty())
        return;
    const size_t last = m_Heights.size() - 1;
    for (int i = 0; i < width; ++i)
        for (int k = 0; k < height; ++k)
        {
            // The added half rounds to the nearest step when the conversion truncates.
            float t = values[(size_t)k * width + i] * (float)kMaxHeight + 0.5f;
            if (t < 0)
                t -= 0.99999994f;
            // Negative and NaN values store 0; the conversion is floor(t) clamped to the range.
            const int v = !(t >= 0) ? 0 : (t >= (float)kMaxHeight ? kMaxHeight : (int)t);
            const size_t index = (size_t)((long long)(xBase + i) * m_Height + zBase + k);
            m_Heights[std::min(index, last)] = (SInt16)v;
        }
    // The height field is rebuilt before the colliders, so that they are recreated while the new
    // field is in place.
    UpdatePhysics();
    RecreateShapes();
    PrecomputeError(xBase, zBase, width, height, delay);
    // The flags are 1 for an immediate edit and 4 for a delayed one. Users are told last, when
    // samples, physics and patch tables already reflect the edit.
    Notify((int)delay * 3 + 1);
}

// Copies raw samples in the stored order, z fastest, unlike GetHeights. Nothing is clamped here,
// so the region must lie inside the grid.
void Heightmap::ExtractRawHeightData(dynamic_array<SInt16>& out, int xBase, int zBase, int width, int height) const
{
    out.resize_initialized((size_t)std::max(width, 0) * std::max(height, 0));
    for (int i = 0; i < width; ++i)
        std::copy_n(&m_Heights[(size_t)(xBase + i) * m_Height + zBase], height, &out[(size_t)i * height]);
}

float Heightmap::GetInterpolatedHeightAtEdge(float x, float z) const
{
    // No samples, or too few for the grid (a damaged stored one before it wakes).
    if (m_CellsX == 0)
        return 0;
    // With 33 samples, x = 0.26 gives position 8.32: cell 8 and a fraction of 0.32 towards sample
    // 9.
    float fx = x * (float)(m_Width - 1), fz = z * (float)(m_Height - 1);
    // NaN, the infinities and values past the int range convert to INT_MIN (the processor's
    // "indefinite" answer, defined for this conversion): then a non-finite coordinate reads sample
    // (0, 0) and a far one is brought near the grid, where it reads the same clamped edge samples.
    int ix = TruncateOrMin(fx), iz = TruncateOrMin(fz);
    if (ix == INT_MIN || iz == INT_MIN)
    {
        if (!std::isfinite(x) || !std::isfinite(z))
            return LocalHeight(0, 0);
        // A finite coordinate can still overflow to infinity in the multiplication, and this clamp
        // catches that too. At 1e9 a float has no fractional part, so the blend fraction of a
        // clamped axis is 0.
        fx = std::min(std::max(fx, -1e9f), 1e9f);
        fz = std::min(std::max(fz, -1e9f), 1e9f);
        ix = (int)fx;
        iz = (int)fz;
    }
    // Column offsets are worked out once per x. At x = 1 the next column clamps back to the last
    // one, so both x corners read the same samples and nothing past the grid is touched.
    const size_t x0 = (size_t)Clamp(ix, 0, m_Width - 1) * m_Height;
    const size_t x1 = (size_t)Clamp(ix + 1, 0, m_Width - 1) * m_Height;
    const int z0 = Clamp(iz, 0, m_Height - 1), z1 = Clamp(iz + 1, 0, m_Height - 1);
    const SInt16* samples = m_Heights.data();
    return BlendCell(samples[x0 + z0], samples[x1 + z0], samples[x0 + z1], samples[x1 + z1], fx - (float)ix,
                     fz - (float)iz) *
           HeightMultiplier();
}

// Has to run after any change of samples, dimensions or scale. Zero cells signals that the samples
// do not cover the grid, and GetInterpolatedHeightAtEdge relies on it to return 0 instead of
// reading.
void Heightmap::UpdateCachedExtents()
{
    const bool covered = m_Width >= 2 && m_Height >= 2 && m_Heights.size() >= (size_t)m_Width * m_Height;
    m_CellsX = covered ? (float)(m_Width - 1) : 0;
    m_CellsZ = covered ? (float)(m_Height - 1) : 0;
    m_HeightMultiplier = HeightMultiplier();
}

namespace
{
// The Sobel normal of sample (x, z) over heights h(a, b), per cell sizes sx and sz.
template <class Heights> Vector3f SobelNormal(const Heights& h, int x, int z, float sx, float sz)
{
    // The weights 1, 2, 1 add up to 4 on each side and the sides are two cells apart, so the sum
    // is 8 times the slope. That is why the normal's y is 8: a rise of 1 per cell of size 1 gives
    // (-8, 8, 0), a 45 degree tilt.
    const float dx = (h(x + 1, z - 1) + 2 * h(x + 1, z) + h(x + 1, z + 1) - h(x - 1, z - 1) - 2 * h(x - 1, z) -
                      h(x - 1, z + 1)) /
                     sx;
    const float dz = (h(x - 1, z + 1) + 2 * h(x, z + 1) + h(x + 1, z + 1) - h(x - 1, z - 1) - 2 * h(x, z - 1) -
                      h(x + 1, z - 1)) /
                     sz;
    return Normalize(Vector3f(-dx, 8, -dz));
}

// The same sums over a block of samples, h(a, b) = block[a][b].
inline Vector3f BlockSobelNormal(const float (&h)[4][4], int x, int z, float sx, float sz)
{
    // Reads one step to each side, so x and z must be 1 or 2 to stay inside the 4 x 4 block.
    const float dx = (h[x + 1][z - 1] + 2 * h[x + 1][z] + h[x + 1][z + 1] - h[x - 1][z - 1] - 2 * h[x - 1][z] -
                      h[x - 1][z + 1]) /
                     sx;
    const float dz = (h[x - 1][z + 1] + 2 * h[x][z + 1] + h[x + 1][z + 1] - h[x - 1][z - 1] - 2 * h[x][z - 1] -
                      h[x + 1][z - 1]) /
                     sz;
    return Normalize(Vector3f(-dx, 8, -dz));
}
} // namespace

// Samples beyond the border repeat the edge sample, so a border normal sees the slope of one cell
// only. The variant below reads across into the adjoining terrain where there is one.
Vector3f Heightmap::CalculateNormalSobel(int x, int z) const
{
    return SobelNormal([&](int a, int b) { return ClampedHeight(a, b); }, x, z, m_Scale.x, m_Scale.z);
}

Vector3f Heightmap::CalculateNormalSobelRespectingNeighbors(int x, int z, const TerrainRenderer* renderer) const
{
    return SobelNormal([&](int a, int b) { return GetHeightRespectingNeighbors(a, b, renderer); }, x, z, m_Scale.x,
                       m_Scale.z);
}

// Blends the Sobel normals of the four corners of the cell that holds the point. A map without
// samples counts as flat and gives straight up.
Vector3f Heightmap::GetInterpolatedNormal(float x, float z) const
{
    if (m_Heights.empty())
        return Vector3f(0, 1, 0);
    // The float to int conversions below are undefined for NaN and infinity, so these coordinates
    // take the normal of sample (0, 0).
    if (!std::isfinite(x) || !std::isfinite(z))
        return CalculateNormalSobel(0, 0);
    const float fx = GridPosition(x, m_Width), fz = GridPosition(z, m_Height);
    const int ix = (int)fx, iz = (int)fz;
    const float tx = fx - (float)ix, tz = fz - (float)iz;
    // The four corners' Sobel normals share one 4 × 4 block of samples, read once (unclamped
    // inside the grid).
    const bool inside = ix >= 1 && iz >= 1 && ix + 2 <= m_Width - 1 && iz + 2 <= m_Height - 1;
#if defined(__SSE2__)
    // The block spans ix - 1 to ix + 2, so with 33 samples this path serves ix from 1 to 30. The
    // vector loads do not clamp; cells along the border must go through the scalar code below.
    if (inside)
        return InsideInterpolatedNormal(ix, iz, tx, tz);
#endif
    float block[4][4];
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            block[a][b] = inside ? LocalHeight(ix - 1 + a, iz - 1 + b) : ClampedHeight(ix - 1 + a, iz - 1 + b);
    // Block index 1 is the cell's own sample and 2 the next one: a and b differ in x, c and d are
    // the same pair one sample further in z.
    const Vector3f a = BlockSobelNormal(block, 1, 1, m_Scale.x, m_Scale.z);
    const Vector3f b = BlockSobelNormal(block, 2, 1, m_Scale.x, m_Scale.z);
    const Vector3f c = BlockSobelNormal(block, 1, 2, m_Scale.x, m_Scale.z);
    const Vector3f d = BlockSobelNormal(block, 2, 2, m_Scale.x, m_Scale.z);
    const Vector3f blended = (a * (1 - tx) + b * tx) * (1 - tz) + (c * (1 - tx) + d * tx) * tz;
    // A mix of differing unit vectors is shorter than 1, so it is brought back to unit length.
    return Normalize(blended);
}

#if defined(__SSE2__)
// The four corners' Sobel normals side by side, one lane each (corners (1, 1), (1, 2), (2, 1), (2, 2)
// of the block, x first), with the scalar path's operations in its order, so the result is the same
// to the bit: the sums left to right, each normal divided by its own length.
Vector3f Heightmap::InsideInterpolatedNormal(int ix, int iz, float tx, float tz) const
{
    const __m128 multiplier = _mm_set1_ps(HeightMultiplier());
    __m128 rows[4];
    for (int a = 0; a < 4; ++a)
    {
        // Samples with neighbouring z are adjacent in memory, so one 8-byte load takes the four
        // samples of a block row. The caller has already made sure that all four exist.
        const SInt16* row = m_Heights.data() + (size_t)(ix - 1 + a) * m_Height + (iz - 1);
        const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
        // Sign extension without SSE4.1: each word is doubled into both halves of a 32-bit lane,
        // and the arithmetic shift keeps the upper copy with its sign.
        const __m128i ints = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
        rows[a] = _mm_mul_ps(_mm_cvtepi32_ps(ints), multiplier);
    }
    // The sample at (corner x + dx, corner z + dz) for each lane.
#define ORVEX_AT(dx, dz) _mm_shuffle_ps(rows[1 + (dx)], rows[2 + (dx)], _MM_SHUFFLE(2 + (dz), 1 + (dz), 2 + (dz), 1 + (dz)))
    const __m128 two = _mm_set1_ps(2.0f);
    // Lanes 0 and 1 come from the row of corner x = 1, lanes 2 and 3 from the next row.
    // ORVEX_AT(1, -1), for example, takes elements 0 and 1 of rows[2] and then of rows[3].
    // Regrouping these sums could change the rounding and break the match with the scalar path.
    const __m128 dx = _mm_div_ps(
        _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_add_ps(_mm_add_ps(ORVEX_AT(1, -1), _mm_mul_ps(two, ORVEX_AT(1, 0))),
                                                    ORVEX_AT(1, 1)),
                                         ORVEX_AT(-1, -1)),
                              _mm_mul_ps(two, ORVEX_AT(-1, 0))),
                   ORVEX_AT(-1, 1)),
        _mm_set1_ps(m_Scale.x));
    const __m128 dz = _mm_div_ps(
        _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_add_ps(_mm_add_ps(ORVEX_AT(-1, 1), _mm_mul_ps(two, ORVEX_AT(0, 1))),
                                                    ORVEX_AT(1, 1)),
                                         ORVEX_AT(-1, -1)),
                              _mm_mul_ps(two, ORVEX_AT(0, -1))),
                   ORVEX_AT(1, -1)),
        _mm_set1_ps(m_Scale.z));
#undef ORVEX_AT
    // (-dx, 8, -dz) over its length; the sign flipped by its bit, as negation does (0 gives -0).
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 nx = _mm_xor_ps(dx, sign), nz = _mm_xor_ps(dz, sign), ny = _mm_set1_ps(8.0f);
    const __m128 length =
        _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz)));
    // Turned into one corner's (x, y, z, 0) a register, the lanes' order giving a, c, b, d; then
    // across x and across z.
    __m128 a = _mm_div_ps(nx, length), c = _mm_div_ps(ny, length), b = _mm_div_ps(nz, length);
    // The zero register fills the fourth component, which the length below leaves out.
    __m128 d = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(a, c, b, d);
    const __m128 alongX = _mm_set1_ps(1 - tx), acrossX = _mm_set1_ps(tx);
    const __m128 blended =
        _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(a, alongX), _mm_mul_ps(b, acrossX)), _mm_set1_ps(1 - tz)),
                   _mm_mul_ps(_mm_add_ps(_mm_mul_ps(c, alongX), _mm_mul_ps(d, acrossX)), _mm_set1_ps(tz)));
    // Over its length, x² + y² first and then z², as Normalize does.
    const __m128 squares = _mm_mul_ps(blended, blended);
    const __m128 sum = _mm_add_ss(_mm_add_ss(squares, _mm_shuffle_ps(squares, squares, 1)),
                                  _mm_shuffle_ps(squares, squares, 2));
    // The length exists only in lane 0, so it is spread to all lanes before the division.
    const __m128 normal = _mm_div_ps(blended, _mm_shuffle_ps(_mm_sqrt_ss(sum), _mm_sqrt_ss(sum), 0));
    float out[4];
    _mm_storeu_ps(out, normal);
    return Vector3f(out[0], out[1], out[2]);
}
#endif

// The angle between the normal and straight up, in degrees: 0 on flat ground, 45 for a normal y of
// about 0.7071.
float Heightmap::GetSteepness(float x, float z) const
{
    const float y = GetInterpolatedNormal(x, z).y;
    // Rounding can leave y slightly above 1, for which acos would return NaN; the clamp prevents
    // it.
    return std::acos(std::min(std::max(y, -1.0f), 1.0f)) * 0.5f / 3.14159265358979f * 360.0f;
}

// Reads a sample that may lie past this terrain's border from the adjoining terrain. Without a
// renderer, or without a neighbour on that side, the coordinate is clamped to the edge at the end.
float Heightmap::GetHeightRespectingNeighbors(int x, int z, const TerrainRenderer* renderer) const
{
    const Heightmap* current = this;
    auto neighbourMap = [](const TerrainRenderer* neighbour) -> const Heightmap* {
        if (neighbour == nullptr)
            return nullptr;
        TerrainData* data = neighbour->GetTerrainData();
        return data != nullptr ? &data->GetHeightmap() : nullptr;
    };
    if (renderer != nullptr)
    {
        if (x < 0)
        {
            if (const Heightmap* left = neighbourMap(renderer->m_LeftRenderer))
            {
                renderer = renderer->m_LeftRenderer;
                current = left;
                // Adjoining terrains share their border samples, so the step is one less than the
                // width: with 33 samples, x = -1 becomes 31, since the neighbour's 32 is this
                // terrain's 0. On the other side, 33 becomes 1.
                x += left->m_Width - 1;
            }
        }
        else if (x >= current->m_Width)
        {
            if (const Heightmap* right = neighbourMap(renderer->m_RightRenderer))
            {
                x -= current->m_Width - 1;
                renderer = renderer->m_RightRenderer;
                current = right;
            }
        }
        // The z step starts from the terrain the x step arrived at, so a diagonal sample is found
        // through the left or right neighbour's own bottom or top neighbour.
        if (z < 0)
        {
            if (const Heightmap* bottom = neighbourMap(renderer->m_BottomRenderer))
            {
                current = bottom;
                z += bottom->m_Height - 1;
            }
        }
        else if (z >= current->m_Height)
        {
            if (const Heightmap* top = neighbourMap(renderer->m_TopRenderer))
            {
                z -= current->m_Height - 1;
                current = top;
            }
        }
    }
    if (current->m_Heights.empty())
        return 0;
    return current->ClampedHeight(x, z);
}

// ---------------------------------------------------------------------------------------------
// Size and resolution

Vector3f Heightmap::GetSize() const
{
    return Vector3f((float)(m_Width - 1) * m_Scale.x, m_Scale.y, (float)(m_Height - 1) * m_Scale.z);
}

// The scale is per cell in x and z but the full height in y: 320 units over 33 samples gives 10
// per cell. The grid must already have a resolution, since the cell counts are divisors here.
void Heightmap::SetSize(const Vector3f& size)
{
    m_Scale = Vector3f(size.x / (float)(m_Width - 1), size.y, size.z / (float)(m_Height - 1));
    UpdateCachedExtents();
    // The patch tables are derived through the scale, so they are recomputed after it is set and
    // before the users are notified.
    if (!m_Heights.empty())
        PrecomputeError(0, 0, m_Width, m_Height, false);
    ChangedDimensions();
}

void Heightmap::SetThickness(float thickness)
{
    // An unchanged value returns early, which spares a rebuild of the height field and the
    // colliders.
    if (thickness == m_Thickness)
        return;
    m_Thickness = thickness;
    ChangedDimensions();
}

namespace
{
// The level count of a resolution: the next power of two of r / 17 in 32-bit unsigned arithmetic,
// its highest bit, at least 1.
int LevelsOf(int resolution)
{
    // Worked through, 513 / 17 = 30 rounds up to 32, bit 5, so 5 levels and 513 samples; 600 gives
    // 35, then 64, so 6 levels and 1025 samples. For 0 the subtraction wraps to all ones, the
    // addition wraps back to 0, and the result is the minimum of 1.
    UInt32 p = (UInt32)(resolution / 17);
    p -= 1;
    p |= p >> 16;
    p |= p >> 8;
    p |= p >> 4;
    p |= p >> 2;
    p |= p >> 1;
    p += 1;
    const int b = p == 0 ? -1 : 31 - __builtin_clz(p);
    return std::max(1, b);
}
} // namespace

int Heightmap::GetAdjustedSize(int resolution)
{
    // The shift is done in 64 bits because the largest int input gives 27 levels, whose width of
    // 2^31 + 1 would not fit an int.
    const long long width = (16LL << LevelsOf(resolution)) + 1;
    return (int)std::min<long long>(width, std::numeric_limits<int>::max());
}

// Replaces the whole grid with flat zero heights. The scale per cell is kept, so the world size
// changes with the sample count; a caller that wants the old size has to set it again. A
// resolution that is too large leaves everything as it was.
void Heightmap::SetResolution(int resolution)
{
    const int levels = LevelsOf(resolution);
    if (levels > kMaxLevels)
    {
        ErrorString(Format("Heightmap resolution %d is too large; the largest is %d", resolution,
                           (16 << kMaxLevels) + 1));
        return;
    }
    m_Levels = levels;
    m_Width = m_Height = (16 << levels) + 1;
    // The sum of 4^0 to 4^levels, one entry per patch of every level: one level gives (16 - 1) / 3
    // = 5, four fine patches and the root. Zeroed tables already fit the flat heights, so no
    // PrecomputeError is needed.
    const size_t patches = (size_t)(((1LL << (2 * (levels + 1))) - 1) / 3);
    m_Heights.clear_dealloc();
    m_Heights.resize_initialized((size_t)m_Width * m_Height, 0);
    m_PrecomputedError.clear_dealloc();
    m_PrecomputedError.resize_initialized(patches, 0.0f);
    m_MinMaxPatchHeights.clear_dealloc();
    m_MinMaxPatchHeights.resize_initialized(patches * 2, 0.0f);
    ChangedDimensions();
}

// Users are notified last, so that they find the cached extents, height field and colliders
// already updated.
void Heightmap::ChangedDimensions()
{
    UpdateCachedExtents();
    UpdatePhysics();
    RecreateShapes();
    Notify(1);
}

void Heightmap::Notify(int flags)
{
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(flags);
}

AABB Heightmap::GetBounds() const
{
    const float s = (float)(16 << m_Levels);
    // The root patch comes last in the table, so its range is the final pair: with 5 patches there
    // are 10 floats and the root's minimum is at 8.
    const size_t root = m_MinMaxPatchHeights.size() >= 2 ? m_MinMaxPatchHeights.size() - 2 : 0;
    const float lo = m_MinMaxPatchHeights.empty() ? 0 : m_MinMaxPatchHeights[root] * m_Scale.y;
    const float hi = m_MinMaxPatchHeights.empty() ? 0 : m_MinMaxPatchHeights[root + 1] * m_Scale.y;
    const Vector3f minimum(0, lo, 0), maximum(s * m_Scale.x, hi, s * m_Scale.z);
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

// A patch covers 16 << level cells: px = 1 at level 1 spans cells 32 to 64. The height range is
// stored without the vertical scale, so it is multiplied back in here.
AABB Heightmap::GetBounds(int px, int pz, int level) const
{
    const size_t index = (size_t)GetPatchIndex(px, pz, level);
    const Vector3f minimum((float)((px << level) << 4) * m_Scale.x, m_MinMaxPatchHeights[2 * index] * m_Scale.y,
                           (float)((pz << level) << 4) * m_Scale.z);
    const Vector3f maximum((float)(((px + 1) << level) << 4) * m_Scale.x,
                           m_MinMaxPatchHeights[2 * index + 1] * m_Scale.y,
                           (float)(((pz + 1) << level) << 4) * m_Scale.z);
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Patch tables

int Heightmap::GetPatchIndex(int px, int pz, int level) const
{
    int index = 0;
    for (int l = 0; l < level; ++l)
        index += PatchesOfLevel(m_Levels, l);
    return index + px + (pz << (m_Levels - level));
}

// The inverse of GetPatchIndex: with two levels, 19 less the 16 patches of level 0 leaves 3, which
// is patch (1, 1) of level 1. The size returned is the number of patches along a side of that
// level, here 2, not the extent of the patch.
void Heightmap::GetPatchRegion(int index, int& px, int& pz, int& size) const
{
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int count = PatchesOfLevel(m_Levels, level);
        if (index < count || level == m_Levels)
        {
            const int n = 1 << (m_Levels - level);
            px = index % n;
            pz = index / n;
            size = n;
            return;
        }
        index -= count;
    }
}

// Infinity means that the patch was invalidated and has not been recomputed yet.
float Heightmap::GetMaximumHeightError(int px, int pz, int level) const
{
    return m_PrecomputedError[(size_t)GetPatchIndex(px, pz, level)];
}

// Picks every (1 << level)-th sample into 17 x 17 heights, z fastest, so the buffer needs 289
// floats. Adjacent patches start 16 steps apart and share their border row.
void Heightmap::CoarseGrid(int px, int pz, int level, float* grid) const
{
    const float multiplier = HeightMultiplier();
    for (int i = 0; i < 17; ++i)
        for (int j = 0; j < 17; ++j)
        {
            const int x = Clamp((px * 16 + i) << level, 0, m_Width - 1);
            const int z = Clamp((pz * 16 + j) << level, 0, m_Height - 1);
            grid[i * 17 + j] = (float)m_Heights[(size_t)x * m_Height + z] * multiplier;
        }
}

void Heightmap::GetPatchData(int px, int pz, int level, float* out) const
{
    CoarseGrid(px, pz, level, out);
}

// Grid line i lies at u = i / 17, so u and v must be at least 0 and below 1; at 1 the index would
// be 17, past the last line. From 16 / 17 onwards the last line blends with itself.
float Heightmap::InterpolatePatchHeight(const float* grid, float u, float v)
{
    const float s = u * 17.0f, t = v * 17.0f;
    const int i = (int)s, j = (int)t;
    const int i1 = std::min(i + 1, 16), j1 = std::min(j + 1, 16);
    const float fs = s - (float)i, ft = t - (float)j;
    return (1 - ft) * ((1 - fs) * grid[i * 17 + j] + fs * grid[i1 * 17 + j]) +
           ft * ((1 - fs) * grid[i * 17 + j1] + fs * grid[i1 * 17 + j1]);
}

// Interpolates on two triangles split along the diagonal from c[0] to c[3], not bilinearly. For
// corners 0, 1, 0, 0 at (0.5, 0.25) it gives 0.5 - 0.25 = 0.25; on the diagonal both branches
// agree.
float Heightmap::Bilerp(const float* c, float u, float v)
{
    if (u > v)
        return c[0] + u * (c[1] - c[0]) + v * (c[3] - c[1]);
    return c[0] + u * (c[3] - c[2]) + v * (c[2] - c[0]);
}

// The largest vertical distance between the full samples and the patch's coarse grid interpolated
// at the same spots. Level 0 uses every sample, so its error is 0.
float Heightmap::ComputeMaximumHeightError(int px, int pz, int level) const
{
    if (level == 0)
        return 0;
    float grid[289];
    CoarseGrid(px, pz, level, grid);
    const float multiplier = HeightMultiplier();
    const int n = (16 << level) + 1;
    const float step = 1.0f / (float)(17 << level);
    const int x0 = (px * 16) << level, z0 = (pz * 16) << level;
    float largest = 0;
    for (int a = 0; a < n; ++a)
    {
        const float s = (float)a * step * 17.0f;
        const int i = (int)s, i1 = std::min(i + 1, 16);
        const float fs = s - (float)i;
        const int x = Clamp(x0 + a, 0, m_Width - 1);
        for (int b = 0; b < n; ++b)
        {
            const float t = (float)b * step * 17.0f;
            const int j = (int)t, j1 = std::min(j + 1, 16);
            const float ft = t - (float)j;
            const float approximation = (1 - ft) * ((1 - fs) * grid[i * 17 + j] + fs * grid[i1 * 17 + j]) +
                                        ft * ((1 - fs) * grid[i * 17 + j1] + fs * grid[i1 * 17 + j1]);
            const int z = Clamp(z0 + b, 0, m_Height - 1);
            const float real = (float)m_Heights[(size_t)x * m_Height + z] * multiplier;
            largest = std::max(largest, std::fabs(real - approximation));
        }
    }
    return largest;
}

// The range covers the 17 x 17 samples this level uses. It is divided by the vertical scale, which
// GetBounds applies again, so m_Scale.y must not be 0.
void Heightmap::RecalculateMinMaxHeight(int px, int pz, int level)
{
    float grid[289];
    CoarseGrid(px, pz, level, grid);
    float lo = std::numeric_limits<float>::infinity(), hi = -std::numeric_limits<float>::infinity();
    for (float h : grid)
    {
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    const size_t index = (size_t)GetPatchIndex(px, pz, level);
    m_MinMaxPatchHeights[2 * index] = lo / m_Scale.y;
    m_MinMaxPatchHeights[2 * index + 1] = hi / m_Scale.y;
}

void Heightmap::PrecomputeError(int xBase, int zBase, int width, int height, bool invalidateOnly)
{
    if (m_Heights.empty())
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int n = 1 << (m_Levels - level);
        // One step wider than the patch's 16, and the tests are inclusive, so an edit on or just
        // past a shared border refreshes the patches on both sides. At level 0 an edit of sample
        // 17 alone touches patches 0 and 1, but not 2, which starts at 32.
        const int margin = 17 << level;
        for (int pz = 0; pz < n; ++pz)
            for (int px = 0; px < n; ++px)
            {
                const int sx = (px * 16) << level, sz = (pz * 16) << level;
                if (!(sx + margin >= xBase && sx <= xBase + width && sz + margin >= zBase && sz <= zBase + height))
                    continue;
                // Infinity marks the patch for RecomputeInvalidPatches. The height range is
                // refreshed either way, so GetBounds follows the new heights while the error is
                // still pending.
                m_PrecomputedError[(size_t)GetPatchIndex(px, pz, level)] =
                    invalidateOnly ? std::numeric_limits<float>::infinity() : ComputeMaximumHeightError(px, pz, level);
                RecalculateMinMaxHeight(px, pz, level);
            }
    }
}

// Completes delayed edits and reports which patches changed, as table indices that GetPatchRegion
// can decode. The output is emptied first, even when there are no samples.
void Heightmap::RecomputeInvalidPatches(dynamic_array<int>& recomputed)
{
    recomputed.clear_dealloc();
    if (m_Heights.empty())
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int n = 1 << (m_Levels - level);
        for (int pz = 0; pz < n; ++pz)
            for (int px = 0; px < n; ++px)
            {
                const int index = GetPatchIndex(px, pz, level);
                if (!(m_PrecomputedError[(size_t)index] >= std::numeric_limits<float>::infinity()))
                    continue;
                m_PrecomputedError[(size_t)index] = ComputeMaximumHeightError(px, pz, level);
                RecalculateMinMaxHeight(px, pz, level);
                recomputed.push_back(index);
            }
    }
}

// Strides are in bytes, so the three outputs may be interleaved in one buffer, and a null output
// is skipped. Samples are read unclamped: the patch must lie within its level.
void Heightmap::FillPatchVertices(Vector3f* vertices, int vertexStride, Vector3f* normals, int normalStride,
                                  Vector2f* uvs, int uvStride, int px, int pz, int level,
                                  const TerrainRenderer* renderer) const
{
    const float multiplier = HeightMultiplier();
    const float cells = (float)(1 << level);
    for (int m = 0; m < 17; ++m)
        for (int i = 0; i < 17; ++i)
        {
            const int gx = px * 16 + m, gz = pz * 16 + i;
            // At level 1, patch 1 and step 16 give gx = 32 and sample 64. Positions and uvs
            // multiply gx by the cells per step to reach that same place.
            const int x = gx << level, z = gz << level;
            const size_t element = (size_t)(m * 17 + i);
            if (vertices != nullptr)
                *reinterpret_cast<Vector3f*>(reinterpret_cast<UInt8*>(vertices) + element * vertexStride) =
                    Vector3f((float)gx * m_Scale.x * cells, (float)m_Heights[(size_t)x * m_Height + z] * multiplier,
                             (float)gz * m_Scale.z * cells);
            if (uvs != nullptr)
                *reinterpret_cast<Vector2f*>(reinterpret_cast<UInt8*>(uvs) + element * uvStride) =
                    Vector2f((float)gx * cells / (float)(m_Width - 1), (float)gz * cells / (float)(m_Height - 1));
            // Normals look across the border into the adjoining terrain, so that shading can
            // continue over the seam.
            if (normals != nullptr)
                *reinterpret_cast<Vector3f*>(reinterpret_cast<UInt8*>(normals) + element * normalStride) =
                    CalculateNormalSobelRespectingNeighbors(x, z, renderer);
        }
}

// ---------------------------------------------------------------------------------------------
// Waking and physics

bool Heightmap::HasValidTables() const
{
    // The level count is checked first because the shifts below depend on it.
    if (m_Levels < 1 || m_Levels > kMaxLevels)
        return false;
    const int side = (16 << m_Levels) + 1;
    const size_t patches = (size_t)(((1LL << (2 * (m_Levels + 1))) - 1) / 3);
    return m_Width == side && m_Height == side && m_Heights.size() == (size_t)side * side &&
           m_PrecomputedError.size() == patches && m_MinMaxPatchHeights.size() == patches * 2;
}

void Heightmap::AwakeFromLoad()
{
    // The patch walks and the vertex fill read unclamped from tables sized by the level count.
    if (!HasValidTables())
    {
        ErrorString(Format("Terrain data '%s' holds a damaged heightmap (%d x %d samples, %d levels); it is reset "
                           "to 33 x 33 samples",
                           m_Owner != nullptr ? m_Owner->GetName() : "", m_Width, m_Height, m_Levels));
        SetResolution(0);
    }
    CreatePhysics();
    RecreateShapes();
}

// Builds the field on first use; the result is null when there is no physics interface or no
// samples. An edit releases the field and builds another, so the pointer should be fetched again
// afterwards.
physx::PxHeightField* Heightmap::GetPxHeightField()
{
    if (m_PhysicsHeightField == nullptr)
        CreatePhysics();
    return m_PhysicsHeightField;
}

// The sample array is allocated here and ownership passes to the caller, which must delete it once
// the field is created. Rows run along x and columns along z, matching the stored order, so the
// samples copy straight through.
void Heightmap::BuildDesc(physx::PxHeightFieldDesc& desc) const
{
    const size_t count = (size_t)m_Width * m_Height;
    UInt32* words = new UInt32[count];
    for (size_t i = 0; i < count; ++i)
        words[i] = (UInt32)(UInt16)m_Heights[i] | 0x00800000u;
    desc.nbRows = (physx::PxU32)m_Width;
    desc.nbColumns = (physx::PxU32)m_Height;
    desc.samples.stride = 4;
    desc.samples.data = words;
    desc.samplesByteSize = (physx::PxU32)(count * 4);
    desc.thickness = -m_Thickness;
    desc.convexEdgeThreshold = 4.0f;
}

namespace
{
physx::PxHeightField* BuildHeightField(const Heightmap& heightmap, IPhysics& physics)
{
    if (heightmap.GetRawHeights().empty())
        return nullptr;
    physx::PxHeightFieldDesc desc;
    desc.format = physx::PxHeightFieldFormat::eS16_TM;
    desc.flags = 0;
    heightmap.BuildDesc(desc);
    physx::PxHeightField* field = static_cast<physx::PxHeightField*>(physics.CreateNxHeightField(&desc));
    delete[] static_cast<const UInt32*>(desc.samples.data); // the kit keeps its own copy
    return field;
}
} // namespace

// Builds the field whether or not one existed, unlike UpdatePhysics. Without a physics interface
// the current field is left alone.
void Heightmap::CreatePhysics()
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    CleanupPhysics();
    m_PhysicsHeightField = BuildHeightField(*this, *physics);
}

// Only replaces a field that already exists, so edits cost no physics work until one has been
// created.
void Heightmap::UpdatePhysics()
{
    if (m_PhysicsHeightField == nullptr)
        return;
    CleanupPhysics();
    if (IPhysics* physics = GetIPhysics())
        m_PhysicsHeightField = BuildHeightField(*this, *physics);
}

void Heightmap::CleanupPhysics()
{
    if (m_PhysicsHeightField == nullptr)
        return;
    m_PhysicsHeightField->release();
    // Clearing the pointer makes a repeated call harmless and lets GetPxHeightField build a new
    // field.
    m_PhysicsHeightField = nullptr;
}

// Does nothing until a recreate function has been set. Colliders linked again at the front fall
// behind the walk, so it does not meet them a second time.
void Heightmap::RecreateShapes()
{
    if (s_RecreateCollider == nullptr)
        return;
    // Create unlinks the collider and links it again at the front: remember the next node first.
    ListNode<TerrainCollider>* node = m_TerrainColliders.begin_node();
    while (node != m_TerrainColliders.end_node())
    {
        ListNode<TerrainCollider>* next = node->GetNext();
        s_RecreateCollider(*node->GetData());
        node = next;
    }
}
