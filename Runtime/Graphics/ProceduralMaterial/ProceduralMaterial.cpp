/*
 * Keeps the stored form of a procedural material, the release of its linked data and the small
 * lookups used around it. One templated Transfer serves reading, writing and remapping; on reading
 * it also brings older data up to date, turning a single size and a load flag into the present
 * fields. Inputs that were read are marked for pushing, so the kit gets their values later. Linked
 * data is shared by reference count: PackSubstances hands it out, and the last material to let go
 * frees it.
 */
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceArchive.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <type_traits>

// One lock for the inputs of all materials, so code that touches two of them, as Clone does, takes
// it once.
Mutex ProceduralMaterial::m_InputMutex;
// Set while a batch is being linked, for the collision callback; null again once PackSubstances
// returns.
ProceduralMaterial* ProceduralMaterial::m_PackedSubstance = nullptr;

// Field names and their order belong to the stored format, here and in the transfers below, so
// changing either affects data already written.
template <class TransferFunction> void SubstanceValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
}

template <class TransferFunction> void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
}

template <class TransferFunction> void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(label, "label");
    transfer.Transfer(group, "group");
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
    // A read input is pushed whole in the next pass; caching is a run-time choice of scripts.
    if (transfer.IsReading())
        flags = (flags & ~(unsigned int)kInputFlagCached) | kInputFlagRepush;
}

ProceduralMaterial::ProceduralMaterial(MemLabelId label, ObjectCreationMode mode)
    : Orvex::Material(label, mode)
{
    // The system exists whenever classes are set up; a material made without it counts as load 0.
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        m_LoadSerial = system->m_LoadCounter;
}

// After Clean the release finds null and does nothing. The texture input entries hold raw pointers
// that the material owns, and they are freed here.
ProceduralMaterial::~ProceduralMaterial()
{
    ReleaseLinkedData();
    for (TextureInput& entry : m_TextureInputs)
    {
        delete entry.inputParameters;
        delete entry.image;
        if (entry.buffer != nullptr)
            free_alloc_internal(entry.buffer, kMemSubstance);
    }
}

// Gives up this material's share. The pointer is cleared first, so a second call does nothing, and
// the record goes when the count reaches 0. The handle is released before the bytes it was made
// from.
void ProceduralMaterial::ReleaseLinkedData()
{
    SubstanceLinkedData* linked = m_LinkedData;
    m_LinkedData = nullptr;
    if (linked == nullptr || --linked->refCount > 0)
        return;
    if (linked->handle != nullptr)
        substanceHandleRelease(linked->handle);
    if (!linked->packageOwned && linked->data != nullptr)
        ORVEX_FREE(kMemSubstance, linked->data);
    ORVEX_DELETE(linked, kMemSubstance);
}

namespace
{
// Serves the transfer types other than SafeBinaryRead, for which the plain overload below is the
// better match.
template <class TransferFunction> void TransferSizeFields(TransferFunction& transfer, int& width, int& height)
{
    transfer.Transfer(width, "m_Width");
    transfer.Transfer(height, "m_Height");
}

// Old data held one square size.
void TransferSizeFields(SafeBinaryRead& transfer, int& width, int& height)
{
    // A stored maximum of 512 becomes 512 by 512. If the property is absent, both sizes keep their
    // current values.
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        int size = width;
        transfer.Transfer(size, "m_MaximumSize");
        if (transfer.DidReadLastProperty())
            width = height = size;
        return;
    }
    transfer.Transfer(width, "m_Width");
    transfer.Transfer(height, "m_Height");
}
} // namespace

template <class TransferFunction> void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSizeFields(transfer, m_Width, m_Height);
    transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    // Data without this field gets mipmaps. The check is compiled for SafeBinaryRead alone, so the
    // other transfer types needn't offer DidReadLastProperty.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        if (!transfer.DidReadLastProperty())
            m_GenerateMipmaps = true;
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Flags, "m_Flags");
    if (transfer.IsReading())
    {
        // Old data said "generate at load" with a flag; the stored behaviour, when present, wins.
        m_LoadingBehavior = IsFlagSet(kProcFlagLegacyGenerateAtLoad) ? kProceduralGenerate : kProceduralDoNothing;
        // The load flag is dropped once translated, so it isn't written back with the next save.
        m_Flags &= ~(unsigned int)(kProcFlagLegacyGenerateAtLoad | kProcFlagInputsChanged);
    }
    else
    {
        // Run-time input changes never outlive the transfer (a written word may still hold the bit).
        m_Flags &= ~(unsigned int)kProcFlagInputsChanged;
    }
    // Has to come after the flags: the value derived from the old bit must be in place before a
    // stored one can replace it.
    transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Inputs, "m_Inputs");
    transfer.Transfer(m_PrototypeName, "m_PrototypeName");
    // Without a stored graph name the object's own name stands in; the linker uses it to tell
    // graphs of one package apart.
    if (m_PrototypeName.empty())
        m_PrototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Hash, "m_Hash");
}

