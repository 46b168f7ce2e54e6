#pragma once

// The objects the kit lights: systems (surface points whose lighting is solved, and the output
// texels gathered from them), probe sets and cube maps, with the light records and the input
// lighting (one solved RGBA value per point) they share. Objects are made by an update manager
// (UpdateManager.h), which owns them once it accepted them and releases them when removed.

#include "PlatformDependent/Linux/GIKit/GeoCore.h"
#include "PlatformDependent/Linux/GIKit/GpuTexture.h"
#include "PlatformDependent/Linux/GIKit/KitForward.h"

namespace Enlighten
{
// The output textures of a system. Irradiance is RGBM (multiplier 8 in alpha); directional
// holds the arrival direction d of the gathered light, the unit vector toward the mean of the
// gathered points weighted by the light each brings, as (0.5d + 0.5) with alpha 1.
enum OutputTextureType
{
    ENLIGHTEN_OUTPUT_IRRADIANCE = 0,
    ENLIGHTEN_OUTPUT_DIRECTIONAL = 1,
    ENLIGHTEN_OUTPUT_DIRECTIONAL_RGB = 2,
    ENLIGHTEN_OUTPUT_PROBE = 3,
    ENLIGHTEN_OUTPUT_ENVIRONMENT = 4,
};
const int kNumOutputTextureTypes = 5;

enum InputLightType
{
    LIGHT_TYPE_INVALID = -1,
    LIGHT_TYPE_SPOT_LIGHT = 0,
    LIGHT_TYPE_POINT_LIGHT = 1,
    LIGHT_TYPE_DIRECTIONAL_LIGHT = 2,
};

// Falloff of a light over its range: entry i holds the intensity at the normalized distance
// g_TableSampleIndices[i]; between samples it is linear, at or past the range it is entry 0.
struct InputLightFalloffTable
{
    static constexpr int kTableSize = 16;
    static const float g_TableSampleIndices[kTableSize];

    // The kit's default curve, (1 - d²)² at each sample; the last entry is 1.
    InputLightFalloffTable();
    float Evaluate(float normalizedDistance) const;

    float m_Table[kTableSize];
};

// A light as the solver sees it. Position has w = 1; direction (w = 0) is where a spot or
// directional light shines, zero for point lights. Colour is linear and already scaled by the
// host. The cone angle is the full spot cone in radians; within the second (inner) angle a spot
// light is at full strength, past the cone it is off, linear in angle between.
struct alignas(16) InputLight
{
    SInt32 m_Type = LIGHT_TYPE_INVALID;
    UInt8 m_Active = 1; // kept for the host; the solver lights with every light it holds
    UInt8 m_Padding0[11] = {};
    Geo::v128 m_Position = {0, 0, 0, 1};
    Geo::v128 m_Direction = {0, 0, 0, 0};
    Geo::v128 m_Colour = {0, 0, 0, 0};
    float m_Radius = 0;
    float m_Range = 0;
    float m_ConeAngle = 0;
    float m_SecondAngle = 0;
    const InputLightFalloffTable* m_FalloffTable = nullptr; // null: the default curve
    UInt8 m_Padding1[8] = {};
    Geo::v128 m_Up = {0, 0, 0, 0};
    float m_Width = 0;
    float m_Height = 0;
    UInt8 m_Reserved[24] = {};
};

// A system's solved lighting: one RGBA float value per input point, in one aligned block with
// its header (so a copy is freed with Geo::AlignedFree). Static when the last solve moved no
// channel of any point by more than kStaticThreshold.
struct alignas(16) InputLightingBuffer
{
    static constexpr float kStaticThreshold = 1e-4f;

    Geo::GeoGuid m_SystemId;
    SInt32 m_NumPoints;
    SInt32 m_IsStatic; // 0 or 1
    UInt64 m_SolveCount;

    bool IsStatic() const { return m_IsStatic != 0; }
    int GetNumPoints() const { return m_NumPoints; }
    // m_NumPoints × 4 floats after the header.
    float* GetValues() { return reinterpret_cast<float*>(this + 1); }
    const float* GetValues() const { return reinterpret_cast<const float*>(this + 1); }
    size_t GetSizeInBytes() const { return sizeof(InputLightingBuffer) + (size_t)m_NumPoints * 16; }

