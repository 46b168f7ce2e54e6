/*
 * Keeps the rule tables, keyed by class ID, that say which components need, exclude or may repeat
 * one another. A query first runs InitComponentRequirements, which fills the tables through the
 * Add functions and does nothing on later calls; the replacement lookup is the exception and only
 * needs the tables to exist. Require and conflict rules are spread over derived classes while
 * filling, so those lookups read a single entry, while the multiple-inclusion table holds exact
 * IDs. The finders hand out references into the tables, which end with StaticDestroy.
 */
#include "Runtime/BaseClasses/ComponentRequirement.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/LabelledSTLAllocator.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <map>
#include <set>
#include <vector>

namespace
{
// A node-based map: adding a key does not move the other sets, so a reference returned by one
// query survives later queries.
typedef std::map<int, vector_set<int>, std::less<int>,
                 labelled_stl_allocator<std::pair<const int, vector_set<int>>, kMemResourceId>>
    ClassToClasses;
typedef std::set<int, std::less<int>, labelled_stl_allocator<int, kMemResourceId>> ClassSet;

ClassToClasses* gRequiredClasses = nullptr;
ClassToClasses* gConflictingClasses = nullptr;
ClassSet* gAllowsMultipleInclusion = nullptr;
ClassSet* gDoesComponentAllowReplacement = nullptr; // nothing fills it
// Separate from the table pointers because creating and filling are two steps: the tables can
// exist while this is still false.
bool gComponentRequirementsInitialized = false;

RegisterRuntimeInitializeAndCleanup s_ComponentRequirementsCallbacks(ComponentRequirements::StaticInitialize,
                                                                     ComponentRequirements::StaticDestroy, 0);

enum
{
    kTransform = 4,
    kRectTransform = 224,
    kRenderer = 25,
    kMeshRenderer = 23,
    kMeshFilter = 33,
    kParticleAnimator = 12,
    kEllipsoidParticleEmitter = 15,
    kWorldParticleCollider = 76,
    kParticleSystem = 198,
    kParticleSystemRenderer = 199,
    kCamera = 20,
    kLight = 108,
    kSpriteRenderer = 212,
    kSkinnedMeshRenderer = 137,
    kRigidbody = 54,
    kCollider = 56,
    kJoint = 57,
    kConstantForce = 75,
    kRigidbody2D = 50,
    kCollider2D = 53,
    kJoint2D = 230,
    kConstantForce2D = 247,
    kPhysicsUpdateBehaviour2D = 246,
    kEffector2D = 248,
    kGUIElement = 133,
    kAudioSource = 82,
    kAudioListener = 81,
    kAudioReverbZone = 167,
    kAudioBehaviour = 180,
    kAudioLowPassFilter = 169,
    kAudioEchoFilter = 168,
    kAudioDistortionFilter = 170,
    kAudioReverbFilter = 164,
    kAudioHighPassFilter = 165,
    kAudioChorusFilter = 166,
    kTextMesh = 102,
    kFlareLayer = 124,
    kGUILayer = 92,
    kHalo = 122,
    kCanvas = 223,
    kCloth = 183,
};

void EnsureTables()
{
    // One pointer stands for all four tables, since StaticInitialize creates them together.
    if (gRequiredClasses == nullptr)
        ComponentRequirements::StaticInitialize();
}

// The set of classID in table, created empty when missing.
vector_set<int>& SetOf(ClassToClasses& table, int classID)
{
    // operator[] inserts on a miss, so even a plain query can write to the table.
    return table[classID];
}

// Gives the rule to classID and to every registered class derived from it.
void AddToClassAndDerived(ClassToClasses& table, int classID, int value)
{
    // The value is stored as given, not widened to the classes derived from it. A rule naming
    // kCollider (56) puts just 56 in the set, whatever collider classes are registered.
    SetOf(table, classID).insert(value);
    std::vector<int> derived;
    Object::FindAllDerivedClasses(classID, &derived, false);
    for (int derivedID : derived)
        SetOf(table, derivedID).insert(value);
}
} // namespace

