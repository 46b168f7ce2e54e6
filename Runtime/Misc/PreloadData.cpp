/*
 * Moves two lists, asset references and dependency names, through the serializer. The
 * stream-specific overrides stamped out by the macro are the way in, and one Transfer template
 * serves every stream but the remapping one, so the stored layout is spelled out once. The
 * remapping stream has its own specialization, which touches only what can hold a reference.
 */
#include "Runtime/Misc/PreloadData.h"

#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

PreloadData::PreloadData(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_Assets(kMemDynamicArray)
{
}

PreloadData::~PreloadData() {}

template <class TransferFunction> void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of these lines is the order in the stream; swapping them would misread data
    // already written.
    TRANSFER(m_Assets);
    TRANSFER(m_Dependencies);
}

// The remapping pass visits each asset reference and writes the new value back.
template <> void PreloadData::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    // m_Dependencies is left out: it holds strings, which carry no reference to remap.
    TRANSFER(m_Assets);
}

#define ORVEX_PRELOADDATA_REDIRECT(TransferType)                                                             \
    void PreloadData::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
// Each override declared in the header needs its line here, or the class fails to link.
ORVEX_PRELOADDATA_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_PRELOADDATA_REDIRECT(StreamedBinaryRead<false>)
ORVEX_PRELOADDATA_REDIRECT(StreamedBinaryRead<true>)
ORVEX_PRELOADDATA_REDIRECT(SafeBinaryRead)
ORVEX_PRELOADDATA_REDIRECT(ProxyTransfer)
ORVEX_PRELOADDATA_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_PRELOADDATA_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_PRELOADDATA_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(PreloadData, "PreloadData", false)

void RegisterClass_PreloadData()
{
    RegisterInitializeClassCallback(PreloadData::GetClassIDStatic(), PreloadData::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
