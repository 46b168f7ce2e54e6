#pragma once

#include "Runtime/Geometry/BoneInfluence.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// Merges vertices with identical positions (and, when bones is not empty, matching skin data:
// weights within 0.000001, equal bone indices), compacting the arrays in place and rewriting the
// 16-bit index buffer. remap receives the output index of every input vertex. True when at least
// one vertex was merged; when none was, vertices, bones and indices are left as they were.
// Refused with an error (false, nothing changed) when there are more vertices than 16-bit indices
// can address, when bones is neither empty nor one per vertex, or when an index is out of range.
bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>& bones,
                     dynamic_array<unsigned short>& indices, dynamic_array<unsigned short>& remap);
bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<unsigned short>& indices,
                     dynamic_array<unsigned short>& remap);
