/*
 * Builds blend trees, turns input parameters into child weights, and flattens a tree into a list
 * of weighted clips. A tree is a flat array of nodes whose children are indices, and
 * EvaluateBlendTree walks it once from front to back, handing weight down from parent to child, so
 * a child has to sit after its parent. For the two freeform 2D types, creating the node also runs
 * PrecomputeFreeform, which fills pair tables and neighbour lists that the weight functions later
 * read. Evaluation allocates nothing: scratch arrays come from a workspace and results go into an
 * output of fixed capacity. Create functions return null on failure after freeing what they had
 * built.
 */
#include "Runtime/kinetra/animation/BlendTree.h"

#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/ValueArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kinetra
{
namespace animation
{
namespace
{
const float kPi = 3.14159265358979f;

// Allocates count elements and copies source into them, so the caller keeps its own array. A null
// source still succeeds and leaves the elements as ConstructArray made them.
template <class T>
bool CopyArray(memory::Allocator& allocator, const T* source, UInt32 count, OffsetPtr<T>& array)
{
    if (!memory::ConstructArray(allocator, count, alignof(T), array))
        return false;
    if (count != 0 && source != nullptr)
        std::copy(source, source + count, array.Get());
    return true;
}

float Length(const Vector2f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

bool IsZero(const Vector2f& v)
{
    return v.x == 0 && v.y == 0;
}

// Signed angle from a to b (lengths given), 0 when either is zero.
float SignedAngle(const Vector2f& a, float lengthA, const Vector2f& b, float lengthB)
{
    if (lengthA == 0 || lengthB == 0)
        return 0;
    // Rounding can push the cosine of nearly parallel vectors just past 1 or -1, where acos would
    // return NaN, so it is clamped first.
    const float c = std::max(-1.0f, std::min(1.0f, Dot(a, b) / (lengthA * lengthB)));
    const float angle = std::acos(c);
    // The sign comes from the cross product: counter-clockwise from a to b is positive. From (1,0)
    // to (0,1) the cross product is 1 and the result is +pi/2; exactly opposite vectors give +pi.
    return a.x * b.y - a.y * b.x < 0 ? -angle : angle;
}

// The directional method's starting weight: angles under one radian count as none.
float DirectionalStart(float angle)
{
    // The angle is cut to whole radians: 0.9 gives 1, 2.5 gives 1 - 2/pi = 0.36, and a half turn
    // gives 1 - 3/pi = 0.045, so the start stays above 0 for any result of SignedAngle.
    return 1.0f - std::fabs(std::trunc(angle)) / kPi;
}

// Float value of a parameter, 0 when the layout lacks it: a missing parameter must not leave
// stale weights behind.
float ParameterValue(const BlendTreeInput& input, UInt32 id)
{
    if (id == (UInt32)-1 || input.m_Layout == nullptr || input.m_Values == nullptr)
        return 0;
    const int index = FindValueIndex(input.m_Layout, id);
    if (index < 0)
        return 0;
    // The layout entry holds the position inside the float array, which is a different number from
    // the entry's own index.
    const UInt32 slot = input.m_Layout->m_ValueArray[index].m_Index;
    return slot < input.m_Values->m_FloatCount ? input.m_Values->m_FloatValues[slot] : 0;
}

// Length in clip time of the clip in the given slot, or 0 when the set, the slot or the clip is
// absent, so such a leaf adds nothing to the tree's duration.
float LeafLength(const AnimationSet* set, UInt32 slot)
{
    if (set == nullptr || slot >= set->m_ClipCount || set->m_ClipConstant[slot].m_Clip == nullptr)
        return 0;
    const ClipMuscleConstant& clip = *set->m_ClipConstant[slot].m_Clip;
    return clip.m_StopTime - clip.m_StartTime;
}

// Also copes with a half-built block, because CreateBlendTreeNodeConstant calls it through the
// node's destroy function when an allocation fails midway.
void DestroyBlend2dData(Blend2dDataConstant* data, memory::Allocator& allocator)
{
    if (data == nullptr)
        return;
    memory::DeallocateArray(allocator, data->m_ChildPositionArray);
    memory::DeallocateArray(allocator, data->m_ChildMagnitudeArray);
    memory::DeallocateArray(allocator, data->m_ChildPairVectorArray);
    memory::DeallocateArray(allocator, data->m_ChildPairAvgMagInvArray);
    // The child count is set before the list array is allocated, so the count alone does not prove
    // that the array exists. The inner arrays go first, since their pointers live in the list
    // array.
    for (UInt32 i = 0; i < data->m_ChildNeighborListCount && !data->m_ChildNeighborListArray.IsNull(); ++i)
        memory::DeallocateArray(allocator, data->m_ChildNeighborListArray[i].m_NeighborArray);
    memory::DeallocateArray(allocator, data->m_ChildNeighborListArray);
    allocator.Deallocate(data);
}

// The neighbour mode shared by both freeform methods: the child that limits child i most at this
// point, -1 when some child drives it to 0.
template <class H> int LimitingChild(UInt32 n, UInt32 i, float start, H pairTerm)
{
    int result = -1;
    float minimum = start;
    for (UInt32 j = 0; j < n; ++j)
    {
        if (j == i)
            continue;
        const float h = pairTerm(j);
        if (h <= 0)
            return -1;
        // Strictly less, so the first of several equal children wins, and a child whose term does
        // not drop below the start is not reported. With start 1 and terms 0.6, 0.4, 0.4 the
        // second one is returned; with all terms at 1 the result stays -1.
        if (h < minimum)
            result = (int)j;
        minimum = std::min(minimum, h);
    }
    return result;
}
} // namespace

// Makes a 1D node. Thresholds pair up with childIndices by position and must be in ascending order
// for WeightForIndex to work. Both arrays are copied.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(UInt32 blendEventID, UInt32 childCount,
                                                   const UInt32* childIndices, const float* thresholds,
                                                   memory::Allocator& allocator)
{
    BlendTreeNodeConstant* node = memory::Construct<BlendTreeNodeConstant>(allocator, 4);
    if (node == nullptr)
        return nullptr;
    node->m_BlendType = kBlend1D;
    node->m_BlendEventID = blendEventID;
    node->m_ChildCount = childCount;
    Blend1dDataConstant* data = memory::Construct<Blend1dDataConstant>(allocator, 4);
    // Attached to the node before any check, so the destroy call on a failure path finds the block
    // and frees it.
    node->m_Blend1dData = data;
    if (!CopyArray(allocator, childIndices, childCount, node->m_ChildIndices) || data == nullptr)
    {
        DestroyBlendTreeNodeConstant(node, allocator);
        return nullptr;
    }
    data->m_ChildCount = childCount;
    if (!CopyArray(allocator, thresholds, childCount, data->m_ChildThresholdArray))
    {
        DestroyBlendTreeNodeConstant(node, allocator);
        return nullptr;
    }
    return node;
}

// Makes a 2D node. Every type stores positions; freeform directional adds child magnitudes, and
// both freeform types add the pair tables and neighbour lists.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(UInt32 blendEventID, UInt32 blendEventYID,
                                                   UInt32 blendType, UInt32 childCount,
                                                   const UInt32* childIndices, const Vector2f* positions,
                                                   memory::Allocator& allocator)
{
    BlendTreeNodeConstant* node = memory::Construct<BlendTreeNodeConstant>(allocator, 4);
    if (node == nullptr)
        return nullptr;
    node->m_BlendType = blendType;
    node->m_BlendEventID = blendEventID;
    node->m_BlendEventYID = blendEventYID;
    node->m_ChildCount = childCount;
    Blend2dDataConstant* data = memory::Construct<Blend2dDataConstant>(allocator, 4);
    node->m_Blend2dData = data;
    bool ok = data != nullptr && CopyArray(allocator, childIndices, childCount, node->m_ChildIndices);
    if (ok)
    {
        data->m_ChildCount = childCount;
        ok = CopyArray(allocator, positions, childCount, data->m_ChildPositionArray);
    }
    const bool freeform = blendType == kBlendFreeformDirectional2D || blendType == kBlendFreeformCartesian2D;
    if (ok && blendType == kBlendFreeformDirectional2D)
    {
        data->m_ChildMagnitudeCount = childCount;
        ok = memory::ConstructArray(allocator, childCount, 4, data->m_ChildMagnitudeArray);
    }
    if (ok && freeform)
    {
        // One entry for each ordered pair of children, including a child with itself: 3 children
        // need 9.
        const UInt32 pairs = childCount * childCount;
        data->m_ChildPairVectorCount = pairs;
        data->m_ChildPairAvgMagInvCount = pairs;
        data->m_ChildNeighborListCount = childCount;
        // The precompute step has to come last in this chain because it writes into the three
        // arrays allocated before it and reads the positions copied above.
        ok = memory::ConstructArray(allocator, pairs, 4, data->m_ChildPairVectorArray) &&
             memory::ConstructArray(allocator, pairs, 4, data->m_ChildPairAvgMagInvArray) &&
             memory::ConstructArray(allocator, childCount, 4, data->m_ChildNeighborListArray) &&
             PrecomputeFreeform(blendType, data, allocator);
    }
    if (!ok)
    {
        DestroyBlendTreeNodeConstant(node, allocator);
        return nullptr;
    }
    return node;
}

// Makes a direct node, where each child's weight is read from its own parameter instead of being
// derived from a shared x and y.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(UInt32 childCount, const UInt32* childIndices,
                                                   const UInt32* childBlendEventIDs,
                                                   bool normalizedBlendValues, memory::Allocator& allocator)
{
    BlendTreeNodeConstant* node = memory::Construct<BlendTreeNodeConstant>(allocator, 4);
    if (node == nullptr)
        return nullptr;
    node->m_BlendType = kBlendDirect;
    node->m_ChildCount = childCount;
    BlendDirectDataConstant* data = memory::Construct<BlendDirectDataConstant>(allocator, 4);
    node->m_BlendDirectData = data;
    bool ok = data != nullptr && CopyArray(allocator, childIndices, childCount, node->m_ChildIndices);
    if (ok)
    {
        data->m_ChildBlendEventIDCount = childCount;
        data->m_NormalizedBlendValues = normalizedBlendValues;
        ok = CopyArray(allocator, childBlendEventIDs, childCount, data->m_ChildBlendEventIDArray);
    }
    if (!ok)
    {
        DestroyBlendTreeNodeConstant(node, allocator);
        return nullptr;
    }
    return node;
}

