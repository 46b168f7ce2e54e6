#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Color.h"
#include "Runtime/UI/CanvasBatching.h"

class Texture;
class Transform;

namespace UI
{
class Canvas;

// Puts one element (a run of quads) on its canvas: owns the vertices, colour, material, texture
// and mask flag, and keeps the instructions that stand for it in the canvas's store in step.
// Setters only mark parts dirty and register with the canvas manager; the canvas synchronises its
// dirty renderers just before it draws. Main thread only.
class CanvasRenderer : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(CanvasRenderer, Orvex::Component, 222)
    CanvasRenderer(MemLabelId label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void MainThreadCleanup() override;
    // Stored as the component part alone: everything else is run-time state.
    void ThreadedCleanup() {}

    // Dirty bits: which instruction fields the next synchronisation refreshes.
    enum
    {
        kSyncWorldRect = 0x001,
        kSyncTransform = 0x002,
        kSyncBounds = 0x004,
        kSyncMaterial = 0x008,
        kSyncMaskMode = 0x010,
        kSyncVertexPtr = 0x020,
        kSyncColor = 0x040,
        kSyncInheritedAlpha = 0x080,
        kSyncDepth = 0x100,
        kSyncEvenIfInactive = 0x200, // no field: lets an inactive renderer synchronise
    };
    // Which handles an operation addresses.
    enum SyncFlag
    {
        kSyncPlainOrMask = 1,
        kSyncUnmask = 2,
    };

    // Copies count vertices (reallocating only when the count changes); null only with count 0.
    void SetVertices(const UIVertex* vertices, int count);
    int GetVertexCount() const { return m_VertexCount; }
    const UIVertex* GetVertices() const { return m_Vertices; }
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    // Either may be null. A new material gets a stencil-writing and a stencil-clearing copy.
    void SetMaterial(Orvex::Material* material, Texture* texture);
    Orvex::Material* GetMaterial() const;
    int GetMaterialID() const { return m_MaterialID; }
    int GetMaskMaterialID() const { return m_MaskMaterialID; }
    int GetUnmaskMaterialID() const { return m_UnmaskMaterialID; }
    int GetTextureID() const { return m_TextureID; }
    void SetIsMask(bool isMask);
    bool GetIsMask() const { return m_IsMask; }
    void Clear();
    void DirtySyncTypeFlag(int bits);
    int GetDirtyBits() const { return m_DirtyBits; }

    // Attaches the handle maskMode selects to canvas's store, when canvas is the renderer's own;
    // returns the renderer's canvas.
    Canvas* AttachToCanvas(Canvas* canvas, int maskMode);
    void SyncDirtyElements();
    SyncFlag GetSyncFlag() const;
    // The renderer's canvas while it lives; null otherwise.
    Canvas* GetCanvas() const;
    // -1 while detached.
    int GetRelativeDepth() const;
    int GetAbsoluteDepth() const;
    const CanvasHandle& GetHandle() const { return m_Handle; }
    const CanvasHandle& GetUnmaskHandle() const { return m_UnmaskHandle; }

    // Single-field steps of SyncDirtyElements for the handles named.
    void SyncDepth(int flags);
    void SyncTransform(int flags);
    void SyncVertexPtr(int flags);
    void SyncBounds(int flags);
    void SyncWorldRect(int flags);
    void SyncMaskMode(int flags);
    void SyncColor(int flags);
    void SyncInheritedAlpha(int flags);
    void SyncMaterial(int flags);

    void OnTransformChanged(int bits);
    void OnCanvasGroupChanged() { DirtySyncTypeFlag(kSyncInheritedAlpha); }

    static void InitializeClass();
    static void CleanupClass() {}

  private:
    void FreeVertices();
    Canvas* FindCanvas() const;
    void SetCanvas(Canvas* canvas);
    // Sets the rebuild flag of canvas and of its parents up to the first with instructions.
    void FlagRebuildUpwards(Canvas* canvas);
    template <class F> void ForEachHandle(int flags, F f);

    ColorRGBAf m_Color;
    UIVertex* m_Vertices; // owned, 16-byte aligned
    int m_VertexCount;
    // The vertex positions' range, taken while SetVertices has them in cache: the bounds step of a
    // synchronisation then reads no vertex (they are in memory of their own, one block a renderer).
    // Right only while every write to m_Vertices goes through SetVertices (FreeVertices resets it).
    MinMaxAABB m_VertexBounds;
    int m_MaterialID;
    int m_MaskMaterialID;   // owned stencil-writing copy
    int m_UnmaskMaterialID; // owned stencil-clearing copy
    int m_TextureID;
    UInt16 m_DirtyBits;
    bool m_IsMask;
    mutable bool m_CanvasFoundAlive;
    friend class CanvasManager;
    Canvas* m_DirtyIn; // the canvas whose dirty list holds this renderer; null when none
    Canvas* m_Canvas;  // nearest canvas on this game object or above
    int m_CanvasID;    // its instance ID, to tell whether it still lives
    // Canvas::GetDestroyedCount() when m_Canvas was last found alive (if m_CanvasFoundAlive). Both
    // sit in padding: the object keeps its size and its fields their cache lines.
    mutable UInt32 m_CanvasCheckedAt;
    CanvasHandle m_Handle;       // plain (0) or mask (1) instruction
    CanvasHandle m_UnmaskHandle; // unmask (2) instruction, masks only
};

// The product of the enabled canvas-group alphas from `from` up to `stop` (exclusive; null walks
// to the root), stopping at a group that ignores its parents; times factor unless stopped early.
float CalculateNestedAlpha(Transform* from, Transform* stop, float factor);
} // namespace UI
