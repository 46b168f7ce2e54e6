/*
 * Stores a blend tree as flat constant data and declares the functions that build and evaluate it.
 * A tree points at its nodes, and a node points at its child indices and at a data block for its
 * way of blending; the same Transfer templates serve a blob layout and a versioned stream. Per
 * instance there are an input, an output and a workspace, created apart from the tree.
 * EvaluateBlendTree joins them: tree and input are const there, while output and workspace are
 * open to writing, so instances can share a tree but evaluations that overlap need their own
 * output and workspace.
 */
#pragma once
// Blend trees: nodes that weigh their children by controller parameters (along one parameter, over
// a plane of two, or one parameter per child) down to leaves that name clips. Evaluation turns the
// parameter values into a short list of weighted clips and the tree's duration.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/math/Math.h"
#include "Runtime/kinetra/memory/Allocator.h"

#include <vector>

namespace kinetra
{
struct ValueArrayConstant;
struct ValueArray;

namespace animation
{
struct AnimationSet;

// The numbers are kept in m_BlendType and transferred as plain integers, so renumbering an entry
// changes the meaning of data already saved.
enum BlendTreeType
{
    kBlend1D = 0,
    kBlendSimpleDirectional2D = 1,
    kBlendFreeformDirectional2D = 2,
    kBlendFreeformCartesian2D = 3,
    kBlendDirect = 4
};

struct Blend1dDataConstant
{
    // Separate from the node's own m_ChildCount. The two must agree, or thresholds and children no
    // longer line up.
    UInt32 m_ChildCount;
    OffsetPtr<float> m_ChildThresholdArray; // ascending, one per child

    Blend1dDataConstant()
        : m_ChildCount(0)
    {
    }
    static const char* GetTypeString() { return "Blend1dDataConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Only a blob layout transfers the count as a field. Otherwise it travels with the array,
        // as OffsetPtrArrayTransfer is given both the pointer and the count. The other structs
        // here follow the same pattern, so a new array needs its count handled both ways.
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_ChildCount);
        OffsetPtrArrayTransfer<float> thresholds(m_ChildThresholdArray, m_ChildCount);
        transfer.Transfer(thresholds, "m_ChildThresholdArray");
    }
};

// One child's entry in m_ChildNeighborListArray. Lists may differ in length, so each has its own
// count instead of a shared stride.
struct MotionNeighborList
{
    UInt32 m_Count;
    OffsetPtr<UInt32> m_NeighborArray; // ascending child indices

    MotionNeighborList()
        : m_Count(0)
    {
    }
    static const char* GetTypeString() { return "MotionNeighborList"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_Count);
        OffsetPtrArrayTransfer<UInt32> neighbors(m_NeighborArray, m_Count);
        transfer.Transfer(neighbors, "m_NeighborArray");
    }
};

// Pair arrays are indexed i + j * n for the pair from child i to child j.
struct Blend2dDataConstant
{
    UInt32 m_ChildCount;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    // The optional arrays have counts of their own, not m_ChildCount, so that a count can stay 0
    // where the blend type does not use the array.
    UInt32 m_ChildMagnitudeCount;
    OffsetPtr<float> m_ChildMagnitudeArray; // freeform directional only
    // With n children a full pair array has n * n entries. For n = 4 the pair from child 1 to
    // child 2 is at 1 + 2 * 4 = 9, and the reverse pair at 2 + 1 * 4 = 6.
    UInt32 m_ChildPairVectorCount;
    OffsetPtr<Vector2f> m_ChildPairVectorArray; // freeform only
    UInt32 m_ChildPairAvgMagInvCount;
    OffsetPtr<float> m_ChildPairAvgMagInvArray; // freeform only
    UInt32 m_ChildNeighborListCount;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray; // freeform only