// Makes a leaf. A clip ID other than -1 is what marks a node as a leaf during evaluation, so
// passing -1 here would yield a node that plays nothing.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(UInt32 clipID, float duration, bool mirror,
                                                   float cycleOffset, memory::Allocator& allocator)
{
    BlendTreeNodeConstant* node = memory::Construct<BlendTreeNodeConstant>(allocator, 4);
    if (node == nullptr)
        return nullptr;
    node->m_ClipID = clipID;
    node->m_Duration = duration;
    node->m_Mirror = mirror;
    node->m_CycleOffset = cycleOffset;
    return node;
}

// Frees the node and whichever data blocks it holds, whatever its blend type. Child nodes are left
// alone, since the node knows them only as indices and the tree owns them.
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator)
{
    if (node == nullptr)
        return;
    memory::DeallocateArray(allocator, node->m_ChildIndices);
    if (Blend1dDataConstant* data = node->m_Blend1dData.Get())
    {
        memory::DeallocateArray(allocator, data->m_ChildThresholdArray);
        allocator.Deallocate(data);
    }
    DestroyBlend2dData(node->m_Blend2dData.Get(), allocator);
    if (BlendDirectDataConstant* data = node->m_BlendDirectData.Get())
    {
        memory::DeallocateArray(allocator, data->m_ChildBlendEventIDArray);
        allocator.Deallocate(data);
    }
    allocator.Deallocate(node);
}

