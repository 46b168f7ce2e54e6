/*
 * Blends light probes at a world position into one set of spherical harmonics. The probes form a
 * mesh of cells: inner cells have four corners, and outer cells have three corners plus hull rays
 * reaching outwards. A lookup walks from a hinted cell towards the position, gets weights for the
 * cell where it stops, then sums the corners' baked and realtime coefficients by those weights.
 * Loaded data is checked once on awake, and faulty cells are dropped so that lookups give zero
 * lighting. The rest stores coefficients, finds probe sets by hash and keeps the reference to the
 * scene's current probes.
 */
#include "Runtime/Camera/LightProbes.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Graphics/GISettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/LightProbeUtils.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>

// Hash order is that of the two little-endian 64-bit halves, which the union's words are here.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "hashes compare by their native 64-bit words");

namespace
{
// Weights of one cell; false when a corner or hull ray lies outside the data.
inline bool EvaluateCell(const Tetrahedron& cell, const Vector3f* positions, UInt32 probeCount,
                         const Vector3f* hullRays, UInt32 rayCount, const Vector3f& position,
                         Vector4f& weights, float& t)
{
    // The cast to unsigned turns a negative index into a huge one, so a single comparison rejects
    // both ends of the range.
    if ((UInt32)cell.indices[0] >= probeCount || (UInt32)cell.indices[1] >= probeCount ||
        (UInt32)cell.indices[2] >= probeCount)
        return false;
    if (cell.indices[3] >= 0)
    {
        if ((UInt32)cell.indices[3] >= probeCount)
            return false;
        // Inner cell: the matrix maps the offset from the fourth corner to the first three
        // weights. The fourth is what is left of 1, so 0.2, 0.3 and 0.1 give 0.4. A negative
        // weight means the position lies beyond the face opposite that corner.
        const Vector3f d = position - positions[cell.indices[3]];
        const Matrix3x4f& m = cell.matrix;
        weights.x = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
        weights.y = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
        weights.z = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
        weights.w = 1.0f - weights.x - weights.y - weights.z;
        return true;
    }
    // Hull rays are indexed by probe index, so each corner of an outer cell must also be below the
    // ray count.
    if ((UInt32)cell.indices[0] >= rayCount || (UInt32)cell.indices[1] >= rayCount ||
        (UInt32)cell.indices[2] >= rayCount)
        return false;
    GetBarycentricCoordinatesForOuterCell(positions[cell.indices[0]], positions[cell.indices[1]],
                                          positions[cell.indices[2]], hullRays[cell.indices[0]],
                                          hullRays[cell.indices[1]], hullRays[cell.indices[2]], position,
                                          cell, weights, t);
    return true;
}

// A real root of t^3 + a t^2 + b t + c by Cardano's method, in double precision.
float SolveCubic(float a, float b, float c)
{
    // Substituting t = x - a/3 removes the squared term and leaves x^3 + 3qx + 2r = 0. The sign of
    // D then tells one real root from three.
    const double A = a, B = b, C = c;
    const double a3 = A / 3.0;
    const double q = B / 3.0 - a3 * a3;
    const double r = C / 2.0 + a3 * a3 * a3 - A * B / 6.0;
    const double D = r * r + q * q * q;
    if (D >= 0.0)
    {
        // One real root. For a = 0, b = 0, c = -8: q = 0, r = -4, D = 16, s = 8, root = 2, and the
        // result is 2. The sign is split off because std::pow gives NaN for a negative base with a
        // fractional exponent.
        const double s = std::sqrt(D) - r;
        const double root = s > 0.0 ? std::pow(s, 1.0 / 3.0) : -std::pow(-s, 1.0 / 3.0);
        return (float)(root - q / root - a3);
    }
    // Three real roots. S is sqrt(-q), so S - q / S is twice that, and theta / 3 stays within 0 to
    // 60 degrees, which selects the largest root. For a = -6, b = 11, c = -6 the roots are 1, 2
    // and 3: q = -1/3, r = 0, theta is 90 degrees, and 1.1547 * 0.866 + 2 gives 3.
    const double magnitude = std::sqrt(-q * q * q);
    const double S = std::pow(magnitude, 1.0 / 3.0);
    // Rounding can push the cosine just past 1, which would make every weight NaN.
    const double cosine = std::min(1.0, std::max(-1.0, -r / magnitude));
    const double theta = std::acos(cosine);
    return (float)((S - q / S) * std::cos(theta / 3.0) - a3);
}

// Root of a t^2 + b t + c taken with the positive square root: 1, -3, 2 gives 2. When a is nearly
// zero the equation is solved as linear, which avoids dividing by it. With b nearly zero too, or
// with no real root, the result is 0, which leaves the hull triangle where it is.
float SolveQuadratic(float a, float b, float c)
{
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float D = b * b - 4.0f * a * c;
    if (D < 0.0f)
        return 0.0f;
    return (std::sqrt(D) - b) * (0.5f / a);
}

// Zero counts as inside, so a position exactly on a face shared by two cells is accepted by
// whichever cell is tried first.
bool IsInside(const Vector4f& w)
{
    // A NaN fails every comparison.
    return w.x >= 0.0f && w.y >= 0.0f && w.z >= 0.0f && w.w >= 0.0f;
}

// The fallback reference used while there are no lightmap settings. It does not own the object,
// and the pointer and its instance ID must be changed together because GetLightProbes compares
// them.
LightProbes* s_SceneLightProbes = nullptr;
int s_SceneLightProbesID = 0;
} // namespace

