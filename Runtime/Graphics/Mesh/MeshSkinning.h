#pragma once

// CPU deformation of one skinned mesh: blend shapes first, then bones, from the mesh's skinned
// stream into a destination. A SkinMeshInfo is self-contained (matrices and weights inline, a
// counted reference on the source), so it runs on any thread as a geometry job.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/JobFence.h"

#include <cstddef>

class SharedMeshData;
class VertexBuffer;
struct BlendShapeData;
struct BlendShape;
struct BlendShapeVertex;

struct SkinMeshInfo
{
    void* mappedVertices; // written by the geometry-job scheduler; null when unmapped
    int bonesPerVertex;
    const void* boneInfluences; // not owned
    int boneCount;
    const void* sourceVertices; // not owned
    void* destVertices;         // not owned
    int sourceStride;
    int destStride;
    int normalOffset;
    int tangentOffset;
    bool skinNormals;
    bool skinTangents;
    int vertexCount;
    Matrix4x4f* boneMatrices; // inside the record's block
    float* blendShapeWeights; // inside the record's block
    int blendShapeWeightCount;
    const BlendShapeData* blendShapes; // not owned
    JobFence matricesFence;
    bool skinOnGPU;
    VertexBuffer* gpuSourceBuffer;
    SharedMeshData* sharedMeshData; // counted reference, or null
    // The sizes of what the pointers above were filled from; checked once before any byte moves.
    size_t sourceBytes;
    size_t influenceBytes;
    size_t destBytes;

    SkinMeshInfo();
    // One 64-aligned kMemTempJobAlloc block: the record, the matrices (one when both counts are 0),
    // the weights. Only the record is zeroed.
    static SkinMeshInfo* Allocate(int boneCount, int blendShapeWeightCount);
    // Accepts null.
    static void Deallocate(SkinMeshInfo* record);
};
// The device writes the mapped pointer into the job data's first word.
static_assert(offsetof(SkinMeshInfo, mappedVertices) == 0, "the mapped pointer leads the record");

// Deforms into destVertices; the caller keeps the record.
void DeformSkinnedMesh(SkinMeshInfo& record);
// The geometry job: deforms into mappedVertices and always frees the record.
void DeformSkinnedMeshJob(void* record);

// The bone step alone. The vectorised family declines (false, nothing written) where no loop fits;
// the portable family writes nothing for an unsupported bone count.
bool SkinMeshOptimizedSSE2(SkinMeshInfo& record);
bool SkinMeshOptimizedMobile(SkinMeshInfo& record);
void SkinMesh(SkinMeshInfo& record);
template <int bonesPerVertex, bool skinNormals, bool skinTangents> void SkinGeneric(SkinMeshInfo& record);

// Copies the source into buffer, then adds every channel whose weight counts.
void ApplyBlendShapes(SkinMeshInfo& record, UInt8* buffer);
void ApplyBlendShape(const BlendShape& frame, const BlendShapeVertex* vertices, float weight,
                     const SkinMeshInfo& record, UInt8* buffer);

// The nine vectorised loops (count >= 1). They read each channel as 16 bytes, so the caller runs the
// last vertex through scratch.
typedef void SkinLoopSSE2(const void* source, void* dest, int count, const Matrix4x4f* bones,
                          const void* influences, int sourceStride, int destStride);
SkinLoopSSE2 SkinSSE2_1Bone_Pos, SkinSSE2_2Bones_Pos, SkinSSE2_4Bones_Pos;
SkinLoopSSE2 SkinSSE2_1Bone_PosNormal, SkinSSE2_2Bones_PosNormal, SkinSSE2_4Bones_PosNormal;
SkinLoopSSE2 SkinSSE2_1Bone_PosNormalTan, SkinSSE2_2Bones_PosNormalTan, SkinSSE2_4Bones_PosNormalTan;
