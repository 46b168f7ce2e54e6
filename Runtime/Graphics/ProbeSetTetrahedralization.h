#pragma once

// The cells that light-probe interpolation walks: inner tetrahedra over four probes and outer
// cells, each a hull triangle extruded along the hull rays of its three probes.

#include "Runtime/Math/Matrix3x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

// One cell, stored as 80 bytes.
struct Tetrahedron
{
    // Probe indices of the corners; an outer cell has a negative fourth: -1 is solved with a
    // cubic, any other negative value with a quadratic.
    SInt32 indices[4];
    // The cell across the face opposite corner k.
    SInt32 neighbors[4];
    // Inner cell: maps (position - corner 3) to the first three weights. Outer cell: each row,
    // applied to (x, y, z, 1), is one coefficient of the polynomial in the ray parameter.
    Matrix3x4f matrix;

    Tetrahedron()
    {
        for (int k = 0; k < 4; ++k)
        {
            indices[k] = 0;
            neighbors[k] = 0;
        }
    }

    static const char* GetTypeString() { return "Tetrahedron"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]",
                                                  "neighbors[3]"};
        for (int k = 0; k < 4; ++k)
            transfer.Transfer(indices[k], kIndices[k]);
        for (int k = 0; k < 4; ++k)
            transfer.Transfer(neighbors[k], kNeighbors[k]);
        transfer.Transfer(matrix, "matrix");
    }
};
static_assert(sizeof(Tetrahedron) == 80, "a cell is stored and hashed as 80 bytes");

class ProbeSetTetrahedralization
{
  public:
    ProbeSetTetrahedralization()
        : m_Tetrahedra(kMemDynamicArray)
        , m_HullRays(kMemDynamicArray)
    {
    }

    void SetTetrahedra(const Tetrahedron* first, const Tetrahedron* last)
    {
        m_Tetrahedra.assign(first, last);
    }
    void SetHullRays(const Vector3f* first, const Vector3f* last) { m_HullRays.assign(first, last); }
    // Empties both arrays and releases their storage.
    void Clear();
    // SpookyHash over the cells' 80 bytes each, then the rays' 12, chained from the zero hash.
    Hash128 GetHash() const;

    // "m_Tetrahedra", then "m_HullRays" (the ray elements flagged as vectors in a type tree).
    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    dynamic_array<Tetrahedron> m_Tetrahedra;
    dynamic_array<Vector3f> m_HullRays; // per probe index, for the probes on the hull
};

// The vector arrays of the probe records: their elements carry the type tree's vector flag.
const int kProbeVectorMetaFlag = 0x200000;
class ProxyTransfer;
void TransferProbeVectorArray(ProxyTransfer& transfer, dynamic_array<Vector3f>& data, const char* name);
template <class TransferFunction>
void TransferProbeVectorArray(TransferFunction& transfer, dynamic_array<Vector3f>& data, const char* name)
{
    transfer.Transfer(data, name);
}

template <class TransferFunction> void ProbeSetTetrahedralization::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    TransferProbeVectorArray(transfer, m_HullRays, "m_HullRays");
}
