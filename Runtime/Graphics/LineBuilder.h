#pragma once

// The camera-facing strip shared by the line and trail renderers: each point becomes two vertices
// offset sideways in camera space, with width and colour running from the first point to the last.
// The strip is rebuilt for every camera that draws it, straight into the dynamic vertex buffer.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class MinMaxAABB;
class Renderer;
struct ChannelAssigns;

// The vertex the builder writes: position in camera space, colour bytes, one texture coordinate.
struct LineVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LineVertex) == 24, "lines and trails draw 24-byte vertices");

// Position, colour and the first texture coordinate.
enum
{
    kLineVertexChannels = 13
};

struct LineParameters
{
    void* vertexOutput = nullptr;            // 2 x count LineVertex; set before each build
    MinMaxAABB* boundsOutput = nullptr;      // widened by every input point; set before each build
    const ColorRGBA32* colorTable = nullptr; // five evenly spaced keys; null: the two colours below
    ColorRGBA32 m_StartColor;
    ColorRGBA32 m_EndColor;
    Matrix4x4f cameraMatrix = Matrix4x4f::CreateIdentity(); // world to camera of the drawing camera
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    // Widths, then the two colours; the scratch fields are not stored.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth");
        transfer.Transfer(endWidth, "endWidth");
        transfer.Transfer(m_StartColor, "m_StartColor");
        transfer.Transfer(m_EndColor, "m_EndColor");
    }
};

// Writes 2 x count vertices to vertexOutput and widens *boundsOutput by the points (not by the
// width). Nothing is written for fewer than two points.
void Build3DLine(LineParameters* parameters, const Vector3f* points, int count);

// The matrices of the camera rendering now (the render manager's current camera); false when no
// camera is rendering.
bool GetCurrentCameraMatrices(Matrix4x4f& worldToCamera, Matrix4x4f& cameraToWorld);

// Builds the strip of the world-space points for the current camera into a chunk of the dynamic
// vertex buffer and draws it through the renderer's property block with the default format of the
// line channels. False (nothing drawn) when no camera is rendering or the buffer refuses the chunk.
bool DrawLineStrip(Renderer& renderer, LineParameters& parameters, const Vector3f* points, int count,
                   MinMaxAABB& bounds, const ChannelAssigns& channels);

// A scratch array of points for one draw: on the stack while it fits in 1999 bytes with 15 of
// alignment slack (165 points), otherwise from the temporary allocator; 16-byte aligned.
class LinePointScratch
{
  public:
    explicit LinePointScratch(int count);
    ~LinePointScratch();
    LinePointScratch(const LinePointScratch&) = delete;
    LinePointScratch& operator=(const LinePointScratch&) = delete;
    Vector3f* Get() const { return m_Points; }
    bool IsOnStack() const { return m_Heap == nullptr; }

    enum
    {
        kMaxStackBytes = 1999
    };

  private:
    alignas(16) unsigned char m_Stack[kMaxStackBytes - 15];
    void* m_Heap = nullptr;
    Vector3f* m_Points;
};
