// The camera's internal calls: rendering a camera on demand.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
// A wrapper whose camera is gone renders nothing.
void Camera_CUSTOM_Render(MonoObject* self)
{
    if (RenderManagerCamera* camera =
            ResolveRenderManagerCamera(Scripting::GetInstanceIDFromScriptingWrapper(self)))
        camera->Render();
}
} // namespace

void ExportOrvexEngineCamera()
{
    RegisterInternalCall("OrvexEngine.Camera::Render", (const void*)&Camera_CUSTOM_Render);
}
