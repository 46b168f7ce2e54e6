#pragma once

#include <cstdint>

// The built-in memory labels, in their fixed order (label n has number n). Custom labels start
// at kMemLabelCount: label kMemLabelCount + i names the custom allocator in slot i.
#define ORVEX_MEMORY_LABELS(X) \
    X(Default) X(Permanent) X(NewDelete) X(MallocFree) X(Thread) X(PVS) X(Manager)                 \
    X(DynamicGeometry) X(VertexData) X(ImmediateGeometry) X(Geometry) X(BatchedGeometry)           \
    X(Particles) X(Texture) X(Shader) X(TextureCache) X(GfxDevice) X(GfxThread) X(Animation)       \
    X(Audio) X(AudioData) X(AudioProcessing) X(AudioTemp) X(FMOD) X(FMODStream) X(FMODSample)      \
    X(FMODExtraDSP) X(Font) X(Physics) X(Physics2D) X(Serialization) X(Input) X(IO) X(IO2)         \
    X(ThreadStack) X(JobScheduler) X(TextAsset) X(GarbageCollector) X(GLib) X(GLibImage) X(Mono)   \
    X(MonoCode) X(BaseObject) X(Resource) X(Renderer) X(Transform) X(File) X(Network) X(WebCam)    \
    X(Profiler) X(MemoryProfiler) X(MemoryProfilerString) X(Culling) X(Skinning) X(Terrain)        \
    X(TerrainPhysics) X(Shadow) X(STL) X(String) X(StaticString) X(DynamicArray) X(UTF16String)    \
    X(Utility) X(Curl) X(PoolAlloc) X(Navigation) X(AssetServerCache) X(TypeTree)                  \
    X(ScriptManager) X(Substance) X(Sprites) X(GI) X(Lynkwire) X(ClusterRenderer) X(ClusterInput)  \
    X(GPUMemory) X(EditorGui) X(EditorUtility) X(VersionControl) X(UndoBuffer) X(Undo)             \
    X(AssetDatabase) X(StreamingManager) X(PreviewImage) X(AssetImporter) X(FBXImporter)           \
    X(EditorGi) X(Yaml) X(CADImporter) X(TempAlloc) X(TempJobAlloc) X(TempOverflow)                \
    X(PS3VideoMemory) X(PS3RingBuffers) X(PS3RSXBuffers) X(PS3DelayedRelease) X(PSP2GXMBuffers)   \
    X(PSP2GXMVertexData) X(WinRTTLS) X(XboxOneGpuMemory) X(GIS) X(InvalidAlloc)

enum MemLabelIdentifier : int32_t
{
#define ORVEX_LABEL_ENUM(name) kMem##name##Id,
    ORVEX_MEMORY_LABELS(ORVEX_LABEL_ENUM)
#undef ORVEX_LABEL_ENUM
    kMemLabelCount // 102
};

// One 32-bit word naming the label; passed by value with every allocation and free.
struct MemLabelId
{
    int32_t label;

    constexpr MemLabelId() : label(0) {}
    constexpr explicit MemLabelId(int32_t l) : label(l) {}
    bool operator==(MemLabelId o) const { return label == o.label; }
    bool operator!=(MemLabelId o) const { return label != o.label; }
};

// kMemDefault, kMemNewDelete, ... InitializeMemoryLabels stores each label's number (they are also
// constant-initialised), so they are valid for allocations made during static initialisation.
#define ORVEX_LABEL_EXTERN(name) extern MemLabelId kMem##name;
ORVEX_MEMORY_LABELS(ORVEX_LABEL_EXTERN)
#undef ORVEX_LABEL_EXTERN

extern const char* const MemLabelName[kMemLabelCount];

void InitializeMemoryLabels();