// On success the tree takes over the nodes, and DestroyBlendTreeConstant will free them. On
// failure they still belong to the caller, as does the nodes array itself in either case.
BlendTreeConstant* CreateBlendTreeConstant(BlendTreeNodeConstant** nodes, UInt32 nodeCount,
                                           memory::Allocator& allocator)
{
    BlendTreeConstant* tree = memory::Construct<BlendTreeConstant>(allocator, 4);
    if (tree == nullptr)
        return nullptr;
    if (!memory::ConstructArray(allocator, nodeCount, 4, tree->m_NodeArray))
    {
        allocator.Deallocate(tree);
        return nullptr;
    }
    tree->m_NodeCount = nodeCount;
    for (UInt32 i = 0; i < nodeCount; ++i)
        tree->m_NodeArray[i] = nodes[i];
    return tree;
}

// Makes a tree of one unmirrored leaf with duration 1, which EvaluateBlendTree turns into a single
// entry with weight 1 and time scale 1.
BlendTreeConstant* CreateBlendTreeConstant(UInt32 clipID, memory::Allocator& allocator)
{
    BlendTreeNodeConstant* leaf = CreateBlendTreeNodeConstant(clipID, 1.0f, false, 0.0f, allocator);
    if (leaf == nullptr)
        return nullptr;
    BlendTreeConstant* tree = CreateBlendTreeConstant(&leaf, 1, allocator);
    // The failed tree never took the leaf over, so it has to be freed here.
    if (tree == nullptr)
        DestroyBlendTreeNodeConstant(leaf, allocator);
    return tree;
}

// Destroys the nodes before the array that points to them. The nodes must come from the same
// allocator as the tree.
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (tree == nullptr)
        return;
    for (UInt32 i = 0; i < tree->m_NodeCount && !tree->m_NodeArray.IsNull(); ++i)
        DestroyBlendTreeNodeConstant(tree->m_NodeArray[i].Get(), allocator);
    memory::DeallocateArray(allocator, tree->m_NodeArray);
    allocator.Deallocate(tree);
}

