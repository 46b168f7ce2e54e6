/*
 * Finds the Transform whose descendants best fit a skeleton by comparing hashed paths or, for
 * flattened hierarchies, hashed names. FindAvatarRoot lists the candidates and scores them in
 * turn; the path score walks skeleton and hierarchy together, carrying an unfinished CRC downwards
 * so that each level hashes just its own name.
 */
#include "Runtime/Animation/TransformPathHash.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/kinetra/generic/crc32.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

#include <cstring>

namespace
{
const char* NameOf(const Transform& transform)
{
    const Orvex::GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}
} // namespace

UInt32 AppendPathToHash(UInt32 running, const char* name)
{
    // Hips and then Spine hash as "Hips/Spine". The comparison with the initial state is what
    // keeps a leading slash out.
    if (running != kPathHashInitial)
        running = kinetra::crc32_table::Update(running, "/", 1);
    return kinetra::crc32_table::Update(running, name, std::strlen(name));
}

Transform* FindChildWithID(Transform* parent, UInt32 running, UInt32 id, UInt32& outRunning, int startIndex,
                           int* triedCount)
{
    const int count = parent->GetChildrenCount();
    int tried = 0;
    Transform* found = nullptr;
    for (int i = 0; i < count && found == nullptr; ++i)
    {
        // With four children and startIndex 2 the order is 2, 3, 0, 1. startIndex must not be
        // negative.
        Transform& child = parent->GetChild((startIndex + i) % count);
        ++tried;
        const UInt32 childRunning = AppendPathToHash(running, NameOf(child));
        if (PathHashOf(childRunning) == id)
        {
            outRunning = childRunning;
            found = &child;
        }
    }
    if (triedCount != nullptr)
        *triedCount = tried;
    return found;
}

int HiearchyMatches(Transform* t, const kinetra::skeleton::Skeleton* skeleton, int node, UInt32 running)
{
    int matches = 0;
    int matchedHere = 0;
    const kinetra::skeleton::Node* nodes = skeleton->m_Node.Get();
    const UInt32* ids = skeleton->m_ID.Get();
    // Starting at node relies on children being stored after their parents in the skeleton.
    for (UInt32 d = (UInt32)node; d < skeleton->m_Count; ++d)
    {
        if (nodes[d].m_ParentId != node)
            continue;
        const int count = t->GetChildrenCount();
        if (count == 0)
            break;
        UInt32 childRunning = 0;
        // When nodes and children come in the same order, starting at the number already matched
        // finds each child at the first try.
        Transform* child = FindChildWithID(t, running, ids[d], childRunning, matchedHere % count);
        if (child == nullptr)
            continue;
        ++matchedHere;
        matches += 1 + HiearchyMatches(child, skeleton, (int)d, childRunning);
    }
    return matches;
}

int HiearchyMatchesOpt(Transform* t, const kinetra::skeleton::Skeleton* skeleton, const UInt32* nameIDs)
{
    if (nameIDs == nullptr)
        return 0;
    int matches = 0;
    for (int c = 0; c < t->GetChildrenCount(); ++c)
    {
        const char* name = NameOf(t->GetChild(c));
        const UInt32 hash = kinetra::crc32(name, std::strlen(name));
        for (UInt32 i = 0; i < skeleton->m_Count; ++i)
            matches += nameIDs[i] == hash;
    }
    return matches;
}

void BuildTransformList(Transform& root, dynamic_array<Transform*>& list)
{
    list.push_back(&root);
    for (int c = 0; c < root.GetChildrenCount(); ++c)
        BuildTransformList(root.GetChild(c), list);
}

Transform* FindAvatarRoot(const kinetra::skeleton::Skeleton* skeleton, const UInt32* nameIDs, Transform& root,
                          bool hasTransformHierarchy)
{
    if (skeleton == nullptr)
        return nullptr;
    dynamic_array<Transform*> list(kMemTempAlloc);
    list.reserve((size_t)skeleton->m_Count * 2);
    BuildTransformList(root, list);

    Transform* result = nullptr;
    int best = 0;
    // Depth-first order puts a candidate's descendants after it, so entry i has fewer than
    // list.size() - i of them. With 10 entries and a best of 4 the search ends at i = 6.
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Nobody left can beat the best score.
        if ((size_t)best >= list.size() - i)
            break;
        Transform* candidate = list[i];
        // The path search starts at node 0 with an empty path, so the candidate's own name plays
        // no part in its score.
        const int score = hasTransformHierarchy ? HiearchyMatches(candidate, skeleton, 0, kPathHashInitial)
                                                : HiearchyMatchesOpt(candidate, skeleton, nameIDs);
        // A strict comparison keeps the first candidate on a tie and leaves the result null while
        // all scores are 0.
        if (score > best)
        {
            best = score;
            result = candidate;
        }
    }
    return result;
}
