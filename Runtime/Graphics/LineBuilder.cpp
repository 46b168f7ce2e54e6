/*
 * Turns a run of points into a camera-facing triangle strip and draws it for the camera that is
 * rendering. DrawLineStrip fetches the camera matrices, takes a vertex chunk, points the
 * LineParameters at it and calls Build3DLine, which scales the colours and lets BuildStrip write
 * two vertices per point in one pass. The chunk is released with its final vertex count before it
 * is drawn. LinePointScratch lends callers a temporary array for the points they pass in.
 */
#include "Runtime/Graphics/LineBuilder.h"

#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace
{
// Interpolated start and end channels (already divided by 255): v clamped below at 0, 255 above 1,
// else rounded half up.
inline UInt8 LerpChannel(float start, float end, float t)
{
    float v = start * (1.0f - t) + end * t;
    // Written so that a NaN also becomes 0, as its comparison fails, and never reaches the cast.
    // Channels 0 and 1 at t = 0.5 give 0.5 * 255 + 0.5 = 128.
    v = v > 0.0f ? v : 0.0f;
    return v > 1.0f ? 255 : (UInt8)(int)(v * 255.0f + 0.5f);
}

// k + floor(delta * f / 256); delta * f lies in [-65280, 65280].
inline UInt8 KeyChannel(int from, int to, int f)
{
    const int scaled = (to - from) * f;
    // Integer division truncates toward zero, so negative products are rounded down by hand: from
    // 10 to 9 with f = 1, scaled is -1 and floored is -1, giving 9 where plain division would give
    // 10.
    const int floored = scaled >= 0 ? scaled / 256 : -((-scaled + 255) / 256);
    return (UInt8)(from + floored);
}

inline ColorRGBA32 TableColor(const ColorRGBA32* keys, float t)
{
    // The product is 18-bit fixed point: the top two bits choose the key pair, the next eight the
    // blend. t = 0.5 gives q = 131071, so j = 1 and f = 255; t = 1 gives j = 3, so keys[4] is the
    // last one read.
    const int q = (int)(t * 262143.0f);
    int j = q >> 16;
    // t lies in [0, 1], so j is 0 to 3; the clamp only guards the table.
    j = j < 0 ? 0 : (j > 3 ? 3 : j);
    const int f = (q >> 8) & 255;
    const ColorRGBA32& a = keys[j];
    const ColorRGBA32& b = keys[j + 1];
    return ColorRGBA32(KeyChannel(a.r, b.r, f), KeyChannel(a.g, b.g, f), KeyChannel(a.b, b.b, f),
                       KeyChannel(a.a, b.a, f));
}

// Everything the loop reads, copied out of the parameters: the vertex stores write bytes, which
// may alias anything as far as the compiler knows.
struct StripInputs
{
    Matrix4x4f matrix;
    float start[4], end[4]; // the start and end colours divided by 255
    ColorRGBA32 keys[5];
    float startWidth, endWidth;
};

// kTable picks the colour source at compile time. The caller must pass at least two points, since
// t divides by count - 1, and outLow and outHigh must already hold a valid box, because they are
// widened, not set.
template <bool kTable>
void BuildStrip(const StripInputs in, const Vector3f* points, int count, LineVertex* out, Vector3f& outLow,
                Vector3f& outHigh)
{
    const Matrix4x4f matrix = in.matrix;
    Vector3f low = outLow, high = outHigh;
    const float last = (float)(count - 1);
    Vector3f current = matrix.MultiplyPoint3(points[0]);
    Vector3f direction(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        Vector3f next = current;
        // Each point faces its outgoing segment; the last one keeps its incoming segment's.
        if (i < count - 1)
        {
            next = matrix.MultiplyPoint3(points[i + 1]);
            direction = current - next;
        }
        // The camera sits at the origin of this space, so current is also the view ray; these are
        // x and y of its cross product with the segment, a sideways direction on screen. For
        // current (0, 0, -10) and next (1, 0, -10), direction is (-1, 0, 0) and the result (0,
        // 10), normalised to (0, 1).
        float sx = current.y * direction.z - current.z * direction.y;
        float sy = current.z * direction.x - current.x * direction.z;
        const float length = std::sqrt(sx * sx + sy * sy);
        // A repeated point or a segment aimed straight at the camera has no sideways direction;
        // the offset stays zero and both vertices land on the point.
        if (length != 0.0f)
        {
            sx /= length;
            sy /= length;
        }
        const float t = (float)i / last;
        const float halfWidth = ((1.0f - t) * in.startWidth + t * in.endWidth) * 0.5f;
        sx *= halfWidth;
        sy *= halfWidth;

        ColorRGBA32 color;
        if (kTable)
            color = TableColor(in.keys, t);
        else
            color =
                ColorRGBA32(LerpChannel(in.start[0], in.end[0], t), LerpChannel(in.start[1], in.end[1], t),
                            LerpChannel(in.start[2], in.end[2], t), LerpChannel(in.start[3], in.end[3], t));

        out[0] = LineVertex{Vector3f(current.x - sx, current.y - sy, current.z), color, t, 1.0f};
        out[1] = LineVertex{Vector3f(current.x + sx, current.y + sy, current.z), color, t, 0.0f};
        out += 2;
        // The box takes the untransformed point, so it is in the caller's space and not the
        // camera's.
        const Vector3f& p = points[i];
        low = Vector3f(p.x < low.x ? p.x : low.x, p.y < low.y ? p.y : low.y, p.z < low.z ? p.z : low.z);
        high =
            Vector3f(p.x > high.x ? p.x : high.x, p.y > high.y ? p.y : high.y, p.z > high.z ? p.z : high.z);
        current = next;
    }
    outLow = low;
    outHigh = high;
}
} // namespace