// Fills the pair tables, then finds by sampling which children can limit each other, so that
// evaluation checks a short list instead of all children. The arrays in data must already be
// allocated for m_ChildCount children. A false result can leave some neighbour lists built; the
// caller's destroy call frees them.
bool PrecomputeFreeform(UInt32 blendType, Blend2dDataConstant* data, memory::Allocator& allocator)
{
    const UInt32 n = data->m_ChildCount;
    if (n == 0)
        return true;
    const Vector2f* P = data->m_ChildPositionArray.Get();
    Vector2f* V = data->m_ChildPairVectorArray.Get();
    float* K = data->m_ChildPairAvgMagInvArray.Get();
    const bool directional = blendType == kBlendFreeformDirectional2D;
    if (directional)
    {
        float* m = data->m_ChildMagnitudeArray.Get();
        for (UInt32 i = 0; i < n; ++i)
            m[i] = Length(P[i]);
        for (UInt32 i = 0; i < n; ++i)
            for (UInt32 j = 0; j < n; ++j)
            {
                // Pair tables are indexed with i as the column and j as the row: for n = 3, i = 1,
                // j = 2 the entry is 7. The weight functions use the same formula, so the two must
                // change together.
                const UInt32 pair = i + j * n;
                // Two children at the origin have no scale between them.
                K[pair] = m[i] + m[j] > 0 ? 2.0f / (m[i] + m[j]) : 0.0f;
                // The length difference is measured against the average length of the two
                // children, which makes it independent of scale: lengths 1 and 3 give K = 0.5 and
                // y = 1, and so do 10 and 30.
                V[pair].y = (m[j] - m[i]) * K[pair];
                V[pair].x = SignedAngle(P[i], m[i], P[j], m[j]);
            }
    }
    else
    {
        for (UInt32 i = 0; i < n; ++i)
            for (UInt32 j = 0; j < n; ++j)
            {
                const UInt32 pair = i + j * n;
                V[pair] = Vector2f(P[j].x - P[i].x, P[j].y - P[i].y);
                const float squared = Dot(V[pair], V[pair]);
                // Stores the inverse squared distance, so a projection later needs no division.
                // Coincident children, and a child paired with itself, get 0, which makes their
                // term 1 and limits nothing.
                K[pair] = squared > 0 ? 1.0f / squared : 0.0f;
            }
    }

    // Scratch for the neighbour search: the marks, one result and one input vector per child.
    memory::KinetraAllocator temp(kMemTempAlloc);
    // Widened to size_t before multiplying, so the byte count is not computed in 32 bits.
    bool* marks = (bool*)temp.Allocate((size_t)n * n, 1);
    int* neighbours = (int*)temp.Allocate(n * sizeof(int), 4);
    Vector2f* vectors = (Vector2f*)temp.Allocate(n * sizeof(Vector2f), 4);
    float* weights = (float*)temp.Allocate(n * sizeof(float), 4);
    bool ok = marks != nullptr && neighbours != nullptr && vectors != nullptr && weights != nullptr;
    if (ok)
    {
        memset(marks, 0, (size_t)n * n);
        float minX = 10000, minY = 10000, maxX = -10000, maxY = -10000;
        for (UInt32 i = 0; i < n; ++i)
        {
            minX = std::min(minX, P[i].x);
            maxX = std::max(maxX, P[i].x);
            minY = std::min(minY, P[i].y);
            maxY = std::max(maxY, P[i].y);
        }
        // Widens the box of child positions by half its size on each side, so points outside the
        // children are sampled too: x from -1 to 1 becomes -2 to 2.
        const float halfX = (maxX - minX) * 0.5f, halfY = (maxY - minY) * 0.5f;
        minX -= halfX;
        maxX += halfX;
        minY -= halfY;
        maxY += halfY;
        // Samples a grid of 101 by 101 points, borders included. The pair tables must be complete
        // by now, since the weight functions read them. The cost grows with the square of the
        // child count at each point.
        for (int I = 0; I <= 100; ++I)
            for (int J = 0; J <= 100; ++J)
            {
                const float x = (1 - 0.01f * J) * minX + 0.01f * J * maxX;
                const float y = (1 - 0.01f * I) * minY + 0.01f * I * maxY;
                if (directional)
                    GetWeightsFreeformDirectional(*data, weights, neighbours, vectors, x, y, true);
                else
                    GetWeightsFreeformCartesian(*data, weights, neighbours, vectors, x, y, true);
                // A child that is driven to 0 or not limited at this point reports -1 and leaves
                // no mark.
                for (UInt32 i = 0; i < n; ++i)
                    if (neighbours[i] >= 0)
                        marks[i * n + (UInt32)neighbours[i]] = true;
            }
        // Counts the marks first so that each list is allocated at its exact size, then fills it
        // in ascending child order.
        for (UInt32 i = 0; i < n && ok; ++i)
        {
            UInt32 count = 0;
            for (UInt32 j = 0; j < n; ++j)
                count += marks[i * n + j] ? 1 : 0;
            MotionNeighborList& list = data->m_ChildNeighborListArray[i];
            ok = memory::ConstructArray(allocator, count, 4, list.m_NeighborArray);
            if (!ok)
                break;
            // Set only once the array exists, so a failed allocation does not leave a count that
            // promises entries.
            list.m_Count = count;
            UInt32 k = 0;
            for (UInt32 j = 0; j < n; ++j)
                if (marks[i * n + j])
                    list.m_NeighborArray[k++] = j;
        }
    }
    // Reached on success and on failure alike, so the scratch memory is released either way.
    temp.Deallocate(marks);
    temp.Deallocate(neighbours);
    temp.Deallocate(vectors);
    temp.Deallocate(weights);
    return ok;
}

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator)
{
    return memory::Construct<BlendTreeInput>(allocator, alignof(BlendTreeInput));
}

// Frees the input object alone; the layout and values it points to are not released here.
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator)
{
    if (input != nullptr)
        allocator.Deallocate(input);
}

// The capacity is the largest number of clips one evaluation can report. Leaves beyond it are
// dropped by EvaluateBlendTree, and GetMaxBlendCount gives a suitable size for a tree.
BlendTreeOutput* CreateBlendTreeOutput(UInt32 capacity, memory::Allocator& allocator)
{
    BlendTreeOutput* output = memory::Construct<BlendTreeOutput>(allocator, alignof(BlendTreeOutput));
    if (output == nullptr)
        return nullptr;
    if (capacity != 0)
    {
        output->m_OutputBlendArray =
            (BlendInfo*)allocator.Allocate(capacity * sizeof(BlendInfo), alignof(BlendInfo));
        if (output->m_OutputBlendArray == nullptr)
        {
            allocator.Deallocate(output);
            return nullptr;
        }
        // The memory comes raw from the allocator, so each entry is constructed in place before
        // use.
        for (UInt32 i = 0; i < capacity; ++i)
            new (output->m_OutputBlendArray + i) BlendInfo();
    }
    output->m_MaxBlendCount = capacity;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->m_OutputBlendArray != nullptr)
        allocator.Deallocate(output->m_OutputBlendArray);
    allocator.Deallocate(output);
}

