#pragma once

// Operations on a LOD group over its renderers: its bounds in its own space, the reference point
// and size recomputed from them, and forcing one level.

class LODGroup;
class MinMaxAABB;

// Bounds of every renderer the group lists, in the group's local space; empty when none has any.
void GetLODGroupAABB(MinMaxAABB& box, LODGroup& group);
// Reference point and size from those bounds; (0, 0, 0) and 1.0 without bounds.
void CalculateLODGroupBoundingBox(LODGroup& group);
// Forces the group's record to the level; a negative level goes back to choosing by distance.
void ForceLODLevel(const LODGroup& group, int level);