// Weights for a position in an outer cell. The hull triangle is slid along its three rays by a
// distance t until its plane contains the position, and the weights are the position's barycentric
// coordinates in the slid triangle. The fourth weight is 0 because there is no fourth corner.
void GetBarycentricCoordinatesForOuterCell(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                           const Vector3f& r0, const Vector3f& r1, const Vector3f& r2,
                                           const Vector3f& position, const Tetrahedron& cell,
                                           Vector4f& weights, float& t)
{
    // Tells which side of the hull triangle the position is on. With corners (0,0,0), (1,0,0),
    // (0,1,0) the cross product is (0,0,1), so a position at z = -2 gives v = 2 and belongs
    // outside, while z = 2 gives -2.
    const float v = -Dot(position - p0, Cross(p1 - p0, p2 - p0));
    t = v;
    if (v < 0.0f)
    {
        // The position is on the inner side. The lone negative fourth weight makes the walk leave
        // through neighbour 3.
        weights = Vector4f(0.0f, 0.0f, 0.0f, -1.0f);
        return;
    }
    // The three matrix rows applied to the position give the coefficients of the polynomial in t.
    // A fourth index of -1 marks a cubic with leading coefficient 1; another negative value marks
    // a quadratic.
    const Matrix3x4f& m = cell.matrix;
    const float a =
        m.Get(0, 0) * position.x + m.Get(0, 1) * position.y + m.Get(0, 2) * position.z + m.Get(0, 3);
    const float b =
        m.Get(1, 0) * position.x + m.Get(1, 1) * position.y + m.Get(1, 2) * position.z + m.Get(1, 3);
    const float c =
        m.Get(2, 0) * position.x + m.Get(2, 1) * position.y + m.Get(2, 2) * position.z + m.Get(2, 3);
    t = cell.indices[3] == -1 ? SolveCubic(a, b, c) : SolveQuadratic(a, b, c);
    const Vector3f q0 = p0 + r0 * t;
    const Vector3f q1 = p1 + r1 * t;
    const Vector3f q2 = p2 + r2 * t;
    const Vector3f bary = LightProbeUtils::BarycentricCoordinates3DTriangle(q0, q1, q2, position);
    weights = Vector4f(bary.x, bary.y, bary.z, 0.0f);
}

