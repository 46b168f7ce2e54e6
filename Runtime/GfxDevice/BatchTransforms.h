#pragma once

// The CPU routines of dynamic batching: they copy and transform the vertices and indices of
// small meshes and sprites into one dynamic buffer chunk.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"

class Matrix4x4f;
struct VertexBufferData;
struct SpriteVertex;

// Writes count indices (plus strip bridges) rebased from the source's first vertex to the
// mesh's position in the batch; returns how many it wrote. For a strip appended after other
// geometry, two bridging indices come first, and an odd count repeats the last index once.
int TransformIndices(UInt16* dest, const void* sourceIndices, unsigned byteOffset, unsigned count,
                     unsigned firstVertex, unsigned batchVertexPosition, bool strip);

// The meshes' strided vertex transform (TransformVerticesStridedREF), which the mesh library puts
// here when it starts; while the slot is empty, dynamic batching transforms nothing and draws
// meshes one by one.
typedef void (*TransformVerticesStridedFunction)(UInt8* destination, const Matrix4x4f& matrix,
                                                 int vertexCount, const UInt8* source, int normalOffset,
                                                 int tangentOffset, int sourceStride,
                                                 const UInt8* extraSource, int extraStride, int extraBytes,
                                                 UInt32 flags);
void SetTransformVerticesStridedFunction(TransformVerticesStridedFunction function);
TransformVerticesStridedFunction GetTransformVerticesStridedFunction();

// Bytes of one batched vertex for that channel mask and flags.
int GetBatchedVertexStride(const VertexBufferData& source, UInt32 channelMask, UInt32 flags);

// Writes count transformed vertices from firstVertex on; position, then the normal (mask bit
// 2), the white colour (flag 1), the colour and texture-coordinate block (bits 4 to 64, one
// stream), then the tangent (bit 128). Returns count.
int TransformVertices(UInt8* dest, const Matrix4x4f& matrix, const VertexBufferData& source,
                      unsigned firstVertex, unsigned count, UInt32 channelMask, UInt32 flags);

// Bytes of one batched sprite vertex for that channel mask.
int GetSpriteVertexStride(UInt32 channelMask);

// Sprite vertices by the matrix (none: as they are) with the colour and texture coordinate, a
// normal (0, 0, -1) and a tangent (1, 0, 0, -1) when the mask asks for them; indices copied
// with the offset added (16-bit wrap-around).
void TransformSprite(UInt8* destVertices, UInt16* destIndices, UInt32 channelMask, const Matrix4x4f* matrix,
                     const SpriteVertex* vertices, unsigned vertexCount, const UInt16* indices,
                     unsigned indexCount, ColorRGBA32 color, unsigned indexOffset);

// Appends count source indices to dest (count in and out). A strip joins a non-empty dest with a
// copy of its last index and the first source index, and repeats the last index after an odd count.
void AppendMeshIndices(UInt16* dest, unsigned& destCount, const UInt16* source, unsigned count, bool strip);
