#pragma once

#include "Runtime/BaseClasses/ObjectDefines.h"

// The class between Object and the scene and asset classes (GameObject, Component, NamedObject).
// In the player it adds nothing to Object.
class EditorExtension : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(EditorExtension, Object, 18)
    EditorExtension(MemLabelId label, ObjectCreationMode mode);
    ~EditorExtension() override;

    void ThreadedCleanup() {}
};

// Records EditorExtension::RegisterClass as the register callback of class 18.
void RegisterClass_EditorExtension();
