#pragma once

// The canvas instruction store and the batcher that turns it into shared meshes. Each canvas keeps
// one draw instruction per renderer attachment (and one placeholder per nested canvas); the batcher
// gives every instruction a depth from the overlap of screen rectangles, sorts, groups equal
// neighbours into runs and writes the runs as the sub-meshes of "BatchedMesh" meshes of at most
// 65535 vertices. Materials and textures are held by instance ID and resolved when needed, so a
// destroyed asset is skipped rather than left dangling. Main thread only.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/TextRendering/UIVertex.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <map>

class Mesh;
class MaterialPropertyBlock;
namespace Orvex
{
class Material;
}

namespace UI
{
enum MaskMode
{
    kMaskModeNone = 0,
    kMaskModeMask = 1,
    kMaskModeUnmask = 2,
};

// Vertices per mesh: 16-bit indices.
const int kMaxBatchVertices = 65535;

struct UIInstruction
{
    int materialID = 0;     // instance ID; 0 = none
    int textureID = 0;      // bound as "_MainTex"; 0 = none
    int hierarchyIndex = 0; // the owner's plain or mask instruction index; the last sort key
    Matrix4x4f transform;   // renderer-local to root-canvas-local
    MinMaxAABB localBounds; // of the vertex positions, renderer space; empty without vertices
    Rectf canvasRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f); // localBounds through transform, x/y only
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    float inheritedAlpha = 1.0f;        // product of the canvas-group alphas up to the canvas
    const UIVertex* vertices = nullptr; // the renderer's own array, not owned
    int vertexCount = 0;
    int maskMode = kMaskModeNone;
    bool nestedCanvas = false; // a placeholder standing for a nested canvas
};

struct CanvasData;

// A renderer's link to one instruction of a store. Detached: null, -1, -1, -1.
struct CanvasHandle
{
    CanvasData* canvasData = nullptr;
    int instructionIndex = -1;
    int handleIndex = -1; // slot in the store's handle list
    int eventIndex = -1;  // absolute depth across the canvas tree
    bool IsAttached() const { return canvasData != nullptr; }
    void Detach() { *this = CanvasHandle(); }
};

struct CanvasData
{
    Matrix4x4f rootWorldToLocal = Matrix4x4f::identity;
    dynamic_array<CanvasHandle*> handles; // attachment order; null where a handle left
    dynamic_array<UIInstruction> instructions;
    bool dataChanged = false; // contents changed: regenerate the meshes
    bool rebuild = false;     // set or order of renderers changed: rebuild the store

    CanvasData()
        : handles(kMemDynamicArray)
        , instructions(kMemDynamicArray)
    {
    }
    CanvasData(const CanvasData&) = delete;
    CanvasData& operator=(const CanvasData&) = delete;
};

struct DepthSortEntry
{
    int depth; // -1 = not drawable
    int instructionIndex;
    int hierarchyIndex;
    int materialID;
    int textureID;
};

// One run of the sorted instructions: drawable ones of one material and texture, or one nested
// canvas slot (no vertices, one instruction).
struct BatchInstructions
{
    int vertexCount;
    const UIInstruction* first;
    int instructionCount;
    bool drawable;
};

// One generated mesh with, per sub-mesh, its material, texture block and nested-canvas flag.
struct BatchOutput
{
    dynamic_array<PPtr<Orvex::Material>> materials;       // 0 at nested-canvas slots
    dynamic_array<MaterialPropertyBlock*> propertyBlocks; // owned; null without a live texture
    Mesh* mesh = nullptr;                                 // owned
    dynamic_array<UInt8> nestedCanvas;                    // 1: the slot draws the next nested canvas

    BatchOutput()
        : materials(kMemDynamicArray)
        , propertyBlocks(kMemDynamicArray)
        , nestedCanvas(kMemDynamicArray)
    {
    }
    // The mesh's bounds; the zero box without a mesh.
    AABB GetMeshBounds() const;
};
typedef std::map<unsigned, BatchOutput> BatchOutputs;

// Store maintenance. Adding appends a default instruction and the handle, setting both flags;
// removing detaches the handle (the instruction stays until the next rebuild).
void AddCanvasRendererToCanvas(CanvasHandle& handle, CanvasData& data);
void RemoveCanvasRendererFromCanvas(CanvasHandle& handle, CanvasData& data);
// Detaches every handle still attached to this store; clearing keeps the memory.
void ClearCanvasData(CanvasData& data);
void DestroyCanvasData(CanvasData& data);

bool IsUIInstructionValid(const UIInstruction& instruction);
// The depth pass and the sort of its entries into batching order; entries holds count. True when
// the store is already in that order with every instruction drawable, so the store itself is the
// sorted sequence; otherwise GatherForBatching copies the drawable ones out in order.
bool SortForBatching(const UIInstruction* instructions, int count, DepthSortEntry* entries);
// Writes the drawable instructions to out in the sorted entries' order and returns how many; out
// holds count.
int GatherForBatching(const UIInstruction* instructions, int count, const DepthSortEntry* entries,
                      UIInstruction* out);
void PrepareDepthEntries(const UIInstruction* instructions, int count, DepthSortEntry* entries);
void PrepareBatches(const UIInstruction* first, const UIInstruction* last,
                    dynamic_array<BatchInstructions>& runs);
const UIInstruction* PrepareBatchData(const UIInstruction* first, const UIInstruction* last,
                                      BatchInstructions& run);
// Regenerates every mesh of a canvas; count 0 (alpha 0 or less) leaves entry 0 empty.
void CreateBatchOutput(const UIInstruction* instructions, int count, float canvasAlpha,
                       BatchOutputs& outputs);
void GenerateInternalBatch(const BatchInstructions* runs, BatchOutput& output, int runCount,
                           float canvasAlpha);
// Destroys every output's mesh and property blocks; the entries stay.
void DestroyBatchOutput(BatchOutputs& outputs);

// Whether two rectangles overlap, edges included.
bool CanvasRectsOverlap(const Rectf& a, const Rectf& b);
// The x/y extent of a box through an affine transform, as (x, y, width, height).
Rectf TransformedCanvasRect(const MinMaxAABB& bounds, const Matrix4x4f& transform);
} // namespace UI