// Allocates scratch space for trees of up to nodeCount nodes. The per-child arrays have that size
// too, which is why evaluation skips a node claiming more children than the tree has nodes.
BlendTreeWorkspace* CreateBlendTreeWorkspace(UInt32 nodeCount, memory::Allocator& allocator)
{
    BlendTreeWorkspace* workspace =
        memory::Construct<BlendTreeWorkspace>(allocator, alignof(BlendTreeWorkspace));
    if (workspace == nullptr)
        return nullptr;
    workspace->m_NodeCount = nodeCount;
    if (nodeCount != 0)
    {
        workspace->m_NodeWeightArray = (float*)allocator.Allocate(nodeCount * sizeof(float), 4);
        workspace->m_ChildWeightArray = (float*)allocator.Allocate(nodeCount * sizeof(float), 4);
        workspace->m_ChildNeighborArray = (int*)allocator.Allocate(nodeCount * sizeof(int), 4);
        workspace->m_ChildInputVectorArray = (Vector2f*)allocator.Allocate(nodeCount * sizeof(Vector2f), 4);
        // The destroy function skips null pointers, so a partial set of arrays is cleaned up
        // correctly.
        if (workspace->m_NodeWeightArray == nullptr || workspace->m_ChildWeightArray == nullptr ||
            workspace->m_ChildNeighborArray == nullptr || workspace->m_ChildInputVectorArray == nullptr)
        {
            DestroyBlendTreeWorkspace(workspace, allocator);
            return nullptr;
        }
        memset(workspace->m_NodeWeightArray, 0, nodeCount * sizeof(float));
    }
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (void* array : {(void*)workspace->m_NodeWeightArray, (void*)workspace->m_ChildWeightArray,
                        (void*)workspace->m_ChildNeighborArray, (void*)workspace->m_ChildInputVectorArray})
        if (array != nullptr)
            allocator.Deallocate(array);
    allocator.Deallocate(workspace);
}

// Weight of one child in a piecewise linear blend: 1 at its own threshold, falling to 0 at the
// thresholds on either side. For thresholds 0, 1, 3 and x = 2, the first child gets 0, the second
// (2 - 3) / (1 - 3) = 0.5 and the third (2 - 1) / (3 - 1) = 0.5. Thresholds must ascend.
float WeightForIndex(const float* t, UInt32 count, UInt32 index, float x)
{
    if (x >= t[index])
    {
        if (index + 1 == count)
            return 1;
        if (x > t[index + 1])
            return 0;
        // Equal neighbouring thresholds are a step: at or past them the later child takes over.
        if (t[index + 1] == t[index])
            return 0;
        return (x - t[index + 1]) / (t[index] - t[index + 1]);
    }
    if (index == 0)
        return 1;
    if (x < t[index - 1])
        return 0;
    // Here x lies at or above the previous threshold and below this one, so the two differ and the
    // division is sound.
    return (x - t[index - 1]) / (t[index] - t[index - 1]);
}

void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x)
{
    const UInt32 n = data.m_ChildCount;
    if (n == 0)
        return;
    const float* t = data.m_ChildThresholdArray.Get();
    // Values outside the thresholds hold the end child: with thresholds 0 and 1, x = 5 becomes 1
    // and the weights are 0 and 1.
    x = std::max(t[0], std::min(t[n - 1], x));
    for (UInt32 i = 0; i < n; ++i)
        weights[i] = WeightForIndex(t, n, i, x);
}

// Picks the child closest in angle on each side of the point, expresses the point as a mix of
// those two positions, and gives the remainder to the child at the origin. The unnamed parameters
// only match the signature of the freeform functions.
void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, int*, Vector2f*, float x,
                                 float y, bool)
{
    const UInt32 n = data.m_ChildCount;
    if (n == 0)
        return;
    for (UInt32 i = 0; i < n; ++i)
        weights[i] = 0;
    if (n == 1)
    {
        weights[0] = 1;
        return;
    }
    const Vector2f* P = data.m_ChildPositionArray.Get();
    const Vector2f p(x, y);
    // The origin has no direction to search by: a child placed there takes everything, otherwise
    // all children share equally.
    if (IsZero(p))
    {
        for (UInt32 i = 0; i < n; ++i)
            if (IsZero(P[i]))
            {
                weights[i] = 1;
                return;
            }
        for (UInt32 i = 0; i < n; ++i)
            weights[i] = 1.0f / n;
        return;
    }
    int centre = -1, a = -1, b = -1;
    float bestA = -100000, bestB = -100000;
    for (UInt32 i = 0; i < n; ++i)
    {
        // Has to be tested before the division by length below, which would fail for a child at
        // the origin.
        if (IsZero(P[i]))
        {
            if (centre >= 0)
                return; // two centres: no weights at all
            centre = (int)i;
            continue;
        }
        // Normalising the child makes the dot product rank children by angle alone, however far
        // out they lie. The point's own length scales every candidate equally, so it can stay as
        // it is.
        const float length = Length(P[i]);
        const Vector2f d(P[i].x / length, P[i].y / length);
        const float dot = Dot(d, p);
        const float cross = d.x * p.y - d.y * p.x;
        // A positive cross product means the point lies counter-clockwise of the child. A child
        // exactly in line with the point has 0 and falls into the other group.
        if (cross > 0)
        {
            if (dot > bestA)
            {
                bestA = dot;
                a = (int)i;
            }
        }
        else if (dot > bestB)
        {
            bestB = dot;
            b = (int)i;
        }
    }
    // If one side has no child, the pair is not used and this whole weight goes to the centre, or
    // is spread over all children.
    float wc = 1;
    if (a >= 0 && b >= 0)
    {
        const Vector2f& A = P[a];
        const Vector2f& B = P[b];
        // Solves p = wA * A + wB * B by Cramer's rule. For A = (1,0), B = (0,1) and p = (0.25,0.5)
        // the determinant is 1, so wA = 0.25, wB = 0.5 and 0.25 is left over.
        const float det = A.x * B.y - A.y * B.x;
        float wA = (p.x * B.y - B.x * p.y) / det;
        float wB = (A.x * p.y - p.x * A.y) / det;
        wc = 1 - wA - wB;
        // The point lies beyond the line through A and B. The pair is scaled back to a sum of 1: p
        // = (1,1) in the same setup gives 1 and 1, which become 0.5 and 0.5.
        if (wc < 0)
        {
            const float sum = wA + wB;
            wA /= sum;
            wB /= sum;
            wc = 0;
        }
        else if (wc > 1)
        {
            // Both pair weights come out negative or zero when the gap between the two children
            // exceeds half a turn, so the pair is dropped in favour of the remainder.
            wA = wB = 0;
            wc = 1;
        }
        weights[a] = wA;
        weights[b] = wB;
    }
    // Without a centre child the remainder is shared by all children, the chosen pair included, so
    // the sum stays 1: 0.25 and 0.5 with 0.25 left over become 0.375 and 0.625 for two children.
    if (centre >= 0)
        weights[centre] = wc;
    else
        for (UInt32 i = 0; i < n; ++i)
            weights[i] += wc / n;
}

