#pragma once

#include "Runtime/BaseClasses/vector_set.h"

// Which components need, exclude or may repeat others on one game object. The tables are filled
// on the first query, which must come after all classes are registered: a rule for a class is
// copied to every class registered as derived from it at that moment. Main thread only.

// The classes classID needs directly (empty for a class without rules).
const vector_set<int>& FindRequiredComponentsForComponent(int classID);
// Inserts classID and, when it was new, everything it needs, directly or indirectly.
void FindAllRequiredComponentsRecursive(int classID, vector_set<int>& result);
// The classes that must not share a game object with a component of classID.
const vector_set<int>& FindConflictingComponents(int classID);
// Whether a game object may hold more than one component of exactly classID.
bool DoesComponentAllowMultipleInclusion(int classID);
// The first class from classID up its bases whose component may be replaced; -1 when none.
int GetAllowComponentReplacementClass(int classID);

// Fill primitives, used only by InitComponentRequirements. A rule given for a class is given to
// every registered class derived from it.
void AddRequiredClassIMPL(int classID, int required);
void AddConflictingClassIMPL(int classID, int conflicting);
void AddAllowsMultipleInclusionIMPL(int classID);
void AddAllowComponentReplacementIMPL(int classID);
// Fills the tables once.
void InitComponentRequirements();

class ComponentRequirements
{
  public:
    // Create and free the four tables; registered with the runtime initialisation.
    static void StaticInitialize();
    static void StaticDestroy();
};
