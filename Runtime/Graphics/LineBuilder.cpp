#include "Runtime/Graphics/LineBuilder.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cmath>

namespace
{
// Interpolated start and end bytes: v clamped below at 0, 255 above 1, else rounded half up.
inline UInt8 LerpChannel(UInt8 start, UInt8 end, float t)
{
    float v = (float)start / 255.0f * (1.0f - t) + (float)end / 255.0f * t;
    v = v > 0.0f ? v : 0.0f;
    return v > 1.0f ? 255 : (UInt8)(int)(v * 255.0f + 0.5f);
}

// k + floor(delta * f / 256); delta * f lies in [-65280, 65280].
inline UInt8 KeyChannel(int from, int to, int f)
{
    const int scaled = (to - from) * f;
    const int floored = scaled >= 0 ? scaled / 256 : -((-scaled + 255) / 256);
    return (UInt8)(from + floored);
}

inline ColorRGBA32 TableColor(const ColorRGBA32* keys, float t)
{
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
} // namespace

void Build3DLine(LineParameters* parameters, const Vector3f* points, int count)
{
    if (count < 2 || parameters->vertexOutput == nullptr)
        return;
    const Matrix4x4f& matrix = parameters->cameraMatrix;
    LineVertex* out = static_cast<LineVertex*>(parameters->vertexOutput);
    MinMaxAABB* bounds = parameters->boundsOutput;
    const ColorRGBA32* table = parameters->colorTable;
    const ColorRGBA32 start = parameters->m_StartColor;
    const ColorRGBA32 end = parameters->m_EndColor;
    const float startWidth = parameters->startWidth;
    const float endWidth = parameters->endWidth;
    const bool swizzle = gGraphicsCaps.needsToSwizzleVertexColors;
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
        float sx = current.y * direction.z - current.z * direction.y;
        float sy = current.z * direction.x - current.x * direction.z;
        const float length = std::sqrt(sx * sx + sy * sy);
        if (length != 0.0f)
        {
            sx /= length;
            sy /= length;
        }
        const float t = (float)i / last;
        const float halfWidth = ((1.0f - t) * startWidth + t * endWidth) * 0.5f;
        sx *= halfWidth;
        sy *= halfWidth;

        ColorRGBA32 color = table != nullptr ? TableColor(table, t)
                                             : ColorRGBA32(LerpChannel(start.r, end.r, t), LerpChannel(start.g, end.g, t),
                                                           LerpChannel(start.b, end.b, t), LerpChannel(start.a, end.a, t));
        if (swizzle)
            color = ColorRGBA32(color.b, color.g, color.r, color.a);

        out[0].position = Vector3f(current.x - sx, current.y - sy, current.z);
        out[0].color = color;
        out[0].u = t;
        out[0].v = 1.0f;
        out[1].position = Vector3f(current.x + sx, current.y + sy, current.z);
        out[1].color = color;
        out[1].u = t;
        out[1].v = 0.0f;
        out += 2;
        if (bounds != nullptr)
            bounds->Encapsulate(points[i]);
        current = next;
    }
}

bool GetCurrentCameraMatrices(Matrix4x4f& worldToCamera, Matrix4x4f& cameraToWorld)
{
    const RenderManagerCamera* camera = RenderManager::ResolveCamera(GetRenderManager().GetCurrentCameraID());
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
