/*
 * Holds the table of navigation area names and costs, in which an area is known by its slot index.
 * Reset fills in the built-in entries, and Transfer writes the table out or reads stored entries
 * over it. A cost changed through SetAreaCost is kept here first and then passed to the
 * NavMeshManager for the agents. Code that only needs a cost can use GetNavMeshAreaCost, which
 * also answers when the table does not exist.
 */
#include "Runtime/NavMesh/NavMeshAreas.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

ORVEX_IMPLEMENT_OBJECT_CLASS(NavMeshAreas, "NavMeshAreas", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(NavMeshAreas, kNavMeshAreas)

const char* NavMeshAreas::s_WarningUsingObsoleteAreaName =
    "The area name 'Default' is obsolete, please use 'Walkable' instead.";

namespace
{
const int kAreasMetaFlags = 2048;
}

NavMeshAreas::NavMeshAreas(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

NavMeshAreas::~NavMeshAreas() {}

void NavMeshAreas::Reset()
{
    Super::Reset();
    m_Areas[0].name = "Walkable";
    m_Areas[1].name = "Not Walkable";
    m_Areas[2].name = "Jump";
    // Detour multiplies distance by cost, so at 2.0 a stretch of 5 units across Jump weighs as
    // much as 10 units of Walkable. Names of slots above 2 are left as they were.
    for (int i = 0; i < kAreaCount; ++i)
        m_Areas[i].cost = i == 2 ? 2.0f : 1.0f;
}

template <class TransferFunction> void NavMeshAreas::Transfer(TransferFunction& transfer)
{
    Object::Transfer(transfer);
    transfer.SetVersion(2);
    // The transfer works on a copy, so a read that does not find the property leaves the table
    // unchanged.
    std::vector<NavMeshAreaData> areas(m_Areas, m_Areas + kAreaCount);
    transfer.Transfer(areas, "areas", kAreasMetaFlags);
    // A stored list of another length fills only the slots it names; the rest keep their values.
    if (transfer.IsReading() && transfer.DidReadLastProperty())
        for (size_t i = 0; i < areas.size() && i < (size_t)kAreaCount; ++i)
            m_Areas[i] = areas[i];
    // Renames the old label in loaded data. GetAreaFromName covers the other side, callers that
    // still ask for "Default".
    if (m_Areas[0].name == "Default")
        m_Areas[0].name = "Walkable";
}

void NavMeshAreas::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    // No references: only the manager part is visited.
    if (transfer.BeginObjectTransfer(*this))
    {
        Object::Transfer(transfer);
        transfer.EndObjectTransfer();
    }
}

// Stamps out one identical body per transfer type. RemapPPtrTransfer is not in the list because it
// has its own version above.
#define ORVEX_NAVMESH_AREAS_REDIRECT(TransferType)                                                           \
    void NavMeshAreas::VirtualRedirectTransfer(TransferType& transfer)                                       \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_NAVMESH_AREAS_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_NAVMESH_AREAS_REDIRECT(StreamedBinaryRead<false>)
ORVEX_NAVMESH_AREAS_REDIRECT(ProxyTransfer)
ORVEX_NAVMESH_AREAS_REDIRECT(StreamedBinaryRead<true>)
ORVEX_NAVMESH_AREAS_REDIRECT(SafeBinaryRead)
#undef ORVEX_NAVMESH_AREAS_REDIRECT

void NavMeshAreas::SetAreaCost(unsigned int area, float cost)
{
    if (area >= (unsigned int)kAreaCount)
    {
        ErrorString("Index out of bounds");
        return;
    }
    m_Areas[area].cost = cost;
    // Without a manager the new cost is still kept in the table.
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UpdateAllNavMeshAgentCosts((int)area, cost);
}

float NavMeshAreas::GetAreaCost(unsigned int area) const
{
    if (area >= (unsigned int)kAreaCount)
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return m_Areas[area].cost;
}

int NavMeshAreas::GetAreaFromName(const std::string& name) const
{
    for (int i = 0; i < kAreaCount; ++i)
        if (m_Areas[i].name == name)
            return i;
    // Reached only if no slot bears the name, so an area really called "Default" is found at its
    // own index without a warning.
    if (name == "Default")
    {
        WarningString(s_WarningUsingObsoleteAreaName);
        return 0;
    }
    return -1;
}

std::vector<std::string> NavMeshAreas::GetAreaNames() const
{
    std::vector<std::string> names;
    // Unnamed slots are left out, so a position in the result is not an area index: with slots 0,
    // 1, 2 and 5 named, slot 5 comes back at position 3.
    for (const NavMeshAreaData& area : m_Areas)
        if (!area.name.empty())
            names.push_back(area.name);
    return names;
}

float GetNavMeshAreaCost(int area)
{
    NavMeshAreas* areas = GetNavMeshAreasPtr();
    // Falls back to the neutral cost 1.0. Testing the range before the cast also keeps an index
    // such as -1 from logging an error in GetAreaCost.
    if (!areas || area < 0 || area >= NavMeshAreas::kAreaCount)
        return 1.0f;
    return areas->GetAreaCost((unsigned int)area);
}

void RegisterClass_NavMeshAreas()
{
    RegisterInitializeClassCallback(NavMeshAreas::GetClassIDStatic(), NavMeshAreas::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
