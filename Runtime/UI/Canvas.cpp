/*
 * Keeps a canvas in step with its transform, collects its renderers into ordered instructions,
 * turns those into batches and draws them. Changes raise two flags in the canvas data: rebuild
 * asks for the renderer order to be collected again, dataChanged for the batches to be made again.
 * UpdateBatch handles them in that order and is the first drawing step of both RenderOverlays,
 * which draws directly, and EmitWorldGeometry, which adds intermediate renderers. A canvas has one
 * draw place, its parent's nested list or the CanvasManager, and override sorting chooses between
 * them for a nested canvas. Render mode, camera, scale factor and reference pixels are read from
 * the root canvas, so their setters forward up the parent chain.
 */
#include "Runtime/UI/Canvas.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIUtility.h"

#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
const int kDefaultMaterialHideFlags = 61;
// Transform-changed bits.
const int kChangedPosition = 1;
const int kChangedRotation = 2;
const int kChangedParent = 0x20;
const int kChangedSiblingOrder = 0x80;
// All bits are set, so the canvas claims every property of its rect transform.
const int kAllDrivenProperties = -1;

Orvex::Material* s_UIMaterial = nullptr;
Orvex::Material* s_UITextMaterial = nullptr;

void CanvasTransformChangedHandler(void* receiver, int, MessageData& data)
{
    // The void pointer holds a Component address, so it must become a Component again before the
    // downcast; casting it straight to Canvas would skip any pointer adjustment.
    static_cast<Canvas*>(static_cast<Orvex::Component*>(receiver))->OnTransformChanged(data.GetData<int>());
}

// Per-component approximate equality of the canvas's driven values.
bool Approximately(float a, float b)
{
    // The tolerance grows with the values but does not drop below 8.0e-5. Around 1920 it is
    // 0.00192, while 0 and 0.00005 count as equal through the floor. A NaN compares unequal, so
    // the caller writes the value again.
    return std::fabs(a - b) < std::max(1.0e-6f * std::max(std::fabs(a), std::fabs(b)), 8.0e-5f);
}
bool Approximately(const Vector2f& a, const Vector2f& b)
{
    return Approximately(a.x, b.x) && Approximately(a.y, b.y);
}

bool IsAncestorOf(const Transform* ancestor, const Transform* t)
{
    // The walk starts at t itself, so a transform counts as its own ancestor. A null t gives
    // false.
    for (; t != nullptr; t = t->GetParent())
        if (t == ancestor)
            return true;
    return false;
}

int ScreenWidth()
{
    // Without a screen manager the size is 0, which the rect and projection code then receives as
    // a screen without area.
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : 0;
}
int ScreenHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

Orvex::Material* MakeDefaultMaterial(const char* shaderName, const char* materialName)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    // Without the shader the default shader draws (the material's own fallback).
    Orvex::Material* material =
        shader != nullptr ? Orvex::Material::CreateMaterial(*shader, kDefaultMaterialHideFlags) : nullptr;
    if (material != nullptr)
        material->SetName(materialName);
    return material;
}

Orvex::Material* LiveMaterial(Orvex::Material*& cache, const char* shaderName, const char* materialName)
{
    if (cache != nullptr && Object::IDToPointer(cache->GetInstanceID()) == cache)
        return cache;
    // A null result is stored too. It fails the test above, so a later call looks for the shader
    // again instead of keeping the failure.
    cache = MakeDefaultMaterial(shaderName, materialName);
    return cache;
}
} // namespace

Orvex::Material* GetDefaultUIMaterial()
{
    return LiveMaterial(s_UIMaterial, "UI/Default", "Default UI Material");
}

Orvex::Material* GetDefaultUITextMaterial()
{
    return LiveMaterial(s_UITextMaterial, "UI/Default Font", "Default Text Material");
}

Canvas* FindCanvasAbove(Transform* from)
{
    // The transform passed in is searched as well. A caller that wants the canvas above its own
    // must start from the parent transform, as SyncTransformParent does.
    for (Transform* t = from; t != nullptr; t = t->GetParent())
    {
        Orvex::GameObject* gameObject = t->GetGameObjectPtr();
        // A transform without a game object does not end the search; the loop still moves on to
        // its parent.
        if (gameObject == nullptr)
            continue;
        if (Canvas* canvas = gameObject->QueryComponent<Canvas>())
            return canvas;
    }
    return nullptr;
}

void SetCanvasDataDirty(Canvas& canvas)
{
    // Setting rebuild leads to dataChanged as well, because UpdateBatchOrder raises it after
    // collecting the renderers.
    canvas.GetCanvasData().dataChanged = true;
    canvas.GetCanvasData().rebuild = true;
}

