#include "Runtime/UI/CanvasBatching.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/UI/UIUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <xmmintrin.h>

namespace UI
{
namespace
{
// Temporary arrays under this size live on the stack.
const size_t kStackBytes = 2000;

// Hide flags of generated objects: not saved, not shown, not editable.
const int kBatchedMeshHideFlags = 61;
// Position, normal, colour, uv0, uv1, tangent: one interleaved stream in UIVertex layout.
const UInt32 kBatchedMeshChannels = 159;

// A temporary array of count T, on the stack when small.
template <class T> class TempArray
{
  public:
    explicit TempArray(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < kStackBytes)
            m_Data = reinterpret_cast<T*>(m_Stack);
        else
        {
            m_Heap = ORVEX_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
            m_Data = static_cast<T*>(m_Heap);
        }
    }
    ~TempArray() { ORVEX_FREE(kMemTempAlloc, m_Heap); }
    TempArray(const TempArray&) = delete;
    TempArray& operator=(const TempArray&) = delete;
    T* data() const { return m_Data; }
    bool valid() const { return m_Data != nullptr; }

  private:
    alignas(16) unsigned char m_Stack[kStackBytes];
    void* m_Heap = nullptr;
    T* m_Data = nullptr;
};

Mesh* CreateBatchedMesh()
{
    Mesh* mesh = static_cast<Mesh*>(
        Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad((AwakeFromLoadMode)4);
    mesh->SetHideFlags(kBatchedMeshHideFlags);
    mesh->SetName("BatchedMesh");
    return mesh;
}

void EnsureMesh(BatchOutput& output)
{
    if (output.mesh == nullptr)
        output.mesh = CreateBatchedMesh();
}

UInt8 ColorByte(float value)
{
    if (!(value > 0.0f)) // negative and NaN
        return 0;
    return value > 1.0f ? 255 : (UInt8)(value * 255.0f + 0.5f);
}

// The inverse length of the transform's first column, for normals and tangents.
float NormalScale(const Matrix4x4f& m)
{
    const float length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    return length > 1.0e-6f ? 1.0f / length : 1.0f;
}
} // namespace

AABB BatchOutput::GetMeshBounds() const
{
    return mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void AddCanvasRendererToCanvas(CanvasHandle& handle, CanvasData& data)
{
    handle.instructionIndex = (int)data.instructions.size();
    handle.handleIndex = (int)data.handles.size();
    handle.canvasData = &data;
    data.instructions.emplace_back();
    data.handles.push_back(&handle);
    data.dataChanged = true;
    data.rebuild = true;
}

void RemoveCanvasRendererFromCanvas(CanvasHandle& handle, CanvasData& data)
{
    if (handle.IsAttached())
    {
        if (handle.handleIndex >= 0 && (size_t)handle.handleIndex < data.handles.size() &&
            data.handles[(size_t)handle.handleIndex] == &handle)
            data.handles[(size_t)handle.handleIndex] = nullptr;
        handle.Detach();
    }
    data.dataChanged = true;
    data.rebuild = true;
}

namespace
{
void DetachAll(CanvasData& data)
{
    for (CanvasHandle* handle : data.handles)
        if (handle != nullptr && handle->canvasData == &data)
            handle->Detach();
}
} // namespace

void ClearCanvasData(CanvasData& data)
{
    DetachAll(data);
    data.handles.resize_uninitialized(0);
    data.instructions.resize_uninitialized(0);
}

void DestroyCanvasData(CanvasData& data)
{
    DetachAll(data);
    data.handles.clear_dealloc();
    data.instructions.clear_dealloc();
}

bool IsUIInstructionValid(const UIInstruction& instruction)
{
    return instruction.vertexCount != 0 && instruction.materialID != 0;
}

bool CanvasRectsOverlap(const Rectf& a, const Rectf& b)
{
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

Rectf TransformedCanvasRect(const MinMaxAABB& bounds, const Matrix4x4f& transform)
{
    AABB box;
    box.FromMinMaxAABB(bounds);
    AABB moved;
    const Matrix4x4f& m = transform;
    const bool translateOnly = m[0] == 1.0f && m[1] == 0.0f && m[2] == 0.0f && m[4] == 0.0f && m[5] == 1.0f &&
                               m[6] == 0.0f && m[8] == 0.0f && m[9] == 0.0f && m[10] == 1.0f;
    if (translateOnly && IsFinite(box.m_Center) && IsFinite(box.m_Extent))
    {
        // Each moved coordinate is the corner's own plus the translation (the zero terms add
        // nothing to a finite value), and rounding keeps their order: the box's low and high
        // corners, moved, are the eight corners' least and greatest. Only x and y are wanted, in
        // scalars (the same operations in the same order as the point transform and the box).
        const Vector3f lo = box.m_Center - box.m_Extent, hi = box.m_Center + box.m_Extent;
        const float lx = m[0] * lo.x + m[4] * lo.y + m[8] * lo.z + m[12];
        const float ly = m[1] * lo.x + m[5] * lo.y + m[9] * lo.z + m[13];
        const float hx = m[0] * hi.x + m[4] * hi.y + m[8] * hi.z + m[12];
        const float hy = m[1] * hi.x + m[5] * hi.y + m[9] * hi.z + m[13];
        const float inf = std::numeric_limits<float>::infinity();
        const float x0 = FloatMin(FloatMin(inf, lx), hx), x1 = FloatMax(FloatMax(-inf, lx), hx);
        const float y0 = FloatMin(FloatMin(inf, ly), hy), y1 = FloatMax(FloatMax(-inf, ly), hy);
        const float cx = (x0 + x1) * 0.5f, ex = (x1 - x0) * 0.5f;
        const float cy = (y0 + y1) * 0.5f, ey = (y1 - y0) * 0.5f;
        const float rx = cx - ex, ry = cy - ey;
        return Rectf(rx, ry, (cx + ex) - rx, (cy + ey) - ry);
    }
    TransformAABBSlow(box, transform, moved);
    const Vector3f lo = moved.GetCenter() - moved.GetExtent();
    const Vector3f hi = moved.GetCenter() + moved.GetExtent();
    return Rectf(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

namespace
{
// A rectangle by its edges, the far ones computed as x + width once, as the overlap test does.
struct RectEdges
{
    float x0, y0, x1, y1;
};
RectEdges EdgesOf(const Rectf& r)
{
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}
// The element a pass tests against, as the bounds each stored rectangle's edges must keep: its
// near edges at most the element's far ones, its far edges at least the element's near ones.
// Unused lanes are infinite, so a NaN anywhere fails the test as the scalar comparisons do.
struct Probe
{
    __m128 upper, lower;
};
Probe ProbeOf(const RectEdges& e)
{
    const float inf = std::numeric_limits<float>::infinity();
    return {_mm_setr_ps(e.x1, e.y1, inf, inf), _mm_setr_ps(-inf, -inf, e.x0, e.y0)};
}
// a.x0 <= e.x1 && e.x0 <= a.x1 && a.y0 <= e.y1 && e.y0 <= a.y1, in two compares and no branch:
// the pass's tests fall either way at random, and their branches were most of its time.
bool EdgesOverlap(const RectEdges& a, const Probe& e)
{
    const __m128 v = _mm_loadu_ps(&a.x0);
    return _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(v, e.upper), _mm_cmpge_ps(v, e.lower))) == 0xF;
}
// Groups of 16 groups (256 instructions) let the pass skip far-away stretches of the store whole.
const int kGroupsPerSpan = 16;
} // namespace

namespace
{
// A coarse grid over the finite extent of the store's rectangles: each small element is listed in
// the cells it covers, so an element tests only the earlier ones listed where it lies. Cells come
// from a non-decreasing function of each edge, so two rectangles that overlap (edges included)
// share a cell. An element seen in two of the cells is tested twice, which the depth's maximum
// does not mind. Where the extent is stretched (an outlier far off, a range overflowing) cells fill
// up: an element whose candidates pass a bound takes the span scan instead, and past enough of
// those the grid is dropped for the rest of the store.
class DepthGrid
{
  public:
    // Elements covering more cells go to a list every element tests.
    static const int kMaxCellsPerElement = 16;
    // Candidates past this cost more than the span scan.
    static const int kMaxCandidates = 256;

    bool Init(const RectEdges* rect, const DepthSortEntry* entries, int count)
    {
        const float inf = std::numeric_limits<float>::infinity();
        float x0 = inf, y0 = inf, x1 = -inf, y1 = -inf;
        for (int i = 0; i < count; ++i)
        {
            if (entries[i].depth == -1)
                continue;
            for (float x : {rect[i].x0, rect[i].x1})
                if (IsFinite(x))
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
            for (float y : {rect[i].y0, rect[i].y1})
                if (IsFinite(y))
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        m_Side = std::max(1, std::min(128, (int)std::sqrt((double)count)));
        m_X0 = x0 <= x1 ? x0 : 0.0f;
        m_Y0 = y0 <= y1 ? y0 : 0.0f;
        m_ScaleX = ScaleOf(x0, x1);
        m_ScaleY = ScaleOf(y0, y1);
        // A flat or overflowing extent puts everything in one row or column of cells.
        if (m_ScaleX == 0.0f || m_ScaleY == 0.0f)
            return false;
        m_FallbackLimit = count / 8;
        const size_t cells = (size_t)m_Side * (size_t)m_Side;
        m_Heads = static_cast<int*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, cells * sizeof(int), 16));
        m_Capacity = 4 * (size_t)count + kMaxCellsPerElement;
        m_Nodes = static_cast<Node*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, m_Capacity * sizeof(Node), 16));
        m_Wide = static_cast<int*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, (size_t)count * sizeof(int), 16));
        if (m_Heads == nullptr || m_Nodes == nullptr || m_Wide == nullptr)
            return false;
        for (size_t c = 0; c < cells; ++c)
            m_Heads[c] = -1;
        return true;
    }
    ~DepthGrid()
    {
        ORVEX_FREE(kMemTempAlloc, m_Heads);
        ORVEX_FREE(kMemTempAlloc, m_Nodes);
        ORVEX_FREE(kMemTempAlloc, m_Wide);
    }

    struct Cells
    {
        int cx0, cy0, cx1, cy1;
        int Count() const { return (cx1 - cx0 + 1) * (cy1 - cy0 + 1); }
    };
    // The cells of a rectangle without a NaN edge.
    Cells CellsOf(const RectEdges& e) const
    {
        return {Cell(e.x0, m_X0, m_ScaleX), Cell(e.y0, m_Y0, m_ScaleY), Cell(e.x1, m_X0, m_ScaleX),
                Cell(e.y1, m_Y0, m_ScaleY)};
    }
    // An inverted rectangle (an edge beyond its opposite one) goes wide: its cells span nothing.
    bool IsSmall(const Cells& c) const
    {
        return c.cx0 <= c.cx1 && c.cy0 <= c.cy1 && c.Count() <= kMaxCellsPerElement;
    }

    // Calls f with every earlier element listed in c's cells and every earlier wide one, and
    // returns true; stops and returns false once they pass the bound (f then saw only some, which
    // the caller's maximum over a later full scan does not mind).
    template <class F> bool ForEachCandidate(const Cells& c, F f)
    {
        int budget = kMaxCandidates - m_WideCount;
        if (budget < 0)
            return Fallback();
        for (int w = 0; w < m_WideCount; ++w)
            f(m_Wide[w]);
        for (int y = c.cy0; y <= c.cy1; ++y)
            for (int x = c.cx0; x <= c.cx1; ++x)
                for (int n = m_Heads[y * m_Side + x]; n != -1; n = m_Nodes[n].next)
                {
                    if (--budget < 0)
                        return Fallback();
                    f(m_Nodes[n].element);
                }
        return true;
    }
    // Once most probes fall back, later elements all take the span scan, which finds every
    // earlier element, so nothing need be listed any more.
    bool WorthKeeping() const { return m_Fallbacks <= m_FallbackLimit; }

    void Insert(int element, const Cells& c)
    {
        if (!IsSmall(c) || m_Used + (size_t)c.Count() > m_Capacity)
        {
            m_Wide[m_WideCount++] = element;
            return;
        }
        for (int y = c.cy0; y <= c.cy1; ++y)
            for (int x = c.cx0; x <= c.cx1; ++x)
            {
                int& head = m_Heads[y * m_Side + x];
                m_Nodes[m_Used] = {element, head};
                head = (int)m_Used++;
            }
    }

  private:
    struct Node
    {
        int element, next;
    };
    bool Fallback()
    {
        ++m_Fallbacks;
        return false;
    }
    float ScaleOf(float lo, float hi) const
    {
        const float scale = lo < hi ? (float)m_Side / (hi - lo) : 0.0f;
        return IsFinite(scale) ? scale : 0.0f;
    }
    int Cell(float v, float origin, float scale) const
    {
        const float t = (v - origin) * scale;
        if (!(t > 0.0f))
            return 0;
        return t < (float)m_Side ? std::min((int)t, m_Side - 1) : m_Side - 1;
    }

    int m_Side = 1;
    float m_X0 = 0.0f, m_Y0 = 0.0f, m_ScaleX = 0.0f, m_ScaleY = 0.0f;
    int* m_Heads = nullptr;
    Node* m_Nodes = nullptr;
    size_t m_Capacity = 0, m_Used = 0;
    int* m_Wide = nullptr;
    int m_WideCount = 0;
    int m_Fallbacks = 0, m_FallbackLimit = 0;
};

