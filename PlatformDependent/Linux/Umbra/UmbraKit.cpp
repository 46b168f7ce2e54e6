/*
 * Loads occlusion data as one aligned block, validates it, and answers visibility queries by
 * reading its arrays in place. A block goes through loadFromBuffer and then getStatus; only with
 * kStatusOK may it serve a QueryExt, because the queries index the arrays without checking them
 * again. The portal query floods from the camera's cluster through open gates in view, lists the
 * objects of the clusters it reached and draws those clusters into an OcclusionBuffer, which then
 * tests other boxes. Queries only read the tome, so the slices of one query can be worked out
 * separately and their buffers merged with combine.
 */
#include "PlatformDependent/Linux/Umbra/UmbraKit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Umbra
{
namespace
{
// Sixteen 4-byte fields make 64 bytes with no padding, so the struct matches the stored block word
// for word. Adding, removing or reordering a field changes the format.
struct Header
{
    uint32_t magic;
    uint32_t version;
    uint32_t totalSize;
    uint32_t objectCount;
    uint32_t clusterCount;
    uint32_t gateCount;
    uint32_t objectClusterCount;
    uint32_t objectsOffset;
    uint32_t clustersOffset;
    uint32_t gatesOffset;
    uint32_t objectClustersOffset;
    uint32_t reserved[5];
};
static_assert(sizeof(Header) == kTomeHeaderSize, "header layout");

struct ObjectRecord
{
    int32_t userID;
    float mn[3];
    float mx[3];
    // A range in the object-cluster array: first 5 and count 2 mean entries 5 and 6. A count of 0
    // marks an object that lies in no cluster.
    uint32_t firstCluster;
    uint32_t clusterCount;
};
static_assert(sizeof(ObjectRecord) == kTomeObjectSize, "object layout");

struct ClusterRecord
{
    float mn[3];
    float mx[3];
};
static_assert(sizeof(ClusterRecord) == kTomeClusterSize, "cluster layout");

struct GateRecord
{
    // A gate has no direction: the flood crosses it from A to B or from B to A, whichever side is
    // reached first.
    uint32_t clusterA;
    uint32_t clusterB;
    int32_t userID;
    float mn[3];
    float mx[3];
};
static_assert(sizeof(GateRecord) == kTomeGateSize, "gate layout");

const float kInfinity = std::numeric_limits<float>::infinity();

// The block was copied into 16-byte aligned storage of at least a header's size (zero-filled), so
// the header and, once the status is OK, the arrays can be read in place.
const Header& HeaderOf(const Tome* tome)
{
    return *reinterpret_cast<const Header*>(tome);
}
const uint8_t* BytesOf(const Tome* tome)
{
    return reinterpret_cast<const uint8_t*>(tome);
}
const ObjectRecord* Objects(const Tome* tome)
{
    return reinterpret_cast<const ObjectRecord*>(BytesOf(tome) + HeaderOf(tome).objectsOffset);
}
const ClusterRecord* Clusters(const Tome* tome)
{
    return reinterpret_cast<const ClusterRecord*>(BytesOf(tome) + HeaderOf(tome).clustersOffset);
}
const GateRecord* Gates(const Tome* tome)
{
    return reinterpret_cast<const GateRecord*>(BytesOf(tome) + HeaderOf(tome).gatesOffset);
}
const uint32_t* ObjectClusters(const Tome* tome)
{
    return reinterpret_cast<const uint32_t*>(BytesOf(tome) + HeaderOf(tome).objectClustersOffset);
}

// An array of count records of recordSize at offset lies inside the block, after the header and
// aligned to 4 bytes. 64-bit arithmetic: no count or offset can wrap.
bool ArrayInside(uint32_t offset, uint32_t count, uint32_t recordSize, uint32_t totalSize)
{
    // An empty array passes whatever its offset, since no record of it is read.
    if (count == 0)
        return true;
    if (offset % 4 != 0 || offset < (uint32_t)kTomeHeaderSize)
        return false;
    // For example, 2 clusters of 24 bytes at offset 64 end at 112, so totalSize must be at least
    // 112.
    return (uint64_t)offset + (uint64_t)count * recordSize <= (uint64_t)totalSize;
}

// Flat boxes, with min equal to max, pass. The isfinite tests are needed because a NaN would slip
// through the mn > mx comparison.
bool BoxValid(const float mn[3], const float mx[3])
{
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(mn[k]) || !std::isfinite(mx[k]) || mn[k] > mx[k])
            return false;
    return true;
}

struct Validation
{
    TomeStatus status;
    const char* message;
};

// Each check leans on the earlier ones: magic and version before a count is believed, array bounds
// before a record is read. The first failure decides the status and the message. The records are
// walked again on every call, so the cost grows with the data.
Validation Validate(const Tome* tome)
{
    const Header& h = HeaderOf(tome);
    if (h.magic != (uint32_t)kTomeMagic)
        return {kStatusForeignFormat, "not occlusion data of this format"};
    if (h.version != (uint32_t)kTomeVersion)
        return {kStatusForeignFormat, "occlusion data of another version"};
    if (h.totalSize < (uint32_t)kTomeHeaderSize)
        return {kStatusCorrupt, "size smaller than the header"};
    if (!ArrayInside(h.objectsOffset, h.objectCount, kTomeObjectSize, h.totalSize) ||
        !ArrayInside(h.clustersOffset, h.clusterCount, kTomeClusterSize, h.totalSize) ||
        !ArrayInside(h.gatesOffset, h.gateCount, kTomeGateSize, h.totalSize) ||
        !ArrayInside(h.objectClustersOffset, h.objectClusterCount, 4, h.totalSize))
        return {kStatusCorrupt, "an array lies outside the data"};
    // Counts must fit the int indices the queries hand out.
    if (h.objectCount > 0x7FFFFFFFu / 2 || h.clusterCount > 0x7FFFFFFFu / 2 || h.gateCount > 0x7FFFFFFFu / 2)
        return {kStatusCorrupt, "a count is too large"};
    const ObjectRecord* objects = Objects(tome);
    for (uint32_t i = 0; i < h.objectCount; ++i)
    {
        const ObjectRecord& o = objects[i];
        if (!BoxValid(o.mn, o.mx))
            return {kStatusCorrupt, "an object's box is invalid"};
        // Added in 64 bits: in 32 bits, 0xFFFFFFFF + 2 would wrap to 1 and pass.
        if ((uint64_t)o.firstCluster + o.clusterCount > h.objectClusterCount)
            return {kStatusCorrupt, "an object's cluster list lies outside the data"};
    }
    const ClusterRecord* clusters = Clusters(tome);
    for (uint32_t i = 0; i < h.clusterCount; ++i)
        if (!BoxValid(clusters[i].mn, clusters[i].mx))
            return {kStatusCorrupt, "a cluster's box is invalid"};
    const GateRecord* gates = Gates(tome);
    for (uint32_t i = 0; i < h.gateCount; ++i)
    {
        const GateRecord& g = gates[i];
        if (g.clusterA >= h.clusterCount || g.clusterB >= h.clusterCount)
            return {kStatusCorrupt, "a gate names a cluster that does not exist"};
        if (!BoxValid(g.mn, g.mx))
            return {kStatusCorrupt, "a gate's box is invalid"};
    }
    const uint32_t* entries = ObjectClusters(tome);
    for (uint32_t i = 0; i < h.objectClusterCount; ++i)
        if (entries[i] >= h.clusterCount)
            return {kStatusCorrupt, "an object names a cluster that does not exist"};
    return {kStatusOK, "usable"};
}

// Boxes that merely touch count as meeting.
bool BoxesMeet(const float amn[3], const float amx[3], const float bmn[3], const float bmx[3])
{
    for (int k = 0; k < 3; ++k)
        if (amx[k] < bmn[k] || bmx[k] < amn[k])
            return false;
    return true;
}

// The faces belong to the box, so a point on a face shared by two clusters lies in both.
bool PointInBox(const float p[3], const float mn[3], const float mx[3])
{
    for (int k = 0; k < 3; ++k)
        if (p[k] < mn[k] || p[k] > mx[k])
            return false;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Tome

TomeStatus Tome::getStatus() const
{
    return Validate(this).status;
}

const char* Tome::getStatusMessage() const
{
    return Validate(this).message;
}

// This is the size stated in the header; it reads 0 after loadFromBuffer found that it disagreed
// with the bytes it was given.
uint32_t Tome::getSize() const
{
    return HeaderOf(this).totalSize;
}

int Tome::getObjectCount() const
{
    return (int)HeaderOf(this).objectCount;
}

int Tome::getObjectUserID(int index) const
{
    if (index < 0 || index >= getObjectCount())
        return -1;
    return Objects(this)[index].userID;
}

int Tome::getClusterCount() const
{
    return (int)HeaderOf(this).clusterCount;
}

int Tome::getGateCount() const
{
    return (int)HeaderOf(this).gateCount;
}

int Tome::getGateUserID(int index) const
{
    if (index < 0 || index >= getGateCount())
        return -1;
    return Gates(this)[index].userID;
}

int Tome::getGateStateSize() const
{
    // Rounds up to whole 32-bit words: 33 gates need 2 words, 8 bytes, and 0 gates still give 1
    // word, 4 bytes.
    return ((getGateCount() + 31) / 32 + (getGateCount() == 0 ? 1 : 0)) * 4;
}

const Tome* TomeLoader::loadFromBuffer(const uint8_t* data, size_t size)
{
    // The upper limit also makes the size fit the 32-bit totalSize, so the cast in the comparison
    // below loses nothing.
    if (data == nullptr || size == 0 || size > 0x7FFFFFFFu)
        return nullptr;
    // Room for a whole header however short the block, so the status can always be read.
    const size_t storage = ((size < (size_t)kTomeHeaderSize ? (size_t)kTomeHeaderSize : size) + 15) & ~(size_t)15;
    // The size passed here is a multiple of the alignment, thanks to the rounding above: 20 bytes
    // become 64 and 100 become 112.
    void* copy = std::aligned_alloc(16, storage);
    if (copy == nullptr)
        return nullptr;
    // Zeroed before the copy so that the header fields past the end of a short block read as 0.
    std::memset(copy, 0, storage);
    std::memcpy(copy, data, size);
    // A stated size other than the block's is corruption: the stated size is what the arrays are
    // checked against, so it must not exceed what was copied.
    Header& header = *static_cast<Header*>(copy);
    // A size of 0 makes Validate answer kStatusCorrupt through its header-size check. A block with
    // another magic or version is left untouched and still reports kStatusForeignFormat.
    if (header.magic == (uint32_t)kTomeMagic && header.version == (uint32_t)kTomeVersion &&
        header.totalSize != (uint32_t)size)
        header.totalSize = 0;
    return static_cast<const Tome*>(copy);
}

void TomeLoader::freeTome(const Tome* tome)
{
    // Memory from aligned_alloc is released with free, which also accepts null.
    std::free(const_cast<Tome*>(tome));
}

// Reads the record directly, so the tome must have status OK and index must lie in 0 ..
// getObjectCount() - 1.
void GetObjectBounds(const Tome* tome, int index, float mn[3], float mx[3])
{
    const ObjectRecord& o = Objects(tome)[index];
    std::memcpy(mn, o.mn, sizeof(o.mn));
    std::memcpy(mx, o.mx, sizeof(o.mx));
}

// ---------------------------------------------------------------------------------------------
// Gate states and index lists

GateStateVector::GateStateVector(void* buffer, int sizeInBytes, bool clear)
    : m_Words(static_cast<uint32_t*>(buffer))
    , m_WordCount(buffer != nullptr && sizeInBytes > 0 ? sizeInBytes / 4 : 0)
{
    // The buffer stays the caller's and must outlive this wrapper. Its size is rounded down to
    // whole words, so 10 bytes give 2; a null buffer gives none, and then setState does nothing.
    if (clear && m_WordCount > 0)
        std::memset(m_Words, 0, (size_t)m_WordCount * 4);
}

void GateStateVector::setState(int gate, bool open)
{
    if (gate < 0 || gate / 32 >= m_WordCount)
        return;
    // Gate 37, for example, is bit 5 of word 1.
    const uint32_t bit = 1u << (gate & 31);
    m_Words[gate / 32] = open ? (m_Words[gate / 32] | bit) : (m_Words[gate / 32] & ~bit);
}

// A gate beyond the buffer reads as closed, so the flood does not cross it.
bool GateStateVector::getState(int gate) const
{
    if (gate < 0 || gate / 32 >= m_WordCount)
        return false;
    return (m_Words[gate / 32] & (1u << (gate & 31))) != 0;
}

bool IndexList::pushBack(int value)
{
    if (m_Size >= m_Capacity)
        return false;
    m_Buffer[m_Size++] = value;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Occlusion buffer

OcclusionBuffer::OcclusionBuffer()
{
    std::memset(m_Padding, 0, sizeof(m_Padding));
    clear();
}

// Minus infinity is below any finite near depth, so an untouched tile lets no such box through,
// and any depth drawn or combined later replaces it.
void OcclusionBuffer::clear()
{
    std::memset(m_WorldToClip, 0, sizeof(m_WorldToClip));
    m_HasView = 0;
    m_Perspective = 0;
    for (float& depth : m_Depth)
        depth = -kInfinity;
}

// The tiles are left as they are. Call clear before changing to a different view, because depths
// drawn under another matrix would not match the new one.
void OcclusionBuffer::setView(const float worldToClip[16])
{
    std::memcpy(m_WorldToClip, worldToClip, sizeof(m_WorldToClip));
    m_HasView = 1;
    // A clip w that depends on the position is a perspective view.
    m_Perspective = (std::fabs(worldToClip[3]) + std::fabs(worldToClip[7]) + std::fabs(worldToClip[11])) > 1e-6f;
}

// Projects the eight corners and gathers their screen extent and depth range. rect is filled only
// when the result is true, while the depths may be written either way.
bool OcclusionBuffer::Project(const float mn[3], const float mx[3], int rect[4], float& nearDepth,
                              float& farDepth) const
{
    const float* m = m_WorldToClip;
    float x0 = kInfinity, y0 = kInfinity, x1 = -kInfinity, y1 = -kInfinity;
    nearDepth = kInfinity;
    farDepth = -kInfinity;
    bool crossesEye = false;
    for (int c = 0; c < 8; ++c)
    {
        // The low three bits of c pick the corner: c = 5 takes max x, min y and max z.
        const float p[3] = {(c & 1) ? mx[0] : mn[0], (c & 2) ? mx[1] : mn[1], (c & 4) ? mx[2] : mn[2]};
        const float cx = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
        const float cy = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        const float cz = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
        const float cw = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
        const float depth = m_Perspective ? cw : cz;
        // Depths are gathered before the test of cw, so corners behind the eye still pull
        // nearDepth down.
        nearDepth = depth < nearDepth ? depth : nearDepth;
        farDepth = depth > farDepth ? depth : farDepth;
        // Dividing by a w that is zero or negative would give a meaningless or mirrored position,
        // so such a corner adds nothing to the extent.
        if (cw <= 1e-5f)
        {
            crossesEye = true;
            continue;
        }
        const float sx = cx / cw, sy = cy / cw;
        x0 = sx < x0 ? sx : x0;
        x1 = sx > x1 ? sx : x1;
        y0 = sy < y0 ? sy : y0;
        y1 = sy > y1 ? sy : y1;
    }
    // farDepth is still minus infinity when no comparison succeeded, as with NaN depths; such a
    // box counts as off the view.
    if (!std::isfinite(farDepth) || farDepth < -1e30f)
        return false;
    // A box reaching behind the eye may cover any part of the view.
    if (crossesEye)
    {
        if (farDepth <= 1e-5f && m_Perspective)
            return false; // entirely behind
        x0 = y0 = -1.0f;
        x1 = y1 = 1.0f;
        if (nearDepth < 0.0f)
            nearDepth = 0.0f;
    }
    if (x1 < -1.0f || y1 < -1.0f || x0 > 1.0f || y0 > 1.0f)
        return false;
    // With 128 tiles the scale is 64: -1 falls in tile 0, 0 in tile 64, and 1 gives 128, which is
    // clamped to 127.
    const float scale = 0.5f * (float)kTiles;
    const auto tile = [scale](float v) {
        int t = (int)std::floor((v + 1.0f) * scale);
        return t < 0 ? 0 : t >= (int)kTiles ? (int)kTiles - 1 : t;
    };
    rect[0] = tile(x0 < -1.0f ? -1.0f : x0);
    rect[1] = tile(y0 < -1.0f ? -1.0f : y0);
    rect[2] = tile(x1 > 1.0f ? 1.0f : x1);
    rect[3] = tile(y1 > 1.0f ? 1.0f : y1);
    return true;
}

void OcclusionBuffer::addVisibleBox(const float mn[3], const float mx[3])
{
    if (!m_HasView)
        return;
    int rect[4];
    float nearDepth, farDepth;
    if (!Project(mn, mx, rect, nearDepth, farDepth))
        return;
    for (int y = rect[1]; y <= rect[3]; ++y)
        for (int x = rect[0]; x <= rect[2]; ++x)
        {
            // Rows follow y, so the tile at x = 3, y = 2 is entry 2 * 128 + 3 = 259.
            float& depth = m_Depth[y * kTiles + x];
            // The far depth is used, not the near one, so that things inside the visible box still
            // pass. A tile at 50 lets through a box whose near depth is 40 and stops one at 60.
            depth = farDepth > depth ? farDepth : depth;
        }
}

// Leans towards visible: one covered tile that reaches the box's nearest depth is enough, and a
// partly covered tile counts in full.
bool OcclusionBuffer::isAABBVisible(const float mn[3], const float mx[3]) const
{
    if (!m_HasView)
        return true;
    int rect[4];
    float nearDepth, farDepth;
    if (!Project(mn, mx, rect, nearDepth, farDepth))
        return false;
    for (int y = rect[1]; y <= rect[3]; ++y)
        for (int x = rect[0]; x <= rect[2]; ++x)
            if (m_Depth[y * kTiles + x] >= nearDepth)
                return true;
    return false;
}

// Both buffers must hold the same view, since the matrix is copied only when this one has none.
// Taking the larger depth gives the same tiles in whatever order the slices are merged.
void OcclusionBuffer::combine(const OcclusionBuffer& other)
{
    if (!other.m_HasView)
        return;
    if (!m_HasView)
    {
        std::memcpy(m_WorldToClip, other.m_WorldToClip, sizeof(m_WorldToClip));
        m_HasView = 1;
        m_Perspective = other.m_Perspective;
    }
    for (int i = 0; i < kTiles * kTiles; ++i)
        m_Depth[i] = other.m_Depth[i] > m_Depth[i] ? other.m_Depth[i] : m_Depth[i];
}

// ---------------------------------------------------------------------------------------------
// Camera transform and shadow culler

CameraTransform::CameraTransform()
    : m_PlaneCount(0)
{
    std::memset(worldToClip, 0, sizeof(worldToClip));
    std::memset(position, 0, sizeof(position));
    std::memset(m_Planes, 0, sizeof(m_Planes));
}

void CameraTransform::setUserClipPlanes(const float* planes, int count)
{
    if (planes == nullptr || count < 0)
        count = 0;
    // Planes past the sixteenth are dropped, which can only let more boxes through. With no planes
    // at all, boxInside accepts every box.
    if (count > kMaxPlanes)
        count = kMaxPlanes;
    std::memcpy(m_Planes, planes, sizeof(float) * 4 * (size_t)count);
    m_PlaneCount = count;
}

void CameraTransform::set(const float matrix[16], const float eye[3])
{
    std::memcpy(worldToClip, matrix, sizeof(worldToClip));
    std::memcpy(position, eye, sizeof(position));
}

// The planes are tested one at a time, so a box outside the volume near one of its edges can still
// pass: true means possibly in view, false means surely out.
bool CameraTransform::boxInside(const float mn[3], const float mx[3]) const
{
    for (int i = 0; i < m_PlaneCount; ++i)
    {
        const float* p = m_Planes[i];
        // The box corner farthest along the normal.
        const float x = p[0] >= 0.0f ? mx[0] : mn[0];
        const float y = p[1] >= 0.0f ? mx[1] : mn[1];
        const float z = p[2] >= 0.0f ? mx[2] : mn[2];
        // If even this corner is behind the plane, the whole box is. For the plane (1, 0, 0, -5)
        // and a box from x = 0 to 4, the corner has x = 4, and 4 - 5 = -1 rejects it.
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f)
            return false;
    }
    return true;
}

ShadowCuller::ShadowCuller()
    : m_Built(0)
{
    std::memset(m_Reserved, 0, sizeof(m_Reserved));
}

bool ShadowCuller::isAABBActive(const float*, const float*) const
{
    return true;
}

// ---------------------------------------------------------------------------------------------
// Queries

QueryExt::QueryExt(const Tome* tome)
    : m_Tome(tome)
    , m_Gates(nullptr)
{
    // The tome and the gate states are held as plain pointers, so both must outlive the query.
    std::memset(m_Reserved, 0, sizeof(m_Reserved));
}

// visible needs room for one byte per cluster and is written only when a start cluster is found.
bool QueryExt::FloodClusters(const CameraTransform& camera, uint8_t* visible) const
{
    const int clusterCount = m_Tome->getClusterCount();
    const ClusterRecord* clusters = Clusters(m_Tome);
    int start = -1;
    // Where cluster boxes overlap at the eye, the lowest index is the only start; the others must
    // be reached through gates.
    for (int c = 0; c < clusterCount && start < 0; ++c)
        if (PointInBox(camera.position, clusters[c].mn, clusters[c].mx))
            start = c;
    if (start < 0)
        return false;
    std::memset(visible, 0, (size_t)clusterCount);
    visible[start] = 1;
    // Each pass opens every cluster reachable through one more open gate in view; a cluster is
    // entered once, so at most clusterCount passes change anything.
    const int gateCount = m_Tome->getGateCount();
    const GateRecord* gates = Gates(m_Tome);
    // The passes repeat because gates come in no useful order. With gate 0 joining clusters 1 and
    // 2, gate 1 joining 0 and 1, and the eye in 0, the first pass reaches 1, the second reaches 2,
    // and the third changes nothing and ends the loop.
    for (bool grew = true; grew;)
    {
        grew = false;
        for (int g = 0; g < gateCount; ++g)
        {
            const GateRecord& gate = gates[g];
            const bool a = visible[gate.clusterA] != 0, b = visible[gate.clusterB] != 0;
            // With both sides reached there is nothing to add; with neither, a later pass may
            // still use the gate. This also skips a gate that joins a cluster to itself.
            if (a == b)
                continue;
            // Without a state vector every gate counts as open.
            if (m_Gates != nullptr && !m_Gates->getState(g))
                continue;
            if (!camera.boxInside(gate.mn, gate.mx))
                continue;
            visible[a ? gate.clusterB : gate.clusterA] = 1;
            grew = true;
        }
    }
    return true;
}

// Outputs are emptied before the first return, so no stale result survives a failure. Each job
// repeats the whole flood and lists the visible clusters of the full data; only the objects and
// the clusters drawn into the buffer are divided among jobs.
QueryResult QueryExt::queryPortalVisibility(uint32_t, Visibility& output, const CameraTransform& camera, float,
                                            float, int jobIndex, int jobCount)
{
    IndexList* objects = output.getOutputObjects();
    IndexList* clusterList = output.getOutputClusters();
    OcclusionBuffer* buffer = output.getOutputBuffer();
    if (objects != nullptr)
        objects->setSize(0);
    if (clusterList != nullptr)
        clusterList->setSize(0);
    if (buffer != nullptr)
        buffer->clear();
    if (jobCount < 1)
        jobCount = 1;
    // A job index outside the count has no share of the work: the outputs stay empty and the
    // result is still kQueryOK.
    if (jobIndex < 0 || jobIndex >= jobCount)
        return kQueryOK;
    const int clusterCount = m_Tome->getClusterCount();
    // The extra byte keeps the request above zero when there are no clusters. A failed allocation
    // is answered like an eye outside every cluster.
    uint8_t* visible = static_cast<uint8_t*>(std::malloc((size_t)clusterCount + 1));
    if (visible == nullptr || !FloodClusters(camera, visible))
    {
        std::free(visible);
        return kQueryOutsideClusters;
    }
    const ClusterRecord* clusters = Clusters(m_Tome);
    // Must come before addVisibleBox, which ignores boxes while there is no view. It is set even
    // if this slice draws nothing, so that combine does not skip the buffer.
    if (buffer != nullptr)
        buffer->setView(camera.worldToClip);
    for (int c = 0; c < clusterCount; ++c)
    {
        if (!visible[c])
            continue;
        if (clusterList != nullptr)
            clusterList->pushBack(c);
        // With 3 jobs, job 1 draws clusters 1, 4, 7 and so on, as far as they are visible.
        if (buffer != nullptr && c % jobCount == jobIndex)
            buffer->addVisibleBox(clusters[c].mn, clusters[c].mx);
    }
    if (objects != nullptr)
    {
        const int objectCount = m_Tome->getObjectCount();
        // Each slice ends where the next begins, so no object is lost or listed twice: 10 objects
        // over 3 jobs give 0-2, 3-5 and 6-9. The 64-bit product cannot overflow.
        const int begin = (int)((int64_t)objectCount * jobIndex / jobCount);
        const int end = (int)((int64_t)objectCount * (jobIndex + 1) / jobCount);
        const ObjectRecord* records = Objects(m_Tome);
        const uint32_t* entries = ObjectClusters(m_Tome);
        for (int i = begin; i < end; ++i)
        {
            const ObjectRecord& o = records[i];
            // An object outside every cluster is left to the frustum alone.
            bool inVisibleCluster = o.clusterCount == 0;
            // One visible cluster is enough, so the search stops at the first.
            for (uint32_t k = 0; k < o.clusterCount && !inVisibleCluster; ++k)
                inVisibleCluster = visible[entries[o.firstCluster + k]] != 0;
            // The list receives the object's index in the tome; getObjectUserID turns it into the
            // user ID.
            if (inVisibleCluster && camera.boxInside(o.mn, o.mx))
                objects->pushBack(i);
        }
    }
    std::free(visible);
    return kQueryOK;
}

QueryResult QueryExt::queryLocalLights(IndexList& inOut, const float* spheres, int sphereStride,
                                       const IndexList* visibleClusters)
{
    // Without clusters or spheres nothing can be ruled out, so the list is left as it came.
    if (visibleClusters == nullptr || spheres == nullptr)
        return kQueryOK;
    const ClusterRecord* clusters = Clusters(m_Tome);
    const int clusterCount = m_Tome->getClusterCount();
    int kept = 0;
    for (int i = 0; i < inOut.getSize(); ++i)
    {
        const int light = inOut.getPtr()[i];
        // The list holds sphere indices, and the stride counts floats, not bytes.
        const float* s = spheres + (size_t)light * (size_t)sphereStride;
        // The sphere is tested as its bounding box: centre x = 10 with radius 2 spans 8 to 12. The
        // box is larger than the sphere, so a light near a cluster's corner may be kept without
        // truly touching it.
        const float mn[3] = {s[0] - s[3], s[1] - s[3], s[2] - s[3]};
        const float mx[3] = {s[0] + s[3], s[1] + s[3], s[2] + s[3]};
        bool inside = false, reached = false;
        for (int k = 0; k < clusterCount && !inside; ++k)
            inside = BoxesMeet(mn, mx, clusters[k].mn, clusters[k].mx);
        // A light reaching no cluster at all is outside the data: keep it.
        for (int k = 0; k < visibleClusters->getSize() && !reached; ++k)
        {
            const int c = visibleClusters->getPtr()[k];
            reached = c >= 0 && c < clusterCount && BoxesMeet(mn, mx, clusters[c].mn, clusters[c].mx);
        }
        // Compacts the list in place, keeping its order. kept never passes i, so no entry is
        // overwritten before it has been read.
        if (reached || !inside)
            inOut.getPtr()[kept++] = light;
    }
    inOut.setSize(kept);
    return kQueryOK;
}

// The range is clamped to the objects that exist, and an empty or reversed range gives an empty
// list. A full output list ends the loop early, still with kQueryOK.
QueryResult QueryExt::queryStaticShadowCasters(const ShadowCuller&, IndexList& output, int begin, int end)
{
    output.setSize(0);
    const int objectCount = m_Tome->getObjectCount();
    begin = begin < 0 ? 0 : begin;
    end = end > objectCount ? objectCount : end;
    for (int i = begin; i < end; ++i)
        if (!output.pushBack(i))
            break;
    return kQueryOK;
}

QueryResult QueryExt::buildMaskShadowCuller(ShadowCuller& culler, const Visibility&, const CameraTransform&,
                                            const float*, const void*, int)
{
    // Only the answer of isBuilt changes here; isAABBActive returns true before and after.
    culler.m_Built = 1;
    return kQueryOK;
}
} // namespace Umbra