// A new canvas has no parent canvas until SyncTransformParent finds one, and its bounds start
// stale so that the first query computes them.
Canvas::Canvas(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_RenderMode(kWorldSpace)
    , m_AutomaticProjection(true)
    , m_Projection(Matrix4x4f::identity)
    , m_ParentCanvas(nullptr)
    , m_NestedOrderIndex(0.0f)
    , m_ScaleFactor(1.0f)
    , m_ReferencePixelsPerUnit(100.0f)
    , m_PixelPerfect(false)
    , m_OverridePixelPerfect(false)
    , m_ReceivesEvents(true)
    , m_PlaneDistance(100.0f)
    , m_SortingLayerID(0)
    , m_SortingOrder(0)
    , m_OverrideSorting(false)
    , m_CachedBoundsStale(true)
    , m_CachedSortingLayerValue(0)
{
}

UInt32 Canvas::s_DestroyedCount = 0;

Canvas::~Canvas()
{
    // Not counted here: every delete path runs MainThreadCleanup first, and this may run on the
    // batch-delete thread while the main thread reads the count.
    DestroyBatchOutput(m_Outputs);
    DestroyCanvasData(m_CanvasData);
}

void Canvas::MainThreadCleanup()
{
    // Counted before anything else runs: renderers asked from here on look the canvas up again.
    ++s_DestroyedCount;
    Super::MainThreadCleanup();
}

// Restores the nine fields that Transfer stores to the constructor's values. Runtime state, such
// as the scale factor, projection and parent canvas, is left alone by this body.
void Canvas::Reset()
{
    Super::Reset();
    m_RenderMode = kWorldSpace;
    m_Camera = PPtr<Camera>();
    m_PlaneDistance = 100.0f;
    m_PixelPerfect = false;
    m_ReceivesEvents = true;
    m_OverrideSorting = false;
    m_OverridePixelPerfect = false;
    m_SortingLayerID = 0;
    m_SortingOrder = 0;
}

// One body serves reading, writing and reference remapping, so the order, names and types here
// define the stored layout. The scale factor, reference pixels and cached layer value are not
// stored and must be set or derived after loading.
template <class TransferFunction> void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera", 0x800);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    // Closes the run of four bools before the sorting fields. Reader and writer both pass through
    // this call, so their positions stay matched.
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
}

// The template body lives in this source file, so each transfer type needs its explicit
// instantiation here. A type missing from the list below has no definition to link against.
#define ORVEX_CANVAS_REDIRECT(TransferType)                                                                  \
    void Canvas::VirtualRedirectTransfer(TransferType& transfer)                                             \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Canvas::Transfer<TransferType>(TransferType&);
ORVEX_CANVAS_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_CANVAS_REDIRECT(StreamedBinaryRead<false>)
ORVEX_CANVAS_REDIRECT(RemapPPtrTransfer)
ORVEX_CANVAS_REDIRECT(StreamedBinaryRead<true>)
ORVEX_CANVAS_REDIRECT(SafeBinaryRead)
ORVEX_CANVAS_REDIRECT(ProxyTransfer)
ORVEX_CANVAS_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_CANVAS_REDIRECT

// ---------------------------------------------------------------------------------------------
// Settings

Canvas* Canvas::GetRootCanvas()
{
    // Follows m_ParentCanvas rather than the transforms, so the answer is as recent as the last
    // SyncTransformParent. Override sorting does not cut this chain, and a canvas without a parent
    // returns itself.
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

const Canvas* Canvas::GetRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

Camera* Canvas::ResolveCamera() const
{
    // The root's camera counts, even when a nested canvas stores one of its own. An ID of 0 means
    // no reference.
    const int id = GetRootCanvas()->m_Camera.GetInstanceID();
    if (id == 0)
        return nullptr;
    // Fetched as a plain Object so that the class can be tested before the cast. The class ID must
    // match exactly; an object of another class gives null.
    Object* object = PPtr<Object>(id);
    return object != nullptr && object->GetClassID() == Camera::GetClassIDStatic()
               ? static_cast<Camera*>(object)
               : nullptr;
}

int Canvas::GetRenderMode() const
{
    // Camera mode without a resolvable camera is reported as overlay while m_RenderMode keeps its
    // value, so camera mode returns by itself once the camera resolves. Code that needs the
    // effective mode should ask here and not read the field.
    const Canvas* root = GetRootCanvas();
    if (root->m_RenderMode == kScreenSpaceCamera && ResolveCamera() == nullptr)
        return kScreenSpaceOverlay;
    return root->m_RenderMode;
}

void Canvas::SetRenderMode(int mode)
{
    // Each level hands the call to its parent until the root takes it, since GetRenderMode reads
    // the root's field.
    if (m_ParentCanvas != nullptr)
        return m_ParentCanvas->SetRenderMode(mode);
    if (mode == m_RenderMode)
        return;
    m_RenderMode = mode;
    UpdateCanvasRectTransform(true);
}

void Canvas::SetCamera(PPtr<Camera> camera)
{
    if (m_ParentCanvas != nullptr)
        return m_ParentCanvas->SetCamera(camera);
    // Stores the reference and nothing more; size and alignment follow at the next
    // UpdateCanvasRectTransform.
    m_Camera = camera;
}

float Canvas::GetScaleFactor() const
{
    return GetRootCanvas()->m_ScaleFactor;
}

float Canvas::GetReferencePixelsPerUnit() const
{
    return GetRootCanvas()->m_ReferencePixelsPerUnit;
}

void Canvas::SendDimensionsChanged()
{
    if (Transform* transform = TransformOf(*this))
    {
        MessageData data;
        transform->BroadcastMessageAny(kOnRectTransformDimensionsChange, data);
    }
}

void Canvas::SetScaleFactor(float factor)
{
    if (m_ParentCanvas != nullptr)
        return m_ParentCanvas->SetScaleFactor(factor);
    // Zero and negative factors become 0.0001, which keeps the divisions in
    // UpdateCanvasRectTransform defined. The argument order matters for NaN: std::max returns its
    // first argument when the comparison fails, so a NaN survives to be rejected below.
    factor = std::max(factor, 0.0001f);
    if (std::isnan(factor) || factor == m_ScaleFactor)
        return;
    m_ScaleFactor = factor;
    // The rect is resized before the broadcast, so receivers that read it see the new size.
    UpdateCanvasRectTransform(true);
    SendDimensionsChanged();
}

void Canvas::SetReferencePixelsPerUnit(float unit)
{
    if (m_ParentCanvas != nullptr)
        return m_ParentCanvas->SetReferencePixelsPerUnit(unit);
    unit = std::max(unit, 0.0001f);
    if (unit == m_ReferencePixelsPerUnit)
        return;
    // The canvas's own rect does not depend on this value, so receivers are told without a rect
    // update.
    m_ReferencePixelsPerUnit = unit;
    SendDimensionsChanged();
}

bool Canvas::GetPixelPerfect() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && canvas->m_OverridePixelPerfect)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_PixelPerfect;
}

