#pragma once

// The component around which probes were authored. In the player it holds no probe data; it
// only lists itself in gAllLightProbeGroups while enabled on an active game object.

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourListNode.h"

class LightProbeGroup : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(LightProbeGroup, Behaviour, 220)
    LightProbeGroup(MemLabelId label, ObjectCreationMode mode);
    ~LightProbeGroup() override;

    // Moves the group to the end of the list.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Its stored form is the behaviour's fields alone.

    ListNode<LightProbeGroup>& GetListNode() { return m_Node; }

  private:
    ListNode<LightProbeGroup> m_Node;
};

typedef List<ListNode<LightProbeGroup>> LightProbeGroupList;
// The enabled groups in the order they were last added. Main thread only.
LightProbeGroupList& GetLightProbeGroups();
