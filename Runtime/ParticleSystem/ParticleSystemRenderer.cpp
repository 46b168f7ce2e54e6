/*
 * Draws the particles of a system together with those of child systems that have no renderer of
 * their own, and keeps the renderer's bounds and mesh caches. Render and RenderMultiple wait for
 * the update jobs and count particles; RenderMultiple also groups instances into runs that
 * RenderBatch writes into one shared vertex chunk. Both paths reach RenderInternal, which uses the
 * system's own store or merges the child stores into a temporary one, fills the per-draw arrays,
 * and sends out billboards as camera-space quads or hands mesh particles to RenderMeshParticles.
 * The recursive walks over child systems must leave out the same children, because the count from
 * one sizes the buffers that another fills.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometry.h"
#include "Runtime/ParticleSystem/ParticleSystemMesh.h"
#include "Runtime/ParticleSystem/ParticleSystemSorting.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <cmath>
#include <cstring>

namespace
{
// The void pointer is read as a Component first and only then cast down, so the pointer is
// adjusted correctly if the base does not sit at the start of the object.
ParticleSystemRenderer* AsParticleRenderer(void* receiver)
{
    return static_cast<ParticleSystemRenderer*>(static_cast<Orvex::Component*>(receiver));
}

void RendererDidDeleteMeshHandler(void* receiver, int, MessageData& data)
{
    // The unchecked cast to Mesh relies on InitializeClass registering this handler with Mesh as
    // the parameter class.
    AsParticleRenderer(receiver)->OnDidDeleteMesh(static_cast<Mesh*>(data.GetData<Object*>()));
}

void RendererDidModifyMeshHandler(void* receiver, int, MessageData&)
{
    AsParticleRenderer(receiver)->OnDidModifyMesh();
}

// The first submesh's triangle-list indices (none for other topologies); false when one of them
// names no vertex.
bool ExtractTriangleList(const Mesh& mesh, dynamic_array<UInt16>& out)
{
    // The result can be ignored: a topology that cannot be listed leaves out empty, and an empty
    // list passes the check below.
    GetFirstSubMeshTriangleList(mesh, out);
    const unsigned vertexCount = mesh.GetVertexCount();
    for (UInt16 index : out)
        if (index >= vertexCount)
            return false;
    return true;
}

bool HasOwnRenderer(const ParticleSystem& system)
{
    return system.GetRenderer() != nullptr;
}

// f(child system, its transform) for each child game object with a system, in child order.
template <class F> void ForEachChildSystemOf(Transform* transform, F&& f)
{
    if (transform == nullptr)
        return;
    // Only direct children are looked at. A child without a system is passed over and not searched
    // further, so a system below a plain object is not reached even when the callers recurse.
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform& childTransform = transform->GetChild(i);
        Orvex::GameObject* child = childTransform.GetGameObjectPtr();
        if (ParticleSystem* childSystem =
                child != nullptr ? child->QueryComponent<ParticleSystem>() : nullptr)
            f(*childSystem, childTransform);
    }
}

template <class F> void ForEachChildSystem(ParticleSystem& system, F&& f)
{
    ForEachChildSystemOf(system.GetGameObject().QueryComponentTransform(),
                         [&f](ParticleSystem& child, Transform&) { f(child); });
}

// transform is the system's own (null when it has none), looked up once by the caller.
void CombineBoundsInRootSpace(ParticleSystem& system, Transform* transform, MinMaxAABB& bounds, bool root,
                              const Vector3f& rootPosition, const Quaternionf& rootRotation)
{
    // A child with its own renderer keeps its own bounds, and its whole subtree is left out with
    // it.
    if (!root && HasOwnRenderer(system))
        return;
    AABB box(system.GetState().minMaxAABB);
    const bool local = system.GetReadOnlyState().moveWithTransform;
    if (root)
    {
        // The box is copied for the call because the result is written back into the same
        // variable.
        if (!local)
            InverseTransformAABB(AABB(box), rootPosition, rootRotation, box);
        // The root assigns the bounds while children only enlarge them, so the root has to be
        // handled before the recursion.
        bounds = MinMaxAABB(box);
    }
    else
    {
        // A child's box goes to world space through its own transform (when it simulates locally)
        // and from there into the root renderer's space: it has no renderer of its own to use.
        AABB world = box;
        // Position and rotation without scale, matching the unscaled matrices used for drawing. A
        // child that simulates in world space already has its box there and skips this.
        if (local && transform != nullptr)
            TransformAABB(box, transform->GetPosition(), transform->GetRotation(), world);
        AABB inRoot;
        InverseTransformAABB(world, rootPosition, rootRotation, inRoot);
        bounds.Encapsulate(MinMaxAABB(inRoot));
    }
    // The root's position and rotation are handed down unchanged, so boxes at any depth land in
    // the same space.
    ForEachChildSystemOf(transform, [&](ParticleSystem& child, Transform& childTransform) {
        CombineBoundsInRootSpace(child, &childTransform, bounds, false, rootPosition, rootRotation);
    });
}
} // namespace

// Each mesh slot gets its own list node pointing back at this renderer. It starts out invisible;
// UpdateRenderer shows it once its game object has a particle system.
ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode)
    , m_MeshNodes{MeshUserNode(this), MeshUserNode(this), MeshUserNode(this), MeshUserNode(this)}
{
    for (Mesh*& cached : m_CachedMeshes)
        cached = nullptr;
    Reset();
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() {}

void ParticleSystemRenderer::Reset()
{
    m_Data.m_RenderMode = kParticleRenderBillboard;
    m_Data.m_SortMode = kSortNone;
    m_Data.m_MaxParticleSize = 0.5f;
    m_Data.m_CameraVelocityScale = 0.0f;
    m_Data.m_VelocityScale = 0.0f;
    m_Data.m_LengthScale = 2.0f;
    m_Data.m_SortingFudge = 0.0f;
    m_Data.m_NormalDirection = 1.0f;
    // This clears the references but not the cached mesh pointers; those follow at the next
    // UpdateCachedMesh.
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_LocalBounds = AABB(Vector3f::zero, Vector3f::zero);
}

void ParticleSystemRenderer::MainThreadCleanup()
{
    // The nodes sit in lists owned by the meshes, so they are unlinked before this object goes
    // away; otherwise a mesh would later notify a dead renderer.
    for (MeshUserNode& node : m_MeshNodes)
        node.RemoveFromList();
    Super::MainThreadCleanup();
}

void ParticleSystemRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The cached pointers and indices are not stored with the object, so they are rebuilt from the
    // references after each load.
    UpdateCachedMesh();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as x > 0 ? x : 0 so that a NaN also becomes 0, since the comparison is false for it.
    // The normal direction is handled the same way and then capped: 1.5 becomes 1.
    m_Data.m_MaxParticleSize = m_Data.m_MaxParticleSize > 0.0f ? m_Data.m_MaxParticleSize : 0.0f;
    m_Data.m_NormalDirection =
        m_Data.m_NormalDirection > 0.0f ? (m_Data.m_NormalDirection < 1.0f ? m_Data.m_NormalDirection : 1.0f) : 0.0f;
}

// Mesh caches ------------------------------------------------------------------------------------

void ParticleSystemRenderer::UpdateCachedMesh()
{
    // Accepted meshes are packed to the front: references A, none, B give cached slots 0 = A and 1
    // = B. As accepted never exceeds i, clearing slot i cannot wipe a mesh accepted earlier, and
    // the node of the slot being filled has already been unlinked.
    int accepted = 0;
    for (int i = 0; i < kMaxNumParticleMeshes; ++i)
    {
        m_CachedMeshes[i] = nullptr;
        m_MeshNodes[i].RemoveFromList();
        Mesh* mesh = ResolveParticleMesh(m_Mesh[i]);
        if (mesh == nullptr)
            continue;
        // A mesh with no submesh or with several is not used at all, although the index reader
        // would accept the first of several.
        if (mesh->GetSubMeshCount() != 1)
        {
            m_CachedMeshIndices[i].resize_uninitialized(0);
            continue;
        }
        // Indices past the mesh's vertices would be read when drawing: such a mesh is not used.
        if (!ExtractTriangleList(*mesh, m_CachedMeshIndices[accepted]))
        {
            m_CachedMeshIndices[accepted].resize_uninitialized(0);
            continue;
        }
        m_CachedMeshes[accepted] = mesh;
        // A mesh that is referenced twice is registered once, through the node of its first slot.
        // That is enough for notifications, since OnDidDeleteMesh goes through all slots.
        bool listed = false;
        for (int j = 0; j < accepted; ++j)
            listed = listed || m_CachedMeshes[j] == mesh;
        if (!listed)
            mesh->AddObjectUser(m_MeshNodes[accepted]);
        ++accepted;
    }
}

void ParticleSystemRenderer::OnDidDeleteMesh(Mesh* mesh)
{
    // The loop does not stop at the first match because one mesh can fill several slots. The
    // pointer is cleared so that the next draw does not follow it.
    for (int i = 0; i < kMaxNumParticleMeshes; ++i)
        if (m_CachedMeshes[i] == mesh)
        {
            m_CachedMeshes[i] = nullptr;
            m_MeshNodes[i].RemoveFromList();
        }
}

Mesh* ParticleSystemRenderer::GetMesh() const
{
    return ResolveParticleMesh(m_Mesh[0]);
}

void ParticleSystemRenderer::SetMesh(Mesh* mesh)
{
    // Only the first reference changes, but the caches of all slots are rebuilt, as an accepted or
    // refused first mesh shifts the packed ones behind it.
    m_Mesh[0] = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

// Bounds, visibility and drawing -----------------------------------------------------------------

void ParticleSystemRenderer::Update(const AABB& localBounds)
{
    // The bounds are stored before the manager is told, so that whatever it recomputes sees the
    // new box.
    m_LocalBounds = localBounds;
    UpdateManagerState(true);
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    m_TransformInfo.localAABB = m_LocalBounds;
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    // The bounds are in the renderer's unscaled space: position and rotation only.
    Transform& transform = GetTransform();
    if (m_TransformDirty)
    {
        m_TransformInfo.worldMatrix = transform.GetLocalToWorldMatrixNoScale();
        m_TransformInfo.transformType = 0;
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    // The world box is recomputed on each call, also when neither dirty flag is set. It uses the
    // same unscaled position and rotation as the matrix above, so box and particles agree.
    TransformAABB(m_TransformInfo.localAABB, transform.GetPosition(), transform.GetRotation(),
                  m_TransformInfo.worldAABB);
}

void ParticleSystemRenderer::UpdateRenderer()
{
    Orvex::GameObject* go = GetGameObjectPtr();
    // Without a particle system on the game object there is nothing to draw, and the renderer is
    // taken out of the manager instead.
    if (go != nullptr && go->QueryComponent<ParticleSystem>() != nullptr)
    {
        SetVisible(true);
        BoundsChanged();
    }
    else
        UpdateManagerState(false);
    Super::UpdateRenderer();
}

void ParticleSystemRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    // Visibility changes are passed on to the system. The game object or the system can be absent,
    // for example while components are being removed, and then nothing is forwarded.
    Orvex::GameObject* go = GetGameObjectPtr();
    if (ParticleSystem* system = go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr)
        system->RendererBecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    Orvex::GameObject* go = GetGameObjectPtr();
    if (ParticleSystem* system = go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr)
        system->RendererBecameInvisible();
}

void ParticleSystemRenderer::Render(int, const ChannelAssigns& channels)
{
    // Update jobs may still be writing the particle arrays, so they are waited for before any
    // count or array is read.
    ParticleSystem::SyncJobs();
    Orvex::GameObject* go = GetGameObjectPtr();
    ParticleSystem* system = go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
    if (system == nullptr)
        return;
    // The walk adds to count and does not reset it, so it must start at 0.
    size_t count = 0;
    CalculateTotalParticleCount(count, *system, true);
    if (count != 0)
        RenderInternal(*system, *this, channels, nullptr, count);
}

void ParticleSystemRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    ParticleSystem::SyncJobs();
    // Runs of at most one chunk's particles; a run also ends where the property blocks differ, as
    // the batch draws with its first instance's block. Instances without a system are passed over
    // (the batch skips them).
    int runStart = 0;
    int runCount = 0;
    size_t runTotal = 0;
    for (int i = 0; i < data.count; ++i)
    {
        ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(data.instances[i].renderer);
        ParticleSystem* system = renderer != nullptr ? renderer->GetSystem() : nullptr;
        if (system == nullptr)
        {
            // A run is a contiguous stretch of instances, so one without a system inside a started
            // run still has to be counted. Before a run starts it is simply ignored.
            runCount += runCount != 0 ? 1 : 0;
            continue;
        }
        size_t count = 0;
        CalculateTotalParticleCount(count, *system, true);
        // The empty run is tested first because runStart does not name a valid member of a run
        // yet.
        const bool sameBlock =
            runCount == 0 || data.instances[runStart].renderer->GetCustomProperties() == renderer->GetCustomProperties();
        // A first instance is taken whatever its size. Counts 3000, 2000 and 1000 give a run of
        // 5000 and then, as 6000 would pass 5333, a second run of 1000. An instance of 8000 cannot
        // share a run, since any further system already finds the limit passed.
        if (runCount == 0 || (runTotal + count <= kMaxParticlesPerChunk && sameBlock))
        {
            if (runCount == 0)
                runStart = i;
            ++runCount;
            runTotal += count;
            continue;
        }
        // The run is drawn before its variables are overwritten; the instance that did not fit
        // then starts the next one.
        if (runTotal != 0)
            RenderBatch(data.instances + runStart, runCount, runTotal, channels);
        runStart = i;
        runCount = 1;
        runTotal = count;
    }
    // A run of one instance above a chunk's particles draws that instance by itself in chunks.
    if (runTotal != 0)
        RenderBatch(data.instances + runStart, runCount, runTotal, channels);
}

ParticleSystem* ParticleSystemRenderer::GetSystem() const
{
    Orvex::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}

namespace
{
bool IsBillboardMode(int mode)
{
    return mode >= kParticleRenderBillboard && mode <= kParticleRenderVertical;
}

VertexDeclaration* ParticleVertexDeclaration(GfxDevice& device, const ChannelAssigns& channels)
{
    // Formats never move once made.
    static MeshVertexFormat* s_Format = GetMeshVertexFormatManager().GetDefault(gParticleVertexFormat);
    return s_Format->GetVertexDeclaration(device, channels.GetSourceMap());
}

// Camera-space vertices: the identity view (which also resets the world matrix) for the draw.
void DrawCameraSpaceChunk(GfxDevice& device, DynamicVBO& vbo, const ChannelAssigns& channels,
                          const Matrix4x4f& view)
{
    device.SetViewMatrix(Matrix4x4f::CreateIdentity());
    vbo.DrawChunk(channels, ParticleVertexDeclaration(device, channels));
    device.SetViewMatrix(view);
}

Matrix4x4f Rotation3x3(const Matrix4x4f& m)
{
    // Dropping the translation leaves a matrix for turning directions such as normals, which must
    // not move with the camera position.
    Matrix4x4f r = m;
    r.SetPosition(Vector3f::zero);
    return r;
}
} // namespace

void ParticleSystemRenderer::CombineParticleBuffersRec(int& offset, ParticleSystemParticles& dest,
                                                       ParticleSystemParticlesTempData& temp, ParticleSystem& system,
                                                       bool root, bool copyAxisOfRotation)
{
    // This has to match the test in CalculateTotalParticleCount: the destination was sized from
    // that count, and a child merged here but not counted there would be written past its end.
    if (!root && HasOwnRenderer(system))
        return;
    const ParticleSystemParticles& own = system.GetParticles();
    const int n = (int)own.array_size();
    // Accumulators are not merged, as the temporary store has none. The copy comes before the
    // transform so that the system's own particles stay in their simulation space.
    dest.array_merge_preallocated(own, offset, copyAxisOfRotation, false);
    if (system.GetReadOnlyState().moveWithTransform && n != 0)
    {
        const Matrix4x4f toWorld = system.GetGameObject().QueryComponentTransform()->GetLocalToWorldMatrixNoScale();
        // Particles simulated in local space are brought to world space, so that systems with
        // different transforms can share one store and one matrix. Positions take the translation;
        // velocities and axes are directions and do not.
        for (int i = offset; i < offset + n; ++i)
        {
            dest.position[(size_t)i] = toWorld.MultiplyPoint3(dest.position[(size_t)i]);
            dest.velocity[(size_t)i] = toWorld.MultiplyVector3(dest.velocity[(size_t)i]);
            dest.animatedVelocity[(size_t)i] = toWorld.MultiplyVector3(dest.animatedVelocity[(size_t)i]);
            if (dest.usesAxisOfRotation)
                dest.axisOfRotation[(size_t)i] = toWorld.MultiplyVector3(dest.axisOfRotation[(size_t)i]);
        }
    }
    // Each system's own modules fill its own index range, which is why this runs per system and
    // not once over the merged store. With offset 100 and 50 particles it covers indices 100 to
    // 149.
    ParticleSystem::UpdateModulesNonIncremental(system, dest, temp, (size_t)offset, (size_t)(offset + n));
    // The offset is a reference shared by the whole walk, so each child continues where the
    // previous system ended.
    offset += n;
    ForEachChildSystem(system, [&](ParticleSystem& child)
                       { CombineParticleBuffersRec(offset, dest, temp, child, false, copyAxisOfRotation); });
}

void ParticleSystemRenderer::RenderInternal(ParticleSystem& system, const ParticleSystemRenderer& renderer,
                                            const ChannelAssigns& channels, ParticleSystemVertex* external,
                                            size_t count)
{
    GfxDevice& device = GetGfxDevice();
    // The view is copied because drawing billboards sets the device's view matrix to identity for
    // a while.
    const Matrix4x4f view = device.GetViewMatrix();
    const ParticleSystemRendererData& settings = renderer.GetData();
    const bool meshes = settings.m_RenderMode == kParticleRenderMesh;
    // A mode outside 0 to 4 (from a file or a script) has no geometry: nothing reserved is drawn.
    if (!meshes && !IsBillboardMode(settings.m_RenderMode))
        return;
    ParticleSystemParticles& own = system.GetParticles();
    // count includes the attached children, so it exceeds the system's own size exactly when some
    // child adds particles. Without any, the own store is used directly and nothing is copied.
    const bool combined = own.array_size() < count;
    ParticleSystemParticles store;
    void* block = nullptr;
    if (combined)
    {
        // The block is sized by the full 84-byte record. The temporary store has no rotational
        // speed and no accumulators, so it takes 60 bytes per particle, or 72 with the axis, and
        // fits.
        block = ORVEX_MALLOC_ALIGNED(kMemTempAlloc, count * ParticleSystemParticles::GetParticleSize(), 16);
        // The flag comes before the layout call, because array_assign_external gives the axis
        // array a place only when it is switched on.
        if (meshes)
            store.usesAxisOfRotation = true;
        store.array_assign_external(block, (int)count);
    }
    else
        count = own.array_size();
    ParticleSystemParticles& particles = combined ? store : own;
    if (count == 0)
        return;
    // Done for the children too and before combining: the merge copies an axis only from a store
    // that has one and would otherwise leave that part of the block unset.
    if (meshes)
        SetUsesAxisOfRotationRec(system, true);
    // Merged particles are already in world space, as are those of a system simulating there, so
    // identity stays for both. Otherwise this matrix carries local positions to the world.
    Matrix4x4f toWorld = Matrix4x4f::CreateIdentity();
    if (!combined && system.GetReadOnlyState().moveWithTransform)
        toWorld = system.GetGameObject().QueryComponentTransform()->GetLocalToWorldMatrixNoScale();

    ParticleSystemParticlesTempData temp;
    temp.color = static_cast<ColorRGBA32*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(ColorRGBA32), 16));
    temp.size = static_cast<float*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(float), 16));
    temp.allocatedCount = count;
    // Merged draws get no sheet index, so the texture-sheet frame is not animated for them.
    if (!combined && system.GetUVModule().GetEnabled())
        temp.sheetIndex = static_cast<float*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(float), 16));
    const bool sorted = settings.m_SortMode >= kSortByDistance && settings.m_SortMode <= kSortOldestFirst;
    if (combined)
    {
        int offset = 0;
        CombineParticleBuffersRec(offset, particles, temp, system, true, meshes);
        // The colours and sizes were already filled during the merge, so they are passed along to
        // be rearranged in step with the particles.
        if (sorted)
            Sort(view, particles, settings.m_SortMode, &temp, true);
    }
    else
    {
        // Here the sort comes first and works on the system's own store. The per-draw arrays are
        // filled afterwards in the sorted order, so null is passed for them. Multiplying by
        // toWorld lets the sort take local positions straight to view space.
        if (sorted)
            Sort(view * toWorld, particles, settings.m_SortMode, nullptr, false);
        ParticleSystem::UpdateModulesNonIncremental(system, particles, temp, 0, count);
    }

    ParticleSystemGeomConstInputData input;
    // No camera: no limit (a limit of 0 would draw nothing).
    input.m_DepthSizeLimitScale = 0.0f;
    input.m_FixedSizeLimit = -1.0f;
    input.m_CameraVelocityView = Vector3f::zero;
    RenderManagerHooks& hooks = GetRenderManagerHooks();
    if (const RenderManagerCamera* camera = hooks.getCurrentCamera != nullptr ? hooks.getCurrentCamera() : nullptr)
    {
        const float far = camera->CalculateFarPlaneWorldSpaceLength();
        // An orthographic camera uses a fixed limit for all depths and leaves the depth scale at
        // 0; a perspective one uses the depth scale and sets the fixed part to 0.
        if (camera->GetOrthographic())
            input.m_FixedSizeLimit = far * settings.m_MaxParticleSize;
        else
        {
            // With a far length of 200, a maximum size of 0.5 and a far distance of 100 this gives
            // -1.
            input.m_DepthSizeLimitScale = -far * settings.m_MaxParticleSize / camera->GetFar();
            input.m_FixedSizeLimit = 0.0f;
        }
        input.m_CameraVelocityView = view.MultiplyVector3(camera->GetVelocity());
    }
    input.m_ViewMatrix = view;
    input.m_OwnerRenderer = &renderer;
    for (int i = 0; i < kMaxNumParticleMeshes; ++i)
    {
        input.m_MeshIndices[i] = renderer.m_CachedMeshIndices[i].data();
        input.m_MeshIndexCounts[i] = (int)renderer.m_CachedMeshIndices[i].size();
    }
    system.GetNumTiles(input.m_TilesX, input.m_TilesY);
    // For a sheet of 4 by 2 tiles this gives 8 frames, each 0.25 wide and 0.5 high in texture
    // space.
    input.m_TileCount = (float)(input.m_TilesX * input.m_TilesY);
    input.m_TileWidth = 1.0f / (float)input.m_TilesX;
    input.m_TileHeight = 1.0f / (float)input.m_TilesY;
    input.m_HasSheetIndex = temp.sheetIndex != nullptr;

    // The quad axes of the flat modes, in view space. The vertical mode's side axis is horizontal
    // across the view direction, turned into view space once.
    Vector3f side(-1.0f, 0.0f, 0.0f);
    Vector3f up(0.0f, 0.0f, 1.0f);
    if (settings.m_RenderMode == kParticleRenderVertical)
    {
        up = Vector3f(0.0f, 1.0f, 0.0f);
        // The third row of the column-major view matrix is the view's depth axis in world space.
        const Vector3f depth(view.m_Data[2], view.m_Data[6], view.m_Data[10]);
        const Vector3f across = Cross(up, depth);
        const float length = Magnitude(across);
        // A depth axis of (0, 0, 1) gives the side (1, 0, 0). When the camera looks straight up or
        // down the cross product vanishes; the zero side then avoids a division by almost nothing,
        // and the quads have no width.
        side = length > 1e-5f ? across / length : Vector3f::zero;
    }
    input.m_SideAxis = view.MultiplyVector3(side);
    input.m_UpAxis = view.MultiplyVector3(up);

    // The setting runs from 0 to 1 and becomes 0 to 90 degrees, in radians.
    const float angle = settings.m_NormalDirection * 90.0f * 0.017453292f;
    Vector3f direction(0.0f, 0.0f, 1.0f);
    if (settings.m_RenderMode == kParticleRenderHorizontal || settings.m_RenderMode == kParticleRenderVertical)
    {
        const Vector3f n = Cross(input.m_SideAxis, input.m_UpAxis);
        const float length = Magnitude(n);
        direction = view.MultiplyVector3(length > 1e-5f ? n / length : Vector3f::zero);
    }
    Matrix4x4f viewToWorld;
    Matrix4x4f::Invert_General3D(view, viewToWorld);
    const Matrix4x4f viewToWorldRotation = Rotation3x3(viewToWorld);
    input.m_FlatNormal = viewToWorldRotation.MultiplyVector3(direction) * std::sin(angle);
    // At 1 the cosine is practically 0 and the flat normal alone remains; at 0 the flat part
    // vanishes and the corners decide. For a billboard at 0.5, 45 degrees give a flat part of
    // 0.707 and a corner weight of 0.707 * 0.707, about 0.5.
    input.m_CornerNormalWeight =
        std::cos(angle) * (settings.m_RenderMode == kParticleRenderBillboard ? 0.70710677f : 1.0f);
    // One matrix from the particles' simulation space to view space, so billboard corners can be
    // written directly in camera space.
    const Matrix4x4f toView = view * toWorld;

    if (meshes)
        RenderMeshParticles(device, renderer, input, settings, particles, temp, toWorld, channels);
    else if (external != nullptr)
        DrawParticlesInternal(input, settings, toView, viewToWorldRotation, particles, temp, external, 0, count,
                              settings.m_RenderMode);
    else
    {
        DynamicVBO& vbo = device.GetDynamicVBO();
        for (size_t first = 0; first < count;)
        {
            // 12000 particles go out as chunks of 5333, 5333 and 1334.
            const size_t n = count - first < (size_t)kMaxParticlesPerChunk ? count - first : kMaxParticlesPerChunk;
            void* vertices = nullptr;
            void* indices = nullptr;
            // On failure the loop is left instead of the function, so that the temporary arrays
            // below are still freed.
            if (!vbo.GetChunk(sizeof(ParticleSystemVertex), (unsigned)(4 * n), 0, kPrimitiveQuads, &vertices,
                              &indices))
                break;
            DrawParticlesInternal(input, settings, toView, viewToWorldRotation, particles, temp,
                                  static_cast<ParticleSystemVertex*>(vertices), first, n, settings.m_RenderMode);
            vbo.ReleaseChunk((unsigned)(4 * n), 0);
            // The chunk must be released before it is drawn, and drawn before the next one is
            // requested.
            DrawCameraSpaceChunk(device, vbo, channels, view);
            first += n;
        }
    }
    // Every path after the allocations has to arrive here, so an early return must not be added in
    // between without freeing these.
    ORVEX_FREE(kMemTempAlloc, temp.color);
    ORVEX_FREE(kMemTempAlloc, temp.size);
    if (temp.sheetIndex != nullptr)
        ORVEX_FREE(kMemTempAlloc, temp.sheetIndex);
    if (block != nullptr)
        ORVEX_FREE(kMemTempAlloc, block);
}

void ParticleSystemRenderer::RenderBatch(const BatchInstanceData* instances, int n, size_t total,
                                         const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    // RenderMultiple ends a run where the property blocks differ, so the first instance's block
    // holds for the whole run.
    if (n != 0 && instances[0].renderer->GetCustomProperties() != nullptr)
        device.SetMaterialProperties(*instances[0].renderer->GetCustomProperties());
    const Matrix4x4f view = device.GetViewMatrix();
    DynamicVBO& vbo = device.GetDynamicVBO();
    ParticleSystemVertex* chunk = nullptr;
    // When the run fits, all its instances write into one chunk and share one draw. A larger run
    // leaves chunk null, and RenderInternal then requests and draws its own chunks.
    if (total <= (size_t)kMaxParticlesPerChunk)
    {
        void* vertices = nullptr;
        void* indices = nullptr;
        if (!vbo.GetChunk(sizeof(ParticleSystemVertex), (unsigned)(4 * total), 0, kPrimitiveQuads, &vertices,
                          &indices))
            return;
        chunk = static_cast<ParticleSystemVertex*>(vertices);
    }
    size_t written = 0;
    for (int i = 0; i < n; ++i)
    {
        ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(instances[i].renderer);
        ParticleSystem* system = renderer != nullptr ? renderer->GetSystem() : nullptr;
        // Modes without quads cannot write into the shared chunk, so their instances are passed
        // over and add nothing to written.
        if (system == nullptr || !IsBillboardMode(renderer->GetRenderMode()))
            continue;
        size_t count = 0;
        // Counted again here, as the run only remembered the sum and not the count of each
        // instance.
        CalculateTotalParticleCount(count, *system, true);
        if (count == 0)
            continue;
        // Never past the chunk, whatever the counts did since the run was measured.
        if (chunk != nullptr && written + count > total)
            break;
        // Four vertices per particle: after 100 particles the next instance starts at vertex 400.
        // written advances by the same count that the call was given.
        RenderInternal(*system, *renderer, channels, chunk != nullptr ? chunk + 4 * written : nullptr, count);
        written += count;
    }
    if (chunk == nullptr)
        return;
    // The number actually written is released, which may be below the reserved total when
    // instances were passed over.
    vbo.ReleaseChunk((unsigned)(4 * written), 0);
    DrawCameraSpaceChunk(device, vbo, channels, view);
    // Each quad counts as two triangles and four vertices. A single instance saved no draw and is
    // not counted as a batch.
    if (n > 1)
        device.AddBatchingStats((int)(2 * written), (int)(4 * written), n);
}

// Over the attached systems ----------------------------------------------------------------------

void ParticleSystemRenderer::CalculateTotalParticleCount(size_t& count, ParticleSystem& system, bool root)
{
    // Children with a renderer draw themselves; counting them here would reserve room that the
    // merge does not fill.
    if (!root && HasOwnRenderer(system))
        return;
    count += system.GetParticleCount();
    ForEachChildSystem(system,
                       [&count](ParticleSystem& child) { CalculateTotalParticleCount(count, child, false); });
}

void ParticleSystemRenderer::SetUsesAxisOfRotationRec(ParticleSystem& system, bool root)
{
    if (!root && HasOwnRenderer(system))
        return;
    system.SetUsesAxisOfRotation();
    ForEachChildSystem(system, [](ParticleSystem& child) { SetUsesAxisOfRotationRec(child, false); });
}

void ParticleSystemRenderer::CombineBoundsRec(ParticleSystem& system, MinMaxAABB& bounds, bool root)
{
    // These stay at the origin when the system has no transform, so its box then passes through
    // unturned and unmoved.
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    Transform* transform = system.GetGameObject().QueryComponentTransform();
    if (transform != nullptr)
    {
        position = transform->GetPosition();
        rotation = transform->GetRotation();
    }
    CombineBoundsInRootSpace(system, transform, bounds, root, position, rotation);
}

// Serialization and registration -----------------------------------------------------------------

template <class TransferFunction> void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the fields in a binary stream and the strings are
    // their stored names, so changing either affects how existing data loads.
    Super::Transfer(transfer);
    transfer.Transfer(m_Data.m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Data.m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_Data.m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_Data.m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_Data.m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_Data.m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_Data.m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_Data.m_SortMode, "m_SortMode");
    // The first mesh is stored without a number, the others with 1 to 3; the strings do not simply
    // follow the array index.
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}

// Transfer is a template whose body is visible only here, so each transfer type needs its virtual
// entry point and an explicit instantiation. A new transfer type needs its own line below.
#define ORVEX_PARTICLERENDERER_REDIRECT(TransferType)                                                        \
    void ParticleSystemRenderer::VirtualRedirectTransfer(TransferType& transfer)                             \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void ParticleSystemRenderer::Transfer<TransferType>(TransferType&);
ORVEX_PARTICLERENDERER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_PARTICLERENDERER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_PARTICLERENDERER_REDIRECT(RemapPPtrTransfer)
ORVEX_PARTICLERENDERER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_PARTICLERENDERER_REDIRECT(SafeBinaryRead)
ORVEX_PARTICLERENDERER_REDIRECT(ProxyTransfer)
#undef ORVEX_PARTICLERENDERER_REDIRECT

void ParticleSystemRenderer::InitializeClass()
{
    // The class ID given last is what allows the delete handler to cast its data to Mesh; the
    // modify message carries no parameter.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidDeleteMesh,
                                              RendererDidDeleteMeshHandler, Mesh::GetClassIDStatic());
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidModifyMesh,
                                              RendererDidModifyMeshHandler, kMessageParameterNone);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(ParticleSystemRenderer, "ParticleSystemRenderer", false)

// Mesh particles ---------------------------------------------------------------------------------

namespace
{
struct StridedPointer
{
    // With a stride of 32, vertex 3 is read at byte 96. A stride of 0 lets a channel the mesh
    // lacks be read like a real one, without a branch per vertex.
    const UInt8* data;
    int stride; // 0 repeats one value
};

struct ParticleMeshData
{
    StridedPointer positions;
    StridedPointer normals;
    StridedPointer tangents;
    StridedPointer colors;
    StridedPointer texcoords[4];
    UInt8 texcoordDimensions[4];
    int vertexCount;
    int indexCount;
    const UInt16* indices;
};

// Four floats, because the widest value read through it, a tangent, has four components.
const float kZeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const UInt32 kOpaqueWhite = 0xFFFFFFFFu;
// The index limit is tested before a particle is added, so a chunk may pass it by one mesh. The
// vertex limit is tested with the mesh included and is never passed, which keeps the shifted
// indices within 16 bits.
const int kMaxChunkIndexStart = 0x7CFF;
const int kMaxChunkVertices = 0xFFFF;

StridedPointer FloatChannel(const VertexData& vertices, int channel, int minDimension)
{
    // A channel of another format or with too few components is treated as missing and reads as
    // zeros, since reading it as floats would give nonsense or run into neighbouring data.
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (info.IsValid() && info.format == kChannelFormatFloat && info.dimension >= minDimension)
        return {vertices.GetChannelDataPtr(channel), vertices.GetChannelStride(channel)};
    return {reinterpret_cast<const UInt8*>(kZeros), 0};
}

// The mesh of a particle from its seed: the same particle always shows the same mesh.
int MeshForSeed(UInt32 seed, int meshCount)
{
    // Unsigned arithmetic wraps, so every seed is valid input and gives the same result each time.
    const UInt32 x = seed - 1135456673u;
    const UInt32 t = x ^ (x << 11);
    const UInt32 y = x * 1790253981u + 1900727103u;
    const float r = (float)((y >> 19) ^ ((y ^ t ^ (t >> 8)) & 0x7FFFFFu)) * (1.0f / 8388608.0f);
    // The fraction lies in 0 to just under 1: 0.6 with 4 meshes gives 2.4, so mesh 2. The last
    // line keeps the index in range even if rounding reached meshCount.
    const int j = (int)(r * (float)meshCount);
    return j < meshCount ? j : meshCount - 1;
}

template <class T> const T& At(const StridedPointer& p, int vertex)
{
    return *reinterpret_cast<const T*>(p.data + (size_t)p.stride * (size_t)vertex);
}

// One mesh's vertices for one particle at out, in the chunk's layout.
template <bool normals, bool tangents>
void TransformParticleMesh(const ParticleMeshData& mesh, ColorRGBA32 color, const ChannelInfo* layout,
                           int texcoordCount, int stride, const Matrix4x4f& vertexMatrix,
                           const Matrix4x4f& normalMatrix, UInt8*& out)
{
    // out is a reference and moves on by one stride per vertex, so the next particle's call
    // continues right behind this one.
    for (int v = 0; v < mesh.vertexCount; ++v, out += stride)
    {
        const Vector3f position = vertexMatrix.MultiplyPoint3(At<Vector3f>(mesh.positions, v));
        memcpy(out + layout[kShaderChannelVertex].offset, &position, sizeof(position));
        if (normals)
        {
            // The normal matrix has the rotation without the size, so normals keep their length
            // however large the particle is.
            const Vector3f n = normalMatrix.MultiplyVector3(At<Vector3f>(mesh.normals, v));
            memcpy(out + layout[kShaderChannelNormal].offset, &n, sizeof(n));
        }
        const ColorRGBA32 mc = At<ColorRGBA32>(mesh.colors, v);
        // Adding 1 to the mesh colour makes the shift exact at full value: 255 gives 256 * c >> 8
        // = c, so a white mesh keeps the particle colour. 127 with 200 gives 128 * 200 >> 8 = 100.
        const ColorRGBA32 c((UInt8)(((mc.r + 1) * color.r) >> 8), (UInt8)(((mc.g + 1) * color.g) >> 8),
                            (UInt8)(((mc.b + 1) * color.b) >> 8), (UInt8)(((mc.a + 1) * color.a) >> 8));
        memcpy(out + layout[kShaderChannelColor].offset, &c, sizeof(c));
        for (int t = 0; t < texcoordCount; ++t)
        {
            const ChannelInfo& info = layout[kShaderChannelTexCoord0 + t];
            // The chunk's texcoord may be wider than this mesh's. A two-component uv in a
            // four-component channel is written as (u, v, 0, 0).
            float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const float* source = &At<float>(mesh.texcoords[t], v);
            for (int d = 0; d < mesh.texcoordDimensions[t] && d < 4; ++d)
                values[d] = source[d];
            memcpy(out + info.offset, values, sizeof(float) * info.dimension);
        }
        if (tangents)
        {
            const Vector4f& tangent = At<Vector4f>(mesh.tangents, v);
            // The direction is rotated like a normal, while w is copied unchanged because it is
            // not part of the direction.
            const Vector3f xyz = normalMatrix.MultiplyVector3(Vector3f(tangent.x, tangent.y, tangent.z));
            const Vector4f written(xyz.x, xyz.y, xyz.z, tangent.w);
            memcpy(out + layout[kShaderChannelTangent].offset, &written, sizeof(written));
        }
    }
}
} // namespace

void ParticleSystemRenderer::RenderMeshParticles(GfxDevice& device, const ParticleSystemRenderer& renderer,
                                                 const ParticleSystemGeomConstInputData& input,
                                                 const ParticleSystemRendererData&,
                                                 const ParticleSystemParticles& particles,
                                                 const ParticleSystemParticlesTempData& temp,
                                                 const Matrix4x4f& toWorld, const ChannelAssigns& channels)
{
    const UInt32 shaderChannels = channels.GetSourceMap();
    ParticleMeshData meshes[kMaxNumParticleMeshes];
    int meshCount = 0;
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    UInt8 largest[4] = {0, 0, 0, 0};
    int texcoordCount = 0;
    for (int slot = 0; slot < kMaxNumParticleMeshes; ++slot)
    {
        const Mesh* mesh = renderer.m_CachedMeshes[slot];
        const dynamic_array<UInt16>& indices = renderer.m_CachedMeshIndices[slot];
        if (mesh == nullptr || indices.empty())
            break;
        const VertexData& vertices = mesh->GetVertexData();
        const ChannelInfo& position = vertices.GetChannel(kShaderChannelVertex);
        // The position must be three floats, as it is the one channel whose absence cannot be
        // replaced by a default.
        if (vertices.GetDataPtr() == nullptr || !position.IsValid() || position.format != kChannelFormatFloat ||
            position.dimension < 3)
            break;
        // Indices past the vertices, or a mesh no chunk's 16-bit offsets can hold, are not drawn.
        const int vertexCount = (int)vertices.GetVertexCount();
        // The cached indices are compared with the vertex count as it is now, since the vertex
        // data is read from the mesh at draw time and not from the cache.
        bool inRange = vertexCount <= kMaxChunkVertices;
        for (size_t k = 0; k < indices.size() && inRange; ++k)
            inRange = indices[k] < vertexCount;
        if (!inRange)
            continue;
        // Only usable meshes are counted, so the seeds later choose among these and a refused mesh
        // shifts the choice.
        ParticleMeshData& data = meshes[meshCount++];
        data.positions = FloatChannel(vertices, kShaderChannelVertex, 3);
        data.normals = FloatChannel(vertices, kShaderChannelNormal, 3);
        data.tangents = FloatChannel(vertices, kShaderChannelTangent, 4);
        const ChannelInfo& color = vertices.GetChannel(kShaderChannelColor);
        // Without a usable colour channel the mesh counts as opaque white, which leaves the
        // particle colour as it is.
        data.colors = color.IsValid() && color.format == kChannelFormatColor && color.dimension == 4
                          ? StridedPointer{vertices.GetChannelDataPtr(kShaderChannelColor),
                                           vertices.GetChannelStride(kShaderChannelColor)}
                          : StridedPointer{reinterpret_cast<const UInt8*>(&kOpaqueWhite), 0};
        for (int t = 0; t < 4; ++t)
        {
            const int channel = kShaderChannelTexCoord0 + t;
            const ChannelInfo& info = vertices.GetChannel(channel);
            const bool used = info.IsValid() && (shaderChannels & (1u << channel)) != 0;
            const bool isFloat = used && info.format == kChannelFormatFloat;
            data.texcoords[t] = isFloat ? StridedPointer{vertices.GetChannelDataPtr(channel),
                                                         vertices.GetChannelStride(channel)}
                                        : StridedPointer{reinterpret_cast<const UInt8*>(kZeros), 0};
            // Dimension 0 means that no component is read, so the channel is written as zeros for
            // this mesh.
            data.texcoordDimensions[t] = isFloat ? info.dimension : 0;
            if (used)
            {
                // The count reaches up to the highest texcoord in use. If only the second one is
                // used it becomes 2, and the first is written as zeros.
                texcoordCount = t + 1 > texcoordCount ? t + 1 : texcoordCount;
                largest[t] = data.texcoordDimensions[t] > largest[t] ? data.texcoordDimensions[t] : largest[t];
            }
        }
        data.vertexCount = vertexCount;
        data.indexCount = (int)indices.size();
        data.indices = indices.data();
    }
    if (meshCount == 0)
        return;
    // All meshes share one vertex layout, so each texcoord takes the widest dimension among them.
    // One that no mesh supplies keeps the default width.
    for (int t = 0; t < 4; ++t)
        if (largest[t] != 0)
            layout.channels[kShaderChannelTexCoord0 + t].dimension = largest[t];
    UInt32 normalTangentMask = shaderChannels & 130u;
    // A tangent is useful only along with a normal, so asking for one adds the other. This also
    // leaves just three cases for the switch below.
    if ((normalTangentMask & kTangentBit) != 0)
        normalTangentMask |= 1u << kShaderChannelNormal;
    // The first term sets one bit per texcoord from bit 3 up: two texcoords give (8 << 2) - 8 =
    // 24, bits 3 and 4. The 5 adds bits 0 and 2 for position and colour, which
    // TransformParticleMesh writes unconditionally.
    const UInt32 vertexChannels = ((8u << texcoordCount) - 8u) | normalTangentMask | 5u;
    ChannelInfo info[kShaderChannelCount] = {};
    // The same info array gives the stride, the write offsets and the declaration, so the written
    // bytes match what the device reads.
    const int stride = BuildSingleStreamChannelInfo(vertexChannels, layout, info);
    VertexDeclaration* declaration = GetMeshVertexFormatManager()
                                         .GetMeshVertexFormat(VertexChannelsInfo(info))
                                         ->GetVertexDeclaration(device, vertexChannels);

    DynamicVBO& vbo = device.GetDynamicVBO();
    const size_t count = particles.array_size();
    for (size_t first = 0; first < count;)
    {
        int vertexTotal = 0;
        int indexTotal = 0;
        size_t end = first;
        // This pass only measures, so that the chunk can be requested at its exact size. With
        // meshes of 24 vertices and 36 indices, 888 particles make 31968 indices and one more is
        // still allowed, so a chunk holds 889 particles and 21336 vertices.
        while (end < count && indexTotal <= kMaxChunkIndexStart)
        {
            const ParticleMeshData& mesh = meshes[MeshForSeed(particles.randomSeed[end], meshCount)];
            if (vertexTotal + mesh.vertexCount > kMaxChunkVertices)
                break;
            vertexTotal += mesh.vertexCount;
            indexTotal += mesh.indexCount;
            ++end;
        }
        void* vertices = nullptr;
        void* indices = nullptr;
        // An empty range would repeat forever, so it ends the draw just as a failed request does.
        if (end == first || !vbo.GetChunk((unsigned)stride, (unsigned)vertexTotal, (unsigned)indexTotal,
                                          kPrimitiveTriangles, &vertices, &indices))
            return;
        UInt8* out = static_cast<UInt8*>(vertices);
        UInt16* outIndices = static_cast<UInt16*>(indices);
        int base = 0;
        for (size_t i = first; i < end; ++i)
        {
            // The mesh must be chosen exactly as in the measuring pass, or the vertices written
            // would not match the size reserved.
            const ParticleMeshData& mesh = meshes[MeshForSeed(particles.randomSeed[i], meshCount)];
            const Vector3f axis = particles.usesAxisOfRotation ? particles.axisOfRotation[i] : Vector3f::zero;
            const float length = Magnitude(axis);
            // A missing or nearly zero axis falls back to (0, 1, 0), which avoids dividing by
            // almost nothing and still gives a valid rotation.
            const Vector3f unit = length > 1e-5f ? axis / length : Vector3f(0.0f, 1.0f, 0.0f);
            // A quaternion takes half the angle: a rotation of pi gives a sine of 1 and a cosine
            // of 0, half a turn about the axis.
            const float half = particles.rotation[i] * 0.5f;
            const float sh = std::sin(half);
            Matrix4x4f tr;
            tr.SetTR(particles.position[i], Quaternionf(unit.x * sh, unit.y * sh, unit.z * sh, std::cos(half)));
            Matrix4x4f scaled = tr;
            // Multiplies the three axis columns by the particle's size and leaves elements 12 to
            // 15, the translation column, alone, so the particle grows around its own position.
            // The unscaled tr stays for the normals.
            for (int k = 0; k < 12; ++k)
                if ((k & 3) != 3)
                    scaled.m_Data[k] *= temp.size[i];
            // The choice is made once per particle, so the inner vertex loop is compiled without
            // the channels it does not write.
            switch (normalTangentMask)
            {
            case 0:
                TransformParticleMesh<false, false>(mesh, temp.color[i], info, texcoordCount, stride, scaled, tr, out);
                break;
            case 2:
                TransformParticleMesh<true, false>(mesh, temp.color[i], info, texcoordCount, stride, scaled, tr, out);
                break;
            default:
                TransformParticleMesh<true, true>(mesh, temp.color[i], info, texcoordCount, stride, scaled, tr, out);
                break;
            }
            // Mesh indices count from the particle's own first vertex. If the first mesh has 24
            // vertices, index 3 of the second particle becomes 27.
            for (int k = 0; k < mesh.indexCount; ++k)
                *outIndices++ = (UInt16)(mesh.indices[k] + base);
            base += mesh.vertexCount;
        }
        vbo.ReleaseChunk((unsigned)vertexTotal, (unsigned)indexTotal);
        // The view is set before the world matrix because setting the view resets the world
        // matrix. These vertices are in simulation space, so toWorld is still needed here, unlike
        // for the camera-space billboards.
        device.SetViewMatrix(input.m_ViewMatrix);
        device.SetWorldMatrix(toWorld);
        vbo.DrawChunk(channels, declaration);
        first = end;
    }
}
