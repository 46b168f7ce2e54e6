/*
 * Releases, hashes and describes the stored cells and hull rays. Hashing reads their raw memory,
 * so the size checks on both types guard the result.
 */
#include "Runtime/Graphics/ProbeSetTetrahedralization.h"

#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Utilities/SpookyHash.h"

void ProbeSetTetrahedralization::Clear()
{
    m_Tetrahedra.clear_dealloc();
    m_HullRays.clear_dealloc();
}

Hash128 ProbeSetTetrahedralization::GetHash() const
{
    static_assert(sizeof(Vector3f) == 12, "a hull ray is hashed as three floats");
    Hash128 hash;
    // The two halves of hash are both seed and result, so each call continues from the last and
    // element order matters.
    for (const Tetrahedron& cell : m_Tetrahedra)
        SpookyHash::Hash128(&cell, sizeof(Tetrahedron), &hash.hashData.u64[0], &hash.hashData.u64[1]);
    for (const Vector3f& ray : m_HullRays)
        SpookyHash::Hash128(&ray, sizeof(Vector3f), &hash.hashData.u64[0], &hash.hashData.u64[1]);
    return hash;
}

void TransferProbeVectorArray(ProxyTransfer& transfer, dynamic_array<Vector3f>& data, const char* name)
{
    transfer.BeginTransfer(name, SerializeTraits<dynamic_array<Vector3f>>::GetTypeString(), (char*)&data,
                           kNoTransferMetaFlags);
    // Size 0 and one local element describe the layout without reading the array's contents; the
    // flag goes on the element.
    SInt32 size = 0;
    transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferMetaFlags);
    Vector3f element;
    transfer.Transfer(element, "data", kProbeVectorMetaFlag);
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}