void Canvas::SetPixelPerfect(bool value)
{
    // Kept on the canvas it is set on, unlike the scale factor; the call is not forwarded to the
    // parent.
    if (value == m_PixelPerfect)
        return;
    m_PixelPerfect = value;
    SendDimensionsChanged();
}

void Canvas::SetPlaneDistance(float distance)
{
    m_PlaneDistance = distance;
    // A nested canvas keeps the value but has nothing to refresh, since its rect is not aligned
    // with a camera. For a root the move itself happens at the next alignment.
    if (m_ParentCanvas != nullptr)
        return;
    if (CanvasManager* manager = GetCanvasManager())
        manager->SortList();
    SetCanvasDataDirty(*this);
}

void Canvas::SetSortingOrder(SInt16 order)
{
    m_SortingOrder = order;
    // Overlay canvases need the manager's list sorted again. In the other modes
    // DrawIntermediateRenderer reads the order each time it emits a sub-mesh.
    if (GetRenderMode() == kScreenSpaceOverlay)
        if (CanvasManager* manager = GetCanvasManager())
            manager->SortList();
}

void Canvas::RefreshCachedSortingLayerValue()
{
    // Tools that write canvases run without a tag manager: only the default layer exists there.
    const TagManager* tags = GetTagManagerPtr();
    // The unique ID identifies the layer, while this value gives its place among the layers. It is
    // cached so that sorting and drawing need no lookup, and must be refreshed whenever the ID
    // changes.
    m_CachedSortingLayerValue =
        tags != nullptr ? (SInt16)tags->GetSortingLayerValueFromUniqueID((int)m_SortingLayerID) : 0;
}

void Canvas::SetSortingLayerID(int id)
{
    // The call is ignored in overlay mode, where CompareCanvasDepth does not look at layers.
    if (GetRenderMode() == kScreenSpaceOverlay)
        return;
    const TagManager* tags = GetTagManagerPtr();
    // An unknown ID falls back to layer 0, and without a tag manager every ID does.
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(id))
        id = 0;
    if ((UInt32)id == m_SortingLayerID)
        return;
    m_SortingLayerID = (UInt32)id;
    RefreshCachedSortingLayerValue();
}

std::string Canvas::GetSortingLayerName() const
{
    // Unlike RefreshCachedSortingLayerValue, the two name functions use the reference accessor and
    // have no path for a missing tag manager.
    return std::string(GetTagManager().GetSortingLayerNameFromUniqueID((int)m_SortingLayerID).c_str());
}

void Canvas::SetSortingLayerName(const std::string& name)
{
    SetSortingLayerID(GetTagManager().GetSortingLayerUniqueIDFromName(name.c_str()));
}

