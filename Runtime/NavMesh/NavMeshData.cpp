/*
 * Loads and checks the baked navigation mesh asset, and takes it out of use when it is destroyed.
 * Transfer moves the tiles, parameters, height data and links in their stored order; tile blobs in
 * the other byte order are converted in place, header first. After a read, DropInvalidHeightData
 * throws out entries that would lead outside their arrays or give an invalid shift.
 * MainThreadCleanup has the manager unload the surfaces made from the asset, because the mesh
 * reads the tile bytes where they lie.
 */
#include "Runtime/NavMesh/NavMeshData.h"

#include "External/Recast/Detour/Source/DetourSwapEndian.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshModule.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <type_traits>

ORVEX_IMPLEMENT_OBJECT_CLASS(NavMeshData, "NavMeshData", false)

bool CompareNavMeshParams(const NavMeshParams& a, const NavMeshParams& b)
{
    // An absolute tolerance, whatever the scale: tile sizes 10 and 10.001 do not match.
    static const float kTolerance = 1e-5f;
    // Written so that a NaN difference fails.
    if (!(fabsf(a.tileSize - b.tileSize) <= kTolerance))
        return false;
    if (!(fabsf(a.walkableHeight - b.walkableHeight) <= kTolerance))
        return false;
    if (!(fabsf(a.walkableRadius - b.walkableRadius) <= kTolerance))
        return false;
    return fabsf(a.walkableClimb - b.walkableClimb) <= kTolerance;
}

// The blob travels as plain bytes, so the transfer cannot swap the numbers inside it. The whole
// blob is therefore read first and converted afterwards.
template <class TransferFunction> void TransferMeshDataByteSwap(TransferFunction& transfer, dynamic_array<UInt8, 16>& data)
{
    // SafeBinaryRead looks the field up by name; the streamed form reads the bare array and has to
    // skip the padding itself.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        transfer.Transfer(data, "m_MeshData");
    else
    {
        transfer.TransferSTLStyleArray(data);
        transfer.Align();
    }
    // An empty blob means no tile, and there is no first byte to point the converters at.
    if (data.empty())
        return;
    // The header converter refuses a blob shorter than a header before reading it; the data
    // converter checks the header's total against the blob first. Without a header in this
    // machine's order the rest cannot be converted.
    if (!dtNavMeshHeaderSwapEndian(&data[0], (int)data.size()))
    {
        ErrorString("!dtNavMeshHeaderSwapEndian (&data[0])");
        return;
    }
    if (!dtNavMeshDataSwapEndian(&data[0], (int)data.size()))
        ErrorString("!dtNavMeshDataSwapEndian (&data[0], data.size ())");
}

// The template's body is in this source file, so the forms used elsewhere have to be instantiated
// here.
template void TransferMeshDataByteSwap(StreamedBinaryRead<true>& transfer, dynamic_array<UInt8, 16>& data);
template void TransferMeshDataByteSwap(SafeBinaryRead& transfer, dynamic_array<UInt8, 16>& data);

// The transfer type picks the route at compile time. The streamed forms and the proxy must
// describe the same layout, a byte array followed by alignment, or stored files would no longer
// match it.
template <class TransferFunction> void NavMeshTileData::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same<TransferFunction, StreamedBinaryRead<true>>::value)
        TransferMeshDataByteSwap(transfer, m_MeshData);
    else if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Unlike the streamed readers, this one knows only at run time whether the byte order
        // differs.
        if (transfer.ConvertEndianess())
            TransferMeshDataByteSwap(transfer, m_MeshData);
        else
            transfer.Transfer(m_MeshData, "m_MeshData");
    }
    else if constexpr (std::is_same<TransferFunction, ProxyTransfer>::value)
    {
        // The blob's "Array" aligns after it; every node above carries the any-child-aligns bit.
        transfer.BeginTransfer("m_MeshData", "vector", (char*)&m_MeshData, kNoTransferMetaFlags);
        transfer.TransferSTLStyleArray(m_MeshData);
        transfer.Align();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    else
    {
        // The streamed forms: byte count, the bytes as one run, padding to 4.
        transfer.TransferSTLStyleArray(m_MeshData);
        transfer.Align();
    }
}

template void NavMeshTileData::Transfer(StreamedBinaryWrite<false>& transfer);
template void NavMeshTileData::Transfer(StreamedBinaryWrite<true>& transfer);
template void NavMeshTileData::Transfer(StreamedBinaryRead<false>& transfer);
template void NavMeshTileData::Transfer(StreamedBinaryRead<true>& transfer);
template void NavMeshTileData::Transfer(SafeBinaryRead& transfer);
template void NavMeshTileData::Transfer(ProxyTransfer& transfer);
template void NavMeshTileData::Transfer(RemapPPtrTransfer& transfer);