    Blend2dDataConstant()
        : m_ChildCount(0)
        , m_ChildMagnitudeCount(0)
        , m_ChildPairVectorCount(0)
        , m_ChildPairAvgMagInvCount(0)
        , m_ChildNeighborListCount(0)
    {
    }
    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    // Goes through the fields in their declared order, each count directly before its array. Keep
    // a new field at the same place in both, since the order of the calls is the order of the
    // data.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_ChildCount);
        OffsetPtrArrayTransfer<Vector2f> positions(m_ChildPositionArray, m_ChildCount);
        transfer.Transfer(positions, "m_ChildPositionArray");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_ChildMagnitudeCount);
        OffsetPtrArrayTransfer<float> magnitudes(m_ChildMagnitudeArray, m_ChildMagnitudeCount);
        transfer.Transfer(magnitudes, "m_ChildMagnitudeArray");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_ChildPairVectorCount);
        OffsetPtrArrayTransfer<Vector2f> pairVectors(m_ChildPairVectorArray, m_ChildPairVectorCount);
        transfer.Transfer(pairVectors, "m_ChildPairVectorArray");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_ChildPairAvgMagInvCount);
        OffsetPtrArrayTransfer<float> pairScales(m_ChildPairAvgMagInvArray, m_ChildPairAvgMagInvCount);
        transfer.Transfer(pairScales, "m_ChildPairAvgMagInvArray");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_ChildNeighborListCount);
        OffsetPtrArrayTransfer<MotionNeighborList> lists(m_ChildNeighborListArray, m_ChildNeighborListCount);
        transfer.Transfer(lists, "m_ChildNeighborListArray");
    }
};

struct BlendDirectDataConstant
{
    UInt32 m_ChildBlendEventIDCount;
    // An entry belongs to the child at the same position in the node's m_ChildIndices. As the type
    // is unsigned, compare with (UInt32)-1, which is 0xffffffff.
    OffsetPtr<UInt32> m_ChildBlendEventIDArray; // one parameter per child, -1 for none
    bool m_NormalizedBlendValues;

    BlendDirectDataConstant()
        : m_ChildBlendEventIDCount(0)
        , m_NormalizedBlendValues(false)
    {
    }
    static const char* GetTypeString() { return "BlendDirectDataConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_ChildBlendEventIDCount);
        OffsetPtrArrayTransfer<UInt32> ids(m_ChildBlendEventIDArray, m_ChildBlendEventIDCount);
        transfer.Transfer(ids, "m_ChildBlendEventIDArray");
        TRANSFER(m_NormalizedBlendValues);
        // A lone bool would leave the stream off its alignment for whatever is transferred next.
        // The blob path has no such step.
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.Align();
    }
};

// Either an inner node or a leaf. The type does not tell them apart, because a default node is
// kBlend1D as well: look for a child count of 0. On an inner node m_BlendType says which of the
// three data blocks counts, so test that pointer before following it.
struct BlendTreeNodeConstant
{
    UInt32 m_BlendType;
    UInt32 m_BlendEventID;  // x parameter of 1D and 2D nodes
    UInt32 m_BlendEventYID; // y parameter of 2D nodes
    UInt32 m_ChildCount;
    OffsetPtr<UInt32> m_ChildIndices; // a leaf has none
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    UInt32 m_ClipID; // -1 except on leaves
    float m_Duration;
    float m_CycleOffset;
    bool m_Mirror;