// How much child j lets child i weigh at the point: 1 when the point is at child i, falling to 0
// at child j. It projects the step from i to the point onto the step from i to j, both measured as
// angle and relative length. For children (1,0) and (0,1) and a point of length 1 at 45 degrees,
// the result is 0.5.
float GetWeightFreeformDirectional(const Blend2dDataConstant& data, const Vector2f* vectors, int i, int j,
                                   const Vector2f& point)
{
    const UInt32 n = data.m_ChildCount;
    const Vector2f* P = data.m_ChildPositionArray.Get();
    const UInt32 pair = (UInt32)i + (UInt32)j * n;
    const Vector2f& V = data.m_ChildPairVectorArray[pair];
    const float K = data.m_ChildPairAvgMagInvArray[pair];
    float X = vectors[i].x, Y = V.x;
    // SignedAngle returns 0 when either vector is zero, so the stored pair angle says nothing if a
    // child sits at the origin. The angle between the other child and the point stands in for it.
    if (IsZero(P[i]))
        Y = vectors[j].x;
    else if (IsZero(P[j]))
        Y = vectors[i].x;
    else if (V.x == 0 || IsZero(point))
        X = V.x;
    const float denominator = Y * Y + V.y * V.y;
    // Two children at one polar position limit nothing.
    if (denominator == 0)
        return 1;
    return 1 - (X * Y + K * vectors[i].y * V.y) / denominator;
}

