#include "Runtime/GfxDevice/DrawImmediate.h"

#include "Runtime/Allocator/MemoryLabels.h"

DrawImmediate::DrawImmediate(GfxDevice& device)
    : m_Device(device)
    , m_Type(kPrimitiveTriangles)
    , m_Open(false)
    , m_Vertices(kMemGfxDevice)
{
    static_assert(sizeof(ImmediateVert) == 88, "an immediate vertex is 88 bytes");
    ResetCurrentVertex();
}

void DrawImmediate::ResetCurrentVertex()
{
    m_Current.vertex = Vector3f(0.0f, 0.0f, 0.0f);
    m_Current.normal = Vector3f(0.0f, 0.0f, 0.0f);
    m_Current.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    for (Vector3f& t : m_Current.texCoords)
        t = Vector3f(0.0f, 0.0f, 0.0f);
}

void DrawImmediate::Begin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    if (m_Open)
        return;
    m_Channels = channels != nullptr ? *channels : ChannelAssigns();
    m_Type = type;
    m_Vertices.clear();
    m_Open = true;
    ResetCurrentVertex();
}

void DrawImmediate::Vertex(float x, float y, float z)
{
    if (!m_Open)
        return;
    m_Current.vertex = Vector3f(x, y, z);
    m_Vertices.push_back(m_Current);
}

void DrawImmediate::TexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 3)
        return;
    m_Current.texCoords[unit] = Vector3f(x, y, z);
}

void DrawImmediate::TexCoordAll(float x, float y, float z)
{
    for (Vector3f& t : m_Current.texCoords)
        t = Vector3f(x, y, z);
}

void DrawImmediate::End()
{
    m_Open = false;
}

void DrawImmediate::Invalidate()
{
    ResetCurrentVertex();
}