    // The ids start at 0xffffffff and not at 0, since 0 could be a real id.
    BlendTreeNodeConstant()
        : m_BlendType(kBlend1D)
        , m_BlendEventID((UInt32)-1)
        , m_BlendEventYID((UInt32)-1)
        , m_ChildCount(0)
        , m_ClipID((UInt32)-1)
        , m_Duration(0)
        , m_CycleOffset(0)
        , m_Mirror(false)
    {
    }
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Version 2 is the layout with the thresholds in their own block. Setting it here is what
        // lets the end of this method recognise older streams.
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.SetVersion(2);
        TRANSFER(m_BlendType);
        TRANSFER(m_BlendEventID);
        TRANSFER(m_BlendEventYID);
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_ChildCount);
        OffsetPtrArrayTransfer<UInt32> children(m_ChildIndices, m_ChildCount);
        transfer.Transfer(children, "m_ChildIndices");
        TRANSFER(m_Blend1dData);
        TRANSFER(m_Blend2dData);
        TRANSFER(m_BlendDirectData);
        TRANSFER(m_ClipID);
        TRANSFER(m_Duration);
        TRANSFER(m_CycleOffset);
        TRANSFER(m_Mirror);
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
        {
            // The old thresholds come last because m_Blend1dData must have been transferred by
            // then: a block is created only if that left the pointer null.
            transfer.Align();
            TransferVersion1Thresholds(transfer);
        }
    }

  private:
    // Version 1 kept the thresholds in the node itself.
    template <class TransferFunction> void TransferVersion1Thresholds(TransferFunction& transfer)
    {
        // Current data leaves here, so the thresholds are not transferred a second time.
        if (!transfer.IsVersionSmallerOrEqual(1))
            return;
        if (m_Blend1dData.IsNull())
        {
            // The block must outlive this call, so it comes from the allocator that the transfer
            // carries as user data. With no allocator or no memory the node keeps its null pointer
            // and gets no thresholds.
            memory::Allocator* allocator = static_cast<memory::Allocator*>(transfer.GetUserData());
            void* data = allocator != nullptr ? allocator->Allocate(sizeof(Blend1dDataConstant), 4) : nullptr;
            if (data == nullptr)
                return;
            // The constructor sets the count to 0 before the transfer below is handed a reference
            // to it.
            m_Blend1dData = new (data) Blend1dDataConstant();
        }
        // The node's type is not tested, so an old leaf or 2D node gets a block too. A non-null
        // m_Blend1dData therefore does not prove that a node blends in 1D.
        OffsetPtrArrayTransfer<float> thresholds(m_Blend1dData->m_ChildThresholdArray,
                                                 m_Blend1dData->m_ChildCount);
        transfer.Transfer(thresholds, "m_ChildThresholdArray");
    }
};

// Node 0 is the root; children come after their parent.
struct BlendTreeConstant
{
    // m_ChildIndices of the nodes are positions in this array. Because a child stands after its
    // parent, a single pass from node 0 upwards meets parents first, and the links cannot form a
    // loop. Moving a node means rewriting the indices that name it.
    UInt32 m_NodeCount;
    // Pointers to nodes, not the nodes themselves, so nodes allocated one by one can be linked in
    // place.
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    BlendTreeConstant()
        : m_NodeCount(0)
    {
    }
    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_NodeCount);
        OffsetPtrArrayTransfer<OffsetPtr<BlendTreeNodeConstant>> nodes(m_NodeArray, m_NodeCount);
        transfer.Transfer(nodes, "m_NodeArray");
    }
};

// CreateBlendTreeInput is given neither a layout nor values, so both pointers have to be set
// before the first evaluation.
struct BlendTreeInput
{
    const ValueArrayConstant* m_Layout;
    const ValueArray* m_Values;

    BlendTreeInput()
        : m_Layout(nullptr)
        , m_Values(nullptr)
    {
    }
};

struct BlendInfo
{
    float m_Weight;
    UInt32 m_ID; // -1 ends the used entries
    float m_TimeScale;
    bool m_Mirror;
    float m_CycleOffset;

    // A default entry already has the ending id, so an array of untouched entries reads as empty.
    BlendInfo()
        : m_Weight(0)
        , m_ID((UInt32)-1)
        , m_TimeScale(1)
        , m_Mirror(false)
        , m_CycleOffset(0)
    {
    }
};

struct BlendTreeOutput
{
    BlendInfo* m_OutputBlendArray;
    // Bounds the entries written to m_OutputBlendArray. It must not exceed what was allocated
    // there.
    UInt32 m_MaxBlendCount; // the animation set's blend capacity
    float m_Duration;

    BlendTreeOutput()
        : m_OutputBlendArray(nullptr)
        , m_MaxBlendCount(0)
        , m_Duration(0)
    {
    }
};