// Checks whole triangles first (7 indices fail), then the index range, then the nodes. An empty
// mesh passes.
bool HeightMeshData::IsValid() const
{
    const size_t vertexCount = m_Vertices.size();
    if (m_Indices.size() % 3 != 0)
        return false;
    for (int index : m_Indices)
        if (index < 0 || (size_t)index >= vertexCount)
            return false;
    // Wide integers keep i + n and k - i from overflowing on extreme file values.
    const long long triangleCount = (long long)(m_Indices.size() / 3);
    const long long nodeCount = (long long)m_Nodes.size();
    for (long long k = 0; k < nodeCount; ++k)
    {
        const HeightMeshBVNode& node = m_Nodes[(size_t)k];
        // A leaf must end within the triangles: of 10, i = 8 with n = 2 passes and n = 3 fails.
        // For an inner node, k - i is the last node of its subtree: among 6 nodes, node 0 with i =
        // -5 reaches node 5 and passes, while -6 fails.
        if (node.i >= 0)
        {
            if (node.n < 0 || (long long)node.i + node.n > triangleCount)
                return false;
        }
        else if (k - (long long)node.i >= nodeCount)
            return false;
    }
    return true;
}

NavMeshData::NavMeshData(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_NavMeshParams()
{
}

NavMeshData::~NavMeshData() {}

// The surfaces go first, while the tile bytes they point into still exist.
void NavMeshData::MainThreadCleanup()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->PurgeData(this);
    Super::MainThreadCleanup();
}

void NavMeshData::AwakeFromLoad(AwakeFromLoadMode) {}

void NavMeshData::DropInvalidHeightData()
{
    for (size_t i = 0; i < m_HeightMeshes.size();)
    {
        if (m_HeightMeshes[i].IsValid())
        {
            ++i;
            continue;
        }
        ErrorStringObject("NavMesh height mesh with indices or nodes outside its arrays dropped.", this);
        // The next element slides into index i, so i is not advanced.
        m_HeightMeshes.erase(m_HeightMeshes.begin() + (ptrdiff_t)i);
    }
    for (size_t i = 0; i < m_OffMeshLinks.size();)
    {
        // The area becomes a shift count in 1u << area when the link is added, which is defined
        // only below 32.
        if (m_OffMeshLinks[i].m_Area < 32)
        {
            ++i;
            continue;
        }
        ErrorStringObject("NavMesh off-mesh link with an area of 32 or more dropped.", this);
        m_OffMeshLinks.erase(m_OffMeshLinks.begin() + (ptrdiff_t)i);
    }
}

template <class TransferFunction> void NavMeshData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
    {
        // The terrains are the asset's only references.
        for (HeightmapData& heightmap : m_Heightmaps)
            transfer.Transfer(heightmap.terrainData, "terrainData");
        return;
    }
    // The order is part of the stored format; moving a line would make the streamed readers
    // misread existing data.
    transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
    transfer.Transfer(m_NavMeshParams, "m_NavMeshParams");
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
    transfer.Transfer(m_HeightMeshes, "m_HeightMeshes");
    transfer.Transfer(m_OffMeshLinks, "m_OffMeshLinks");
    // Only a read can bring in bad entries, so writing leaves the arrays untouched.
    if (transfer.IsReading())
        DropInvalidHeightData();
}

// Virtual functions cannot be templates, so each transfer type gets its own override that forwards
// to Transfer.
#define ORVEX_NAVMESH_DATA_REDIRECT(TransferType)                                                            \
    void NavMeshData::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_NAVMESH_DATA_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_NAVMESH_DATA_REDIRECT(StreamedBinaryRead<false>)
ORVEX_NAVMESH_DATA_REDIRECT(RemapPPtrTransfer)
ORVEX_NAVMESH_DATA_REDIRECT(ProxyTransfer)
ORVEX_NAVMESH_DATA_REDIRECT(StreamedBinaryRead<true>)
ORVEX_NAVMESH_DATA_REDIRECT(SafeBinaryRead)
#undef ORVEX_NAVMESH_DATA_REDIRECT

void NavMeshData::VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer)
{
    Object::VirtualRedirectTransfer(transfer);
}

void InstallNavigationClasses()
{
    InstallNavMeshModule();
    // Only stores the function; the class is registered when the slot is called.
    g_RegisterClassNavMeshData = [] {
        RegisterInitializeClassCallback(NavMeshData::GetClassIDStatic(), NavMeshData::RegisterClass, nullptr, nullptr,
                                        nullptr);
    };
}
