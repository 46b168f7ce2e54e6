// The gizmo calls serve editing tools: the player registers them so that scripts written for the
// editor still run, and draws nothing. The two getters answer fixed values.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
// The parameters have no names because the body reads none of them, yet the list stays complete:
// the registered function has to accept the same arguments the managed call passes.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f&, const Vector3f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireSphere(const Vector3f&, float) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere(const Vector3f&, float) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube(const Vector3f&, const Vector3f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawCube(const Vector3f&, const Vector3f&) {}
// The mesh arrives as a managed object that is not unwrapped here, so a null or destroyed mesh
// raises nothing. The same holds for DrawWireMesh.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawMesh(MonoObject*, const Vector3f&, const Quaternionf&, const Vector3f&,
                                          int)
{
}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireMesh(MonoObject*, const Vector3f&, const Quaternionf&,
                                              const Vector3f&, int)
{
}
// The icon name stays a managed string; with no conversion there is no native copy to free.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawIcon(const Vector3f&, MonoString*, bool) {}
// Neither object argument is looked at, so a call that leaves one of them null behaves like any
// other.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawGUITexture(const Rectf&, MonoObject*, int, int, int, int, MonoObject*) {}

// The result goes out through the pointer rather than as a return value. It is opaque white
// whatever was set before: a script that sets red and reads the colour back gets (1, 1, 1, 1).
void Gizmos_CUSTOM_INTERNAL_get_color(ColorRGBAf* value)
{
    *value = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

// The value is dropped and no state is kept.
void Gizmos_CUSTOM_INTERNAL_set_color(const ColorRGBAf&) {}

// Because the setter below stores nothing, a script that saves the matrix, changes it and restores
// it reads identity at each step.
void Gizmos_CUSTOM_INTERNAL_get_matrix(Matrix4x4f* value)
{
    *value = Matrix4x4f::CreateIdentity();
}

void Gizmos_CUSTOM_INTERNAL_set_matrix(const Matrix4x4f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawFrustum(const Vector3f&, float, float, float, float) {}
} // namespace

// Each name is tied to a function whose type is lost in the cast to const void*, so the compiler
// cannot compare a signature with its managed declaration. Change the parameters on both sides
// together.
void ExportGizmoBindings()
{
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_CALL_DrawLine",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawLine);
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_CALL_DrawWireSphere",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawWireSphere);
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_CALL_DrawSphere",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere);
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_CALL_DrawWireCube",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube);
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_CALL_DrawCube",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawCube);
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_CALL_DrawMesh",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawMesh);
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_CALL_DrawWireMesh",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawWireMesh);
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_CALL_DrawIcon",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawIcon);
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_CALL_DrawGUITexture",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawGUITexture);
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_get_color",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_get_color);
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_set_color",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_set_color);
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_get_matrix",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_get_matrix);
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_set_matrix",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_set_matrix);
    // A stub needs this entry as well as its body; without it the managed method has no native
    // function from this table.
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_CALL_DrawFrustum",
                         (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawFrustum);
}
