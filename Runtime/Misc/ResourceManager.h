#pragma once

#include "Runtime/BaseClasses/GameManager.h"

#include <map>
#include <string>
#include <vector>

// The global manager that lists the assets a game loads by path at run time (paths in lower
// case, one path may name several objects) and what each of them needs loaded first.
class ResourceManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager, 147)

  public:
    struct Dependency
    {
        PPtr<Object> m_Object;
        std::vector<PPtr<Object>> m_Dependencies; // in stored order

        static const char* GetTypeString() { return "ResourceManager_Dependency"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Object, "m_Object");
            transfer.Transfer(m_Dependencies, "m_Dependencies");
        }
    };

    typedef std::multimap<std::string, PPtr<Object>> Container;
    typedef std::pair<Container::iterator, Container::iterator> range;

    ResourceManager(MemLabelId label, ObjectCreationMode mode);
    ~ResourceManager() override;

    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // "m_Container" then "m_DependentAssets"; reads sort the dependency records.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The entries of path with its ASCII capitals made small.
    range GetPathRange(const std::string& path);
    range GetAll();
    // Loads what the asset needs: every script asset (class 115) of the whole dependency graph
    // first, then everything else. The asset itself is not loaded.
    void PreloadDependencies(int instanceID);
    void ClearDependencyInfo() { m_DependentAssets.clear(); }

    Container& GetContainer() { return m_Container; }
    std::vector<Dependency>& GetDependentAssets() { return m_DependentAssets; }
    // By the instance ID of m_Object; done after every read.
    void SortDependentAssets();

  private:
    void VisitDependencies(int instanceID, bool scriptsOnly);
    const Dependency* FindDependency(int instanceID) const;

    Container m_Container;
    std::vector<Dependency> m_DependentAssets;
};
