#pragma once

// Small drawing entry points for one mesh, text mesh, sprite or procedural geometry on the current
// device. The caller has applied the material pass; these only bind geometry and draw.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ComputeBuffer;
class Matrix4x4f;
class Mesh;
class Sprite;
struct ColorRGBAf;
struct ColorRGBA32;
struct MeshBuffers;
struct Quaternionf;
struct Vector3f;

namespace DrawUtil
{
// Draws one sub-mesh; an index past the last (or negative) draws the last. The renderer's
// instance ID is not used for drawing.
void DrawMeshBuffersRaw(const MeshBuffers& buffers, const Mesh& mesh, const ChannelAssigns& channels,
                        int subMeshIndex, int rendererInstanceID);
// Fetches the mesh buffers for the binding's used channels and draws one sub-mesh.
void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex, int rendererInstanceID,
                 const Mesh* additionalStreams = nullptr);
// With a transform, in the render manager's current camera's view; sub-mesh -1 draws them all.
// The device's view and world matrices are left as they were.
void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
              const Quaternionf& rotation, int subMeshIndex);
void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);
// Through the dynamic vertex buffer: the mesh's vertices in the default layout of channelMask.
void DrawTextMeshRaw(const ChannelAssigns& channels, Mesh& mesh, UInt32 channelMask);
void DrawSpriteRaw(const ChannelAssigns& channels, const Sprite& sprite, const ColorRGBAf& color);
void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount);
void DrawProceduralIndirect(GfxPrimitiveType topology, const ComputeBuffer* buffer, unsigned argsOffset);

// The sprite colour as bytes: each component clamped to 0..1, times 255, plus 0.5, truncated;
// red and blue swapped for a device that stores vertex colours so.
ColorRGBA32 SpriteColorToBytes(const ColorRGBAf& color, bool swapRedBlue);

// The render manager's current camera's world-to-camera matrix; false without a camera. The
// camera subsystem fills the slot; while it is empty there is no camera.
typedef bool (*CurrentCameraMatrixFunc)(Matrix4x4f& worldToCamera);
void SetCurrentCameraMatrixFunc(CurrentCameraMatrixFunc function);
} // namespace DrawUtil
