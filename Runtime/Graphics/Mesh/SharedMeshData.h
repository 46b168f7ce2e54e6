#pragma once

// The reference-counted payload of a mesh: vertices, 16-bit indices and skinning data. Jobs, the
// render thread and the device hold references while the main thread edits a private copy; the
// last release frees it. Header-only: the device layer drops references without linking meshes.

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

// Up to four bones per vertex; a weight of 0 contributes nothing.
struct BoneInfluence
{
    float weight[4];
    SInt32 boneIndex[4];

    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.Transfer(boneIndex[0], "boneIndex[0]");
        transfer.Transfer(boneIndex[1], "boneIndex[1]");
        transfer.Transfer(boneIndex[2], "boneIndex[2]");
        transfer.Transfer(boneIndex[3], "boneIndex[3]");
    }
};
static_assert(sizeof(BoneInfluence) == 32, "bone influences are 32-byte records");

struct BoneInfluence2
{
    float weight[2];
    SInt32 boneIndex[2];
};

struct MeshSkinningData
{
    dynamic_array<Matrix4x4f> m_BindPose{kMemVertexData};
    dynamic_array<BoneInfluence> m_Skin{kMemVertexData};   // empty or one per vertex
    dynamic_array<BoneInfluence2> m_Skin2{kMemVertexData}; // derived on first request
    dynamic_array<SInt32> m_Skin1{kMemVertexData};         // derived on first request

    // The influences for 4, 2 or 1 bones per vertex; null without weights or for other counts.
    const void* GetSkinInfluence(int bonesPerVertex)
    {
        if (m_Skin.empty())
            return nullptr;
        if (bonesPerVertex == 4)
            return m_Skin.data();
        if (bonesPerVertex == 2)
        {
            if (m_Skin2.empty())
            {
                m_Skin2.resize_uninitialized(m_Skin.size());
                for (size_t i = 0; i < m_Skin.size(); ++i)
                {
                    const BoneInfluence& in = m_Skin[i];
                    const float sum = in.weight[0] + in.weight[1];
                    BoneInfluence2& out = m_Skin2[i];
                    // Both weights 0: the whole vertex follows the first bone rather than NaN.
                    out.weight[0] = sum != 0.0f ? in.weight[0] / sum : 1.0f;
                    out.weight[1] = sum != 0.0f ? in.weight[1] / sum : 0.0f;
                    out.boneIndex[0] = in.boneIndex[0];
                    out.boneIndex[1] = in.boneIndex[1];
                }
            }
            return m_Skin2.data();
        }
        if (bonesPerVertex == 1)
        {
            if (m_Skin1.empty())
            {
                m_Skin1.resize_uninitialized(m_Skin.size());
                for (size_t i = 0; i < m_Skin.size(); ++i)
                    m_Skin1[i] = m_Skin[i].boneIndex[0];
            }
            return m_Skin1.data();
        }
        return nullptr;
    }
};

class SharedMeshData : public ThreadSharedObject
{
  public:
    SharedMeshData()
        : ThreadSharedObject(kMemVertexData)
    {
    }
    // A private copy: the vertices in their layout, the indices and the skinning data.
    explicit SharedMeshData(const SharedMeshData& source)
        : ThreadSharedObject(kMemVertexData)
        , m_VertexData(source.m_VertexData, source.m_VertexData.GetChannelMask())
        , m_IndexBuffer(source.m_IndexBuffer)
        , m_Skin(source.m_Skin)
    {
    }

    VertexData m_VertexData;
    dynamic_array<UInt8> m_IndexBuffer{kMemVertexData}; // 16-bit indices, host byte order
    MeshSkinningData m_Skin;

  protected:
    ~SharedMeshData() override {}
};
