#pragma once

// The lossy stored form of a mesh's vertices, 16-bit indices and bone weights, quantised into
// packed bit vectors. Made for one transfer: compressed from a mesh and written, or read and
// decompressed into a mesh.

#include "Runtime/Graphics/Mesh/PackedBitVector.h"

class Mesh;

// Bits per item of positions, normals and tangents, texture coordinates and colours.
struct CompressedMeshQuality
{
    SInt32 vertexBits;
    SInt32 normalBits;
    SInt32 uvBits;
    SInt32 colorBits;
};

class CompressedMesh
{
  public:
    // Level 0 to 3 of m_MeshCompression; level 0 stands for no compression.
    static const CompressedMeshQuality& GetQuality(int level);

    void Compress(const Mesh& mesh, const CompressedMeshQuality& quality);
    // Logs "Corrupt compressed mesh" and leaves the mesh as it was when the record fails Validate.
    void Decompress(Mesh& mesh) const;
    // The counts agree with one another and the vertex count, every stream holds the bits its
    // items need, and no decoded index or weight run leaves the vertices.
    bool Validate() const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedIntVector m_NormalSigns;
    PackedFloatVector m_Tangents;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_Weights;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    UInt32 m_UVInfo = 0;
};