void ComponentRequirements::StaticInitialize()
{
    // EnsureTables may have created the tables already; a repeated call must keep their contents
    // and the flag.
    if (gRequiredClasses != nullptr)
        return;
    gRequiredClasses = ORVEX_NEW(ClassToClasses, kMemResource)();
    gConflictingClasses = ORVEX_NEW(ClassToClasses, kMemResource)();
    gAllowsMultipleInclusion = ORVEX_NEW(ClassSet, kMemResource)();
    gDoesComponentAllowReplacement = ORVEX_NEW(ClassSet, kMemResource)();
    gComponentRequirementsInitialized = false;
}

void ComponentRequirements::StaticDestroy()
{
    ORVEX_DELETE(gRequiredClasses, kMemResource);
    ORVEX_DELETE(gConflictingClasses, kMemResource);
    ORVEX_DELETE(gAllowsMultipleInclusion, kMemResource);
    ORVEX_DELETE(gDoesComponentAllowReplacement, kMemResource);
    // With the flag down, the next query fills newly created tables again.
    gComponentRequirementsInitialized = false;
}

void AddRequiredClassIMPL(int classID, int required)
{
    EnsureTables();
    AddToClassAndDerived(*gRequiredClasses, classID, required);
}

// One call covers one direction: only the sets of classID and its derived classes learn of the
// conflict, so mutual exclusion takes a second call with the IDs swapped.
void AddConflictingClassIMPL(int classID, int conflicting)
{
    // An ID of -1 on either side adds no rule and leaves no empty set behind.
    if (classID == -1 || conflicting == -1)
        return;
    EnsureTables();
    AddToClassAndDerived(*gConflictingClasses, classID, conflicting);
}

// Not passed on to derived classes, unlike the require and conflict rules: each class that may
// repeat needs its own call.
void AddAllowsMultipleInclusionIMPL(int classID)
{
    EnsureTables();
    gAllowsMultipleInclusion->insert(classID);
}

void AddAllowComponentReplacementIMPL(int classID)
{
    EnsureTables();
    gDoesComponentAllowReplacement->insert(classID);
}