// Works in two modes. With computeNeighbours set, it writes neighbours and leaves weights alone;
// otherwise it writes weights and relies on the neighbour lists built earlier. The vectors array
// is overwritten in both.
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, int* neighbours,
                                   Vector2f* vectors, float x, float y, bool computeNeighbours)
{
    const UInt32 n = data.m_ChildCount;
    if (n == 0)
        return;
    const Vector2f* P = data.m_ChildPositionArray.Get();
    const float* m = data.m_ChildMagnitudeArray.Get();
    const Vector2f p(x, y);
    const float length = Length(p);
    // Stores each child's angle to the point and the difference in length. All entries must be
    // ready before any pair term is computed, because a term may also read the vector of child j.
    for (UInt32 i = 0; i < n; ++i)
        vectors[i] = Vector2f(SignedAngle(P[i], m[i], p, length), length - m[i]);
    if (computeNeighbours)
    {
        // The lists do not exist yet in this mode, so every other child is tested.
        for (UInt32 i = 0; i < n; ++i)
            neighbours[i] = LimitingChild(
                n, i, DirectionalStart(vectors[i].x),
                [&](UInt32 j) { return GetWeightFreeformDirectional(data, vectors, (int)i, (int)j, p); });
        return;
    }
    float sum = 0;
    for (UInt32 i = 0; i < n; ++i)
    {
        float w = DirectionalStart(vectors[i].x);
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (UInt32 k = 0; k < list.m_Count; ++k)
        {
            const float h =
                GetWeightFreeformDirectional(data, vectors, (int)i, (int)list.m_NeighborArray[k], p);
            // Once one neighbour rules the child out, no other can raise it again, so the rest are
            // skipped.
            if (h <= 0)
            {
                w = 0;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
        sum += w;
    }
    // Scales the weights to a sum of 1. If every child was ruled out, they share equally, whereas
    // the Cartesian method leaves all weights at 0.
    for (UInt32 i = 0; i < n; ++i)
        weights[i] = sum > 0 ? weights[i] * (1.0f / sum) : 1.0f / n;
}

// Same two modes as the directional method, but with plain x and y offsets, so direction from the
// origin plays no part.
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, int* neighbours,
                                 Vector2f* vectors, float x, float y, bool computeNeighbours)
{
    const UInt32 n = data.m_ChildCount;
    if (n == 0)
        return;
    const Vector2f* P = data.m_ChildPositionArray.Get();
    const Vector2f* V = data.m_ChildPairVectorArray.Get();
    const float* K = data.m_ChildPairAvgMagInvArray.Get();
    for (UInt32 i = 0; i < n; ++i)
        vectors[i] = Vector2f(x - P[i].x, y - P[i].y);
    auto term = [&](UInt32 i, UInt32 j)
    {
        const UInt32 pair = i + j * n;
        // One minus the projection onto the line from i to j, as a fraction of its length. For i
        // at (0,0), j at (2,0) and the point (0.5,1) this is 1 - 1 * 0.25 = 0.75; it reaches 0
        // level with j.
        return 1 - Dot(vectors[i], V[pair]) * K[pair];
    };
    if (computeNeighbours)
    {
        for (UInt32 i = 0; i < n; ++i)
            neighbours[i] = LimitingChild(n, i, 1.0f, [&](UInt32 j) { return term(i, j); });
        return;
    }
    float sum = 0;
    for (UInt32 i = 0; i < n; ++i)
    {
        float w = 1;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (UInt32 k = 0; k < list.m_Count; ++k)
        {
            const UInt32 j = list.m_NeighborArray[k];
            if (j == i)
                continue;
            const float h = term(i, j);
            if (h < 0)
            {
                w = 0;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
        sum += w;
    }
    // Guards the division: when the sum is 0 the weights stay 0 and the node passes nothing on.
    if (sum > 0)
        for (UInt32 i = 0; i < n; ++i)
            weights[i] *= 1.0f / sum;
}

// Only clears the weights, because EvaluateBlendTree fills direct nodes from the parameters
// itself. At least one element is written even when there are no IDs, so the array must not be
// empty.
void GetWeightsDirect(const BlendDirectDataConstant& data, float* weights)
{
    const UInt32 count = std::max<UInt32>(data.m_ChildBlendEventIDCount, 1);
    for (UInt32 i = 0; i < count; ++i)
        weights[i] = 0;
}

// Chooses the weight function by blend type. The data block that belongs to the type must be
// present, as it is dereferenced unchecked, and an unrecognised type leaves weights untouched.
void GetWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x,
                float y)
{
    int* neighbours = workspace.m_ChildNeighborArray;
    Vector2f* vectors = workspace.m_ChildInputVectorArray;
    switch (node.m_BlendType)
    {
    case kBlend1D:
        GetWeights1d(*node.m_Blend1dData, weights, x);
        break;
    case kBlendSimpleDirectional2D:
        GetWeightsSimpleDirectional(*node.m_Blend2dData, weights, neighbours, vectors, x, y, false);
        break;
    case kBlendFreeformDirectional2D:
        GetWeightsFreeformDirectional(*node.m_Blend2dData, weights, neighbours, vectors, x, y, false);
        break;
    case kBlendFreeformCartesian2D:
        GetWeightsFreeformCartesian(*node.m_Blend2dData, weights, neighbours, vectors, x, y, false);
        break;
    case kBlendDirect:
        GetWeightsDirect(*node.m_BlendDirectData, weights);
        break;
    default:
        break;
    }
}

// Spreads a weight of 1 from the root down to the leaves in a single pass, writes one entry per
// leaf with positive weight, and computes the blended duration. The workspace must have been
// created for at least as many nodes as the tree has.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const AnimationSet* animationSet, UInt32 leafOffset)
{
    // An ID of -1 marks an unused entry, so results of an earlier evaluation cannot linger behind
    // the new ones.
    for (UInt32 i = 0; i < output.m_MaxBlendCount; ++i)
        output.m_OutputBlendArray[i].m_ID = (UInt32)-1;
    output.m_Duration = 0;
    const UInt32 nodeCount = tree.m_NodeCount;
    // Nothing can be evaluated, so no clip is reported, and the duration is 1 rather than 0.
    if (nodeCount == 0 || workspace.m_NodeCount < nodeCount)
    {
        output.m_Duration = 1;
        return;
    }
    float* nodeWeights = workspace.m_NodeWeightArray;
    // Nodes that no parent reaches keep weight 0 and therefore produce no entry.
    for (UInt32 i = 0; i < nodeCount; ++i)
        nodeWeights[i] = 0;
    nodeWeights[0] = 1;

    UInt32 leaf = 0, entries = 0;
    float sum = 0;
    for (UInt32 i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        const float w = nodeWeights[i];
        if (node.m_ClipID != (UInt32)-1)
        {
            if (w > 0 && entries < output.m_MaxBlendCount)
            {
                BlendInfo& entry = output.m_OutputBlendArray[entries++];
                entry.m_Weight = w;
                entry.m_ID = node.m_ClipID;
                // A duration factor of 2 plays at half speed; a factor of 0 falls back to normal
                // speed instead of dividing by zero.
                entry.m_TimeScale = node.m_Duration != 0 ? 1.0f / node.m_Duration : 1.0f;
                entry.m_Mirror = node.m_Mirror;
                entry.m_CycleOffset = node.m_CycleOffset;
                // Adds the weighted length, made positive so that a negative factor still counts
                // as time: 2 seconds at weight 0.25 and 1 second at 0.75 give 1.25.
                output.m_Duration +=
                    std::fabs(LeafLength(animationSet, leafOffset + leaf) * node.m_Duration) * w;
                sum += w;
            }
            // Counted for silent and dropped leaves as well, since it selects the clip slot in the
            // animation set. The order matches FillLeafIDArray.
            ++leaf;
            continue;
        }
        const UInt32 children = node.m_ChildCount;
        // More children than nodes would overrun the workspace arrays, which are sized by node
        // count.
        if (children == 0 || children > nodeCount)
            continue;
        float* childWeights = workspace.m_ChildWeightArray;
        if (node.m_BlendType == kBlendDirect)
        {
            const BlendDirectDataConstant& data = *node.m_BlendDirectData;
            float total = 0;
            for (UInt32 l = 0; l < children; ++l)
            {
                childWeights[l] = l < data.m_ChildBlendEventIDCount
                                      ? ParameterValue(input, data.m_ChildBlendEventIDArray[l])
                                      : 0.0f;
                total += childWeights[l];
            }
            // Normalising only scales down: 1.5 and 0.5 become 0.75 and 0.25, while 0.2 and 0.3
            // stay as they are.
            if (data.m_NormalizedBlendValues && total > 1)
                for (UInt32 l = 0; l < children; ++l)
                    childWeights[l] /= total;
        }
        else
        {
            const float x = ParameterValue(input, node.m_BlendEventID);
            const float y = ParameterValue(input, node.m_BlendEventYID);
            GetWeights(node, workspace, childWeights, x, y);
        }
        for (UInt32 l = 0; l < children; ++l)
        {
            const UInt32 child = node.m_ChildIndices[l];
            // Only later nodes accept weight, because an earlier one has already been visited. The
            // weight is assigned, not added, so a node listed twice keeps the last value.
            if (child > i && child < nodeCount)
                nodeWeights[child] = childWeights[l] * w;
        }
    }
    // With no active leaf the duration is 1. A partial sum is scaled up to a true average: a 2
    // second clip at weight 0.5 adds 1, and 1 / 0.5 restores 2. Sums above 1 are left undivided.
    if (sum == 0)
        output.m_Duration = 1;
    else if (sum < 1)
        output.m_Duration /= sum;
}

UInt32 GetLeafCount(const BlendTreeConstant& tree)
{
    UInt32 count = 0;
    for (UInt32 i = 0; i < tree.m_NodeCount; ++i)
        count += tree.m_NodeArray[i]->m_ClipID != (UInt32)-1 ? 1 : 0;
    return count;
}

// Writes clip IDs in node order, repeated ones included. The ids array must have room for
// GetLeafCount entries.
void FillLeafIDArray(const BlendTreeConstant& tree, UInt32* ids)
{
    UInt32 k = 0;
    for (UInt32 i = 0; i < tree.m_NodeCount; ++i)
        if (tree.m_NodeArray[i]->m_ClipID != (UInt32)-1)
            ids[k++] = tree.m_NodeArray[i]->m_ClipID;
}

// Upper limit on the leaves below a node that can carry weight together. A 1D node blends at most
// two adjacent children, so its best neighbouring pair counts; for other types all children are
// added up. Child counts 1, 3, 2 give max(1, 4, 5) = 5 for 1D and 6 otherwise.
UInt32 GetMaxBlendCount(const BlendTreeConstant& tree, UInt32 nodeIndex)
{
    if (nodeIndex >= tree.m_NodeCount)
        return 0;
    const BlendTreeNodeConstant& node = *tree.m_NodeArray[nodeIndex];
    UInt32 counts[2] = {0, 0}; // the previous child's count, the best so far (1D)
    UInt32 total = node.m_ClipID != (UInt32)-1 ? 1 : 0;
    for (UInt32 l = 0; l < node.m_ChildCount; ++l)
    {
        const UInt32 child = node.m_ChildIndices[l];
        // Children come after their parent; anything else would recurse for ever.
        const UInt32 count = child > nodeIndex ? GetMaxBlendCount(tree, child) : 0;
        if (node.m_BlendType == kBlend1D && node.m_ClipID == (UInt32)-1)
        {
            // The first child stands alone, so a 1D node with one child reports that child's
            // count.
            counts[1] = std::max(counts[1], l == 0 ? count : counts[0] + count);
            counts[0] = count;
        }
        else
            total += count;
    }
    return node.m_BlendType == kBlend1D && node.m_ClipID == (UInt32)-1 && node.m_ChildCount != 0 ? counts[1]
                                                                                                 : total;
}

UInt32 GetMaxBlendCount(const BlendTreeConstant& tree)
{
    return tree.m_NodeCount != 0 ? GetMaxBlendCount(tree, 0) : 0;
}

namespace
{
// Skips the ID -1, which means no parameter, and keeps the order of first appearance.
void AddUnique(std::vector<int>& ids, UInt32 id)
{
    if (id != (UInt32)-1 && std::find(ids.begin(), ids.end(), (int)id) == ids.end())
        ids.push_back((int)id);
}

void CollectBlendValues(const BlendTreeConstant& tree, UInt32 nodeIndex, std::vector<int>& ids)
{
    const BlendTreeNodeConstant& node = *tree.m_NodeArray[nodeIndex];
    if (node.m_ChildCount == 0)
        return;
    if (node.m_BlendType == kBlendDirect)
    {
        const BlendDirectDataConstant& data = *node.m_BlendDirectData;
        for (UInt32 l = 0; l < data.m_ChildBlendEventIDCount; ++l)
            AddUnique(ids, data.m_ChildBlendEventIDArray[l]);
        return;
    }
    AddUnique(ids, node.m_BlendEventID);
    // A 1D node is driven by x alone, so its second ID is not reported.
    if (node.m_BlendType != kBlend1D)
        AddUnique(ids, node.m_BlendEventYID);
    for (UInt32 l = 0; l < node.m_ChildCount; ++l)
    {
        const UInt32 child = node.m_ChildIndices[l];
        // Requiring a larger index rules out endless recursion and reads past the node array.
        if (child > nodeIndex && child < tree.m_NodeCount)
            CollectBlendValues(tree, child, ids);
    }
}
} // namespace

// Appends the parameter IDs to ids without clearing it; values already there also count as
// duplicates. An empty tree leaves it unchanged.
void GetAllBlendValue(const BlendTreeConstant& tree, std::vector<int>& ids)
{
    if (tree.m_NodeCount != 0)
        CollectBlendValues(tree, 0, ids);
}
} // namespace animation
} // namespace kinetra
