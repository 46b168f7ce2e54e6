/*
 * Sets up, feeds and tears down the objects that get lit, and hands a system's written texels to
 * the GPU; the solving itself happens elsewhere. Initialisation checks the precomputed core data,
 * keeps pointers to it and builds the solver's tables. It has to come before the allocation calls,
 * because output and lighting sizes are read from the core and workspace. Setters record new input
 * on the object and move one process-wide version counter. Output memory is allocated per type,
 * its pointers and pitches are cached, and types flagged with MarkUpdate are later copied row by
 * row into their textures.
 */
#include "PlatformDependent/Linux/GIKit/KitSystems.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "PlatformDependent/Linux/GIKit/KitSolve.h"

#include <atomic>
#include <cstring>
#include <new>

namespace Enlighten
{
namespace
{
// Shared by the objects of every update manager in the process, so a change to one object also
// moves the number that other managers read.
std::atomic<UInt64> s_KitObjectStateVersion(0);
} // namespace

UInt64 GetObjectStateVersion()
{
    // Relaxed order is enough to notice that the number moved, but it publishes no other data: a
    // thread that sees a new version may not rely on seeing the member writes that go with it.
    return s_KitObjectStateVersion.load(std::memory_order_relaxed);
}

void NoteObjectStateChanged()
{
    s_KitObjectStateVersion.fetch_add(1, std::memory_order_relaxed);
}

namespace
{
bool KitSystemsValidType(int type)
{
    // Types arrive as plain ints or cast enums and index fixed arrays of kNumOutputTextureTypes
    // entries, so 0 to 4 pass while -1 and 5 are refused.
    return type >= 0 && type < kNumOutputTextureTypes;
}

// Runs the most-derived destructor, then frees the block the object was constructed in.
template <class T> void KitSystemsDestroy(T* object)
{
    // The cast to void* yields the start of the most-derived object, which is the address to free
    // even if T is a base at an offset. It reads the object's runtime type, so it must come before
    // the destructor call.
    void* block = dynamic_cast<void*>(object);
    object->~T();
    Geo::AlignedFree(block);
}

// Points the entries at the listed systems' input lighting; the caller fills them.
const InputLightingBuffer** KitSystemsNewBufferList(int count)
{
    // An empty list is a null pointer. The index checks in the GetInputLightingBuffer methods keep
    // it from being read, since no index is below a count of 0.
    if (count <= 0)
        return nullptr;
    const InputLightingBuffer** list = new const InputLightingBuffer*[count];
    for (int i = 0; i < count; ++i)
        list[i] = nullptr;
    return list;
}
} // namespace

InputLightingBuffer* InputLightingBuffer::Create(const Geo::GeoGuid& system, int numPoints)
{
    // The cap of 67,108,864 points keeps the values within 1 GiB and the count well inside a
    // signed 32-bit int.
    if (numPoints < 0 || numPoints > (1 << 26))
        return nullptr;
    // Four floats per point follow the header in the same block, so 100 points need 1600 bytes on
    // top of it.
    const size_t bytes = sizeof(InputLightingBuffer) + (size_t)numPoints * 16;
    void* block = Geo::AlignedMalloc(bytes, 16, "InputLightingBuffer");
    if (block == nullptr)
        return nullptr;
    // Clears header and values together, so a new buffer starts black, with a solve count of 0 and
    // not static.
    memset(block, 0, bytes);
    InputLightingBuffer* buffer = static_cast<InputLightingBuffer*>(block);
    buffer->m_SystemId = system;
    buffer->m_NumPoints = numPoints;
    return buffer;
}

InputLightingBuffer* InputLightingBuffer::Clone() const
{
    void* block = Geo::AlignedMalloc(GetSizeInBytes(), 16, "InputLightingBuffer");
    // One copy is enough because the values sit directly behind the header and the header holds no
    // pointers. The clone therefore keeps the system id, static flag and solve count too. A failed
    // allocation returns null.
    if (block != nullptr)
        memcpy(block, this, GetSizeInBytes());
    return static_cast<InputLightingBuffer*>(block);
}

bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point, int index)
{
    if (workspace == nullptr || point == nullptr || index < 0 || (UInt32)index >= workspace->GetPointCount())
        return false;
    const InputPoint& source = workspace->points[index];
    *point = InputWorkspaceDebugPoint();
    point->m_Position = Geo::v128{source.position.x, source.position.y, source.position.z, 1.0f};
    point->m_Normal = Geo::v128{source.normal.x, source.normal.y, source.normal.z, 0.0f};
    // The mask keeps the upper 8 bits clear; an index of 16,777,216 or more would wrap, that one
    // to 0.
    point->m_Flags = (UInt32)index & 0xFFFFFFu;
    return true;
}

bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point,
                                    int index, const InputLightingBuffer* lighting)
{
    // The point counts must match before the index is used on the lighting, because the index is
    // only checked against the workspace. On failure the colour is not written.
    if (lighting == nullptr || workspace == nullptr ||
        (UInt32)lighting->GetNumPoints() != workspace->GetPointCount() ||
        !GetInputWorkspaceDebugPoint(workspace, point, index))
        return false;
    // Four floats per point: index 3 reads values 12, 13 and 14 and skips the alpha at 15.
    const float* value = lighting->GetValues() + (size_t)index * 4;
    point->m_Colour = Geo::v128{value[0], value[1], value[2], 1.0f};
    return true;
}

// --- BaseSystem -------------------------------------------------------------------------------

BaseSystem::BaseSystem() {}

void BaseSystem::Release()
{
    // The object is gone after this call. The block must have come from the Geo aligned allocator,
    // not from plain new.
    KitSystemsDestroy(this);
}

BaseSystem::~BaseSystem()
{
    Geo::AlignedFree(m_InputLightingBuffer);
    m_InputLightingBuffer = nullptr;
}

bool BaseSystem::AllocateSolutionSpaces(IGpuTextureAllocator* allocator)
{
    // Both results are taken before they are combined, so a failed irradiance allocation does not
    // skip the directional one. The cache is refreshed in either case.
    const bool irradiance = AllocateSolutionSpace(allocator, ENLIGHTEN_OUTPUT_IRRADIANCE, 4);
    const bool directional = AllocateSolutionSpace(allocator, ENLIGHTEN_OUTPUT_DIRECTIONAL, 4);
    CacheSystemOutputInfo();
    return irradiance && directional;
}

bool BaseSystem::AllocateSolutionSpace(IGpuTextureAllocator*, OutputTextureType, TextureFormat)
{
    // The base has no output memory, so AllocateSolutionSpaces fails unless a derived class
    // overrides this.
    return false;
}

bool BaseSystem::IsStatic() const
{
    // A freshly allocated buffer is not static, so allocating one turns the answer from true to
    // false until a solve marks it static.
    return m_InputLightingBuffer == nullptr || m_InputLightingBuffer->IsStatic();
}

void BaseSystem::DisableUpdatesAndFreeMemory()
{
    NoteObjectStateChanged();
    m_UpdateCounter = 0;
    m_NewInputs = false;
}

void BaseSystem::RemoveLightBankBuffer(int) {}

void BaseSystem::SetGpuTexture(OutputTextureType type, IGpuTexture* texture)
{
    if (KitSystemsValidType(type))
        m_GpuTextures[type] = texture;
}

void* BaseSystem::GetOutputPointer(OutputTextureType) const
{
    return nullptr;
}

int BaseSystem::GetOutputPitchInBytes(OutputTextureType) const
{
    return 0;
}

void BaseSystem::MarkUpdate(int type, bool pending)
{
    NoteObjectStateChanged();
    if (KitSystemsValidType(type))
        m_IsUpdatePending[type] = pending;
}

bool BaseSystem::AllocateCpuVisibilityData()
{
    return true;
}

void BaseSystem::FreeCpuVisibilityData() {}

void BaseSystem::CacheSystemOutputInfo() {}

UInt64 BaseSystem::GetTextureUpdateTicks() const
{
    return m_TextureUpdateTicks;
}

void BaseSystem::SetAlbedoData(const SystemAlbedoData&)
{
    NoteObjectStateChanged();
    m_NewInputs = true;
}

void BaseSystem::SetUpdateCounter(int count)
{
    NoteObjectStateChanged();
    // Any negative count becomes -1, the run-until-static mode: -7 is stored as -1, while 0 and 3
    // stay as they are.
    m_UpdateCounter = count < -1 ? -1 : count;
}

