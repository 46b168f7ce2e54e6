#pragma once

// One renderer's culling node in the scene registry: what the culling loops test before they read
// any bounds. Renderers write their own node through their scene handle.

#include "Runtime/Utilities/Types.h"

class BaseRenderer;

namespace Orvex
{
struct SceneNode
{
    BaseRenderer* renderer;       // null for an occlusion object whose renderer is missing
    int layer;                    // 0..31
    int occlusionObjectIndex;     // -1 when none; written only by the occlusion rebuild
    UInt16 lodDataIndex;          // which LOD data array of the cull holds the node's group
    UInt16 lodGroupIndex;         // the group's index in that array
    UInt32 lodLevelMask;          // bit i: the renderer is in LOD level i; 0 outside groups
    bool needsWillRenderCallback; // the game object handles OnWillRenderObject
    bool boundsDirty;             // the handle sits in the dirty-bounds list
    bool pendingRemoval;          // removal deferred; never visible
};
} // namespace Orvex