void InitComponentRequirements()
{
    EnsureTables();
    if (gComponentRequirementsInitialized)
        return;
    // Raised before the fill; the Add functions call EnsureTables and not this function, so
    // filling does not recurse.
    gComponentRequirementsInitialized = true;
    // Rules put into these three tables before the first query are dropped here. The replacement
    // table is not cleared.
    gRequiredClasses->clear();
    gConflictingClasses->clear();
    gAllowsMultipleInclusion->clear();

    const int needTransform[] = {kRenderer,
                                 kMeshFilter,
                                 kParticleAnimator,
                                 kEllipsoidParticleEmitter,
                                 kWorldParticleCollider,
                                 kParticleSystem,
                                 kParticleSystemRenderer,
                                 kCamera,
                                 kLight,
                                 kSpriteRenderer,
                                 kRigidbody,
                                 kRigidbody2D,
                                 kCollider2D,
                                 kJoint2D,
                                 kGUIElement,
                                 kAudioSource,
                                 kAudioListener,
                                 kAudioReverbZone,
                                 kTextMesh,
                                 kCollider,
                                 kHalo,
                                 kCloth};
    for (int classID : needTransform)
        AddRequiredClassIMPL(classID, kTransform);
    // Comes on top of the Transform rule from the loop: the set of kJoint2D (230) now holds 4 and
    // 50.
    AddRequiredClassIMPL(kJoint2D, kRigidbody2D);
    AddRequiredClassIMPL(kConstantForce2D, kRigidbody2D);
    const int audioFilters[] = {kAudioLowPassFilter, kAudioEchoFilter,     kAudioDistortionFilter,
                                kAudioReverbFilter,  kAudioHighPassFilter, kAudioChorusFilter};
    // The set gets the ID 180 itself, so a caller comparing exact IDs would match neither
    // kAudioSource (82) nor kAudioListener (81).
    for (int classID : audioFilters)
        AddRequiredClassIMPL(classID, kAudioBehaviour);
    AddRequiredClassIMPL(kTextMesh, kMeshRenderer);
    AddRequiredClassIMPL(kJoint, kRigidbody);
    AddRequiredClassIMPL(kConstantForce, kRigidbody);
    AddRequiredClassIMPL(kFlareLayer, kCamera);
    AddRequiredClassIMPL(kGUILayer, kCamera);
    AddRequiredClassIMPL(kCanvas, kRectTransform);
    AddRequiredClassIMPL(kCloth, kSkinnedMeshRenderer);

    AddConflictingClassIMPL(kMeshFilter, kTextMesh);
    AddConflictingClassIMPL(kMeshFilter, kSpriteRenderer);
    AddConflictingClassIMPL(kTextMesh, kMeshFilter);
    AddConflictingClassIMPL(kMeshRenderer, kSpriteRenderer);
    AddConflictingClassIMPL(kSpriteRenderer, kMeshFilter);
    AddConflictingClassIMPL(kSpriteRenderer, kMeshRenderer);
    const int physics3D[] = {kRigidbody, kCollider, kJoint, kConstantForce};
    const int physics2D[] = {kRigidbody2D, kCollider2D, kJoint2D};
    // Four 3D classes against three 2D classes make 12 pairs; the next loops add the same 12 the
    // other way round.
    for (int a : physics3D)
        for (int b : physics2D)
            AddConflictingClassIMPL(a, b);
    for (int a : physics2D)
        for (int b : physics3D)
            AddConflictingClassIMPL(a, b);
    // kConstantForce is not listed, but it requires kRigidbody, which is.
    const int physics3DBodies[] = {kRigidbody, kCollider, kJoint};
    for (int b : physics3DBodies)
        AddConflictingClassIMPL(kPhysicsUpdateBehaviour2D, b);
    // With itself: at most one 2D effector of any kind.
    AddConflictingClassIMPL(kEffector2D, kRigidbody);
    AddConflictingClassIMPL(kEffector2D, kCollider);
    // Each class derived from kEffector2D also gets 248, the base ID, and not the IDs of its
    // sibling classes.
    AddConflictingClassIMPL(kEffector2D, kEffector2D);

    // Exact class IDs; 82 is kAudioSource and 247 is kConstantForce2D from the enum above.
    const int multiple[] = {231, 232, 233, 234, 235, 247, 59,  138, 144, 153, 145, 82,
                            191, 45,  114, 148, 65,  135, 136, 64,  58,  61,  68,  60};
    for (int classID : multiple)
        AddAllowsMultipleInclusionIMPL(classID);
}

const vector_set<int>& FindRequiredComponentsForComponent(int classID)
{
    InitComponentRequirements();
    return SetOf(*gRequiredClasses, classID);
}

void FindAllRequiredComponentsRecursive(int classID, vector_set<int>& result)
{
    // Inserting before descending ends cycles and shared requirements. For kJoint2D (230) the
    // result takes 230, then 4 and 50; the Transform that 50 needs is already present, so that
    // branch returns here.
    if (!result.insert(classID))
        return;
    // Copied: the recursion may add empty sets to the map.
    const vector_set<int> required = FindRequiredComponentsForComponent(classID);
    for (int requiredID : required)
        FindAllRequiredComponentsRecursive(requiredID, result);
}

const vector_set<int>& FindConflictingComponents(int classID)
{
    InitComponentRequirements();
    return SetOf(*gConflictingClasses, classID);
}

bool DoesComponentAllowMultipleInclusion(int classID)
{
    InitComponentRequirements();
    // No base class is consulted: 82 is in the table and gives true, while 54 (kRigidbody) is not
    // and gives false.
    return gAllowsMultipleInclusion->count(classID) != 0;
}

int GetAllowComponentReplacementClass(int classID)
{
    EnsureTables();
    // Climbs from the class itself towards the root, so the most derived entry wins. The walk ends
    // when the superclass ID is 0, and 0 itself is not looked up.
    for (int current = classID; current != 0; current = Object::GetSuperClassID(current))
    {
        if (gDoesComponentAllowReplacement->count(current) != 0)
            return current;
    }
    return -1;
}