void BaseSystem::UpdateGpuTexture()
{
    for (int type = 0; type < kNumOutputTextureTypes; ++type)
    {
        if (!m_IsUpdatePending[type])
            continue;
        // Cleared before the checks below, so an output with no texture or no memory loses its
        // request instead of being retried every update. It needs a new MarkUpdate to be uploaded.
        m_IsUpdatePending[type] = false;
        IGpuTexture* texture = m_GpuTextures[type];
        IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
        const UInt8* source = static_cast<const UInt8*>(GetOutputPointer((OutputTextureType)type));
        const int sourcePitch = GetOutputPitchInBytes((OutputTextureType)type);
        if (updater == nullptr || source == nullptr)
            continue;
        UInt8* destination = static_cast<UInt8*>(updater->GetCpuAccessiblePointer(0));
        const int destinationPitch = updater->GetRowPitch();
        const int rowBytes = GetOutputWidth() * 4;
        // Both pitches must cover a full row, otherwise the copy would run into the next row or
        // past the end of the last one.
        if (destination == nullptr || destinationPitch < rowBytes || sourcePitch < rowBytes)
            continue;
        // Rows are copied singly because the pitches may differ. At width 100 a row is 400 bytes;
        // with a destination pitch of 512 and a source pitch of 400, row 2 goes from offset 800 to
        // offset 1024.
        for (int y = 0; y < GetOutputHeight(); ++y)
            memcpy(destination + (size_t)y * destinationPitch, source + (size_t)y * sourcePitch, rowBytes);
        updater->Update();
        // Counts uploads that really took place, one per output type; skipped types leave it
        // alone.
        ++m_TextureUpdateTicks;
    }
}

bool BaseSystem::IsUpdatePending(int type) const
{
    return KitSystemsValidType(type) && m_IsUpdatePending[type];
}

void BaseSystem::SetDirectionalVisibility(bool enabled)
{
    NoteObjectStateChanged();
    m_DirectionalVisibility = enabled;
}

bool BaseSystem::AllocateInputLightingBuffers()
{
    // Needs InitStaticSystem first, which supplies the id and point count; without a workspace the
    // buffer would hold 0 points. An existing buffer is kept, so repeated calls do not lose solved
    // lighting.
    if (m_InputLightingBuffer == nullptr)
        m_InputLightingBuffer = InputLightingBuffer::Create(m_Id, GetNumPoints());
    return m_InputLightingBuffer != nullptr;
}

bool BaseSystem::InitStaticSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                                  const PrecomputedVisibilityData* visibility, int)
{
    // Visibility data may be null here; core and workspace may not.
    if (core == nullptr || workspace == nullptr)
        return false;
    m_Core = core;
    m_Workspace = workspace;
    m_Visibility = visibility;
    m_Id = core->guid;
    return true;
}

InputLightingBuffer* BaseSystem::GetInputLightingBuffer()
{
    return m_InputLightingBuffer;
}

const InputLightingBuffer* BaseSystem::GetInputLightingBuffer() const
{
    return m_InputLightingBuffer;
}

InputLightingBuffer* const* BaseSystem::GetLightBankBuffers() const
{
    // The address of the member serves as an array of one bank. It stays valid for the system's
    // lifetime and shows a buffer allocated later.
    return &m_InputLightingBuffer;
}

void BaseSystem::SetEmissiveEnvironment(const Geo::GeoGuid& environment)
{
    NoteObjectStateChanged();
    m_EnvironmentId = environment;
    m_NewInputs = true;
}

int BaseSystem::GetOutputWidth() const
{
    return m_Core != nullptr ? m_Core->outputWidth : 0;
}

int BaseSystem::GetOutputHeight() const
{
    return m_Core != nullptr ? m_Core->outputHeight : 0;
}

int BaseSystem::GetNumPoints() const
{
    return m_Workspace != nullptr ? (int)m_Workspace->GetPointCount() : 0;
}

// --- CpuSystemCommon, CpuSystem ---------------------------------------------------------------

CpuSystemCommon::CpuSystemCommon() {}

CpuSystemCommon::~CpuSystemCommon()
{
    for (void*& block : m_OwnOutput)
    {
        Geo::AlignedFree(block);
        block = nullptr;
    }
    delete m_Solve;
    m_Solve = nullptr;
}