void Build3DLine(LineParameters* parameters, const Vector3f* points, int count)
{
    if (count < 2 || parameters->vertexOutput == nullptr)
        return;
    StripInputs in;
    in.matrix = parameters->cameraMatrix;
    const ColorRGBA32 ends[2] = {parameters->m_StartColor, parameters->m_EndColor};
    for (int e = 0; e < 2; ++e)
    {
        float* to = e == 0 ? in.start : in.end;
        to[0] = (float)ends[e].r / 255.0f;
        to[1] = (float)ends[e].g / 255.0f;
        to[2] = (float)ends[e].b / 255.0f;
        to[3] = (float)ends[e].a / 255.0f;
    }
    // The table must hold five colours, as all of them are copied.
    if (parameters->colorTable != nullptr)
        memcpy(in.keys, parameters->colorTable, sizeof(in.keys));
    in.startWidth = parameters->startWidth;
    in.endWidth = parameters->endWidth;
    // Channels are interpolated each on its own, so swapping red and blue in the inputs writes
    // B, G, R, A.
    if (gGraphicsCaps.needsToSwizzleVertexColors)
    {
        std::swap(in.start[0], in.start[2]);
        std::swap(in.end[0], in.end[2]);
        for (ColorRGBA32& key : in.keys)
            std::swap(key.r, key.b);
    }

    LineVertex* out = static_cast<LineVertex*>(parameters->vertexOutput);
    Vector3f low = points[0], high = points[0];
    if (parameters->colorTable != nullptr)
        BuildStrip<true>(in, points, count, out, low, high);
    else
        BuildStrip<false>(in, points, count, out, low, high);
    if (parameters->boundsOutput != nullptr)
    {
        parameters->boundsOutput->Encapsulate(low);
        parameters->boundsOutput->Encapsulate(high);
    }
}

bool GetCurrentCameraMatrices(Matrix4x4f& worldToCamera, Matrix4x4f& cameraToWorld)
{
    // The hook may be unset, which counts as no camera; the outputs are then left untouched.
    RenderManagerHooks& hooks = GetRenderManagerHooks();
    const RenderManagerCamera* camera =
        hooks.getCurrentCamera != nullptr ? hooks.getCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    worldToCamera = camera->GetWorldToCameraMatrix();
    cameraToWorld = camera->GetCameraToWorldMatrix();
    return true;
}

bool DrawLineStrip(Renderer& renderer, LineParameters& parameters, const Vector3f* points, int count,
                   MinMaxAABB& bounds, const ChannelAssigns& channels)
{
    Matrix4x4f worldToCamera, cameraToWorld;
    if (count < 2 || !GetCurrentCameraMatrices(worldToCamera, cameraToWorld))
        return false;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const unsigned vertexCount = (unsigned)count * 2;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(sizeof(LineVertex), vertexCount, 0, kPrimitiveTriangleStrip, &vertices, &indices))
        return false;
    parameters.vertexOutput = vertices;
    parameters.boundsOutput = &bounds;
    parameters.cameraMatrix = worldToCamera;
    Build3DLine(&parameters, points, count);
    vbo.ReleaseChunk(vertexCount, 0);

    // The vertices are in camera space: the camera's own view matrix takes them back.
    device.SetWorldMatrix(cameraToWorld);
    if (const MaterialPropertyBlock* properties = renderer.GetCustomProperties())
        device.SetMaterialProperties(*properties);
    // Formats never move, so the one format of the line channels is looked up once.
    static MeshVertexFormat* s_Format = GetMeshVertexFormatManager().GetDefault(kLineVertexChannels);
    vbo.DrawChunk(channels, s_Format->GetVertexDeclaration(device, channels.GetSourceMap()));
    return true;
}

LinePointScratch::LinePointScratch(int count)
{
    const size_t bytes = (size_t)(count > 0 ? count : 0) * sizeof(Vector3f);
    // 165 points take 1980 bytes, 1995 with the slack, and fit; 166 need 2007 and go to the
    // allocator. Neither path initialises the points, so the caller has to fill them.
    if (bytes + 15 <= kMaxStackBytes)
        m_Points = reinterpret_cast<Vector3f*>(m_Stack);
    else
    {
        m_Heap = ORVEX_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
        m_Points = static_cast<Vector3f*>(m_Heap);
    }
}

LinePointScratch::~LinePointScratch()
{
    if (m_Heap != nullptr)
        ORVEX_FREE(kMemTempAlloc, m_Heap);
}
