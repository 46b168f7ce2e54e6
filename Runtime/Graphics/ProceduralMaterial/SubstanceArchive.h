#pragma once

// The asset of one substance package: the bytes the linker reads, the state of one linking run
// and the linked data stored for clones, one block per graph name, never replaced. Its class
// set-up makes the one SubstanceSystem and its clean-up destroys it.

#include "Runtime/BaseClasses/NamedObject.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class SubstanceSystem;

class SubstanceArchive : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject, 184)
    SubstanceArchive(MemLabelId label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    static void InitializeClass() {}
    static void PostInitializeClass();
    static void CleanupClass();
    static SubstanceSystem* g_SubstanceSystem;

    void AwakeFromLoad(AwakeFromLoadMode mode) override {}
    // Waits out any generation of the package's materials, then frees the stored blocks.
    void ThreadedCleanup();

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    // The name, then the package bytes (count, bytes, padding to 4).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    const unsigned char* GetBufferData() const { return m_PackageData.data(); }
    unsigned int GetBufferSize() const { return (unsigned int)m_PackageData.size(); }
    std::vector<unsigned char>& GetPackageData() { return m_PackageData; }

    // Stores a copy under the name unless one exists (warning, false) or the copy cannot be made.
    bool SaveLinkedBinaryData(const std::string& prototypeName, const void* data, size_t size);
    bool IsCloneDataAvailable(const std::string& prototypeName) const;
    // The stored block, or null, and its size (our linked data does not carry its own).
    unsigned char* GetLinkedBinaryData(const std::string& prototypeName) const;
    size_t GetLinkedBinarySize(const std::string& prototypeName) const;

    // One linking run's state; cleared when the run ends.
    bool m_isPushed = false;
    std::set<std::string> m_PushedPrototypes;

  private:
    void FreeLinkedData();

    std::vector<unsigned char> m_PackageData;
    struct LinkedBlock
    {
        unsigned char* data; // kMemSubstance, 32-byte aligned
        size_t size;
    };
    std::map<std::string, LinkedBlock> m_LinkedBinaryData;
};