// Below this many elements the grid costs more than it saves.
const int kGridFromCount = 64;

bool HasNaN(const RectEdges& e)
{
    return !(e.x0 == e.x0 && e.y0 == e.y0 && e.x1 == e.x1 && e.y1 == e.y1);
}
} // namespace

void PrepareDepthEntries(const UIInstruction* instructions, int count, DepthSortEntry* entries)
{
    if (count <= 0)
        return;
    const int groupCount = (count + 15) / 16;
    const int spanCount = (groupCount + kGroupsPerSpan - 1) / kGroupsPerSpan;
    TempArray<RectEdges> rects((size_t)count);
    TempArray<RectEdges> groupEdges((size_t)groupCount);
    TempArray<RectEdges> spans((size_t)spanCount);
    RectEdges* rect = rects.data();
    // The store is read once, into the entries and edges the pass then works on alone.
    for (int i = 0; i < count; ++i)
    {
        const UIInstruction& in = instructions[i];
        const bool drawable = (in.vertexCount != 0 && in.materialID != 0) || in.nestedCanvas;
        entries[i] = {drawable ? 0 : -1, i, in.hierarchyIndex, in.materialID, in.textureID};
        if (drawable && rect != nullptr)
            rect[i] = EdgesOf(in.canvasRect);
    }
    if (!rects.valid() || !groupEdges.valid() || !spans.valid())
    {
        for (int i = 0; i < count; ++i)
            entries[i].depth = -1;
        return;
    }
    DepthGrid grid;
    bool useGrid = count >= kGridFromCount && grid.Init(rect, entries, count);
    const float inf = std::numeric_limits<float>::infinity();
    const RectEdges none = {inf, inf, -inf, -inf};
    RectEdges* groupEdge = groupEdges.data();
    RectEdges* span = spans.data();
    for (int i = 0; i < count; ++i)
    {
        DepthSortEntry& entry = entries[i];
        const int g = i / 16;
        const int sIndex = g / kGroupsPerSpan;
        if (i % 16 == 0)
            groupEdge[g] = none;
        if (i % (16 * kGroupsPerSpan) == 0)
            span[sIndex] = none;
        if (entry.depth == -1)
            continue;
        const RectEdges e = rect[i];
        // An element with a NaN edge overlaps nothing: depth 0, and it is listed nowhere (a NaN in
        // a group's or span's edges would make every later test of it fail).
        if (HasNaN(e))
            continue;
        const Probe probe = ProbeOf(e);
        int depth = 0;
        const auto test = [&](int j)
        {
            if (!EdgesOverlap(rect[j], probe))
                return;
            const bool differ =
                entries[j].materialID != entry.materialID || entries[j].textureID != entry.textureID;
            depth = std::max(depth, entries[j].depth + (differ ? 1 : 0));
        };
        DepthGrid::Cells cells = {0, 0, 0, 0};
        if (useGrid)
            cells = grid.CellsOf(e);
        if (!(useGrid && grid.IsSmall(cells) && grid.ForEachCandidate(cells, test)))
            for (int s = 0; s <= sIndex; ++s)
            {
                if (!EdgesOverlap(span[s], probe))
                    continue;
                const int lastGroup = std::min(g, s * kGroupsPerSpan + kGroupsPerSpan - 1);
                for (int k = s * kGroupsPerSpan; k <= lastGroup; ++k)
                {
                    if (!EdgesOverlap(groupEdge[k], probe))
                        continue;
                    const int end = std::min(i, k * 16 + 16);
                    for (int j = k * 16; j < end; ++j)
                        if (entries[j].depth != -1)
                            test(j);
                }
            }
        entry.depth = depth;
        useGrid = useGrid && grid.WorthKeeping();
        if (useGrid)
            grid.Insert(i, cells);
        // Groups and spans hold the least and greatest edges of their drawable elements, the same
        // values the element tests compare, so skipping one never skips an overlapping element.
        for (RectEdges* bound : {&groupEdge[g], &span[sIndex]})
            *bound = {std::min(bound->x0, e.x0), std::min(bound->y0, e.y0), std::max(bound->x1, e.x1),
                      std::max(bound->y1, e.y1)};
    }
}