#define ORVEX_PROCEDURAL_MATERIAL_REDIRECT(TransferType)                                                    \
    void ProceduralMaterial::VirtualRedirectTransfer(TransferType& transfer)                                 \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void ProceduralMaterial::Transfer<TransferType>(TransferType&);
// The template's body is in this source file, so each transfer type has to be listed here to be
// instantiated; one left out fails at link time.
ORVEX_PROCEDURAL_MATERIAL_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_PROCEDURAL_MATERIAL_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_PROCEDURAL_MATERIAL_REDIRECT(StreamedBinaryRead<false>)
ORVEX_PROCEDURAL_MATERIAL_REDIRECT(StreamedBinaryRead<true>)
ORVEX_PROCEDURAL_MATERIAL_REDIRECT(SafeBinaryRead)
ORVEX_PROCEDURAL_MATERIAL_REDIRECT(ProxyTransfer)
ORVEX_PROCEDURAL_MATERIAL_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_PROCEDURAL_MATERIAL_REDIRECT

void ProceduralMaterial::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
    AutoLock lock(m_InputMutex);
    // SetSize(512, 256) puts 512 and 256 into the first two components. A material without this
    // input just keeps the two members.
    if (SubstanceInput* size = FindSubstanceInput("$outputsize"))
    {
        size->value.scalar[0] = (float)width;
        size->value.scalar[1] = (float)height;
    }
}

SubstanceHandle_* ProceduralMaterial::GetSubstanceHandle() const
{
    return m_LinkedData != nullptr ? m_LinkedData->handle : nullptr;
}

// Takes no lock itself; SetSize holds m_InputMutex around the call and the use of the result. The
// pointer leads into m_Inputs, so it is void once that vector reallocates. An unknown name gives
// null.
SubstanceInput* ProceduralMaterial::FindSubstanceInput(const std::string& name)
{
    for (SubstanceInput& input : m_Inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

const SubstanceInput* ProceduralMaterial::FindSubstanceInput(const std::string& name) const
{
    // The cast picks the non-const overload; without it this would call itself forever.
    return const_cast<ProceduralMaterial*>(this)->FindSubstanceInput(name);
}

int GetSubstanceTextureFormat(SubstanceOutputFormat format, bool)
{
    if (format == kSubstanceOutputFormatCompressed)
        return kTexFormatDXT5;
    if (format == kSubstanceOutputFormatDXT1)
        return kTexFormatDXT1;
    return kTexFormatRGBA32;
}

bool IsSubstanceIntegerType(int type)
{
    return type == kSubstanceInputInteger || type == kSubstanceInputInteger2 || type == kSubstanceInputInteger3 ||
           type == kSubstanceInputInteger4;
}

// Types without numeric components, such as images, give 0.
int GetSubstanceComponentCount(int type)
{
    switch (type)
    {
    case kSubstanceInputFloat:
    case kSubstanceInputInteger: return 1;
    case kSubstanceInputFloat2:
    case kSubstanceInputInteger2: return 2;
    case kSubstanceInputFloat3:
    case kSubstanceInputInteger3: return 3;
    case kSubstanceInputFloat4:
    case kSubstanceInputInteger4: return 4;
    default: return 0;
    }
}

// The result is in bytes, and 0 stands for no limit, so an unlisted size gives 1 instead. The
// largest, 512 MiB or 536870912, fits an int; 2048 MiB wouldn't.
int GetProceduralMemoryBudget(ProceduralCacheSize size)
{
    switch (size)
    {
    case kProceduralCacheTiny: return 128 * 1024 * 1024;
    case kProceduralCacheMedium: return 256 * 1024 * 1024;
    case kProceduralCacheHeavy: return 512 * 1024 * 1024;
    case kProceduralCacheNoLimit: return 0;
    default: return 1;
    }
}

ORVEX_IMPLEMENT_OBJECT_CLASS(ProceduralMaterial, "ProceduralMaterial", false)
