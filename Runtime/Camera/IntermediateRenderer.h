#pragma once

// The least of the one-frame renderers submitted from code: a list of them, the scene's for every
// camera of the frame or one camera's own, with the node and bounds arrays culling treats as two
// more renderer lists. Nothing submits to them yet, so they stay empty.

#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class IntermediateRenderers
{
  public:
    IntermediateRenderers();

    Orvex::SceneNode* GetSceneNodes() { return m_Nodes.data(); }
    AABB* GetBoundingBoxes() { return m_Bounds.data(); }
    int GetRendererCount() const { return (int)m_Nodes.size(); }
    void Clear();

  private:
    dynamic_array<Orvex::SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds; // parallel to m_Nodes
};