void Canvas::SetOverrideSorting(bool value)
{
    // A root is left untouched, because it is in the manager's list whatever the flag says.
    if (m_ParentCanvas == nullptr || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    CanvasManager* manager = GetCanvasManager();
    if (value)
    {
        // The canvas moves from the parent's list to the manager's, so it is drawn from one place.
        // m_ParentCanvas stays set, so scale, camera and alpha still come from above.
        m_ParentCanvas->RemoveNestedCanvas(this);
        if (manager != nullptr)
            manager->AddCanvas(this);
    }
    else
    {
        // The reverse move: the parent draws this canvas again at its place among the parent's own
        // batches.
        m_ParentCanvas->AddNestedCanvas(this);
        if (manager != nullptr)
            manager->RemoveCanvas(this);
    }
}

Canvas* Canvas::GetOrderOverrideCanvas()
{
    // Finds the canvas whose layer and order apply here: the nearest one upwards, itself included,
    // that overrides sorting, or else the root. With a root, an overriding child and a plain
    // grandchild, the grandchild gets the child.
    Canvas* canvas = this;
    while (!canvas->m_OverrideSorting && canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

Rectf Canvas::GetPixelRect() const
{
    // The effective mode already turns into overlay when no camera resolves, so that case gets the
    // full screen.
    if (GetRenderMode() == kScreenSpaceCamera)
        if (Camera* camera = ResolveCamera())
            return camera->GetCameraRect(true);
    return Rectf(0.0f, 0.0f, (float)ScreenWidth(), (float)ScreenHeight());
}

Matrix4x4f Canvas::GetProjectionMatrix()
{
    if (m_AutomaticProjection)
    {
        Matrix4x4f ortho;
        // Maps x from 0 to the screen width and y from 0 to the screen height. Batches are built
        // in the root canvas's space, so the root's local-to-world matrix is folded in here.
        ortho.SetOrtho(0.0f, (float)ScreenWidth(), 0.0f, (float)ScreenHeight(), -1000.0f, 1000.0f);
        m_Projection = ortho * GetRootCanvasLocalToWorldMatrix();
    }
    return m_Projection;
}

void Canvas::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    // From here on GetProjectionMatrix returns the given matrix instead of computing one from the
    // screen on each call.
    m_AutomaticProjection = false;
}

void Canvas::SetupOverlayMatrices()
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(GetProjectionMatrix());
    // View and world stay identity because the automatic projection already contains the root's
    // world matrix; setting that as the world matrix too would apply it twice.
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
}

// ---------------------------------------------------------------------------------------------
// Bounds and matrices

MinMaxAABB Canvas::GetCanvasMeshBounds() const
{
    // Covers this canvas's own batches. With no outputs the box stays as constructed, which is why
    // DrawIntermediateRenderer tests IsValid before using it.
    MinMaxAABB bounds;
    for (const BatchOutputs::value_type& entry : m_Outputs)
        bounds.Encapsulate(MinMaxAABB(entry.second.GetMeshBounds()));
    return bounds;
}

MinMaxAABB Canvas::EncapsulateChildrenMeshBounds()
{
    if (m_CachedBoundsStale)
    {
        m_CachedBounds = GetCanvasMeshBounds();
        // Nested boxes can be merged without conversion, because each canvas builds its
        // instructions relative to the same root.
        for (Canvas* nested : m_NestedCanvases)
            if (!nested->m_Outputs.empty())
                m_CachedBounds.Encapsulate(nested->EncapsulateChildrenMeshBounds());
        m_CachedBoundsStale = false;
    }
    return m_CachedBounds;
}

MinMaxAABB Canvas::GetRootCanvasMeshBounds()
{
    return GetRootCanvas()->EncapsulateChildrenMeshBounds();
}

void Canvas::SetCachedMeshBoundsDirty()
{
    // Every ancestor's cached box may include this canvas's, so the whole chain up to the root
    // goes stale.
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_CachedBoundsStale = true;
}

Matrix4x4f Canvas::GetRootCanvasWorldToLocalMatrix() const
{
    Transform* transform = TransformOf(*GetRootCanvas());
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
}

Matrix4x4f Canvas::GetRootCanvasLocalToWorldMatrix() const
{
    Transform* transform = TransformOf(*GetRootCanvas());
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
}

void Canvas::UpdateCanvasInvMatrix()
{
    // The matrix is the root's, not this canvas's own. The parent is marked too, because its
    // instructions contain an entry placed for this canvas.
    m_CanvasData.rootWorldToLocal = GetRootCanvasWorldToLocalMatrix();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->m_CanvasData.dataChanged = true;
}

// ---------------------------------------------------------------------------------------------
// Nested canvases

void Canvas::AddNestedCanvas(Canvas* canvas)
{
    // Duplicates are not tested for. Callers first take the canvas out of its old place or check
    // that it is not listed.
    m_NestedCanvases.push_back(canvas);
    m_CanvasData.rebuild = true;
}

void Canvas::RemoveNestedCanvas(Canvas* canvas)
{
    // Removing a canvas that is not listed is harmless to the list and still asks for a rebuild.
    std::vector<Canvas*>::iterator it = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), canvas);
    if (it != m_NestedCanvases.end())
        m_NestedCanvases.erase(it);
    m_CanvasData.rebuild = true;
}

bool Canvas::NestedCanvasListContains(const Canvas* canvas) const
{
    return std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), canvas) != m_NestedCanvases.end();
}

void Canvas::ClearNestedCanvasDepths()
{
    // An index of -1 means not placed yet. UpdateBatchOrder replaces it when it first meets a
    // renderer below that canvas.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_NestedOrderIndex = -1.0f;
}

// Sorts by layer value, then sorting order, then place in the hierarchy. Outside overlay mode,
// layer 0 with order 5 comes before layer 1 with order -3; in overlay mode the layer is skipped,
// so order -3 comes first.
bool CompareCanvasDepth(const Canvas* a, const Canvas* b)
{
    if (a->GetRenderMode() != Canvas::kScreenSpaceOverlay &&
        a->GetCachedSortingLayerValue() != b->GetCachedSortingLayerValue())
        return a->GetCachedSortingLayerValue() < b->GetCachedSortingLayerValue();
    if (a->GetSortingOrder() != b->GetSortingOrder())
        return a->GetSortingOrder() < b->GetSortingOrder();
    const float ia = a->GetNestedOrderIndex(), ib = b->GetNestedOrderIndex();
    // If exactly one canvas is unplaced, it goes last: index 2 comes before -1. Two unplaced ones
    // compare as equal, which keeps the strict ordering std::sort requires.
    if ((ia == -1.0f) != (ib == -1.0f))
        return ib == -1.0f;
    return ia < ib;
}

// ---------------------------------------------------------------------------------------------
// Parent tracking and manager registration

void Canvas::SyncTransformParent()
{
    Transform* transform = TransformOf(*this);
    // The search starts at the parent transform; starting at its own would find this canvas
    // itself.
    Canvas* parent = transform != nullptr ? FindCanvasAbove(transform->GetParent()) : nullptr;
    if (parent == m_ParentCanvas)
        return;
    // Runs before m_ParentCanvas changes, because it walks the old chain, whose boxes lose this
    // canvas. The new chain is marked separately below.
    SetCachedMeshBoundsDirty();
    if (parent != nullptr)
        parent->SetCachedMeshBoundsDirty();
    // Also needs the old m_ParentCanvas, which tells it the list to leave. Assigning the new
    // parent first would leave a stale entry behind.
    LeaveDrawPlace();
    CanvasManager* manager = GetCanvasManager();
    if (parent == nullptr || m_OverrideSorting)
    {
        m_ParentCanvas = parent;
        if (manager != nullptr)
            manager->AddCanvas(this);
    }
    else
    {
        parent->AddNestedCanvas(this);
        m_ParentCanvas = parent;
    }
}

