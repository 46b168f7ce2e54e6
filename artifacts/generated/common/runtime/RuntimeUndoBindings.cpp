// The runtime-undo calls serve editing tools: in the player they record nothing and change no
// parent, so that scripts written for the editor still run.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
void RuntimeUndo_CUSTOM_SetTransformParent(MonoObject*, MonoObject*, MonoString*) {}
void RuntimeUndo_CUSTOM_RecordObject(MonoObject*, MonoString*) {}
void RuntimeUndo_CUSTOM_RecordObjects(MonoArray*, MonoString*) {}
} // namespace

void ExportRuntimeUndoBindings()
{
    RegisterInternalCall("OrvexEngine.RuntimeUndo::SetTransformParent",
                         (const void*)&RuntimeUndo_CUSTOM_SetTransformParent);
    RegisterInternalCall("OrvexEngine.RuntimeUndo::RecordObject",
                         (const void*)&RuntimeUndo_CUSTOM_RecordObject);
    RegisterInternalCall("OrvexEngine.RuntimeUndo::RecordObjects",
                         (const void*)&RuntimeUndo_CUSTOM_RecordObjects);
}
