#pragma once

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

// The five bake parameters a navigation mesh is initialised from.
struct NavMeshParams
{
    float tileSize;
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    float cellSize;

    static const char* GetTypeString() { return "NavMeshParams"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(walkableHeight, "walkableHeight");
        transfer.Transfer(walkableRadius, "walkableRadius");
        transfer.Transfer(walkableClimb, "walkableClimb");
        transfer.Transfer(cellSize, "cellSize");
    }
};

// The first four parameters each within 1e-5 (inclusive); a NaN never matches; cellSize is not compared.
bool CompareNavMeshParams(const NavMeshParams& a, const NavMeshParams& b);

// One baked tile in the navigation core's tile format, machine byte order once loaded; empty for
// no tile. 16-byte aligned: the mesh reads it in place.
struct NavMeshTileData
{
    dynamic_array<UInt8, 16> m_MeshData;

    static const char* GetTypeString() { return "NavMeshTileData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A terrain that refines heights: its origin corner and its TerrainData.
struct HeightmapData
{
    Vector3f position;
    PPtr<Object> terrainData;

    static const char* GetTypeString() { return "HeightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(terrainData, "terrainData");
    }
};

// i >= 0: a leaf over triangles i .. i + n - 1; i < 0: an inner node whose subtree holds -i more nodes.
struct HeightMeshBVNode
{
    Vector3f min;
    Vector3f max;
    int i;
    int n;

    static const char* GetTypeString() { return "HeightMeshBVNode"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
        transfer.Transfer(i, "i");
        transfer.Transfer(n, "n");
    }
};

struct HeightMeshData
{
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<int> m_Indices;
    dynamic_array<HeightMeshBVNode> m_Nodes;
    AABB m_Bounds;

    static const char* GetTypeString() { return "HeightMeshData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Stored with the bounds before the nodes.
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_Indices, "m_Indices");
        transfer.Transfer(m_Bounds, "m_Bounds");
        transfer.Transfer(m_Nodes, "m_Nodes");
    }
    // Every index names a vertex and every node stays inside the arrays.
    bool IsValid() const;
};

struct AutoOffMeshLinkData
{
    Vector3f m_Start;
    Vector3f m_End;
    float m_Radius;
    UInt16 m_LinkType;
    UInt8 m_Area;
    UInt8 m_LinkDirection;

    static const char* GetTypeString() { return "AutoOffMeshLinkData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_End, "m_End");
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_LinkType, "m_LinkType");
        transfer.Transfer(m_Area, "m_Area");
        transfer.Transfer(m_LinkDirection, "m_LinkDirection");
    }
};

// The baked navigation mesh of a scene, class 238: tile blobs the mesh adds in place, the bake
// parameters, the height data and the generated links. Its arrays neither change nor move once
// loaded: the mesh, carving and the height query point into them.
class NavMeshData : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(NavMeshData, NamedObject, 238)
    NavMeshData(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshData() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    // Never written in the other byte order: the Object default writes nothing.
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the named object: tiles, parameters, heightmaps, height meshes, links.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass() {}
    static void CleanupClass() {}
    void ThreadedCleanup() {}

    typedef std::vector<NavMeshTileData, stl_allocator<NavMeshTileData, kMemNavigationId, 16>> TileVector;
    typedef std::vector<HeightMeshData, stl_allocator<HeightMeshData, kMemNavigationId, 16>> HeightMeshVector;
    typedef std::vector<AutoOffMeshLinkData, stl_allocator<AutoOffMeshLinkData, kMemNavigationId, 16>> LinkVector;

    NavMeshParams m_NavMeshParams;
    TileVector m_NavMeshTiles;
    dynamic_array<HeightmapData> m_Heightmaps;
    HeightMeshVector m_HeightMeshes;
    LinkVector m_OffMeshLinks;

  private:
    // Height meshes whose indices or nodes leave their arrays and links whose area has no flag bit
    // are dropped, each with an error: they come from files and are used unchecked later.
    void DropInvalidHeightData();
};

// Reads one tile blob stored in the other byte order and converts it in place.
template <class TransferFunction> void TransferMeshDataByteSwap(TransferFunction& transfer, dynamic_array<UInt8, 16>& data);

// Puts the navigation classes' registrations into the object model's slots; the player's set-up calls it.
void InstallNavigationClasses();