// Moves from cell to cell towards the position. On return hint is the cell the weights belong to,
// or -1 when an index or a neighbour was out of range. With no cells, weights and t stay unwritten
// and hint becomes 0, so callers must test for an empty mesh themselves.
void WalkLightProbeCells(const Tetrahedron* cells, int cellCount, const Vector3f* positions,
                         UInt32 probeCount, const Vector3f* hullRays, UInt32 rayCount,
                         const Vector3f& position, int& hint, Vector4f& weights, float& t, int& steps)
{
    if (hint < 0 || hint >= cellCount)
        hint = 0;
    steps = 0;
    if (cellCount <= 0)
        return;
    int previous = -1;
    int beforePrevious = -1;
    for (;;)
    {
        // The hint is moved before the next cell is evaluated, so the current index is kept to
        // undo the move if the step limit is hit.
        const int current = hint;
        const Tetrahedron& cell = cells[current];
        // The next cell is one of the four neighbours: their loads overlap this cell's work.
        for (int k = 0; k < 4; ++k)
            __builtin_prefetch(
                &cells[(UInt32)cell.neighbors[k] < (UInt32)cellCount ? cell.neighbors[k] : current]);
        if (!EvaluateCell(cell, positions, probeCount, hullRays, rayCount, position, weights, t))
        {
            hint = -1;
            return;
        }
        if (IsInside(weights))
            return;
        // Swinging between two cells: the current one stands.
        if (current == beforePrevious)
            return;
        const Vector4f& w = weights;
        int next;
        // Leaves through the face opposite the corner with the smallest weight, as neighbour k
        // lies across from corner k. Weights 0.5, -0.2, 0.6, 0.1 fail the first test, pass the
        // second and go to neighbour 1. Ties go to the later corner, and NaN weights fall through
        // to neighbour 3.
        if (w.y > w.x && w.z > w.x && w.w > w.x)
            next = cell.neighbors[0];
        else if (w.z > w.y && w.w > w.y)
            next = cell.neighbors[1];
        else if (w.w > w.z)
            next = cell.neighbors[2];
        else
            next = cell.neighbors[3];
        if (next < 0 || next >= cellCount)
        {
            hint = -1;
            return;
        }
        beforePrevious = previous;
        previous = current;
        hint = next;
        ++steps;
        // Bounds the walk on a mesh with longer cycles, which the two-cell test above does not
        // catch.
        if (steps >= cellCount)
        {
            // Out of moves: the cell whose weights these are.
            hint = current;
            return;
        }
    }
}

