// The 2D physics module's internal calls: so far the rigidbody's sleep calls.
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
typedef ReadOnlyScriptingObjectOfType<Rigidbody2D> Rigidbody2DArgument;

void Rigidbody2D_CUSTOM_Sleep(Rigidbody2DArgument self)
{
    self->SetSleeping(true);
}

void Rigidbody2D_CUSTOM_WakeUp(Rigidbody2DArgument self)
{
    self->SetSleeping(false);
}

bool Rigidbody2D_CUSTOM_IsAwake(Rigidbody2DArgument self)
{
    return !self->IsSleeping();
}

const char* const s_Physics2D_IcallNames[] = {
    "OrvexEngine.Rigidbody2D::Sleep",
    "OrvexEngine.Rigidbody2D::WakeUp",
    "OrvexEngine.Rigidbody2D::IsAwake",
};
const void* const s_Physics2D_IcallFuncs[] = {
    (const void*)&Rigidbody2D_CUSTOM_Sleep,
    (const void*)&Rigidbody2D_CUSTOM_WakeUp,
    (const void*)&Rigidbody2D_CUSTOM_IsAwake,
};
} // namespace

void ExportPhysics2DBindings()
{
    RegisterInternalCalls(s_Physics2D_IcallNames, s_Physics2D_IcallFuncs,
                          sizeof(s_Physics2D_IcallFuncs) / sizeof(s_Physics2D_IcallFuncs[0]));
}
