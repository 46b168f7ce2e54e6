#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;

// The device's builder of immediate-mode geometry: begin a primitive, set the attributes of the
// current vertex, emit vertices, end. This form gathers the vertices of the open primitive and
// keeps those of the last one ended; drawing them through the device's buffers comes with the
// batching code. One thread, the one that drives the device.
class DrawImmediate
{
  public:
    // 88 bytes: position, normal, RGBA colour, four 3-component texture coordinates.
    struct ImmediateVert
    {
        Vector3f vertex;
        Vector3f normal;
        ColorRGBAf color;
        Vector3f texCoords[4];
    };

    explicit DrawImmediate(GfxDevice& device);

    // Ignored while a primitive is open.
    void Begin(GfxPrimitiveType type, const ChannelAssigns* channels);
    // Ignored without an open primitive.
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z) { m_Current.normal = Vector3f(x, y, z); }
    void Color(float r, float g, float b, float a) { m_Current.color = ColorRGBAf(r, g, b, a); }
    // Units outside 0 to 3 are ignored.
    void TexCoord(int unit, float x, float y, float z);
    void TexCoordAll(float x, float y, float z);
    void End();
    // Resets the current vertex.
    void Invalidate();

    bool IsOpen() const { return m_Open; }
    GfxPrimitiveType GetPrimitiveType() const { return m_Type; }
    const dynamic_array<ImmediateVert>& GetVertices() const { return m_Vertices; }

  private:
    void ResetCurrentVertex();

    [[maybe_unused]] GfxDevice& m_Device; // draws with it once the buffers are built
    ChannelAssigns m_Channels;
    ImmediateVert m_Current;
    GfxPrimitiveType m_Type;
    bool m_Open;
    dynamic_array<ImmediateVert> m_Vertices;
};