LightProbes::LightProbes(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_BakedCoefficients(kMemDynamicArray)
    , m_PendingProbeSets(kMemGI)
    , m_RealtimeCoefficients(nullptr)
{
}

LightProbes::~LightProbes()
{
    // Other instances may be destroyed while one is current, so the reference is dropped only if
    // it points here.
    if (s_SceneLightProbes == this)
    {
        s_SceneLightProbes = nullptr;
        s_SceneLightProbesID = 0;
    }
}

// Hands out a pointer into the position array, good only until that array changes. On a bad index
// the caller's pointer is left alone.
bool LightProbes::LightProbeData::GetPosition(UInt32 index, const Vector3f*& position) const
{
    if (index >= GetNumProbes())
        return false;
    position = &m_Positions[index];
    return true;
}

void LightProbes::LightProbeData::Clear()
{
    m_Tetrahedralization.Clear();
    m_ProbeSets.clear_dealloc();
    m_Positions.clear_dealloc();
}

void LightProbes::LightProbeData::GetLightProbeInterpolationWeights(const Vector3f& position, int& hint,
                                                                    Vector4f& weights, float& t,
                                                                    int& steps) const
{
    const dynamic_array<Tetrahedron>& cells = m_Tetrahedralization.m_Tetrahedra;
    const dynamic_array<Vector3f>& rays = m_Tetrahedralization.m_HullRays;
    WalkLightProbeCells(cells.data(), (int)cells.size(), m_Positions.data(), GetNumProbes(), rays.data(),
                        (UInt32)rays.size(), position, hint, weights, t, steps);
}

// Returns a description of the first broken rule, or null when the data is consistent. Fewer baked
// coefficients than probes is allowed, because GetCombinedProbe takes the absent ones as zero.
const char* LightProbes::LightProbeData::FindFault(size_t bakedCount) const
{
    const UInt32 probes = GetNumProbes();
    const dynamic_array<Tetrahedron>& cells = m_Tetrahedralization.m_Tetrahedra;
    const size_t rays = m_Tetrahedralization.m_HullRays.size();
    // The walk takes the cell count as a signed int.
    if (cells.size() > 0x7FFFFFFF)
        return "too many cells";
    if (rays > probes)
        return "more hull rays than probes";
    if (bakedCount > probes)
        return "more baked probes than probes";
    for (const Tetrahedron& cell : cells)
    {
        for (int k = 0; k < 4; ++k)
        {
            // Outer cells need four valid neighbours as well; -1 is not accepted as "no
            // neighbour".
            if (cell.neighbors[k] < 0 || (size_t)cell.neighbors[k] >= cells.size())
                return "a cell's neighbour is not a cell";
        }
        for (int k = 0; k < 3; ++k)
        {
            if (cell.indices[k] < 0 || (UInt32)cell.indices[k] >= probes)
                return "a cell's corner is not a probe";
            if (cell.indices[3] < 0 && (size_t)cell.indices[k] >= rays)
                return "an outer cell's corner has no hull ray";
        }
        if (cell.indices[3] >= 0 && (UInt32)cell.indices[3] >= probes)
            return "a cell's corner is not a probe";
    }
    for (const ProbeSetIndex& set : m_ProbeSets)
    {
        // Added in 64 bits, since an offset of 2147483647 plus a size of 1 would overflow 32.
        if (set.m_Offset < 0 || set.m_Size < 0 || (SInt64)set.m_Offset + (SInt64)set.m_Size > (SInt64)probes)
            return "a probe set lies outside the probes";
    }
    const vector_map<Hash128, SInt32>& map = m_NonTetrahedralizedProbeSetIndexMap;
    for (size_t i = 0; i < map.size(); ++i)
    {
        if (map[i].second < 0 || (size_t)map[i].second >= m_ProbeSets.size())
            return "a tree probe entry names no probe set";
        // Keys must rise strictly, so a duplicate hash is a fault too.
        if (i > 0 && !(map[i - 1].first < map[i].first))
            return "the tree probe map is not sorted";
    }
    return nullptr;
}

// The order of these calls is the order of the fields in the binary stream, so reordering them
// changes the stored layout.
template <class TransferFunction> void LightProbes::LightProbeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
    TransferProbeVectorArray(transfer, m_Positions, "m_Positions");
    transfer.Transfer(m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap");
}

// The pending probe sets and the realtime coefficients are not transferred here; they are runtime
// state.
template <class TransferFunction> void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
}

void LightProbes::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const char* fault = m_Data.FindFault(m_BakedCoefficients.size());
    if (fault == nullptr)
        return;
    // Positions survive the repair, while everything that indexes into them is emptied.
    // Interpolation then finds no cells and returns zero lighting, and surplus baked coefficients
    // are cut to the probe count.
    ErrorStringObject(Format("Corrupt light probes '%s': %s", GetName(), fault).c_str(), this);
    m_Data.m_Tetrahedralization.Clear();
    m_Data.m_ProbeSets.clear_dealloc();
    m_Data.m_NonTetrahedralizedProbeSetIndexMap.clear();
    if (m_BakedCoefficients.size() > m_Data.GetNumProbes())
        m_BakedCoefficients.resize_initialized(m_Data.GetNumProbes());
}

