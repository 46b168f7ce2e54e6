// Stand-in registrations for the classes whose subsystems are not built yet, one row per class
// with the class table's ID, name, base, flags and recorded callbacks. Each row defines the
// class's RegisterClass_ function, which records the row's callbacks; its register callback
// registers the base first when needed, then the class. An instantiable stand-in is produced as
// an object of its nearest built ancestor reporting the row's class ID, so loading and the
// manager slots can work with it; its class callbacks do nothing.
//
// When a class's subsystem lands, its row goes from ORVEX_STAND_IN_CLASSES; a class that others
// derive from is added to kBuiltBases as well.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Scripting/TextAsset/TextAsset.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

namespace
{
// Bits of a row's flags column. kStandInAbstract makes RegisterStandInRow withhold the factory
// from the registration; kStandInSealed is only passed on to Object::RegisterClass.
enum
{
    kStandInAbstract = 1,
    kStandInSealed = 2,
};
// Bits of a row's callbacks column, tested one by one in RecordStandInCallbacks. They decide which
// class callbacks are recorded as non-null, nothing more.
enum
{
    kInit = 1,
    kPost = 2,
    kCleanup = 4,
};

// X(class ID, name, base class ID, flags, class callbacks)
#define ORVEX_STAND_IN_CLASSES(X)

// Classes whose real registration a higher layer may install (ClassRegistration.h); their row
// serves when it did not, and for the stand-ins derived from them.
// The runtime controller (93) registers in the animator's library.
#define ORVEX_REPLACEABLE_STAND_IN_CLASSES(X)                                                                \
    X(93, RuntimeAnimatorController, 130, kStandInAbstract, 0)                                               \
    X(56, Collider, 2, kStandInAbstract, kInit | kCleanup)                                                   \
    X(57, Joint, 2, kStandInAbstract, 0)                                                                     \
    X(27, Texture, 130, kStandInAbstract, 0)                                                                 \
    X(28, Texture2D, 27, 0, kInit | kCleanup)                                                                \
    X(84, RenderTexture, 27, 0, 0)                                                                           \
    X(89, Cubemap, 28, 0, 0)                                                                                 \
    X(117, Texture3D, 27, 0, 0)                                                                              \
    X(23, MeshRenderer, 25, kStandInSealed, kInit)                                                           \
    X(137, SkinnedMeshRenderer, 25, 0, kInit | kCleanup)                                                     \
    X(33, MeshFilter, 2, 0, kInit | kCleanup)                                                                \
    X(25, Renderer, 2, kStandInAbstract, kInit | kPost | kCleanup)

struct StandInRow
{
    int classID;
    const char* name;
    // May name another row or an entry of kBuiltBases. Following these IDs from row to row must
    // end at a built base, otherwise the class is reported and not registered.
    int baseClassID;
    int flags;
    int callbacks;
    void (*registerClass)();
    // Filled in for abstract rows too; it is RegisterStandInRow that replaces it with null for
    // them.
    ObjectFactory* produce;
};

// An object of a built class that reports another class ID. Every object reads its class ID once,
// at registration, through GetClassIDVirtualInternal.
template <class Base> class ClassStandIn : public Base
{
  public:
    // The ID is stored only after Base has been constructed, and virtual calls made inside Base's
    // constructor do not reach the override below. The row's ID can therefore be read from the
    // object only once construction is over.
    ClassStandIn(MemLabelId label, ObjectCreationMode mode, int classID)
        : Base(label, mode)
        , m_ClassID(classID)
    {
    }
    int GetClassIDVirtualInternal() const override { return m_ClassID; }

  private:
    int m_ClassID;
};

// The signature is the same whatever Base is, so the table of built bases can hold these instances
// as one pointer type. The class ID comes in at run time because many rows can share one Base:
// rows 27 and 84 both end at NamedObject.
template <class Base> Object* CreateStandIn(MemLabelId label, ObjectCreationMode mode, int classID)
{
    return ORVEX_NEW(ClassStandIn<Base>, label)(label, mode, classID);
}

// The built classes a stand-in may derive from.
struct BuiltBase
{
    // The class's own ID, used as the lookup key; objects made through create report the ID passed
    // to them instead.
    int classID;
    // Called from RegisterStandInRow when a row's direct base has no RTTI yet.
    void (*registerClass)();
    Object* (*create)(MemLabelId label, ObjectCreationMode mode, int classID);
    // Size of the ClassStandIn wrapper, not of the base alone: the wrapper adds m_ClassID and is
    // what create allocates. Keep the two template arguments of an entry the same, or the
    // registered size and the allocated object differ.
    int size;
};

// Stand-in behaviours join no update manager.
class BehaviourStandIn : public Behaviour
{
  public:
    BehaviourStandIn(MemLabelId label, ObjectCreationMode mode)
        : Behaviour(label, mode)
    {
    }
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Object::RegisterClass also has the overload with arguments that RegisterStandInRow calls; this
// wrapper gives the table a function of the plain void() type.
void RegisterObjectClass()
{
    Object::RegisterClass();
}

// Entries are found by class ID, so their order does not matter. The entry for class 8 goes
// through BehaviourStandIn rather than Behaviour, which gives its objects the empty manager
// overrides.
const BuiltBase kBuiltBases[] = {
    {0, RegisterObjectClass, CreateStandIn<Object>, (int)sizeof(ClassStandIn<Object>)},
    {18, EditorExtension::RegisterClass, CreateStandIn<EditorExtension>,
     (int)sizeof(ClassStandIn<EditorExtension>)},
    {2, Orvex::Component::RegisterClass, CreateStandIn<Orvex::Component>,
     (int)sizeof(ClassStandIn<Orvex::Component>)},
    {9, GameManager::RegisterClass, CreateStandIn<GameManager>, (int)sizeof(ClassStandIn<GameManager>)},
    {6, GlobalGameManager::RegisterClass, CreateStandIn<GlobalGameManager>,
     (int)sizeof(ClassStandIn<GlobalGameManager>)},
    {3, LevelGameManager::RegisterClass, CreateStandIn<LevelGameManager>,
     (int)sizeof(ClassStandIn<LevelGameManager>)},
    {130, NamedObject::RegisterClass, CreateStandIn<NamedObject>, (int)sizeof(ClassStandIn<NamedObject>)},
    {49, TextAsset::RegisterClass, CreateStandIn<TextAsset>, (int)sizeof(ClassStandIn<TextAsset>)},
    {4, Transform::RegisterClass, CreateStandIn<Transform>, (int)sizeof(ClassStandIn<Transform>)},
    {8, Behaviour::RegisterClass, CreateStandIn<BehaviourStandIn>,
     (int)sizeof(ClassStandIn<BehaviourStandIn>)},
};

// Declared ahead because the lookup needs kStandInRows, the table needs the callback templates,
// and the code those templates call needs the lookup.
const StandInRow* FindStandInRow(int classID);

// Null means that the ID is not a built class; callers have to test for it.
const BuiltBase* FindBuiltBase(int classID)
{
    for (const BuiltBase& base : kBuiltBases)
    {
        if (base.classID == classID)
            return &base;
    }
    return nullptr;
}

// The nearest ancestor of a stand-in that is a built class; null when the chain ends elsewhere.
const BuiltBase* FindNearestBuiltBase(const StandInRow& row)
{
    // Climbs through rows until an ID has none, then looks that ID up among the built classes. For
    // Cubemap (89) the steps are 28, 27, 130: rows exist for 28 and 27, none for 130, so
    // NamedObject is the result. The walk reads the rows alone and does not ask which classes are
    // registered. The rows must not form a cycle, or the loop would not end.
    int classID = row.baseClassID;
    for (const StandInRow* base = FindStandInRow(classID); base != nullptr; base = FindStandInRow(classID))
        classID = base->baseClassID;
    return FindBuiltBase(classID);
}

// Runs as the row's register callback, after recording. It recurses up the base chain first, so
// that the base is registered before the class that names it.
void RegisterStandInRow(const StandInRow& row)
{
    // A base that is already registered, by a higher layer or by an earlier row, is left as it is.
    // With nothing registered, Cubemap (89) leads to 28, then 27, then the built class 130, and
    // the classes are then registered in the order 130, 27, 28, 89.
    if (Object::ClassIDToRTTI(row.baseClassID) == nullptr)
    {
        if (const StandInRow* base = FindStandInRow(row.baseClassID))
            RegisterStandInRow(*base);
        else if (const BuiltBase* built = FindBuiltBase(row.baseClassID))
            built->registerClass();
    }
    const BuiltBase* built = FindNearestBuiltBase(row);
    if (built == nullptr)
    {
        // Reached when the chain of rows ends at an ID missing from kBuiltBases. The class then
        // stays unregistered; snprintf cuts an overlong name to fit the buffer and still ends it
        // with a zero.
        char buffer[256];
        snprintf(buffer, sizeof(buffer), "Stand-in class %s derives from no built class", row.name);
        AssertString(buffer);
        return;
    }
    const bool isAbstract = (row.flags & kStandInAbstract) != 0;
    // An abstract class is registered with a null factory. For Texture (27) that means null and
    // true; for Texture2D (28), its own factory and false.
    Object::RegisterClass(row.classID, row.baseClassID, row.name, built->size,
                          isAbstract ? nullptr : row.produce, isAbstract, (row.flags & kStandInSealed) != 0);
}

// Gives null when the ID has no row or its chain reaches no built class. Otherwise the object is a
// wrapper of the built class that reports the ID asked for: asking for 33 gives a Component that
// reports 33.
Object* ProduceStandIn(int classID, MemLabelId label, ObjectCreationMode mode)
{
    const StandInRow* row = FindStandInRow(classID);
    const BuiltBase* built = row ? FindNearestBuiltBase(*row) : nullptr;
    return built ? built->create(label, mode, classID) : nullptr;
}

// Callbacks are plain function pointers, so each row gets its own pair by class ID.
template <int kClassID> void RegisterStandInClass()
{
    // The row is looked up when the callback runs, since the table is defined only after these
    // templates and itself holds their addresses.
    if (const StandInRow* row = FindStandInRow(kClassID))
        RegisterStandInRow(*row);
}

// Binds the class ID at compile time, because the factory type has no parameter through which to
// pass it.
template <int kClassID> Object* ProduceStandInClass(MemLabelId label, ObjectCreationMode mode)
{
    return ProduceStandIn(kClassID, label, mode);
}

// Gives a row's set callback bits a non-null function to record; a clear bit is recorded as null.
void StandInClassCallback() {}

// Turns one X entry into a StandInRow initialiser, so the order here must match the order of the
// struct's fields. Naming the two templates with the class ID also instantiates them for that row.
#define ORVEX_STAND_IN_ROW(classID, Name, baseClassID, flags, callbacks)                                     \
    {classID,                                                                                                \
     #Name,                                                                                                  \
     baseClassID,                                                                                            \
     flags,                                                                                                  \
     callbacks,                                                                                              \
     RegisterStandInClass<classID>,                                                                          \
     ProduceStandInClass<classID>},
// Both lists go into one table, so a row can name a base from either list and in any order. Each
// class ID should appear once, since the lookup returns the first match.
const StandInRow kStandInRows[] = {ORVEX_STAND_IN_CLASSES(ORVEX_STAND_IN_ROW)
                                       ORVEX_REPLACEABLE_STAND_IN_CLASSES(ORVEX_STAND_IN_ROW)};
#undef ORVEX_STAND_IN_ROW

const StandInRow* FindStandInRow(int classID)
{
    for (const StandInRow& row : kStandInRows)
    {
        if (row.classID == classID)
            return &row;
    }
    return nullptr;
}

// Only records the callbacks; the class itself is registered later, when the recorded
// registerClass runs. An ID without a row records nothing.
void RecordStandInCallbacks(int classID)
{
    const StandInRow* row = FindStandInRow(classID);
    if (row == nullptr)
        return;
    // Each bit picks the empty callback or null. For MeshFilter (33) the value is 1 + 4 = 5, so
    // the first and last are set and the middle one is null; for Joint (57) it is 0 and all three
    // are null.
    RegisterInitializeClassCallback(classID, row->registerClass,
                                    (row->callbacks & kInit) ? StandInClassCallback : nullptr,
                                    (row->callbacks & kPost) ? StandInClassCallback : nullptr,
                                    (row->callbacks & kCleanup) ? StandInClassCallback : nullptr);
}
} // namespace

// Defines a RegisterClass_ function that goes straight to the row, with no installed registration
// to try first. It is expanded outside the unnamed namespace, so the function can be linked from
// other source files.
#define ORVEX_STAND_IN_REGISTRAR(classID, Name, baseClassID, flags, callbacks)                               \
    void RegisterClass_##Name();                                                                             \
    void RegisterClass_##Name()                                                                              \
    {                                                                                                        \
        RecordStandInCallbacks(classID);                                                                     \
    }
// Only the first list is expanded here. Replaceable rows must stay out of it: their functions
// below are written by hand to try the installed registration first, and a class with both would
// be defined twice.
ORVEX_STAND_IN_CLASSES(ORVEX_STAND_IN_REGISTRAR)
#undef ORVEX_STAND_IN_REGISTRAR

// Left out when the physics library did not install it.
void RegisterClass_Rigidbody()
{
    if (g_RegisterClassRigidbody != nullptr)
        g_RegisterClassRigidbody();
}

// The pointer is read when this function is called, so the library has to install it before the
// callbacks are recorded; setting it afterwards does not change what was recorded. The same holds
// for the functions below.
void RegisterClass_SphereCollider()
{
    if (g_RegisterClassSphereCollider != nullptr)
        g_RegisterClassSphereCollider();
}

void RegisterClass_MeshCollider()
{
    if (g_RegisterClassMeshCollider != nullptr)
        g_RegisterClassMeshCollider();
}

void RegisterClass_Collider()
{
    if (g_RegisterClassCollider != nullptr)
        g_RegisterClassCollider();
    else
        RecordStandInCallbacks(56);
}

// The row of class 57 is abstract with no class callbacks, so the fallback records only the
// register callback.
void RegisterClass_Joint()
{
    if (g_RegisterClassJoint != nullptr)
        g_RegisterClassJoint();
    else
        RecordStandInCallbacks(57);
}

// Left out when the physics library did not install them.
void RegisterClass_BoxCollider()
{
    if (g_RegisterClassBoxCollider != nullptr)
        g_RegisterClassBoxCollider();
}

void RegisterClass_CapsuleCollider()
{
    if (g_RegisterClassCapsuleCollider != nullptr)
        g_RegisterClassCapsuleCollider();
}

void RegisterClass_ConstantForce()
{
    if (g_RegisterClassConstantForce != nullptr)
        g_RegisterClassConstantForce();
}

void RegisterClass_Cloth()
{
    if (g_RegisterClassCloth != nullptr)
        g_RegisterClassCloth();
}

void RegisterClass_CharacterJoint()
{
    if (g_RegisterClassCharacterJoint != nullptr)
        g_RegisterClassCharacterJoint();
}

void RegisterClass_ConfigurableJoint()
{
    if (g_RegisterClassConfigurableJoint != nullptr)
        g_RegisterClassConfigurableJoint();
}

void RegisterClass_HingeJoint()
{
    if (g_RegisterClassHingeJoint != nullptr)
        g_RegisterClassHingeJoint();
}

void RegisterClass_CharacterController()
{
    if (g_RegisterClassCharacterController != nullptr)
        g_RegisterClassCharacterController();
}

void RegisterClass_FixedJoint()
{
    if (g_RegisterClassFixedJoint != nullptr)
        g_RegisterClassFixedJoint();
}

void RegisterClass_TerrainData()
{
    if (g_RegisterClassTerrainData != nullptr)
        g_RegisterClassTerrainData();
    else
        RecordStandInCallbacks(156);
}

void RegisterClass_SpringJoint()
{
    if (g_RegisterClassSpringJoint != nullptr)
        g_RegisterClassSpringJoint();
}

void RegisterClass_WheelCollider()
{
    if (g_RegisterClassWheelCollider != nullptr)
        g_RegisterClassWheelCollider();
}

// Left out when the animation clips' library did not install them.
void RegisterClass_Motion()
{
    if (g_RegisterClassMotion != nullptr)
        g_RegisterClassMotion();
}

void RegisterClass_AnimationClip()
{
    if (g_RegisterClassAnimationClip != nullptr)
        g_RegisterClassAnimationClip();
}

void RegisterClass_Avatar()
{
    if (g_RegisterClassAvatar != nullptr)
        g_RegisterClassAvatar();
}

void RegisterClass_SpriteRenderer()
{
    if (g_RegisterClassSpriteRenderer != nullptr)
        g_RegisterClassSpriteRenderer();
}

void RegisterClass_Sprite()
{
    if (g_RegisterClassSprite != nullptr)
        g_RegisterClassSprite();
}

// The fallback matters beyond this class: rows 28, 84 and 117 name 27 as their base, and 89
// reaches it through 28.
void RegisterClass_Texture()
{
    if (g_RegisterClassTexture != nullptr)
        g_RegisterClassTexture();
    else
        RecordStandInCallbacks(27);
}

void RegisterClass_Texture2D()
{
    if (g_RegisterClassTexture2D != nullptr)
        g_RegisterClassTexture2D();
    else
        RecordStandInCallbacks(28);
}

void RegisterClass_RenderTexture()
{
    if (g_RegisterClassRenderTexture != nullptr)
        g_RegisterClassRenderTexture();
    else
        RecordStandInCallbacks(84);
}

void RegisterClass_Cubemap()
{
    if (g_RegisterClassCubemap != nullptr)
        g_RegisterClassCubemap();
    else
        RecordStandInCallbacks(89);
}

void RegisterClass_Texture3D()
{
    if (g_RegisterClassTexture3D != nullptr)
        g_RegisterClassTexture3D();
    else
        RecordStandInCallbacks(117);
}

void RegisterClass_Renderer()
{
    if (g_RegisterClassRenderer != nullptr)
        g_RegisterClassRenderer();
    else
        RecordStandInCallbacks(25);
}

// The fallback is the one sealed row of the table; its objects are Component wrappers, reached
// through Renderer (25).
void RegisterClass_MeshRenderer()
{
    if (g_RegisterClassMeshRenderer != nullptr)
        g_RegisterClassMeshRenderer();
    else
        RecordStandInCallbacks(23);
}

void RegisterClass_SkinnedMeshRenderer()
{
    if (g_RegisterClassSkinnedMeshRenderer != nullptr)
        g_RegisterClassSkinnedMeshRenderer();
    else
        RecordStandInCallbacks(137);
}

void RegisterClass_MeshFilter()
{
    if (g_RegisterClassMeshFilter != nullptr)
        g_RegisterClassMeshFilter();
    else
        RecordStandInCallbacks(33);
}