bool SortForBatching(const UIInstruction* instructions, int count, DepthSortEntry* e)
{
    if (count <= 0)
        return false;
    PrepareDepthEntries(instructions, count, e);
    const auto before = [](const DepthSortEntry& a, const DepthSortEntry& b)
    {
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.materialID != b.materialID)
            return a.materialID < b.materialID;
        if (a.textureID != b.textureID)
            return a.textureID < b.textureID;
        return a.hierarchyIndex < b.hierarchyIndex;
    };
    // Elements that share one depth and material come in hierarchy order, already sorted; with
    // every key distinct that order is the only sorted one, so the sort would leave it as it is.
    int sortedUpTo = 1;
    while (sortedUpTo < count && before(e[sortedUpTo - 1], e[sortedUpTo]))
        ++sortedUpTo;
    if (sortedUpTo < count)
    {
        std::sort(e, e + count, before);
        return false;
    }
    // In order, so the entries are still in store order; the undrawable ones (depth -1) sort first.
    return e[0].depth != -1;
}

int GatherForBatching(const UIInstruction* instructions, int count, const DepthSortEntry* entries,
                      UIInstruction* out)
{
    int written = 0;
    for (int i = 0; i < count; ++i)
        if (entries[i].depth != -1)
            out[written++] = instructions[entries[i].instructionIndex];
    return written;
}