void LightProbes::SetLightProbeData(const LightProbeData& data)
{
    // Passing the object's own data skips the copy and only brings the coefficient array to one
    // entry per probe.
    if (&data != &m_Data)
    {
        m_Data.m_Tetrahedralization.m_Tetrahedra = data.m_Tetrahedralization.m_Tetrahedra;
        m_Data.m_Tetrahedralization.m_HullRays = data.m_Tetrahedralization.m_HullRays;
        m_Data.m_ProbeSets = data.m_ProbeSets;
        m_Data.m_Positions = data.m_Positions;
        m_Data.m_NonTetrahedralizedProbeSetIndexMap = data.m_NonTetrahedralizedProbeSetIndexMap;
    }
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    m_BakedCoefficients.resize_initialized(m_Data.GetNumProbes(), zero);
}

void LightProbes::SetBakedCoefficients(const SphericalHarmonicsL2* coefficients, int count)
{
    // With the array empty, GetCombinedProbe supplies a zero baked part for every probe.
    if (coefficients == nullptr || count <= 0)
    {
        m_BakedCoefficients.clear();
        return;
    }
    m_BakedCoefficients.assign(coefficients, coefficients + count);
}

void LightProbes::SetBakedCoefficients(const dynamic_array<SphericalHarmonicsL1>& coefficients)
{
    // Leaving the new entries uninitialized saves a fill, since the loop expands a first-order
    // probe into each one.
    m_BakedCoefficients.resize_uninitialized(coefficients.size());
    for (size_t i = 0; i < coefficients.size(); ++i)
        m_BakedCoefficients[i].Expand(coefficients[i]);
}

void LightProbes::ZeroBakedCoefficients()
{
    for (SphericalHarmonicsL2& probe : m_BakedCoefficients)
        probe.SetZero();
}

// Replaces the pending list and sorts it by hash, the order GetPendingCoefficientsOffset needs for
// its binary search. The sort is not stable, so with duplicate hashes it is unspecified which
// entry is found.
void LightProbes::SetPendingData(const dynamic_array<ProbeSetIndex>& probeSets)
{
    m_PendingProbeSets.clear();
    for (const ProbeSetIndex& set : probeSets)
        m_PendingProbeSets.push_back(std::make_pair(set.m_Hash, set));
    std::sort(m_PendingProbeSets.begin(), m_PendingProbeSets.end(),
              [](const std::pair<Hash128, ProbeSetIndex>& a, const std::pair<Hash128, ProbeSetIndex>& b)
              { return a.first < b.first; });
}

int LightProbes::GetPendingCoefficientsOffset(const Hash128& hash) const
{
    auto it = std::lower_bound(m_PendingProbeSets.begin(), m_PendingProbeSets.end(), hash,
                               [](const std::pair<Hash128, ProbeSetIndex>& entry, const Hash128& key)
                               { return entry.first < key; });
    // lower_bound gives the first entry not below the hash, which may be a larger one. With
    // entries 10 and 20, looking up 15 lands on 20, and 15 < 20 reports it as absent.
    if (it == m_PendingProbeSets.end() || hash < it->first)
        return -1;
    return it->second.m_Offset;
}

// Goes from the hash to a set index and from there to the range of that set's probes. An unknown
// hash or an index outside the sets gives (-1, 0), so callers can test for a negative offset.
std::pair<int, int> LightProbes::GetNonTetrahedralizedProbeSetIndexOffsetAndSize(const Hash128& hash) const
{
    const vector_map<Hash128, SInt32>& map = m_Data.m_NonTetrahedralizedProbeSetIndexMap;
    auto it = map.find(hash);
    if (it == map.end() || it->second < 0 || (size_t)it->second >= m_Data.m_ProbeSets.size())
        return std::make_pair(-1, 0);
    const ProbeSetIndex& set = m_Data.m_ProbeSets[(size_t)it->second];
    return std::make_pair((int)set.m_Offset, (int)set.m_Size);
}

// Baked coefficients plus the realtime ones scaled by the weight. Either part counts as zero when
// the index is past its array, so the result is true for any index.
bool LightProbes::GetCombinedProbe(UInt32 index, float realtimeWeight, SphericalHarmonicsL2& probe) const
{
    if (index < m_BakedCoefficients.size())
        probe = m_BakedCoefficients[index];
    else
        probe.SetZero();
    if (m_RealtimeCoefficients != nullptr && index < m_RealtimeCoefficients->size())
        probe.AddWeighted((*m_RealtimeCoefficients)[index], realtimeWeight);
    return true;
}