    // A zeroed, non-static buffer of n points; null when n is negative or memory is short.
    static InputLightingBuffer* Create(const Geo::GeoGuid& system, int numPoints);
    // A copy in a new block.
    InputLightingBuffer* Clone() const;
};

// Handed to a system with SetAlbedoData: RGBA32 texels in the albedo layout of its core
// (GetTextureAlbedoSize). Emission is RGBM: rgb / 255 × alpha / 255 × m_EmissiveRange. The
// system copies the texels; null albedo counts as white, null emission as none.
struct SystemAlbedoData
{
    const void* m_MaterialData = nullptr;
    const UInt8* m_AlbedoTexels = nullptr;
    const UInt8* m_EmissiveTexels = nullptr;
    float m_EmissiveRange = 8.0f;
};

// One input point for debugging: where it is, which way it faces and, once lit, its colour.
// The last word holds the point's index in its low 24 bits.
struct alignas(16) InputWorkspaceDebugPoint
{
    Geo::v128 m_Position = {0, 0, 0, 1};
    Geo::v128 m_Normal = {0, 0, 0, 0};
    Geo::v128 m_Colour = {0, 0, 0, 1};
    UInt32 m_Reserved[3] = {};
    UInt32 m_Flags = 0;
};
// False for a null workspace or point, or an index outside the workspace.
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point, int index);
// The point as above with the colour of its solved lighting (alpha 1); false also without
// lighting or when the lighting holds another number of points.
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point,
                                    int index, const InputLightingBuffer* lighting);

// Moves whenever a system, probe set or cube map changes what its next update would do (its
// counter, inputs, pending outputs or settings), so an update manager can tell a frame in which
// nothing changed without visiting its objects. Hosts that write those members themselves call
// NoteObjectStateChanged too.
UInt64 GetObjectStateVersion();
void NoteObjectStateChanged();

struct CpuSystemSolveData;
struct EnvironmentLighting;
class CpuUpdateManagerCommon;
class BaseUpdateManager;
struct ManagerCommands;

// A system: the kit's interface, whose virtual operations a host may replace (the output memory
// in particular). Solves run on one worker at a time per system; everything else runs on the
// thread that runs the update manager's commands.
class BaseSystem : public Geo::IGeoReleasable
{
  public:
    BaseSystem();
    // Runs the destructor and frees the memory with Geo::AlignedFree.
    void Release() override;
    ~BaseSystem() override;