const UIInstruction* PrepareBatchData(const UIInstruction* first, const UIInstruction* last,
                                      BatchInstructions& run)
{
    run.first = first;
    if (first->nestedCanvas)
    {
        run.vertexCount = 0;
        run.instructionCount = 1;
        run.drawable = false;
        return first + 1;
    }
    run.drawable = true;
    run.vertexCount = 0;
    const UIInstruction* it = first;
    for (; it != last && !it->nestedCanvas && it->materialID == first->materialID &&
           it->textureID == first->textureID;
         ++it)
        run.vertexCount += it->vertexCount;
    run.instructionCount = (int)(it - first);
    return it;
}

void PrepareBatches(const UIInstruction* first, const UIInstruction* last,
                    dynamic_array<BatchInstructions>& runs)
{
    while (first != last)
    {
        BatchInstructions run;
        first = PrepareBatchData(first, last, run);
        runs.push_back(run);
    }
}

void GenerateInternalBatch(const BatchInstructions* runs, BatchOutput& output, int runCount,
                           float canvasAlpha)
{
    long long total = 0;
    for (int i = 0; i < runCount; ++i)
        total += runs[i].vertexCount;
    Mesh* mesh = output.mesh;
    if (total > kMaxBatchVertices)
    {
        ErrorString(Format("Canvas element contains more than %d vertices. This is not supported",
                           kMaxBatchVertices));
        if (mesh != nullptr)
            mesh->SetSubMeshCount(0);
    }
    else if (mesh != nullptr)
    {
        const unsigned V = (unsigned)total;
        mesh->ResizeVertices(V, kBatchedMeshChannels);
        mesh->SetSubMeshCount((unsigned)runCount, false);
        // Clamped first: a group alpha above 1 would otherwise wrap the low 8 bits (1.5 to half).
        const float alpha = !(canvasAlpha > 0.0f) ? 0.0f : (canvasAlpha > 1.0f ? 1.0f : canvasAlpha);
        const int q = (int)std::floor(alpha * 255.0f + 0.5f);
        const float canvasFactor = (float)(q & 0xFF) / 255.0f;
        VertexData& vertexData = mesh->GetVertexDataForEdit();
        UIVertex* out = reinterpret_cast<UIVertex*>(vertexData.GetDataPtr());
        const bool layoutMatches =
            out != nullptr && vertexData.GetChannelStride(kShaderChannelVertex) == sizeof(UIVertex);
        MinMaxAABB meshBounds;
        unsigned written = 0;
        // Whole quads of each element only, so a partial quad never indexes into the next one;
        // counted as the vertices are written, so that the indices go straight into the mesh.
        TempArray<unsigned> runQuads((size_t)runCount);
        // Out of memory, the vertices and bounds are still written; the sub-meshes stay without
        // indices.
        const bool indexed = runQuads.valid();
        for (int r = 0; r < runCount; ++r)
        {
            const BatchInstructions& run = runs[r];
            unsigned uncounted = 0;
            unsigned& quads = indexed ? runQuads.data()[r] : uncounted;
            quads = 0;
            if (!run.drawable)
                continue;
            if (!layoutMatches)
                for (int n = 0; n < run.instructionCount; ++n)
                    quads += (unsigned)std::max(run.first[n].vertexCount, 0) / 4;
            const bool linear = GetActiveColorSpace() == kLinearColorSpace;
            MinMaxAABB runBounds;
            unsigned at = written;
            for (int n = 0; n < run.instructionCount && layoutMatches; ++n)
            {
                const UIInstruction& in = run.first[n];
                if (in.vertexCount <= 0)
                    continue;
                quads += (unsigned)in.vertexCount / 4;
                UIVertex* dst = out + at;
                at += (unsigned)in.vertexCount;
                if (in.vertices == nullptr)
                {
                    memset(static_cast<void*>(dst), 0, (size_t)in.vertexCount * sizeof(UIVertex));
                    continue;
                }
                const Matrix4x4f& m = in.transform;
                float cr = in.color.r, cg = in.color.g, cb = in.color.b;
                if (linear)
                {
                    cr = GammaToLinearSpace(cr);
                    cg = GammaToLinearSpace(cg);
                    cb = GammaToLinearSpace(cb);
                }
                const float ca = in.color.a * canvasFactor * in.inheritedAlpha;
                // The common element: no rotation or scale and a white colour in gamma space, whose
                // products leave the bytes and vectors as they are.
                const bool translateOnly = m[0] == 1.0f && m[1] == 0.0f && m[2] == 0.0f && m[4] == 0.0f &&
                                           m[5] == 1.0f && m[6] == 0.0f && m[8] == 0.0f && m[9] == 0.0f &&
                                           m[10] == 1.0f;
                if (translateOnly && !linear && cr == 1.0f && cg == 1.0f && cb == 1.0f && ca == 1.0f)
                {
                    const Vector3f t(m[12], m[13], m[14]);
                    memcpy(static_cast<void*>(dst), in.vertices, (size_t)in.vertexCount * sizeof(UIVertex));
                    for (int v = 0; v < in.vertexCount; ++v)
                        dst[v].position = dst[v].position + t;
                    dst += in.vertexCount;
                    // Adding t keeps the order of the coordinates, so the element's own bounds,
                    // moved, are those of its moved vertices.
                    if (in.localBounds.IsValid())
                    {
                        runBounds.Encapsulate(in.localBounds.m_Min + t);
                        runBounds.Encapsulate(in.localBounds.m_Max + t);
                    }
                    else
                        for (int v = 0; v < in.vertexCount; ++v)
                            runBounds.Encapsulate(dst[v - in.vertexCount].position);
                    continue;
                }
                const float k = NormalScale(m);
                for (int v = 0; v < in.vertexCount; ++v)
                {
                    const UIVertex& src = in.vertices[v];
                    UIVertex& o = *dst++;
                    const Vector3f& p = src.position;
                    o.position = Vector3f(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                                          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                                          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
                    o.normal = m.MultiplyVector3(src.normal) * k;
                    const Vector3f t =
                        m.MultiplyVector3(Vector3f(src.tangent.x, src.tangent.y, src.tangent.z)) * k;
                    o.tangent = Vector4f(t.x, t.y, t.z, src.tangent.w);
                    o.uv0 = src.uv0;
                    o.uv1 = src.uv1;
                    float vr = src.color.r / 255.0f, vg = src.color.g / 255.0f, vb = src.color.b / 255.0f;
                    if (linear)
                    {
                        vr = GammaToLinearSpace(vr);
                        vg = GammaToLinearSpace(vg);
                        vb = GammaToLinearSpace(vb);
                    }
                    o.color.r = ColorByte(vr * cr);
                    o.color.g = ColorByte(vg * cg);
                    o.color.b = ColorByte(vb * cb);
                    o.color.a = ColorByte(src.color.a / 255.0f * ca);
                    runBounds.Encapsulate(o.position);
                }
            }
            if (runBounds.IsValid())
            {
                mesh->SetBounds((unsigned)r, AABB(runBounds));
                meshBounds.Encapsulate(runBounds);
            }
            else
                mesh->SetBounds((unsigned)r, AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)));
            written += (unsigned)run.vertexCount;
        }
        for (int r = 0; r < runCount && indexed; ++r)
            mesh->SetIndexData((unsigned)r, runQuads.data()[r] * 6, nullptr, kPrimitiveTriangles,
                               kMeshIndices16 | kMeshIndicesDontCheck);
        UInt16* indices = mesh->GetIndexBuffer16ForEdit();
        const size_t indexCount = mesh->GetTotalIndexCount();
        unsigned first = 0;
        for (int r = 0; r < runCount && indexed; ++r)
        {
            const BatchInstructions& run = runs[r];
            const SubMesh& sub = mesh->GetSubMesh(r);
            UInt16* w = indices + sub.firstByte / 2;
            // A range the mesh could not size (out of memory) is left as it is.
            const bool sized = sub.indexCount == runQuads.data()[r] * 6 &&
                               sub.firstByte / 2 + (size_t)sub.indexCount <= indexCount;
            for (int n = 0; n < run.instructionCount && run.drawable; ++n)
            {
                const int count = std::max(run.first[n].vertexCount, 0);
                const unsigned quads = sized ? (unsigned)count / 4 : 0;
                for (unsigned qd = 0; qd < quads; ++qd, w += 6)
                {
                    const UInt16 v = (UInt16)(first + qd * 4);
                    w[0] = v;
                    w[1] = (UInt16)(v + 1);
                    w[2] = (UInt16)(v + 2);
                    w[3] = (UInt16)(v + 2);
                    w[4] = (UInt16)(v + 3);
                    w[5] = v;
                }
                first += (unsigned)count;
            }
            mesh->UpdateSubMeshVertexRange((unsigned)r);
        }
        mesh->SetBounds(meshBounds.IsValid() ? AABB(meshBounds)
                                             : AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)));
        mesh->SetChannelsDirty(kBatchedMeshChannels, true);
    }

    output.materials.resize_initialized((size_t)runCount, PPtr<Orvex::Material>());
    output.propertyBlocks.resize_initialized((size_t)runCount, nullptr);
    output.nestedCanvas.resize_initialized((size_t)runCount, 0);
    // Interned afresh: the name registry may be reset between engine runs.
    Glintwork::FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    for (int r = 0; r < runCount; ++r)
    {
        const BatchInstructions& run = runs[r];
        output.materials[(size_t)r] = PPtr<Orvex::Material>(run.drawable ? run.first->materialID : 0);
        output.propertyBlocks[(size_t)r] = nullptr;
        output.nestedCanvas[(size_t)r] = run.drawable ? 0 : 1;
        if (!run.drawable)
            continue;
        Texture* texture = ResolveObjectByID<Texture>(run.first->textureID);
        if (texture == nullptr)
            continue;
        MaterialPropertyBlock* block = ORVEX_NEW(MaterialPropertyBlock, kMemRenderer)();
        if (block == nullptr)
            continue;
        block->SetMemoryLabel(kMemRenderer);
        block->SetHash(MaterialPropertyBlock::s_ZeroHash);
        block->AddPropertyTexture(mainTex, texture->GetDimension(), texture->GetTextureID());
        output.propertyBlocks[(size_t)r] = block;
    }
}

