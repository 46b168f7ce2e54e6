/*
 * Manages one package's linked data blocks, its serialization and the lifetime of the shared
 * SubstanceSystem. SaveLinkedBinaryData copies a caller's bytes into a block the package owns, and
 * the getters hand out that block without giving up ownership. Blocks go away in ThreadedCleanup,
 * which first lets the system drop or finish work on the package's materials. Transfer moves the
 * package bytes but not the linked blocks, so those last only as long as the object. The map has
 * no lock here, so callers must not save and read at the same time.
 */
#include "Runtime/Graphics/ProceduralMaterial/SubstanceArchive.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

SubstanceSystem* SubstanceArchive::g_SubstanceSystem = nullptr;

SubstanceArchive::SubstanceArchive(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

SubstanceArchive::~SubstanceArchive()
{
    ThreadedCleanup();
}

void SubstanceArchive::PostInitializeClass()
{
    if (g_SubstanceSystem != nullptr)
        return;
    g_SubstanceSystem = ORVEX_NEW(SubstanceSystem, kMemSubstance)();
    g_SubstanceSystemInstance = g_SubstanceSystem;
}

void SubstanceArchive::CleanupClass()
{
    g_SubstanceSystemInstance = nullptr;
    if (g_SubstanceSystem != nullptr)
        ORVEX_DELETE(g_SubstanceSystem, kMemSubstance);
    // Lets a later PostInitializeClass build a new system instead of returning early.
    g_SubstanceSystem = nullptr;
}

void SubstanceArchive::ThreadedCleanup()
{
    // Must come before the free, since a running generation may still read the blocks. With no
    // system there is no generation to wait for. A second run, such as the destructor's after an
    // explicit call, finds an empty map.
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->NotifyPackageDestruction(this);
    FreeLinkedData();
}

void SubstanceArchive::FreeLinkedData()
{
    for (std::map<std::string, LinkedBlock>::value_type& entry : m_LinkedBinaryData)
        ORVEX_FREE(kMemSubstance, entry.second.data);
    m_LinkedBinaryData.clear();
}

bool SubstanceArchive::SaveLinkedBinaryData(const std::string& prototypeName, const void* data, size_t size)
{
    // Refusing a duplicate also prevents a leak: the assignment below would overwrite the old
    // pointer without freeing it.
    if (m_LinkedBinaryData.count(prototypeName) != 0)
    {
        WarningStringObject("Trying to save linked substance data to a package that already has it", this);
        return false;
    }
    // At least one byte is requested, so empty data still gets a real block. A size of 0 allocates
    // 1 byte and stores size 0, which keeps a null pointer free to mean "no entry".
    unsigned char* block = static_cast<unsigned char*>(malloc_internal(
        std::max<size_t>(size, 1), 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (block == nullptr)
    {
        WarningStringObject("Could not allocate memory for a Substance package linked data", this);
        return false;
    }
    if (size != 0)
        memcpy(block, data, size);
    m_LinkedBinaryData[prototypeName] = LinkedBlock{block, size};
    return true;
}

bool SubstanceArchive::IsCloneDataAvailable(const std::string& prototypeName) const
{
    return m_LinkedBinaryData.count(prototypeName) != 0;
}

unsigned char* SubstanceArchive::GetLinkedBinaryData(const std::string& prototypeName) const
{
    std::map<std::string, LinkedBlock>::const_iterator found = m_LinkedBinaryData.find(prototypeName);
    // The pointer stays valid until ThreadedCleanup; the caller must not free it.
    return found != m_LinkedBinaryData.end() ? found->second.data : nullptr;
}

size_t SubstanceArchive::GetLinkedBinarySize(const std::string& prototypeName) const
{
    std::map<std::string, LinkedBlock>::const_iterator found = m_LinkedBinaryData.find(prototypeName);
    // Zero can mean a missing name or an empty block; IsCloneDataAvailable tells them apart.
    return found != m_LinkedBinaryData.end() ? found->second.size : 0;
}

template <class TransferFunction> void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData");
    // After 5 package bytes this accounts for 3 more, so the next field starts on a multiple of 4.
    transfer.Align();
}

// Transfer is a template defined in this source file, so each type used needs its explicit
// instantiation here, along with the matching override in the header.
#define ORVEX_SUBSTANCE_ARCHIVE_REDIRECT(TransferType)                                                      \
    void SubstanceArchive::VirtualRedirectTransfer(TransferType& transfer)                                   \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void SubstanceArchive::Transfer<TransferType>(TransferType&);
ORVEX_SUBSTANCE_ARCHIVE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_SUBSTANCE_ARCHIVE_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_SUBSTANCE_ARCHIVE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_SUBSTANCE_ARCHIVE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_SUBSTANCE_ARCHIVE_REDIRECT(SafeBinaryRead)
ORVEX_SUBSTANCE_ARCHIVE_REDIRECT(ProxyTransfer)
#undef ORVEX_SUBSTANCE_ARCHIVE_REDIRECT

// The package bytes hold no reference.
void SubstanceArchive::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    NamedObject::VirtualRedirectTransfer(transfer);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(SubstanceArchive, "SubstanceArchive", false)