bool CpuSystemCommon::AllocateSolutionSpace(IGpuTextureAllocator*, OutputTextureType type, TextureFormat)
{
    // Width and height are 0 until a core is set, so asking for output before InitStaticSystem
    // fails.
    if (!KitSystemsValidType(type) || GetOutputWidth() <= 0 || GetOutputHeight() <= 0)
        return false;
    // A second request for a type keeps its block and texels. A new block for 128 × 64 texels
    // takes 32,768 bytes.
    if (m_OwnOutput[type] == nullptr)
    {
        const size_t bytes = (size_t)GetOutputWidth() * GetOutputHeight() * 4;
        m_OwnOutput[type] = Geo::AlignedMalloc(bytes, 16, "CpuSystemOutput");
        if (m_OwnOutput[type] == nullptr)
            return false;
        memset(m_OwnOutput[type], 0, bytes);
    }
    return true;
}

void* CpuSystemCommon::GetOutputPointer(OutputTextureType type) const
{
    return KitSystemsValidType(type) ? m_OwnOutput[type] : nullptr;
}

int CpuSystemCommon::GetOutputPitchInBytes(OutputTextureType type) const
{
    return KitSystemsValidType(type) && m_OwnOutput[type] != nullptr ? GetOutputWidth() * 4 : 0;
}

void CpuSystemCommon::CacheSystemOutputInfo()
{
    for (int type = 0; type < kNumOutputTextureTypes; ++type)
    {
        // Goes through the virtual getters, so memory supplied by a derived class is picked up. If
        // that memory moves, this must run again, or the cached pointers go stale.
        m_CachedOutput[type] = GetOutputPointer((OutputTextureType)type);
        m_CachedPitch[type] = GetOutputPitchInBytes((OutputTextureType)type);
        // A pitch too short for a row would write outside the host's memory.
        if (m_CachedOutput[type] != nullptr && m_CachedPitch[type] < GetOutputWidth() * 4)
            m_CachedOutput[type] = nullptr;
    }
}

void CpuSystemCommon::SetAlbedoData(const SystemAlbedoData& data)
{
    NoteObjectStateChanged();
    // Without solver tables the texels are not kept, so albedo has to be set after
    // InitStaticSystem to have an effect.
    if (m_Solve != nullptr)
        m_Solve->SetAlbedo(data);
    m_NewInputs = true;
}

bool CpuSystemCommon::InitStaticSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                                       const PrecomputedVisibilityData* visibility, int outputMode)
{
    if (!BaseSystem::InitStaticSystem(core, workspace, visibility, outputMode))
        return false;
    // Built on the side, so that a failed build leaves the previous m_Solve in place.
    CpuSystemSolveData* solve = new CpuSystemSolveData();
    if (!solve->Build(*core, *workspace, visibility))
    {
        delete solve;
        return false;
    }
    delete m_Solve;
    m_Solve = solve;
    return true;
}

void CpuSystemCommon::DisableUpdatesAndFreeMemory()
{
    BaseSystem::DisableUpdatesAndFreeMemory();
    for (int type = 0; type < kNumOutputTextureTypes; ++type)
    {
        // The cached pointers are cleared along with the blocks because they may point into them.
        // Solver tables and input lighting stay allocated.
        Geo::AlignedFree(m_OwnOutput[type]);
        m_OwnOutput[type] = nullptr;
        m_CachedOutput[type] = nullptr;
        m_CachedPitch[type] = 0;
    }
}

CpuSystem::CpuSystem() {}

CpuSystem::~CpuSystem() {}

// --- BaseProbeSet -----------------------------------------------------------------------------

BaseProbeSet::BaseProbeSet() {}

void BaseProbeSet::Release()
{
    KitSystemsDestroy(this);
}

BaseProbeSet::~BaseProbeSet()
{
    // Frees only the array of pointers; the lighting buffers it lists belong to their systems.
    delete[] m_InputBuffers;
    delete m_Solve;
}

void BaseProbeSet::SetEmissiveEnvironment(const Geo::GeoGuid& environment)
{
    NoteObjectStateChanged();
    m_EnvironmentId = environment;
    m_NewInputs = true;
}

bool BaseProbeSet::GetAndClearUpdated()
{
    // Reports a write once: a second call returns false until m_Updated is set again.
    const bool updated = m_Updated;
    m_Updated = false;
    return updated;
}

int BaseProbeSet::GetNumProbes() const
{
    return m_Core != nullptr ? (int)m_Core->GetProbeCount() : 0;
}