void Canvas::AddToManager()
{
    // Registers as a root first. If a parent canvas exists, SyncTransformParent then takes the
    // canvas out of the manager and into the parent's list; if not, it returns early and this
    // registration stands. This relies on m_ParentCanvas being null on entry, as RemoveFromManager
    // leaves it.
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddCanvas(this);
    SyncTransformParent();
    UpdateCanvasRectTransform(true);
    // Read after the rect update, which may have moved or scaled the root.
    m_CanvasData.rootWorldToLocal = GetRootCanvasWorldToLocalMatrix();
    if (m_ParentCanvas != nullptr)
        SetCanvasDataDirty(*m_ParentCanvas);
    SetCanvasDataDirty(*this);
}

void Canvas::LeaveDrawPlace()
{
    // The test must mirror the placement in SyncTransformParent: a nested canvas without override
    // sorting is in its parent's list, any other in the manager's.
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        m_ParentCanvas->RemoveNestedCanvas(this);
    else if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveCanvas(this);
}

void Canvas::RemoveFromManager()
{
    // Comes before m_ParentCanvas is cleared, as that pointer decides which list is left.
    LeaveDrawPlace();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetCachedMeshBoundsDirty();
    m_ParentCanvas = nullptr;
    // The destructor makes the same two calls, so a canvas removed before its deletion goes
    // through them twice.
    DestroyBatchOutput(m_Outputs);
    DestroyCanvasData(m_CanvasData);
}

void Canvas::OnTransformChanged(int bits)
{
    // Changes before registration can be ignored, because AddToManager reads the parent and
    // matrices afresh.
    if (!IsAddedToManager())
        return;
    // The parent is settled first, so that the matrix below is taken from the new root.
    if (bits & kChangedParent)
        SyncTransformParent();
    // Sibling order decides where the parent draws this canvas, so the parent has to collect its
    // renderers again.
    if ((bits & kChangedSiblingOrder) && m_ParentCanvas != nullptr)
        m_ParentCanvas->m_CanvasData.rebuild = true;
    m_CanvasData.rootWorldToLocal = GetRootCanvasWorldToLocalMatrix();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->m_CanvasData.dataChanged = true;
}

void Canvas::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SetCanvasDataDirty(*this);
    if (IsAddedToManager() && mode == kAwakeFromLoadDefault)
    {
        UpdateCanvasRectTransform(true);
        SendDimensionsChanged();
    }
    // Only the layer's unique ID is stored, so its sorting value has to be looked up again after
    // loading.
    if (mode & (1 | 4 | 8))
        RefreshCachedSortingLayerValue();
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    m_ScaleFactor = std::max(m_ScaleFactor, 0.001f);
    CanvasManager* manager = GetCanvasManager();
    if (m_ParentCanvas != nullptr)
    {
        // Loading can change m_OverrideSorting without going through SetOverrideSorting. This
        // compares the flag with the actual place and moves the canvas if they disagree.
        const bool listed = m_ParentCanvas->NestedCanvasListContains(this);
        if (listed && m_OverrideSorting)
        {
            m_ParentCanvas->RemoveNestedCanvas(this);
            if (manager != nullptr)
                manager->AddCanvas(this);
        }
        else if (!listed && !m_OverrideSorting)
        {
            m_ParentCanvas->AddNestedCanvas(this);
            if (manager != nullptr)
                manager->RemoveCanvas(this);
        }
    }
    if (GetRenderMode() == kScreenSpaceOverlay && manager != nullptr)
        manager->SortList();
}

// ---------------------------------------------------------------------------------------------
// Alpha and the driven rect transform

float Canvas::CalculateCanvasAlpha() const
{
    // Recurses up to the root, whose starting alpha is 1. The parent's transform is passed as the
    // stop, since what lies above it is already part of parentAlpha.
    const float parentAlpha = m_ParentCanvas != nullptr ? m_ParentCanvas->CalculateCanvasAlpha() : 1.0f;
    Transform* stop = m_ParentCanvas != nullptr ? TransformOf(*m_ParentCanvas) : nullptr;
    return CalculateNestedAlpha(TransformOf(*this), stop, parentAlpha);
}

RectTransform* Canvas::GetRectTransform() const
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<RectTransform>() : nullptr;
}

