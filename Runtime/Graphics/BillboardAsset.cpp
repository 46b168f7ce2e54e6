#include "Runtime/Graphics/BillboardAsset.h"

#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The vector elements of the rectangle and outline arrays carry this flag in the type tree.
const int kVectorMetaFlag = 0x200000;

// Only the type tree marks the elements; every other kind moves the array as usual.
template <class TransferFunction, class T>
void TransferVectorArray(TransferFunction& transfer, dynamic_array<T>& data, const char* name)
{
    transfer.Transfer(data, name);
}

template <class T> void TransferVectorArray(ProxyTransfer& transfer, dynamic_array<T>& data, const char* name)
{
    transfer.BeginTransfer(name, SerializeTraits<dynamic_array<T>>::GetTypeString(), (char*)&data,
                           kNoTransferMetaFlags);
    SInt32 size = 0;
    transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferMetaFlags);
    T element;
    transfer.Transfer(element, "data", kVectorMetaFlag);
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}
} // namespace

BillboardAsset::BillboardAsset(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_Billboard(label)
{
}

BillboardAsset::~BillboardAsset() {}

template <class TransferFunction> void BillboardAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Billboard.width, "width");
    transfer.Transfer(m_Billboard.bottom, "bottom");
    transfer.Transfer(m_Billboard.height, "height");
    TransferVectorArray(transfer, m_Billboard.imageTexCoords, "imageTexCoords");
    transfer.Transfer(m_Billboard.rotated, "rotated");
    transfer.Align();
    TransferVectorArray(transfer, m_Billboard.vertices, "vertices");
    transfer.Align();
    transfer.Transfer(m_Billboard.indices, "indices");
    transfer.Align();
    transfer.Transfer(m_Billboard.material, "material");
}

template <> void BillboardAsset::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Billboard.material, "material");
}

#define ORVEX_BILLBOARDASSET_REDIRECT(TransferType)                                                          \
    void BillboardAsset::VirtualRedirectTransfer(TransferType& transfer)                                     \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_BILLBOARDASSET_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_BILLBOARDASSET_REDIRECT(StreamedBinaryRead<false>)
ORVEX_BILLBOARDASSET_REDIRECT(RemapPPtrTransfer)
ORVEX_BILLBOARDASSET_REDIRECT(StreamedBinaryRead<true>)
ORVEX_BILLBOARDASSET_REDIRECT(SafeBinaryRead)
ORVEX_BILLBOARDASSET_REDIRECT(ProxyTransfer)
#undef ORVEX_BILLBOARDASSET_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(BillboardAsset, "BillboardAsset", false)