namespace
{
void BuildBatchOutput(const UIInstruction* instructions, int count, float canvasAlpha, BatchOutputs& outputs);
}

void DestroyBatchOutput(BatchOutputs& outputs)
{
    for (BatchOutputs::value_type& entry : outputs)
    {
        BatchOutput& output = entry.second;
        if (output.mesh != nullptr)
        {
            DestroySingleObject(output.mesh);
            output.mesh = nullptr;
        }
        output.materials.clear_dealloc();
        for (MaterialPropertyBlock* block : output.propertyBlocks)
            if (block != nullptr)
                ORVEX_DELETE(block, kMemRenderer);
        output.propertyBlocks.clear_dealloc();
    }
}

void CreateBatchOutput(const UIInstruction* instructions, int count, float canvasAlpha, BatchOutputs& outputs)
{
    // The previous meshes go first, but their device buffers are kept for the successors at the
    // same entries to fill; buffers no successor takes are freed with their holders.
    const size_t previousCount = outputs.size();
    TempArray<Mesh::UploadedData> held(previousCount);
    TempArray<unsigned> heldKeys(previousCount);
    size_t heldCount = 0;
    if (held.valid() && heldKeys.valid())
        for (BatchOutputs::value_type& entry : outputs)
            if (entry.second.mesh != nullptr)
            {
                Mesh::UploadedData* buffers = new (&held.data()[heldCount]) Mesh::UploadedData();
                entry.second.mesh->AdoptUploadedBuffers(*buffers);
                heldKeys.data()[heldCount++] = entry.first;
            }
    DestroyBatchOutput(outputs);
    BuildBatchOutput(instructions, count, canvasAlpha, outputs);
    for (size_t i = 0; i < heldCount; ++i)
    {
        BatchOutputs::iterator it = outputs.find(heldKeys.data()[i]);
        if (it != outputs.end() && it->second.mesh != nullptr)
            it->second.mesh->AdoptUploadedBuffers(held.data()[i]);
        held.data()[i].~UploadedData();
    }
}