void Canvas::UpdateCanvasRectTransform(bool alignWithCamera)
{
    RectTransform* rect = GetRectTransform();
    if (rect != nullptr)
    {
        // World-space and nested canvases leave their rect to the user. The claim is released only
        // if this canvas holds it, so another driver is not disturbed.
        if (m_RenderMode == kWorldSpace || m_ParentCanvas != nullptr)
        {
            if (rect->GetDrivenByObject() == this)
                rect->SetDrivenByObject(nullptr);
        }
        else
        {
            rect->SetDrivenByObject(this);
            rect->SetDrivenProperties(kAllDrivenProperties);
            const Vector2f zero(0.0f, 0.0f), half(0.5f, 0.5f);
            // Each value is compared before it is written, so an unchanged canvas does not touch
            // its rect on every update.
            if (!Approximately(rect->GetAnchorMin(), zero))
                rect->SetAnchorMin(zero);
            if (!Approximately(rect->GetAnchorMax(), zero))
                rect->SetAnchorMax(zero);
            if (!Approximately(rect->GetPivot(), half))
                rect->SetPivot(half);
            const int mode = GetRenderMode();
            Camera* camera = mode == kScreenSpaceCamera ? ResolveCamera() : nullptr;
            float w = (float)ScreenWidth(), h = (float)ScreenHeight();
            float scale = m_ScaleFactor;
            if (camera != nullptr)
            {
                const Rectf pixels = camera->GetCameraRect(true);
                w = pixels.width;
                h = pixels.height;
                // Height of the visible area in world units at the canvas plane: twice the
                // orthographic size, or 2 * distance * tan(fov / 2). A distance of 100 with a 90
                // degree field of view gives 200.
                const double height = camera->GetOrthographic()
                                          ? 2.0 * (double)camera->GetOrthographicSize()
                                          : 2.0 * (double)m_PlaneDistance *
                                                std::tan((double)camera->GetFov() * 0.5 * M_PI / 180.0);
                // World units per canvas unit. With orthographic size 5, 1000 pixels and factor 2,
                // the height is 10, the scale 0.02 and the rect 500 units high, and 500 * 0.02
                // fills the 10 again. A camera rect without height skips the division.
                scale = h != 0.0f ? (float)(height / (double)h * (double)m_ScaleFactor) : m_ScaleFactor;
            }
            const Vector2f size(w / m_ScaleFactor, h / m_ScaleFactor);
            if (!Approximately(rect->GetSizeDelta(), size))
                rect->SetSizeDelta(size);
            const Vector3f s(scale, scale, scale);
            if (!(rect->GetLocalScale() == s))
                rect->SetLocalScale(s);
            int bits = 0;
            if (camera == nullptr)
            {
                // With anchors at zero and the pivot in the middle, half the screen size makes the
                // rect cover the screen from its origin: 1920 by 1080 gives (960, 540).
                const Vector2f centre(w * 0.5f, h * 0.5f);
                if (!Approximately(rect->GetAnchoredPosition(), centre))
                    rect->SetAnchoredPosition(centre);
                const Quaternionf rotation = rect->GetRotation();
                if (!(rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f && rotation.w == 1.0f))
                {
                    // Changed without notification and recorded in bits, so that listeners get one
                    // message after all the changes.
                    rect->SetRotationWithoutNotification(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
                    bits |= kChangedRotation;
                }
            }
            else if (alignWithCamera)
                bits |= AlignCanvasRectTransformWithCamera(false);
            if (bits != 0)
                rect->SendTransformChanged(bits);
        }
    }
    // Nested canvases take the first branch above and give up any claim on their rects, for
    // instance one left from when they were roots.
    for (Canvas* nested : m_NestedCanvases)
        nested->UpdateCanvasRectTransform(true);
}

int Canvas::AlignCanvasRectTransformWithCamera(bool notify)
{
    if (m_ParentCanvas != nullptr || GetRenderMode() != kScreenSpaceCamera)
        return 0;
    Camera* camera = ResolveCamera();
    Transform* own = TransformOf(*this);
    Transform* cameraTransform = camera != nullptr ? TransformOf(*camera) : nullptr;
    // If the camera sits below the canvas, moving the canvas would move the camera too, and each
    // alignment would push both further away. Such a canvas stays where it is.
    if (own == nullptr || cameraTransform == nullptr || IsAncestorOf(own, cameraTransform))
        return 0;
    const Quaternionf rotation = cameraTransform->GetRotation();
    // The point lies m_PlaneDistance along the camera's own z axis. An unrotated camera at the
    // origin with distance 100 puts the canvas at (0, 0, 100).
    const Vector3f position =
        cameraTransform->GetPosition() + RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, m_PlaneDistance));
    int bits = 0;
    if (!(own->GetPosition() == position))
    {
        own->SetPositionWithoutNotification(position);
        bits |= kChangedPosition;
    }
    const Quaternionf current = own->GetRotation();
    if (!(current.x == rotation.x && current.y == rotation.y && current.z == rotation.z &&
          current.w == rotation.w))
    {
        own->SetRotationWithoutNotification(rotation);
        bits |= kChangedRotation;
    }
    // A caller passing false gets the bits back and must send them itself, as
    // UpdateCanvasRectTransform does together with its own.
    if (notify && bits != 0)
        own->SendTransformChanged(bits);
    return bits;
}

// ---------------------------------------------------------------------------------------------
// Store rebuild and events

namespace
{
// Goes depth first, a parent before its children and siblings in order, which gives the
// back-to-front order. It does not stop at nested canvases; UpdateBatchOrder sorts out whose
// renderer each one is.
void CollectRenderers(Transform& transform, std::vector<CanvasRenderer*>& out)
{
    if (Orvex::GameObject* gameObject = transform.GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (gameObject->GetComponentClassIDAtIndex(i) == CanvasRenderer::GetClassIDStatic())
                out.push_back(static_cast<CanvasRenderer*>(&gameObject->GetComponentAtIndex(i)));
    for (int c = 0; c < transform.GetChildrenCount(); ++c)
        CollectRenderers(transform.GetChild(c), out);
}
} // namespace

// Makes the entry that holds a nested canvas's place among the parent's instructions. It carries
// the rect and transform but no vertices.
void SyncInstuction(Canvas& nested, UIInstruction& instruction)
{
    instruction = UIInstruction();
    Orvex::GameObject* gameObject = nested.GetGameObjectPtr();
    RectTransform* rect = gameObject != nullptr ? gameObject->QueryComponent<RectTransform>() : nullptr;
    const Matrix4x4f local = rect != nullptr ? rect->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    MultiplyMatrices3x4(nested.GetCanvasData().rootWorldToLocal, local, instruction.transform);
    if (rect != nullptr)
    {
        const Rectf r = rect->GetRect();
        // Taking the minimum and maximum handles negative sizes: x 10 with width -4 gives 6 to 10.
        instruction.localBounds =
            MinMaxAABB(Vector3f(std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), 0.0f),
                       Vector3f(std::max(r.x, r.x + r.width), std::max(r.y, r.y + r.height), 0.0f));
    }
    else
        instruction.localBounds = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    instruction.canvasRect = TransformedCanvasRect(instruction.localBounds, instruction.transform);
    instruction.nestedCanvas = true;
    instruction.vertexCount = 0;
}