    // Asks AllocateSolutionSpace for the irradiance and directional outputs, then caches them.
    virtual bool AllocateSolutionSpaces(IGpuTextureAllocator* allocator);
    // Output memory of one type, output width × height 32-bit texels: the kit's own block here.
    virtual bool AllocateSolutionSpace(IGpuTextureAllocator* allocator, OutputTextureType type,
                                       TextureFormat format);
    // Whether the input lighting stopped changing (true without a buffer).
    virtual bool IsStatic() const;
    virtual void DisableUpdatesAndFreeMemory();
    virtual void RemoveLightBankBuffer(int lightBank);
    // An uploaded copy of an output: UpdateGpuTexture writes the type's texels into it.
    virtual void SetGpuTexture(OutputTextureType type, IGpuTexture* texture);
    virtual void* GetOutputPointer(OutputTextureType type) const;
    virtual int GetOutputPitchInBytes(OutputTextureType type) const;
    // The solver flags a type written (true); false drops a waiting upload.
    virtual void MarkUpdate(int type, bool pending);
    virtual bool AllocateCpuVisibilityData();
    virtual void FreeCpuVisibilityData();
    // Reads the output pointers and pitches the solver writes through.
    virtual void CacheSystemOutputInfo();
    virtual UInt64 GetTextureUpdateTicks() const;
    virtual void SetAlbedoData(const SystemAlbedoData& data);
    // Solves left: n > 0 that many, -1 until the input lighting is static, 0 none.
    virtual void SetUpdateCounter(int count);
    // Called once per update for every system, after the solves: hands written outputs on.
    virtual void UpdateGpuTexture();
    virtual bool IsUpdatePending(int type) const;
    virtual void SetDirectionalVisibility(bool enabled);
    virtual bool AllocateInputLightingBuffers();
    // Takes the precomputed data (not owned; it must outlive the system) and builds the solver's
    // tables; false for data that does not describe a system.
    virtual bool InitStaticSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                                  const PrecomputedVisibilityData* visibility, int outputMode);
    virtual InputLightingBuffer* GetInputLightingBuffer();
    virtual const InputLightingBuffer* GetInputLightingBuffer() const;
    // One buffer per light bank; a single bank here.
    virtual InputLightingBuffer* const* GetLightBankBuffers() const;

    // The environment the system takes its sky light from, by its GUID in the update manager.
    void SetEmissiveEnvironment(const Geo::GeoGuid& environment);
    const Geo::GeoGuid& GetEmissiveEnvironment() const { return m_EnvironmentId; }
    // The solves left (see SetUpdateCounter).
    int GetUpdateCounter() const { return m_UpdateCounter; }
    const Geo::GeoGuid& GetId() const { return m_Id; }
    const RadSystemCore* GetRadSystemCore() const { return m_Core; }
    const InputWorkspace* GetInputWorkspace() const { return m_Workspace; }
    int GetOutputWidth() const;
    int GetOutputHeight() const;
    int GetNumPoints() const;
    // Whether an input changed since the last solve.
    bool HasNewInputs() const { return m_NewInputs; }
    void SetNewInputs()
    {
        m_NewInputs = true;
        NoteObjectStateChanged();
    }

  protected:
    Geo::GeoGuid m_Id;
    const RadSystemCore* m_Core = nullptr;
    const InputWorkspace* m_Workspace = nullptr;
    const PrecomputedVisibilityData* m_Visibility = nullptr;
    Geo::GeoGuid m_EnvironmentId;
    int m_UpdateCounter = 0;
    bool m_NewInputs = true;
    bool m_DirectionalVisibility = true;
    bool m_IsUpdatePending[kNumOutputTextureTypes] = {};
    InputLightingBuffer* m_InputLightingBuffer = nullptr;    // owned
    IGpuTexture* m_GpuTextures[kNumOutputTextureTypes] = {}; // not owned
    UInt64 m_TextureUpdateTicks = 0;

    friend class CpuUpdateManagerCommon;
    friend struct ManagerCommands;
};

class CpuSystemCommon : public BaseSystem
{
  public:
    CpuSystemCommon();
    ~CpuSystemCommon() override;

    bool AllocateSolutionSpace(IGpuTextureAllocator* allocator, OutputTextureType type,
                               TextureFormat format) override;
    void* GetOutputPointer(OutputTextureType type) const override;
    int GetOutputPitchInBytes(OutputTextureType type) const override;
    void CacheSystemOutputInfo() override;
    void SetAlbedoData(const SystemAlbedoData& data) override;
    bool InitStaticSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                          const PrecomputedVisibilityData* visibility, int outputMode) override;
    void DisableUpdatesAndFreeMemory() override;

    // The solver's tables and scratch; null before InitStaticSystem.
    CpuSystemSolveData* GetSolveData() const { return m_Solve; }

  protected:
    void* m_OwnOutput[kNumOutputTextureTypes] = {}; // the kit's own output blocks
    void* m_CachedOutput[kNumOutputTextureTypes] = {};
    int m_CachedPitch[kNumOutputTextureTypes] = {};
    CpuSystemSolveData* m_Solve = nullptr; // owned

    friend class CpuUpdateManagerCommon;
};

// The kit's CPU system, the base a host derives from to own the output memory.
class CpuSystem : public CpuSystemCommon
{
  public:
    CpuSystem();
    ~CpuSystem() override;
};

struct ProbeSetSolveData;

// Light probes: each probe is an L1 spherical harmonic per colour channel (12 floats: r0, rx,
// ry, rz, g0, ... ) written at the output the host gave, probe after probe.
class BaseProbeSet : public Geo::IGeoReleasable
{
  public:
    BaseProbeSet();
    void Release() override;
    ~BaseProbeSet() override;