namespace
{
// The outputs of a build, on outputs without meshes.
void BuildBatchOutput(const UIInstruction* instructions, int count, float canvasAlpha, BatchOutputs& outputs)
{
    // When the store is already in batching order, every instruction drawable, the runs are formed
    // over the store itself: the sorted copy would hold the same instructions in the same order.
    TempArray<DepthSortEntry> entries((size_t)std::max(count, 0));
    const bool inPlace = entries.valid() && SortForBatching(instructions, count, entries.data());
    TempArray<UIInstruction> sorted(inPlace ? 0 : (size_t)std::max(count, 0));
    const UIInstruction* first = inPlace ? instructions : sorted.data();
    int drawable = count;
    if (!inPlace)
        drawable = count > 0 && entries.valid() && sorted.valid()
                       ? GatherForBatching(instructions, count, entries.data(), sorted.data())
                       : 0;
    dynamic_array<BatchInstructions> runs(kMemTempAlloc);
    PrepareBatches(first, first + drawable, runs);

    unsigned meshIndex = 0;
    EnsureMesh(outputs[meshIndex]);
    long long total = 0;
    size_t start = 0;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        total += runs[i].vertexCount;
        if (total >= 65536)
        {
            GenerateInternalBatch(runs.data() + start, outputs[meshIndex], (int)(i - start), canvasAlpha);
            ++meshIndex;
            EnsureMesh(outputs[meshIndex]);
            start = i;
            total = runs[i].vertexCount;
        }
    }
    if (!runs.empty())
        GenerateInternalBatch(runs.data() + start, outputs[meshIndex], (int)(runs.size() - start),
                              canvasAlpha);
}
} // namespace
} // namespace UI
