/*
 * Stores an object's name and passes it through serialization after the base class's fields. Each
 * transfer type enters through its own VirtualRedirectTransfer overload and ends in the Transfer
 * template, where the reference remapping type has a specialization that handles the base alone.
 */
#include "Runtime/BaseClasses/NamedObject.h"

#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <cstring>

NamedObject::NamedObject(MemLabelId label, ObjectCreationMode mode)
    : EditorExtension(label, mode)
{
}

NamedObject::~NamedObject() {}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    // strcmp must not be given null, so a null c_str() counts as empty text too.
    const char* current = m_Name.c_str() ? m_Name.c_str() : "";
    // Passing the object's own GetName() pointer compares equal, so assign is not handed its own
    // buffer as the source.
    if (strcmp(current, name) != 0)
        m_Name.assign(name, GetMemoryLabel());
}

template <class TransferFunction> void NamedObject::Transfer(TransferFunction& transfer)
{
    // The base fields come first, and this order is the stored layout; swapping the two calls
    // would misread existing binary data.
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
}

// The template body lives in this source file, so the explicit instantiation gives derived classes
// in other source files a Transfer to link against.
#define ORVEX_NAMEDOBJECT_REDIRECT(TransferType)                                                             \
    void NamedObject::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void NamedObject::Transfer<TransferType>(TransferType&);
ORVEX_NAMEDOBJECT_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_NAMEDOBJECT_REDIRECT(StreamedBinaryRead<false>)
ORVEX_NAMEDOBJECT_REDIRECT(StreamedBinaryRead<true>)
ORVEX_NAMEDOBJECT_REDIRECT(SafeBinaryRead)
ORVEX_NAMEDOBJECT_REDIRECT(ProxyTransfer)
ORVEX_NAMEDOBJECT_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_NAMEDOBJECT_REDIRECT

template <> void NamedObject::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
}

void NamedObject::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    Transfer(transfer);
}

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(NamedObject, "NamedObject")

void RegisterClass_NamedObject()
{
    RegisterInitializeClassCallback(NamedObject::GetClassIDStatic(), NamedObject::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