// Adds to the probe without clearing it, so the caller zeroes it first. The cell index must be
// valid, as it is used unchecked.
void LightProbes::InterpolateLightProbeCoefficients(int cellIndex, const Vector4f& weights,
                                                    float realtimeWeight, SphericalHarmonicsL2& probe) const
{
    const Tetrahedron& cell = m_Data.m_Tetrahedralization.m_Tetrahedra[cellIndex];
    // An outer cell's negative fourth index is a marker and not a probe, so only three corners are
    // summed.
    const int corners = cell.indices[3] < 0 ? 3 : 4;
    SphericalHarmonicsL2 corner;
    for (int k = 0; k < corners; ++k)
    {
        GetCombinedProbe((UInt32)cell.indices[k], realtimeWeight, corner);
        probe.AddWeighted(corner, weights[k]);
    }
}

// The hint is both the starting cell and the result, so passing it back for a nearby position
// shortens the next walk. It ends as -1 on failure, with the probe left at zero. With no cells or
// probes, t is not written.
void LightProbes::GetInterpolatedLightProbe(const Vector3f& position, float realtimeWeight, int& hint,
                                            Vector4f& weights, float& t, SphericalHarmonicsL2& probe) const
{
    probe.SetZero();
    const int cellCount = GetNumTetrahedra();
    if (cellCount == 0 || m_Data.m_Positions.empty())
    {
        hint = -1;
        weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    int steps = 0;
    m_Data.GetLightProbeInterpolationWeights(position, hint, weights, t, steps);
    if (hint < 0 || hint >= cellCount)
        return;
    InterpolateLightProbeCoefficients(hint, weights, realtimeWeight, probe);
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& position, const BaseRenderer* renderer,
                                            SphericalHarmonicsL2& probe) const
{
    // The walk starts from the renderer's stored cell, or from cell 0 without a renderer. The hint
    // is a local copy, so the cell found is not stored back.
    int hint = renderer != nullptr ? renderer->m_LightProbeIndex : -1;
    Vector4f weights;
    float t = 0.0f;
    GetInterpolatedLightProbe(position, GetGISettings().m_IndirectOutputScale, hint, weights, t, probe);
}

LightProbes* GetLightProbes()
{
    // Lightmap settings take precedence when they exist; the static reference is read only without
    // them.
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        return settings->GetLightProbes();
    // The instance ID guards against an asset unloaded behind the reference's back.
    if (s_SceneLightProbes != nullptr && Object::IDToPointer(s_SceneLightProbesID) != s_SceneLightProbes)
    {
        s_SceneLightProbes = nullptr;
        s_SceneLightProbesID = 0;
    }
    return s_SceneLightProbes;
}

void SetLightProbes(LightProbes* probes)
{
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->SetLightProbes(probes);
    // Stored even when the settings took the probes, so the fallback names the same object if the
    // settings go away.
    s_SceneLightProbes = probes;
    s_SceneLightProbesID = probes != nullptr ? probes->GetInstanceID() : 0;
}

// Forwards each concrete transfer type to the Transfer template, whose body is visible only in
// this source file. Supporting another type takes another line below.
#define ORVEX_LIGHTPROBES_REDIRECT(TransferType)                                                             \
    void LightProbes::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_LIGHTPROBES_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_LIGHTPROBES_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_LIGHTPROBES_REDIRECT(StreamedBinaryRead<false>)
ORVEX_LIGHTPROBES_REDIRECT(StreamedBinaryRead<true>)
ORVEX_LIGHTPROBES_REDIRECT(SafeBinaryRead)
ORVEX_LIGHTPROBES_REDIRECT(ProxyTransfer)
#undef ORVEX_LIGHTPROBES_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(LightProbes, "LightProbes", false)
