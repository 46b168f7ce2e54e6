/*
 * Holds one UI element's vertices, colour, material and mask state, and copies changes into the
 * drawing instructions its canvas keeps for it. Setters store the new value, mark bits through
 * DirtySyncTypeFlag and queue the renderer with the canvas manager; SyncDirtyElements later runs
 * the marked steps, which write to the instructions through ForEachHandle. A mask can have a
 * second instruction, reached by m_UnmaskHandle, that clears its stencil bit again. Changes in the
 * hierarchy set the store's rebuild flag instead, and AttachToCanvas binds a handle and marks
 * every field. Instructions borrow the vertex pointer, so they must be refreshed or detached when
 * the array is replaced.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/UIUtility.h"

#include <cmath>
#include <cstring>

namespace UI
{
namespace
{
// Covers the nine field bits from 0x001 to 0x100. kSyncEvenIfInactive (0x200) stays out, so
// attaching does not by itself let an inactive renderer synchronise.
const int kAllSyncBits = 0x1ff;
// These three go together: new vertices change the local bounds, and the canvas rectangle is
// computed from those bounds.
const int kVertexBits =
    CanvasRenderer::kSyncVertexPtr | CanvasRenderer::kSyncBounds | CanvasRenderer::kSyncWorldRect;
// Everything a moved renderer refreshes.
const int kMovedBits = 0x193;
const int kMaskHideFlags = 61;

// The receiver is a Component pointer passed as void*, so it is cast back to Component before the
// step down to CanvasRenderer. The message must carry an int, which InitializeClass registers it
// with.
void RendererTransformChangedHandler(void* receiver, int, MessageData& data)
{
    static_cast<CanvasRenderer*>(static_cast<Orvex::Component*>(receiver))
        ->OnTransformChanged(data.GetData<int>());
}

void CanvasGroupChangedHandler(void* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(static_cast<Orvex::Component*>(receiver))->OnCanvasGroupChanged();
}

Glintwork::FastPropertyName PropertyName(const char* name)
{
    Glintwork::FastPropertyName property;
    property.Init(name);
    return property;
}

// The stencil copies a mask draws with: one writes the mask's bit, one clears it again.
int MakeStencilCopy(Orvex::Material& source, bool unmask)
{
    const Glintwork::FastPropertyName stencil = PropertyName("_Stencil");
    const Glintwork::FastPropertyName stencilOp = PropertyName("_StencilOp");
    const Glintwork::FastPropertyName readMask = PropertyName("_StencilReadMask");
    const Glintwork::FastPropertyName writeMask = PropertyName("_StencilWriteMask");
    const Glintwork::FastPropertyName colorMask = PropertyName("_ColorMask");
    const bool hasStencil = source.HasProperty(stencil);
    const int s = hasStencil ? (int)source.GetFloat(stencil) : 0;
    // A source reference of 1 gives bit 2 and, below, a new reference of 3; a reference of 0 gives
    // bit 1 and reference 1. The remainder keeps the shift below the width of an unsigned.
    const int bit = (int)(1u << ((unsigned)s % 32u));
    Orvex::Material* copy = Orvex::Material::CreateMaterial(source, kMaskHideFlags);
    // 0 is also what the ID fields hold when there is no copy.
    if (copy == nullptr)
        return 0;
    if (!unmask)
    {
        if (copy->HasProperty(stencilOp))
            copy->SetFloat(stencilOp, 2.0f);
        // The mask copy reads only the bits the source already required. With a source reference
        // of 1 the new reference 3 is compared under mask 1, so the mask's own bit, not yet
        // written, plays no part.
        if (hasStencil && copy->HasProperty(readMask))
            copy->SetFloat(readMask, (float)s);
    }
    else
    {
        copy->SetFloat(stencilOp, 1.0f);
        copy->SetFloat(colorMask, 0.0f);
        // The unmask copy also reads the mask's own bit: for a source reference of 1 the read mask
        // is 3.
        if (hasStencil && copy->HasProperty(readMask))
            copy->SetFloat(readMask, (float)(bit | s));
    }
    // Writes are confined to the mask's own bit, so the bits of enclosing masks survive both
    // copies.
    if (hasStencil && copy->HasProperty(writeMask))
        copy->SetFloat(writeMask, (float)bit);
    if (hasStencil)
        copy->SetFloat(stencil, (float)(bit | s));
    return copy->GetInstanceID();
}

void DestroyMaterialByID(int instanceID)
{
    // An ID that no longer resolves is passed over, so a copy destroyed elsewhere does no harm
    // here.
    if (Orvex::Material* material = ResolveObjectByID<Orvex::Material>(instanceID))
        DestroyObjectHighLevel(material);
}
} // namespace

float CalculateNestedAlpha(Transform* from, Transform* stop, float factor)
{
    float alpha = 1.0f;
    for (Transform* t = from; t != nullptr && t != stop; t = t->GetParent())
    {
        Orvex::GameObject* gameObject = t->GetGameObjectPtr();
        CanvasGroup* group = gameObject != nullptr ? gameObject->QueryComponent<CanvasGroup>() : nullptr;
        // A disabled group neither scales the alpha nor ends the walk, even if it is set to ignore
        // its parents.
        if (group == nullptr || !group->GetEnabled())
            continue;
        alpha *= group->GetAlpha();
        if (group->GetIgnoreParentGroups())
            return alpha;
    }
    return alpha * factor;
}

// Starts white, empty and without a canvas. The canvas is looked for later, on waking, on
// attaching or when the transform reports a change that calls for a new search.
CanvasRenderer::CanvasRenderer(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Color(1.0f, 1.0f, 1.0f, 1.0f)
    , m_Vertices(nullptr)
    , m_VertexCount(0)
    , m_MaterialID(0)
    , m_MaskMaterialID(0)
    , m_UnmaskMaterialID(0)
    , m_TextureID(0)
    , m_DirtyBits(0)
    , m_IsMask(false)
    , m_CanvasFoundAlive(false)
    , m_DirtyIn(nullptr)
    , m_Canvas(nullptr)
    , m_CanvasID(0)
    , m_CanvasCheckedAt(0)
{
}

// Only the vertex array is released here. Handles, stencil copies and the place in the dirty list
// are given up earlier, in MainThreadCleanup.
CanvasRenderer::~CanvasRenderer()
{
    FreeVertices();
}

void CanvasRenderer::FreeVertices()
{
    if (m_Vertices != nullptr)
        ORVEX_FREE(GetMemoryLabel(), m_Vertices);
    m_Vertices = nullptr;
    m_VertexCount = 0;
    // The bounds are reset with the array, so a later bounds step cannot pass on the range of
    // vertices that are gone.
    m_VertexBounds.Init();
}

// Bits add up until a synchronisation clears them, and they are kept even when there is no canvas
// or manager to queue with. Repeated calls are cheap, as AddDirtyRenderer ignores a renderer
// already queued for that canvas.
void CanvasRenderer::DirtySyncTypeFlag(int bits)
{
    m_DirtyBits = (UInt16)(m_DirtyBits | bits);
    if (Canvas* canvas = GetCanvas())
        if (CanvasManager* manager = GetCanvasManager())
            manager->AddDirtyRenderer(canvas, this);
}

void CanvasRenderer::SetVertices(const UIVertex* vertices, int count)
{
    if (count < 0)
        count = 0;
    // An equal count reuses the block, so the pointer held by the instructions stays valid. A
    // different count replaces the block, which is why kSyncVertexPtr must be flagged afterwards.
    if (count != m_VertexCount)
    {
        FreeVertices();
        if (count > 0)
        {
            m_Vertices = static_cast<UIVertex*>(
                ORVEX_MALLOC_ALIGNED(GetMemoryLabel(), (size_t)count * sizeof(UIVertex), 16));
            // A failed allocation leaves the count at 0, so nothing is copied or measured, and the
            // next call with a positive count tries again.
            m_VertexCount = m_Vertices != nullptr ? count : 0;
        }
    }
    if (m_Vertices != nullptr && vertices != nullptr)
        memcpy(static_cast<void*>(m_Vertices), vertices, (size_t)m_VertexCount * sizeof(UIVertex));
    // Nothing else writes the array, so this is the range a synchronisation would find. Read from
    // the caller's copy: the renderer's own lines are still on their way from memory.
    const UIVertex* source = vertices != nullptr ? vertices : m_Vertices;
    m_VertexBounds.Init();
    for (int i = 0; i < m_VertexCount; ++i)
        m_VertexBounds.Encapsulate(source[i].position);
    DirtySyncTypeFlag(kVertexBits);
}

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    // Exact comparison; a NaN component always counts as a change.
    if (color.r == m_Color.r && color.g == m_Color.g && color.b == m_Color.b && color.a == m_Color.a)
        return;
    m_Color = color;
    DirtySyncTypeFlag(kSyncColor);
}

void CanvasRenderer::SetMaterial(Orvex::Material* material, Texture* texture)
{
    const int oldMaterial = m_MaterialID;
    m_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
    // The copies depend on the material alone, so a change of texture leaves them as they are. The
    // old pair is destroyed before its IDs are overwritten, since nothing else here remembers
    // them.
    if (m_MaterialID != oldMaterial)
    {
        DestroyMaterialByID(m_MaskMaterialID);
        DestroyMaterialByID(m_UnmaskMaterialID);
        m_MaskMaterialID = m_UnmaskMaterialID = 0;
        if (material != nullptr)
        {
            m_MaskMaterialID = MakeStencilCopy(*material, false);
            m_UnmaskMaterialID = MakeStencilCopy(*material, true);
        }
    }
    const int oldTexture = m_TextureID;
    m_TextureID = texture != nullptr ? texture->GetInstanceID() : 0;
    if (m_MaterialID != oldMaterial || m_TextureID != oldTexture)
        DirtySyncTypeFlag(kSyncMaterial);
}

Orvex::Material* CanvasRenderer::GetMaterial() const
{
    return ResolveObjectByID<Orvex::Material>(m_MaterialID);
}

void CanvasRenderer::SetIsMask(bool isMask)
{
    if (isMask == m_IsMask)
        return;
    m_IsMask = isMask;
    // The mask order lives in the store, so an attached renderer has it rebuilt.
    if (m_Handle.IsAttached())
        m_Handle.canvasData->rebuild = true;
    else
        DirtySyncTypeFlag(kMovedBits);
}

void CanvasRenderer::Clear()
{
    if (m_VertexCount != 0)
        FreeVertices();
    // Flagged even when there were no vertices, so the instructions are told of the empty state in
    // either case.
    DirtySyncTypeFlag(kVertexBits);
    if (!(m_Color.r == 1.0f && m_Color.g == 1.0f && m_Color.b == 1.0f && m_Color.a == 1.0f))
    {
        m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        DirtySyncTypeFlag(kSyncColor);
    }
    // Passing null also destroys the two stencil copies.
    SetMaterial(nullptr, nullptr);
    // Without this bit an inactive renderer would keep its old vertices and material in the store,
    // since SyncDirtyElements turns inactive objects away. It is cleared with the others once a
    // synchronisation completes.
    DirtySyncTypeFlag(kSyncEvenIfInactive);
}

// The ID is stored beside the pointer so that GetCanvas can tell whether the canvas still lives.
// Resetting the flag makes the next GetCanvas look it up once.
void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    m_Canvas = canvas;
    m_CanvasID = canvas != nullptr ? canvas->GetInstanceID() : 0;
    m_CanvasFoundAlive = false;
}

Canvas* CanvasRenderer::GetCanvas() const
{
    // The canvas may have been destroyed since it was found; no canvas has been while the count
    // stands where it stood when this one was last found alive.
    if (m_Canvas == nullptr)
        return nullptr;
    const UInt32 destroyed = Canvas::GetDestroyedCount();
    if (m_CanvasFoundAlive && m_CanvasCheckedAt == destroyed)
        return m_Canvas;
    // The stored pointer is only compared, not followed, until the ID lookup confirms it. If the
    // count was 7 at the last check and another canvas has died since, one lookup runs and the
    // answer then holds for count 8.
    if (Object::IDToPointer(m_CanvasID) != m_Canvas)
        return nullptr;
    m_CanvasFoundAlive = true;
    m_CanvasCheckedAt = destroyed;
    return m_Canvas;
}

Canvas* CanvasRenderer::FindCanvas() const
{
    return FindCanvasAbove(TransformOf(*this));
}

// Searches for the canvas afresh, so a renderer that has moved is not bound to a store it no
// longer belongs to. On a mismatch nothing is attached, and the returned canvas tells the caller
// where the renderer belongs.
Canvas* CanvasRenderer::AttachToCanvas(Canvas* canvas, int maskMode)
{
    SetCanvas(FindCanvas());
    if (m_Canvas != nullptr && m_Canvas == canvas)
    {
        CanvasHandle& handle = maskMode == kMaskModeUnmask ? m_UnmaskHandle : m_Handle;
        AddCanvasRendererToCanvas(handle, canvas->GetCanvasData());
        // The newly bound instruction has yet to receive this renderer's values, so every field is
        // marked.
        DirtySyncTypeFlag(kAllSyncBits);
    }
    return m_Canvas;
}

// With both handles attached the result is 3, a combination rather than a named enumerator; 0
// means detached, and SyncDirtyElements then stops.
CanvasRenderer::SyncFlag CanvasRenderer::GetSyncFlag() const
{
    return (SyncFlag)((m_Handle.IsAttached() ? kSyncPlainOrMask : 0) |
                      (m_UnmaskHandle.IsAttached() ? kSyncUnmask : 0));
}

// Calls f on the instruction behind each requested, attached handle and marks that store as
// changed. The last argument tells f whether it has the unmask instruction.
template <class F> void CanvasRenderer::ForEachHandle(int flags, F f)
{
    if ((flags & kSyncPlainOrMask) && m_Handle.IsAttached())
    {
        CanvasData& data = *m_Handle.canvasData;
        // The cast turns a negative index into a huge one, so this single test rejects both
        // negative and too large indices.
        if ((size_t)m_Handle.instructionIndex < data.instructions.size())
        {
            f(data.instructions[(size_t)m_Handle.instructionIndex], data, false);
            data.dataChanged = true;
        }
    }
    if ((flags & kSyncUnmask) && m_UnmaskHandle.IsAttached())
    {
        CanvasData& data = *m_UnmaskHandle.canvasData;
        if ((size_t)m_UnmaskHandle.instructionIndex < data.instructions.size())
        {
            f(data.instructions[(size_t)m_UnmaskHandle.instructionIndex], data, true);
            data.dataChanged = true;
        }
    }
}

// Both instructions receive the index of the plain or mask handle, so an unmask instruction
// carries the same hierarchy index as its mask.
void CanvasRenderer::SyncDepth(int flags)
{
    const int index = m_Handle.IsAttached() ? m_Handle.instructionIndex : -1;
    ForEachHandle(flags, [index](UIInstruction& in, CanvasData&, bool) { in.hierarchyIndex = index; });
}

// The result is relative to the root of the store's canvas, not to the world. The root matrix is
// taken per handle, from the store that handle is attached to.
void CanvasRenderer::SyncTransform(int flags)
{
    Transform* transform = TransformOf(*this);
    const Matrix4x4f local = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    ForEachHandle(flags, [&local](UIInstruction& in, CanvasData& data, bool)
                  { MultiplyMatrices3x4(data.rootWorldToLocal, local, in.transform); });
}

// The instruction gets the pointer, not a copy; the array still belongs to the renderer.
void CanvasRenderer::SyncVertexPtr(int flags)
{
    ForEachHandle(flags,
                  [this](UIInstruction& in, CanvasData&, bool)
                  {
                      in.vertices = m_Vertices;
                      in.vertexCount = m_VertexCount;
                  });
}

void CanvasRenderer::SyncBounds(int flags)
{
    const MinMaxAABB& bounds = m_VertexBounds;
    ForEachHandle(flags, [&bounds](UIInstruction& in, CanvasData&, bool) { in.localBounds = bounds; });
}

// Works from the bounds and transform already in the instruction, so those steps must have run
// first when they are due as well.
void CanvasRenderer::SyncWorldRect(int flags)
{
    ForEachHandle(flags, [](UIInstruction& in, CanvasData&, bool)
                  { in.canvasRect = TransformedCanvasRect(in.localBounds, in.transform); });
}

void CanvasRenderer::SyncMaskMode(int flags)
{
    const int plain = m_IsMask ? kMaskModeMask : kMaskModeNone;
    ForEachHandle(flags, [plain](UIInstruction& in, CanvasData&, bool unmask)
                  { in.maskMode = unmask ? kMaskModeUnmask : plain; });
}

void CanvasRenderer::SyncColor(int flags)
{
    ForEachHandle(flags, [this](UIInstruction& in, CanvasData&, bool) { in.color = m_Color; });
}

// The walk ends below the canvas's own transform, so a group on the canvas object is not counted
// here. Without a living canvas it runs to the root.
void CanvasRenderer::SyncInheritedAlpha(int flags)
{
    Canvas* canvas = GetCanvas();
    Transform* stop = canvas != nullptr ? TransformOf(*canvas) : nullptr;
    const float alpha = CalculateNestedAlpha(TransformOf(*this), stop, 1.0f);
    ForEachHandle(flags, [alpha](UIInstruction& in, CanvasData&, bool) { in.inheritedAlpha = alpha; });
}

// Chooses by the mask mode stored in the instruction, so SyncMaskMode has to come first: an unmask
// instruction must not get the mask's writing copy.
void CanvasRenderer::SyncMaterial(int flags)
{
    ForEachHandle(flags,
                  [this](UIInstruction& in, CanvasData&, bool)
                  {
                      in.materialID = in.maskMode == kMaskModeUnmask ? m_UnmaskMaterialID
                                      : in.maskMode == kMaskModeMask ? m_MaskMaterialID
                                                                     : m_MaterialID;
                      in.textureID = m_TextureID;
                  });
}

void CanvasRenderer::SyncDirtyElements()
{
    const int flags = GetSyncFlag();
    // A detached renderer keeps its bits.
    if (m_DirtyBits == 0 || flags == 0)
        return;
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    // The bits of an inactive renderer stay set too. As the manager has already taken it off the
    // dirty list, they wait for the next DirtySyncTypeFlag to queue it again.
    if ((gameObject == nullptr || !gameObject->IsActive()) && !(m_DirtyBits & kSyncEvenIfInactive))
        return;
    const int bits = m_DirtyBits;
    // Bounds and transform before the rectangle, mask mode before the material.
    if (bits & kSyncDepth)
        SyncDepth(flags);
    if (bits & kSyncTransform)
        SyncTransform(flags);
    if (bits & kSyncVertexPtr)
        SyncVertexPtr(flags);
    if (bits & kSyncBounds)
        SyncBounds(flags);
    if (bits & kSyncWorldRect)
        SyncWorldRect(flags);
    if (bits & kSyncMaskMode)
        SyncMaskMode(flags);
    if (bits & kSyncColor)
        SyncColor(flags);
    if (bits & kSyncInheritedAlpha)
        SyncInheritedAlpha(flags);
    if (bits & kSyncMaterial)
        SyncMaterial(flags);
    m_DirtyBits = 0;
}

int CanvasRenderer::GetRelativeDepth() const
{
    return m_Handle.IsAttached() ? m_Handle.instructionIndex : -1;
}

int CanvasRenderer::GetAbsoluteDepth() const
{
    return m_Handle.IsAttached() ? m_Handle.eventIndex : -1;
}

// The canvas must not be null. If its parent has no instructions but the grandparent has, all
// three are flagged and the walk stops there; canvases further up are left alone.
void CanvasRenderer::FlagRebuildUpwards(Canvas* canvas)
{
    canvas->GetCanvasData().rebuild = true;
    for (Canvas* parent = canvas->GetParentCanvas(); parent != nullptr; parent = parent->GetParentCanvas())
    {
        parent->GetCanvasData().rebuild = true;
        if (!parent->GetCanvasData().instructions.empty())
            break;
    }
}

void CanvasRenderer::OnTransformChanged(int bits)
{
    if (bits & 0x20)
    {
        // Taken off the list it is queued in, before the canvas changes; m_DirtyIn names that list
        // even if m_Canvas no longer matches it.
        if (CanvasManager* manager = GetCanvasManager())
            manager->RemoveDirtyRenderer(m_DirtyIn, this);
        SetCanvas(FindCanvas());
        if (m_Canvas != nullptr)
        {
            // The old store still holds this renderer's instruction, so it needs a rebuild as well
            // as the new canvas.
            if (m_Handle.IsAttached() && m_Handle.canvasData != &m_Canvas->GetCanvasData())
                m_Handle.canvasData->rebuild = true;
            FlagRebuildUpwards(m_Canvas);
        }
        else if (m_Handle.IsAttached())
            m_Handle.canvasData->rebuild = true;
    }
    if ((bits & 0x80) && m_Handle.IsAttached())
        m_Handle.canvasData->rebuild = true;
    Canvas* canvas = GetCanvas();
    // Under pixel-perfect canvases outside world space, the game object is also told that its
    // rectangle's dimensions changed.
    if ((bits & 0x0b) && canvas != nullptr && canvas->GetRenderMode() != Canvas::kWorldSpace &&
        canvas->GetPixelPerfect() && GetGameObjectPtr() != nullptr)
    {
        MessageData data;
        GetGameObject().SendMessageAny(kOnRectTransformDimensionsChange, data);
    }
    // A store already due for a rebuild makes single-field flags needless. Otherwise 0x193 marks
    // depth, inherited alpha, mask mode, transform and canvas rectangle, but not vertices, bounds,
    // colour or material, which a move leaves alone.
    if (!(m_Handle.IsAttached() && m_Handle.canvasData->rebuild))
        DirtySyncTypeFlag(kMovedBits);
}

void CanvasRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    // An attached renderer already has its place in a store, and an inactive one does not ask for
    // one.
    if (gameObject == nullptr || !gameObject->IsActive() || m_Handle.IsAttached() || (mode & 1))
        return;
    SetCanvas(FindCanvas());
    if (m_Canvas != nullptr)
        FlagRebuildUpwards(m_Canvas);
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Handle.IsAttached())
        m_Handle.canvasData->rebuild = true;
}

// The handles are detached first, so no store keeps an instruction pointing at vertices that Clear
// frees.
void CanvasRenderer::MainThreadCleanup()
{
    if (m_Handle.IsAttached())
        RemoveCanvasRendererFromCanvas(m_Handle, *m_Handle.canvasData);
    if (m_UnmaskHandle.IsAttached())
        RemoveCanvasRendererFromCanvas(m_UnmaskHandle, *m_UnmaskHandle.canvasData);
    Clear();
    // Must follow Clear, whose flags can queue the renderer again; the dirty list would otherwise
    // keep a pointer to a destroyed object.
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveDirtyRenderer(m_DirtyIn, this);
    Super::MainThreadCleanup();
}

void CanvasRenderer::InitializeClass()
{
    // The transform message is registered with an int parameter because its handler reads the
    // change bits from it; the group handler reads no data.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged,
                                              RendererTransformChangedHandler, kMessageParameterInt);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kCanvasGroupChanged,
                                              CanvasGroupChangedHandler, 0);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(CanvasRenderer, "CanvasRenderer", true)
} // namespace UI
