#pragma once

// Our own occlusion layer behind the occlusion module: a versioned cell-and-portal format and the
// few operations the module relies on. The data names occlusion objects (user ID, box, the
// clusters they lie in), clusters (boxes) and gates (portals joining two clusters, with a user ID
// and a box). The portal query floods from the camera's cluster through the open gates that meet
// the view; the visible clusters are drawn into a tile map of far depths that tests other boxes.
// Nothing here knows the engine: plain floats in, plain ints out.
//
// Block layout, little-endian 32-bit words:
//   header (64 bytes): magic "OVOC", version 1, total size, object, cluster, gate and
//   object-cluster counts, then the offsets of the four arrays; the rest zero.
//   object (36 bytes): user ID, box min xyz, box max xyz, first entry and count in the
//   object-cluster array. cluster (24 bytes): box min xyz, max xyz. gate (36 bytes): cluster A,
//   cluster B, user ID, box min xyz, max xyz. object-cluster entry (4 bytes): a cluster index.

#include <cstddef>
#include <cstdint>

namespace Umbra
{
enum
{
    kTomeMagic = 0x434F564F, // "OVOC"
    kTomeVersion = 1,
    kTomeHeaderSize = 64,
    kTomeObjectSize = 36,
    kTomeClusterSize = 24,
    kTomeGateSize = 36,
};

// Status of a loaded block; anything but kStatusOK is unusable.
enum TomeStatus
{
    kStatusOK = 0,
    kStatusForeignFormat = 1, // not this format, or another version of it
    kStatusCorrupt = 2,       // this format, but a count, offset or value is out of range
};

// Result codes of the queries.
enum QueryResult
{
    kQueryOK = 0,
    kQueryOutsideClusters = 5, // the camera is in no cluster: nothing can be said
};

// The loaded block, copied as it was stored: its first byte is the block's first byte, so the
// block can be written back from the tome's address and size.
class Tome
{
  public:
    // Checks every count, offset and value; kStatusOK only when all queries are safe.
    TomeStatus getStatus() const;
    const char* getStatusMessage() const;
    uint32_t getSize() const;
    int getObjectCount() const;
    int getObjectUserID(int index) const;
    int getClusterCount() const;
    int getGateCount() const;
    int getGateUserID(int index) const;
    // Bytes of a gate-state vector for this data (one bit per gate, at least one word).
    int getGateStateSize() const;

  private:
    Tome() = delete;
};

class TomeLoader
{
  public:
    // A copy of the block, or null for no data or failed allocation; check its status.
    static const Tome* loadFromBuffer(const uint8_t* data, size_t size);
    static void freeTome(const Tome* tome);
};

// A wrapped buffer of gate states, one bit per gate; a set bit is an open gate.
class GateStateVector
{
  public:
    GateStateVector(void* buffer, int sizeInBytes, bool clear);
    void setState(int gate, bool open);
    bool getState(int gate) const;

  private:
    uint32_t* m_Words;
    int m_WordCount;
};

// A wrapped buffer of ints with a capacity and a size.
class IndexList
{
  public:
    IndexList(int* buffer, int capacity, int size = 0)
        : m_Buffer(buffer)
        , m_Capacity(capacity)
        , m_Size(size)
    {
    }
    int* getPtr() const { return m_Buffer; }
    int getCapacity() const { return m_Capacity; }
    int getSize() const { return m_Size; }
    void setSize(int size) { m_Size = size < 0 ? 0 : size > m_Capacity ? m_Capacity : size; }
    // False when full.
    bool pushBack(int value);

  private:
    int* m_Buffer;
    int m_Capacity;
    int m_Size;
};

// 128 × 128 tiles over the view, each holding the farthest depth at which something visible lies
// there (view distance under a perspective view, clip depth under a parallel one).
class OcclusionBuffer
{
  public:
    enum
    {
        kTiles = 128,
        kSize = 67584,
    };
    OcclusionBuffer();
    // Empty: nothing visible, no view.
    void clear();
    void setView(const float worldToClip[16]);
    // Raises the tiles the box covers to its far depth.
    void addVisibleBox(const float mn[3], const float mx[3]);
    // True when some part of the box may be seen; always true before a view is set.
    bool isAABBVisible(const float mn[3], const float mx[3]) const;
    // Keeps the larger depth per tile.
    void combine(const OcclusionBuffer& other);
    bool hasView() const { return m_HasView != 0; }