void Canvas::UpdateBatchOrder()
{
    if (!m_CanvasData.rebuild)
        return;
    std::vector<CanvasRenderer*> renderers;
    if (Transform* transform = TransformOf(*this))
        CollectRenderers(*transform, renderers);
    ClearCanvasData(m_CanvasData);
    // Must come before the loop, which recognises a nested canvas it has not met yet by the index
    // -1.
    ClearNestedCanvasDepths();
    std::vector<CanvasRenderer*> masks;
    int counter = 0;
    for (CanvasRenderer* renderer : renderers)
    {
        Transform* own = TransformOf(*renderer);
        // The stack holds the masks still open. Each one that is not an ancestor of this renderer
        // is closed by attaching it a second time in unmask mode. A mask with two children
        // followed by a sibling gives: mask, first child, second child, unmask, sibling.
        while (!masks.empty() && masks.back() != renderer)
        {
            if (IsAncestorOf(TransformOf(*masks.back()), own))
                break;
            masks.back()->AttachToCanvas(this, kMaskModeUnmask);
            masks.pop_back();
        }
        if (renderer->GetIsMask())
            masks.push_back(renderer);
        Canvas* canvas =
            renderer->AttachToCanvas(this, renderer->GetIsMask() ? kMaskModeMask : kMaskModeNone);
        // Either no canvas took the renderer or it is this canvas's own, so there is no nested
        // canvas to place.
        if (canvas == nullptr || canvas == this)
            continue;
        Canvas* nested = canvas;
        // Climbs from a canvas at any depth to the one directly below this canvas, as deeper ones
        // are placed by their own parents.
        while (nested->m_ParentCanvas != nullptr && nested->m_ParentCanvas != this)
            nested = nested->m_ParentCanvas;
        // The first renderer met below a nested canvas fixes its place; later ones find the index
        // set, so each gets one entry. The parent test rejects a climb that ended at a root
        // elsewhere.
        if (nested->m_NestedOrderIndex == -1.0f && nested->m_ParentCanvas == this)
        {
            m_CanvasData.instructions.emplace_back();
            SyncInstuction(*nested, m_CanvasData.instructions.back());
            nested->m_NestedOrderIndex = (float)counter++;
        }
    }
    // Masks still open after the last renderer are closed from the innermost outwards.
    while (!masks.empty())
    {
        masks.back()->AttachToCanvas(this, kMaskModeUnmask);
        masks.pop_back();
    }
    // Sorting needs the indexes just given, and UpdateEventIndexes in turn walks the sorted list.
    std::sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), CompareCanvasDepth);
    UpdateEventIndexes();
    m_CanvasData.dataChanged = true;
    // Cleared last, which also drops a rebuild request raised on this canvas by the steps above.
    m_CanvasData.rebuild = false;
}

int Canvas::NumberEvents(int counter)
{
    size_t next = 0;
    int j = 0;
    for (CanvasHandle* handle : m_CanvasData.handles)
    {
        // j is the instruction expected next; a handle with a higher index shows that nested
        // entries lie in between. With handles at instructions 0 and 2 and one nested canvas
        // holding one handle, the first gets event 0, the nested one 1 and the second 2.
        while (handle != nullptr && handle->instructionIndex > j && next < m_NestedCanvases.size())
        {
            counter = m_NestedCanvases[next++]->NumberEvents(counter);
            ++j;
        }
        if (handle != nullptr)
            handle->eventIndex = counter++;
        ++j;
    }
    // Nested canvases placed after the last handle are numbered here.
    while (next < m_NestedCanvases.size())
        counter = m_NestedCanvases[next++]->NumberEvents(counter);
    return counter;
}

void Canvas::UpdateEventIndexes()
{
    // Numbers run through the whole tree, so counting starts at the top. A canvas that overrides
    // sorting is not in its parent's list and starts its own count at 0.
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return m_ParentCanvas->UpdateEventIndexes();
    NumberEvents(0);
}

// ---------------------------------------------------------------------------------------------
// Batching and drawing

bool Canvas::HasSubMeshes() const
{
    for (const BatchOutputs::value_type& entry : m_Outputs)
        if (!entry.second.materials.empty())
            return true;
    return false;
}

bool Canvas::UpdateBatch()
{
    const float alpha = CalculateCanvasAlpha();
    // Goes first because it may raise dataChanged and replaces the instructions that the steps
    // below work on.
    UpdateBatchOrder();
    if (CanvasManager* manager = GetCanvasManager())
        manager->UpdateDirtyRenderers(this);
    if (m_CanvasData.dataChanged)
    {
        // An alpha of zero passes no instructions, so an invisible canvas produces no batches and
        // callers see no sub-meshes.
        CreateBatchOutput(m_CanvasData.instructions.data(),
                          alpha > 0.0f ? (int)m_CanvasData.instructions.size() : 0, alpha, m_Outputs);
        m_CanvasData.dataChanged = false;
        SetCachedMeshBoundsDirty();
    }
    return HasSubMeshes();
}

