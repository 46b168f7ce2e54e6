#pragma once

// The project's 32 navigation areas (class 126, manager slot 15): a name and a traversal cost
// each. Path searches multiply distances by the cost; agents copy the costs into their filters.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"

#include <string>
#include <vector>

class NavMeshAreas : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(NavMeshAreas, GlobalGameManager, 126)
    enum
    {
        kAreaCount = 32
    };
    struct NavMeshAreaData
    {
        std::string name;
        float cost = 1.0f;

        static const char* GetTypeString() { return "NavMeshAreaData"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(name, "name");
            transfer.Transfer(cost, "cost");
        }
    };

    NavMeshAreas(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshAreas() override;

    void AwakeFromLoad(AwakeFromLoadMode) override {}
    void CheckConsistency() override {}
    void Reset() override;
    void ThreadedCleanup() {}

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Areas of 32 or more (negative script values arrive as large ones) log "Index out of bounds".
    void SetAreaCost(unsigned int area, float cost);
    float GetAreaCost(unsigned int area) const;
    int GetAreaFromName(const std::string& name) const;
    std::vector<std::string> GetAreaNames() const;
    const std::string& GetAreaName(unsigned int area) const { return m_Areas[area % kAreaCount].name; }

    static const char* s_WarningUsingObsoleteAreaName;

  private:
    NavMeshAreaData m_Areas[kAreaCount];
};

void RegisterClass_NavMeshAreas();
// The costs path queries and new agents use: the project's table, all 1 without one.
float GetNavMeshAreaCost(int area);