  private:
    // The box's tile rectangle and near and far depths; false when it is off the view.
    bool Project(const float mn[3], const float mx[3], int rect[4], float& nearDepth, float& farDepth) const;

    float m_WorldToClip[16]; // column-major
    int32_t m_HasView;
    int32_t m_Perspective;
    uint8_t m_Padding[2048 - 16 * 4 - 8];
    float m_Depth[kTiles * kTiles]; // -infinity: nothing visible through the tile
};
static_assert(sizeof(OcclusionBuffer) == OcclusionBuffer::kSize, "the occlusion buffer's size is fixed");

// A query's outputs: the visible objects, the visible clusters and the occlusion buffer.
class Visibility
{
  public:
    Visibility(IndexList* objects, OcclusionBuffer* buffer)
        : m_Objects(objects)
        , m_Buffer(buffer)
        , m_Clusters(nullptr)
    {
    }
    void setOutputClusters(IndexList* clusters) { m_Clusters = clusters; }
    IndexList* getOutputClusters() const { return m_Clusters; }
    IndexList* getOutputObjects() const { return m_Objects; }
    OcclusionBuffer* getOutputBuffer() const { return m_Buffer; }

  private:
    IndexList* m_Objects;
    OcclusionBuffer* m_Buffer;
    IndexList* m_Clusters;
};

// The view of a query: clip matrix, eye, and the planes that bound it (a point p is inside a
// plane when dot(n, p) + d >= 0).
class CameraTransform
{
  public:
    enum
    {
        kMaxPlanes = 16
    };
    CameraTransform();
    void setUserClipPlanes(const float* planes, int count); // 4 floats per plane
    void set(const float worldToClip[16], const float position[3]);
    // False when the box lies entirely behind a plane.
    bool boxInside(const float mn[3], const float mx[3]) const;

    float worldToClip[16];
    float position[3];

  private:
    float m_Planes[kMaxPlanes][4];
    int m_PlaneCount;
};

// Casters of a light kept for a view. This layer keeps every caster: a box is always active.
class ShadowCuller
{
  public:
    ShadowCuller();
    bool isAABBActive(const float mn[3], const float mx[3]) const;
    bool isBuilt() const { return m_Built != 0; }

  private:
    friend class QueryExt;
    int m_Built;
    uint8_t m_Reserved[256];
};

// A query on one tome; one per job.
class QueryExt
{
  public:
    explicit QueryExt(const Tome* tome);
    void setGateStates(const GateStateVector* gates) { m_Gates = gates; }
    // The slice jobIndex of jobCount of the portal query: the visible objects of the slice, every
    // visible cluster, and the slice's clusters in the buffer.
    QueryResult queryPortalVisibility(uint32_t flags, Visibility& output, const CameraTransform& camera,
                                      float distanceMin, float distanceMax, int jobIndex, int jobCount);
    // Drops the lights whose sphere (x, y, z, radius) lies in no visible cluster.
    QueryResult queryLocalLights(IndexList& inOut, const float* spheres, int sphereStride,
                                 const IndexList* visibleClusters);
    // The objects begin .. end - 1 whose boxes cast into the view: all of them in this layer.
    QueryResult queryStaticShadowCasters(const ShadowCuller& culler, IndexList& output, int begin, int end);
    QueryResult buildMaskShadowCuller(ShadowCuller& culler, const Visibility& visibility,
                                      const CameraTransform& camera, const float lightDirection[3],
                                      const void* extra, int count);

  private:
    // Marks the visible clusters; false when the camera is in none.
    bool FloodClusters(const CameraTransform& camera, uint8_t* visible) const;

    const Tome* m_Tome;
    const GateStateVector* m_Gates;
    uint8_t m_Reserved[64];
};

// The object's box from the data (for tests and tools).
void GetObjectBounds(const Tome* tome, int index, float mn[3], float mx[3]);
} // namespace Umbra
