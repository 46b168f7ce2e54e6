#pragma once

// Transforms named by the CRC-32 of their path below a root, and the search for the Transform an
// avatar skeleton was made from.

#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

class Transform;
namespace kinetra
{
namespace skeleton
{
struct Skeleton;
}
} // namespace kinetra

// The CRC register before its final complement; the path hash is its complement.
const UInt32 kPathHashInitial = 0xFFFFFFFFu;

// Adds one path level: the name alone at the initial state, else "/" and the name.
UInt32 AppendPathToHash(UInt32 running, const char* name);
inline UInt32 PathHashOf(UInt32 running)
{
    return ~running;
}

// The child of parent whose path hash is id, tried cyclically from startIndex; its running value
// goes to outRunning. triedCount (optional) receives how many children were looked at.
Transform* FindChildWithID(Transform* parent, UInt32 running, UInt32 id, UInt32& outRunning, int startIndex,
                           int* triedCount = nullptr);

// How many skeleton nodes below node the hierarchy below t reproduces.
int HiearchyMatches(Transform* t, const kinetra::skeleton::Skeleton* skeleton, int node, UInt32 running);
// The (child of t, node) pairs whose child name hash is the node's name ID: the score of a
// flattened hierarchy.
int HiearchyMatchesOpt(Transform* t, const kinetra::skeleton::Skeleton* skeleton, const UInt32* nameIDs);

// root, then its descendants depth first in child order.
void BuildTransformList(Transform& root, dynamic_array<Transform*>& list);

// The Transform below (or at) root that best reproduces the skeleton; null when none matches.
Transform* FindAvatarRoot(const kinetra::skeleton::Skeleton* skeleton, const UInt32* nameIDs, Transform& root,
                          bool hasTransformHierarchy);
