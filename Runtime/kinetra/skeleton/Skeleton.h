#pragma once

// Transform hierarchies: nodes with parents and path-hash identifiers, optional rotation frames
// (axes) that split a node's rotation into degrees of freedom, and poses of one xform per node.

#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/math/Axes.h"
#include "Runtime/kinetra/math/Math.h"
#include "Runtime/kinetra/memory/Allocator.h"

namespace kinetra
{
namespace skeleton
{
struct Node
{
    SInt32 m_ParentId; // -1 for a root
    SInt32 m_AxesId;   // index into the axes array, -1 for none

    Node()
        : m_ParentId(-1)
        , m_AxesId(-1)
    {
    }
    static const char* GetTypeString() { return "Node"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ParentId);
        TRANSFER(m_AxesId);
    }
};

// A parent's index is below its children's; node 0 is the root. Nodes and identifiers share one
// count.
struct Skeleton
{
    UInt32 m_Count;
    OffsetPtr<Node> m_Node;
    OffsetPtr<UInt32> m_ID;
    UInt32 m_AxesCount;
    OffsetPtr<math::Axes> m_AxesArray;

    Skeleton()
        : m_Count(0)
        , m_AxesCount(0)
    {
    }
    static const char* GetTypeString() { return "Skeleton"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The streams carry the shared count with each array (so twice), the blob once.
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_Count);
        OffsetPtrArrayTransfer<Node> nodes(m_Node, m_Count);
        transfer.Transfer(nodes, "m_Node");
        const UInt32 nodeCount = m_Count;
        OffsetPtrArrayTransfer<UInt32> ids(m_ID, m_Count);
        transfer.Transfer(ids, "m_ID");
        // Stored node and identifier counts that differ leave no nodes: the skeleton reads as broken.
        if (transfer.IsReading() && nodeCount != m_Count)
            m_Node = nullptr;
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_AxesCount);
        OffsetPtrArrayTransfer<math::Axes> axes(m_AxesArray, m_AxesCount);
        transfer.Transfer(axes, "m_AxesArray");
    }
};

// One xform per node; whether local or global is up to each operation.
struct SkeletonPose
{
    UInt32 m_Count;
    OffsetPtr<math::xform> m_X;

    SkeletonPose()
        : m_Count(0)
    {
    }
    static const char* GetTypeString() { return "SkeletonPose"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_Count);
        OffsetPtrArrayTransfer<math::xform> xforms(m_X, m_Count);
        transfer.Transfer(xforms, "m_X");
    }
};

struct SkeletonMaskElement
{
    UInt32 m_PathHash;
    float m_Weight;

    SkeletonMaskElement()
        : m_PathHash(0)
        , m_Weight(0)
    {
    }
    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_PathHash);
        TRANSFER(m_Weight);
    }
};

struct SkeletonMask
{
    UInt32 m_Count;
    OffsetPtr<SkeletonMaskElement> m_Data;

    SkeletonMask()
        : m_Count(0)
    {
    }
    static const char* GetTypeString() { return "SkeletonMask"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_Count);
        OffsetPtrArrayTransfer<SkeletonMaskElement> data(m_Data, m_Count);
        transfer.Transfer(data, "m_Data");
    }
};

static_assert(sizeof(Node) == 8 && sizeof(Skeleton) == 32 && sizeof(SkeletonPose) == 12,
              "the stored skeleton layout");

// What SetupAxes builds one bone's axes from.
struct alignas(16) SetupAxesInfo
{
    math::float4 m_PreQ;
    math::float4 m_MainAxis; // crossed with the bone direction, gives the frame's y axis
    math::float4 m_Min;      // degrees
    math::float4 m_Max;      // degrees
    math::float4 m_Sgn;
    SInt32 m_Type;
    SInt32 m_ForceAxis; // 0 along the bone; 1, 2, 3 +x, +y, +z; -1, -2 -x, -y; other -z
};

// Creation and copying. Each Create gives back what it took and returns null when the allocator
// runs out.
Skeleton* CreateSkeleton(UInt32 nodeCount, UInt32 axesCount, memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator);
SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
SkeletonMask* CreateSkeletonMask(UInt32 count, const SkeletonMaskElement* elements,
                                 memory::Allocator& allocator);
void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& allocator);
// The destination has the source's counts.
void SkeletonCopy(const Skeleton* source, Skeleton* destination);
// The first min(counts) transforms.
void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination);
// destination[indices[i]] = source[i] for i below count.
void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination, UInt32 count,
                      const SInt32* indices);
// Each source node's transform to the first destination node of its identifier.
void SkeletonPoseCopy(const Skeleton* sourceSkeleton, const SkeletonPose* sourcePose,
                      const Skeleton* destinationSkeleton, SkeletonPose* destinationPose);

// Lookup and index maps; -1 for none.
int SkeletonFindNode(const Skeleton* skeleton, UInt32 id);
// From index up through the parents; index itself when its identifier matches.
int SkeletonFindNodeUp(const Skeleton* skeleton, int index, UInt32 id);
void SkeletonBuildIndexArray(SInt32* indices, const Skeleton* source, const Skeleton* destination);
// reverse: one entry per destination node; a later source node wins.
void SkeletonBuildReverseIndexArray(SInt32* reverse, const SInt32* indices, const Skeleton* source,
                                    const Skeleton* destination);
// Ors mask into the flags of index and its ancestors up to stopIndex (or the root).
void SkeletonPoseSetDirty(const Skeleton* skeleton, UInt32* flags, int index, int stopIndex, UInt32 mask);

// Pose conversion; local and global may be the same pose. A node other than 0 without a parent
// is a root too: its global is its local.
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global);
void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local);
void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global);
void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local);
// One chain: the nodes from stopIndex down to index, trusting the global of stopIndex's parent.
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                               int index, int stopIndex);
void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                              int index, int stopIndex);
void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                                int index, int stopIndex);
void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                               int index, int stopIndex);

// Degrees of freedom through the node's axes: normalised by its limits, radians without them.
math::float4 SkeletonGetDoF(const Skeleton* skeleton, const SkeletonPose* localPose, int index);
// Writes only the node's local rotation.
void SkeletonSetDoF(const Skeleton* skeleton, SkeletonPose* localPose, const math::float4& dof, int index);
void SetupAxes(Skeleton* skeleton, const SkeletonPose* globalPose, const SetupAxesInfo& info, int index,
               int childIndex, bool side, float lengthFactor);

// The node's axes record; null for a node without one (or a negative node).
math::Axes* SkeletonNodeAxes(const Skeleton* skeleton, int index);
// Its m_Length; 0 without axes.
float SkeletonNodeLength(const Skeleton* skeleton, int index);

// The global position of the bone's tip; the node's own position when it has no axes.
math::float4 SkeletonNodeEndPoint(const Skeleton* skeleton, int index, const SkeletonPose* globalPose);
// Turns rotation so that the bone points where it points under reference.
void SkeletonAlign(const Skeleton* skeleton, const math::float4& reference, math::float4& rotation,
                   int index);
void SkeletonAlign(const Skeleton* skeleton, const SkeletonPose* referencePose, SkeletonPose* pose,
                   int index);
} // namespace skeleton
} // namespace kinetra