void Canvas::DrawRawMesh(const BatchOutput& output, int subMesh)
{
    Orvex::Material* material = output.materials[(size_t)subMesh];
    if (material == nullptr || output.mesh == nullptr || Glintwork::g_SharedPassContext == nullptr)
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr || shader->GetGlintworkShader() == nullptr)
        return;
    const int lightModeTag = Glintwork::GetShaderTagID("LightMode");
    const int subShaderIndex = shader->GetActiveSubShaderIndex();
    Glintwork::IntShader& intShader = *shader->GetGlintworkShader();
    if (subShaderIndex < 0 || subShaderIndex >= intShader.GetSubShaderCount())
        return;
    Glintwork::SubShader& subShader = intShader.GetSubShader(subShaderIndex);
    GfxDevice& device = GetGfxDevice();
    for (int pass = 0; pass < subShader.GetPassCount(); ++pass)
    {
        const int lightMode = subShader.GetPass(pass)->GetTag(lightModeTag);
        // Passes with a light mode are meant for the lighting paths; the ones drawn here have no
        // such tag.
        if (lightMode > 0)
            continue;
        const ChannelAssigns* channels =
            material->SetPass(pass, *Glintwork::g_SharedPassContext, subShaderIndex, true);
        if (channels == nullptr)
            continue;
        // Applied after SetPass, so the block's values override what the material has just set.
        if (const MaterialPropertyBlock* block = output.propertyBlocks[(size_t)subMesh])
            device.SetMaterialProperties(*block);
        DrawUtil::DrawMeshRaw(*channels, *output.mesh, subMesh, 0);
    }
}

void Canvas::RenderOverlays()
{
    // UpdateBatch stands first in the condition so that it runs on every call, even when nested
    // canvases keep the function going.
    if (!UpdateBatch() && m_NestedCanvases.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);
    if (!HasSubMeshes())
    {
        // With no batches of its own there are no placeholder entries to follow, so the nested
        // canvases draw in list order.
        for (Canvas* nested : m_NestedCanvases)
            nested->RenderOverlays();
    }
    else
    {
        size_t next = 0;
        for (const BatchOutputs::value_type& entry : m_Outputs)
        {
            const BatchOutput& output = entry.second;
            for (size_t i = 0; i < output.materials.size(); ++i)
            {
                // A nested entry draws nothing itself; it marks where the next canvas of the
                // sorted list belongs. The bound on next covers outputs with more such entries
                // than the list has canvases.
                if (output.nestedCanvas[i] && next < m_NestedCanvases.size())
                {
                    m_NestedCanvases[next++]->RenderOverlays();
                    continue;
                }
                // Set before each mesh, because a nested canvas drawn in between sets its own
                // matrices on the same device.
                SetupOverlayMatrices();
                DrawRawMesh(output, (int)i);
            }
        }
    }
    device.SetSRGBWrite(false);
}

void Canvas::DrawIntermediateRenderer(const BatchOutput& output, int subMesh, UInt16 order, int layer,
                                      const Matrix4x4f& rootLocalToWorld, Camera* camera)
{
    // Each sub-mesh gets the bounds of the whole root, so the pieces of one canvas tree share a
    // box and are told apart by order.
    const MinMaxAABB bounds = GetRootCanvas()->EncapsulateChildrenMeshBounds();
    AABB localBounds;
    if (bounds.IsValid())
        localBounds.FromMinMaxAABB(bounds);
    else
        localBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    BaseRenderer* renderer = AddMeshIntermediateRendererWithDistanceSortOrder(
        rootLocalToWorld, output.mesh, order, localBounds, output.materials[(size_t)subMesh], layer, 0, false,
        subMesh, camera);
    if (renderer == nullptr)
        return;
    if (const MaterialPropertyBlock* block = output.propertyBlocks[(size_t)subMesh])
        static_cast<IntermediateRenderer*>(renderer)->SetPropertyBlock(*block);
    Canvas* sorting = GetOrderOverrideCanvas();
    // Adding 32768 moves signed 16-bit values to 0..65535, so that unsigned comparison keeps their
    // order. The layer fills the high half and outranks the order: layer 0 with order 0 gives
    // 0x80008000, layer 1 with order -1 gives 0x80017FFF, which is larger.
    const UInt32 L = (UInt32)((int)sorting->m_CachedSortingLayerValue + 32768);
    const UInt32 O = (UInt32)((int)sorting->m_SortingOrder + 32768);
    renderer->m_GlobalLayeringData = (L << 16) | O;
}

void Canvas::EmitWorldGeometry(Camera* camera, UInt16& order, bool updateRect)
{
    // Needed at the top of a tree only, since the update itself recurses; the nested calls below
    // therefore pass false.
    if (updateRect)
        UpdateCanvasRectTransform(true);
    if (!UpdateBatch() && m_NestedCanvases.empty())
        return;
    if (!HasSubMeshes())
    {
        for (Canvas* nested : m_NestedCanvases)
            nested->EmitWorldGeometry(camera, order, false);
        return;
    }
    const int layer = GetGameObjectPtr() != nullptr ? (int)GetGameObject().GetLayer() : 0;
    const Matrix4x4f rootLocalToWorld = GetRootCanvasLocalToWorldMatrix();
    size_t next = 0;
    for (const BatchOutputs::value_type& entry : m_Outputs)
    {
        const BatchOutput& output = entry.second;
        for (size_t i = 0; i < output.materials.size(); ++i)
        {
            if (output.nestedCanvas[i] && next < m_NestedCanvases.size())
            {
                m_NestedCanvases[next++]->EmitWorldGeometry(camera, order, false);
                continue;
            }
            // The counter is shared by reference through the whole tree, so numbers keep rising
            // across nested canvases. The first sub-mesh gets the caller's value plus one.
            ++order;
            DrawIntermediateRenderer(output, (int)i, order, layer, rootLocalToWorld, camera);
        }
    }
}

void Canvas::InitializeClass()
{
    // The message is registered with an int parameter, which must match the GetData<int> in the
    // handler.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged,
                                              CanvasTransformChangedHandler, kMessageParameterInt);
    InitializeCanvasManager();
}

void Canvas::CleanupClass()
{
    CleanupCanvasManager();
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Canvas, "Canvas", true)
} // namespace UI
