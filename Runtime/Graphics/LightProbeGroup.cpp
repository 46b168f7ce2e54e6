/*
 * Threads light probe groups onto one global list through a node that each group owns, linked by
 * AddToManager and unlinked by RemoveFromManager or the destructor.
 */
#include "Runtime/Graphics/LightProbeGroup.h"

#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
LightProbeGroupList gAllLightProbeGroups;

// At exit the list is empty again, whatever groups are still alive.
void ClearLightProbeGroups()
{
    gAllLightProbeGroups.clear();
}
RegisterRuntimeInitializeAndCleanup s_LightProbeGroupsCleanup(nullptr, ClearLightProbeGroups);
} // namespace

LightProbeGroup::LightProbeGroup(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_Node(this)
{
}

LightProbeGroup::~LightProbeGroup()
{
    // The node lives inside the group, so it has to leave the list before its memory goes.
    m_Node.RemoveFromList();
}

void LightProbeGroup::AddToManager()
{
    // Unlinking first lets a group that is already listed be added again.
    m_Node.RemoveFromList();
    gAllLightProbeGroups.push_back(m_Node);
}

void LightProbeGroup::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

LightProbeGroupList& GetLightProbeGroups()
{
    return gAllLightProbeGroups;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(LightProbeGroup, "LightProbeGroup", false)