    void SetEmissiveEnvironment(const Geo::GeoGuid& environment);
    const Geo::GeoGuid& GetEmissiveEnvironment() const { return m_EnvironmentId; }
    // Whether a solve wrote the output since the last call.
    bool GetAndClearUpdated();
    const Geo::GeoGuid& GetId() const { return m_Id; }
    const RadProbeSetCore* GetRadProbeSetCore() const { return m_Core; }
    int GetNumProbes() const;
    // The input lighting of the systems the probes gather from, in the core's system order;
    // an entry is null while that system is not in the update manager.
    int GetNumInputLightingBuffers() const { return m_NumInputBuffers; }
    const InputLightingBuffer* GetInputLightingBuffer(int index) const;
    const InputLightingBuffer* const* GetInputLightingBuffers() const { return m_InputBuffers; }

    bool Init(const RadProbeSetCore* core, int shOrder, float* output);
    ProbeSetSolveData* GetSolveData() const { return m_Solve; }

  protected:
    Geo::GeoGuid m_Id;
    const RadProbeSetCore* m_Core = nullptr;
    Geo::GeoGuid m_EnvironmentId;
    float* m_Output = nullptr;
    bool m_Updated = false;
    bool m_NewInputs = true;
    int m_NumInputBuffers = 0;
    const InputLightingBuffer** m_InputBuffers = nullptr; // owned array, entries borrowed
    ProbeSetSolveData* m_Solve = nullptr;                 // owned

    friend class CpuUpdateManagerCommon;
    friend struct ManagerCommands;
    friend class BaseUpdateManager;
};

struct CubeMapSolveData;

// A cube map lit like a system's texels: six faces of face size² RGBM texels written through the
// GPU texture the kit made with the host's allocator, then uploaded with Update().
class BaseCubeMap : public Geo::IGeoReleasable
{
  public:
    BaseCubeMap();
    void Release() override;
    ~BaseCubeMap() override;

    void SetEmissiveEnvironment(const Geo::GeoGuid& environment);
    const Geo::GeoGuid& GetEmissiveEnvironment() const { return m_EnvironmentId; }
    const Geo::GeoGuid& GetId() const { return m_Id; }
    const RadCubeMapCore* GetRadCubeMapCore() const { return m_Core; }
    IGpuTexture* GetGpuTexture() const { return m_GpuTexture; }
    const Geo::Matrix& GetTransform() const { return m_Transform; }
    int GetFaceSize() const;
    int GetNumInputLightingBuffers() const { return m_NumInputBuffers; }
    const InputLightingBuffer* GetInputLightingBuffer(int index) const;
    const InputLightingBuffer* const* GetInputLightingBuffers() const { return m_InputBuffers; }

    bool Init(const RadCubeMapCore* core, IGpuTextureAllocator* allocator, const Geo::Matrix& transform);
    CubeMapSolveData* GetSolveData() const { return m_Solve; }

  protected:
    Geo::GeoGuid m_Id;
    const RadCubeMapCore* m_Core = nullptr;
    Geo::GeoGuid m_EnvironmentId;
    IGpuTexture* m_GpuTexture = nullptr; // owned, released with the cube map
    Geo::Matrix m_Transform;
    bool m_NewInputs = true;
    int m_NumInputBuffers = 0;
    const InputLightingBuffer** m_InputBuffers = nullptr;
    CubeMapSolveData* m_Solve = nullptr; // owned

    friend class CpuUpdateManagerCommon;
    friend struct ManagerCommands;
    friend class BaseUpdateManager;
};
} // namespace Enlighten

static_assert(sizeof(Enlighten::InputLight) == 144, "the light record is 144 bytes");
static_assert(sizeof(Enlighten::InputLightingBuffer) % 16 == 0, "the values follow the header aligned");
static_assert(sizeof(Enlighten::InputWorkspaceDebugPoint) == 64, "three vectors and four words");
static_assert(sizeof(Enlighten::SystemAlbedoData) == 32, "three pointers and the emissive range");