// Scratch arrays for one evaluation, allocated ahead so that they can be reused from one
// evaluation to the next. CreateBlendTreeWorkspace gets only a node count, so a workspace made for
// a smaller tree must not be used with a larger one.
struct BlendTreeWorkspace
{
    UInt32 m_NodeCount;
    float* m_NodeWeightArray;
    float* m_ChildWeightArray;
    int* m_ChildNeighborArray;
    Vector2f* m_ChildInputVectorArray;

    BlendTreeWorkspace()
        : m_NodeCount(0)
        , m_NodeWeightArray(nullptr)
        , m_ChildWeightArray(nullptr)
        , m_ChildNeighborArray(nullptr)
        , m_ChildInputVectorArray(nullptr)
    {
    }
};

// Build time. Each copies what it is given; null when the allocator runs out.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(UInt32 blendEventID, UInt32 childCount,
                                                   const UInt32* childIndices, const float* thresholds,
                                                   memory::Allocator& allocator);
// For the 2D types. The blend type is an argument because positions alone do not tell which of the
// three is meant.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(UInt32 blendEventID, UInt32 blendEventYID,
                                                   UInt32 blendType, UInt32 childCount,
                                                   const UInt32* childIndices, const Vector2f* positions,
                                                   memory::Allocator& allocator);
// For direct blending: childBlendEventIDs runs parallel to childIndices, childCount entries each.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(UInt32 childCount, const UInt32* childIndices,
                                                   const UInt32* childBlendEventIDs,
                                                   bool normalizedBlendValues, memory::Allocator& allocator);
// For a leaf, which takes a clip and its playback settings in place of children.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(UInt32 clipID, float duration, bool mirror,
                                                   float cycleOffset, memory::Allocator& allocator);
// Pass the allocator that created the node, as the memory goes back to it.
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator);
// Links the nodes, not copying them.
BlendTreeConstant* CreateBlendTreeConstant(BlendTreeNodeConstant** nodes, UInt32 nodeCount,
                                           memory::Allocator& allocator);
BlendTreeConstant* CreateBlendTreeConstant(UInt32 clipID, memory::Allocator& allocator);
// Destroys the nodes too.
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator);
// Works on a block whose positions are already in place, since they are the child data everything
// else in it derives from. A false result means that the block must not be used for freeform
// blending.
bool PrecomputeFreeform(UInt32 blendType, Blend2dDataConstant* data, memory::Allocator& allocator);

// Per instance.
BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(UInt32 capacity, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(UInt32 nodeCount, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);

// Weights.
float WeightForIndex(const float* thresholds, UInt32 count, UInt32 index, float x);
void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x);
void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, int* neighbours,
                                 Vector2f* vectors, float x, float y, bool computeNeighbours);
float GetWeightFreeformDirectional(const Blend2dDataConstant& data, const Vector2f* vectors, int i, int j,
                                   const Vector2f& point);
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, int* neighbours,
                                   Vector2f* vectors, float x, float y, bool computeNeighbours);
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, int* neighbours,
                                 Vector2f* vectors, float x, float y, bool computeNeighbours);
// Has no x or y: the values it can work on are those already in weights, so the caller fills
// weights first.
void GetWeightsDirect(const BlendDirectDataConstant& data, float* weights);
void GetWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x,
                float y);

// Never writes more than the output's capacity of entries.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const AnimationSet* animationSet, UInt32 leafOffset);

UInt32 GetLeafCount(const BlendTreeConstant& tree);
// Takes no length, so ids must have room for every leaf; size it with GetLeafCount.
void FillLeafIDArray(const BlendTreeConstant& tree, UInt32* ids);
UInt32 GetMaxBlendCount(const BlendTreeConstant& tree, UInt32 node);
UInt32 GetMaxBlendCount(const BlendTreeConstant& tree);
void GetAllBlendValue(const BlendTreeConstant& tree, std::vector<int>& ids);
} // namespace animation
} // namespace kinetra