const InputLightingBuffer* BaseProbeSet::GetInputLightingBuffer(int index) const
{
    return index >= 0 && index < m_NumInputBuffers ? m_InputBuffers[index] : nullptr;
}

bool BaseProbeSet::Init(const RadProbeSetCore* core, int shOrder, float* output)
{
    // Only the 12-float L1 output is offered.
    if (core == nullptr || output == nullptr || shOrder != 4)
        return false;
    // Transport rows are matched to probes by position, so the counts must agree when the section
    // is present.
    if (core->HasSection(kProbeSetTransportSection) &&
        core->probeTransport.GetRowCount() != core->GetProbeCount())
        return false;
    // Every entry's system number is checked here as an index into the core's system list: with 3
    // systems, 0 to 2 pass. These checks precede the first assignment, so a refused core leaves
    // the probe set unchanged.
    for (const ProbeTransportEntry& entry : core->probeTransport.entries)
        if (entry.system >= core->systems.size())
            return false;
    m_Core = core;
    m_Id = core->guid;
    m_Output = output;
    m_NumInputBuffers = (int)core->systems.size();
    m_InputBuffers = KitSystemsNewBufferList(m_NumInputBuffers);
    m_Solve = new ProbeSetSolveData();
    m_Solve->systems = core->systems;
    return true;
}

// --- BaseCubeMap ------------------------------------------------------------------------------

BaseCubeMap::BaseCubeMap()
{
    // Starts as the identity matrix, so GetTransform is usable before Init.
    memset(&m_Transform, 0, sizeof(m_Transform));
    for (int i = 0; i < 4; ++i)
        m_Transform.v[i][i] = 1.0f;
}

void BaseCubeMap::Release()
{
    KitSystemsDestroy(this);
}

BaseCubeMap::~BaseCubeMap()
{
    if (m_GpuTexture != nullptr)
        m_GpuTexture->Release();
    delete[] m_InputBuffers;
    delete m_Solve;
}

void BaseCubeMap::SetEmissiveEnvironment(const Geo::GeoGuid& environment)
{
    NoteObjectStateChanged();
    m_EnvironmentId = environment;
    m_NewInputs = true;
}

int BaseCubeMap::GetFaceSize() const
{
    return m_Core != nullptr ? m_Core->faceSize : 0;
}

const InputLightingBuffer* BaseCubeMap::GetInputLightingBuffer(int index) const
{
    return index >= 0 && index < m_NumInputBuffers ? m_InputBuffers[index] : nullptr;
}

bool BaseCubeMap::Init(const RadCubeMapCore* core, IGpuTextureAllocator* allocator,
                       const Geo::Matrix& transform)
{
    if (core == nullptr || core->faceSize <= 0 || core->faceSize > 4096)
        return false;
    // The size_t factor comes first so that the product is not computed in int. A face size of 64
    // gives 24,576 texels; the limit of 4096 gives 100,663,296.
    const size_t texels = (size_t)6 * core->faceSize * core->faceSize;
    if (core->GetTexelCount() != texels)
        return false;
    if (core->HasSection(kCubeMapTransportSection) && core->texelTransport.GetRowCount() != texels)
        return false;
    // Sources index the core's systems, and so the buffer list made below with one entry per
    // system.
    for (UInt32 source : core->texelTransport.sources)
        if (source >= core->systems.size())
            return false;
    m_Core = core;
    m_Id = core->guid;
    m_Transform = transform;
    m_NumInputBuffers = (int)core->systems.size();
    m_InputBuffers = KitSystemsNewBufferList(m_NumInputBuffers);
    m_Solve = new CubeMapSolveData();
    m_Solve->directions.resize(texels);
    size_t t = 0;
    // The loop order fixes the texel index as (face × size + y) × size + x; at size 4, face 1, y
    // 2, x 3 is texel 27. Code that reads directions by texel index depends on this order.
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < core->faceSize; ++y)
            for (int x = 0; x < core->faceSize; ++x)
                m_Solve->directions[t++] = CubeFaceTexelDirection(face, x, y, core->faceSize);
    m_Solve->pixels.resize(texels);
    // A null allocator is accepted: Init still succeeds and GetGpuTexture returns null.
    if (allocator != nullptr)
        m_GpuTexture = allocator->CreateCubeMap(core->faceSize, 4);
    return true;
}
} // namespace Enlighten
