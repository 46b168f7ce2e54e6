/*
 * Supplies a constructor and destructor that add nothing to Object, and records the class's
 * register callback with the remaining three callbacks left null.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

ORVEX_IMPLEMENT_OBJECT_CLASS(EditorExtension, "EditorExtension", false)

EditorExtension::EditorExtension(MemLabelId label, ObjectCreationMode mode)
    : Object(label, mode)
{
}

EditorExtension::~EditorExtension() {}

void RegisterClass_EditorExtension()
{
    RegisterInitializeClassCallback(EditorExtension::GetClassIDStatic(), EditorExtension::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
