/*
 * Generates the members that give an engine class its numeric ID, name, factory and registration
 * function. The ID is available statically, for code that knows the type, and through a virtual
 * override, for code that holds only a base pointer. The declaring half also defines Super, which
 * the implementing half uses to reach the base class. Registration therefore climbs the chain of
 * bases until it meets one that already has type information, and each class is registered after
 * its base.
 */
#pragma once

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"

// The class convention of every engine class, in two halves.
//
// In the class body (leaves the access at public):
//     class Camera : public Behaviour
//     {
//         ORVEX_DECLARE_OBJECT_CLASS(Camera, Behaviour, 20)
//         Camera(MemLabelId label, ObjectCreationMode mode);
//     };
// In the source file:
//     ORVEX_IMPLEMENT_OBJECT_CLASS(Camera, "Camera", true)   // sealed
//     ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(Behaviour, "Behaviour")
//
// RegisterClass registers the base class first when it is not registered yet, then the class
// with its factory PRODUCE, which allocates under the given label (abstract classes: null).
#define ORVEX_DECLARE_OBJECT_CLASS(ClassName, BaseClassName, classID)                                        \
  public:                                                                                                    \
    typedef BaseClassName Super;                                                                             \
    static int GetClassIDStatic()                                                                            \
    {                                                                                                        \
        return classID;                                                                                      \
    }                                                                                                        \
    static const char* GetClassStringStatic()                                                                \
    {                                                                                                        \
        return #ClassName;                                                                                   \
    }                                                                                                        \
    int GetClassIDVirtualInternal() const override                                                           \
    {                                                                                                        \
        return classID;                                                                                      \
    }                                                                                                        \
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode);                                       \
    static void RegisterClass();

// Use it after the full class definition, because sizeof needs the complete type, and in one
// source file only, because it defines non-inline members. The produce argument becomes the body
// of PRODUCE and can therefore use the parameters label and mode. For NamedObject, RegisterClass
// looks up the ID of EditorExtension, registers that class if the lookup gives null, and then
// passes on 130 with the base's ID. The lookup covers the base alone; the class itself is passed
// to Object::RegisterClass on every call.
#define ORVEX_IMPLEMENT_OBJECT_CLASS_INTERNAL(ClassName, registeredName, isAbstract, isSealed, produce)      \
    Object* ClassName::PRODUCE(MemLabelId label, ObjectCreationMode mode)                                    \
    {                                                                                                        \
        produce;                                                                                             \
    }                                                                                                        \
    void ClassName::RegisterClass()                                                                          \
    {                                                                                                        \
        if (Object::ClassIDToRTTI(Super::GetClassIDStatic()) == nullptr)                                     \
            Super::RegisterClass();                                                                          \
        Object::RegisterClass(ClassName::GetClassIDStatic(), Super::GetClassIDStatic(), registeredName,      \
                              (int)sizeof(ClassName), &ClassName::PRODUCE, isAbstract, isSealed);            \
    }

// The class needs a constructor taking a label and a creation mode, and must have no pure virtual
// functions left, or the new expression will not compile. The label is used twice: for the
// allocation and as a constructor argument, so the object is told which label it was allocated
// under.
#define ORVEX_IMPLEMENT_OBJECT_CLASS(ClassName, registeredName, isSealed)                                    \
    ORVEX_IMPLEMENT_OBJECT_CLASS_INTERNAL(ClassName, registeredName, false, isSealed,                        \
                                          return ORVEX_NEW(ClassName, label)(label, mode))

// PRODUCE still exists and its address is still registered, but it constructs nothing, so the
// class may keep pure virtual functions. Sealed is fixed to false because such a class is there to
// be derived from.
#define ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(ClassName, registeredName)                                     \
    ORVEX_IMPLEMENT_OBJECT_CLASS_INTERNAL(ClassName, registeredName, true, false, return nullptr)
