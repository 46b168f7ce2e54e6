// The text asset's calls: its content as text (UTF-8 up to the first zero byte) or as every byte.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset/TextAsset.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cstring>

namespace
{
typedef ReadOnlyScriptingObjectOfType<TextAsset> TextAssetArgument;

// A null reference or a destroyed asset raises NullReferenceException in operator->, before any
// content is read.
MonoString* TextAsset_Get_Custom_PropText(TextAssetArgument self)
{
    return MonoStringNew(self->GetScript().c_str());
}

MonoArray* TextAsset_Get_Custom_PropBytes(TextAssetArgument self)
{
    const std::string& script = self->GetScript();
    // The array is sized from the string's full length, so content of 'a', 'b', zero, 'c' gives
    // four bytes here, while get_text gives "ab".
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().byte, 1, script.size());
    // An empty asset returns an array of length 0, not null; the copy is skipped because there is
    // no element 0 to address.
    if (array != nullptr && !script.empty())
        memcpy(scripting_array_element_ptr(array, 0, 1), script.data(), script.size());
    return array;
}
} // namespace

void ExportScriptAssets()
{
    RegisterInternalCall("OrvexEngine.TextAsset::get_text", (const void*)&TextAsset_Get_Custom_PropText);
    RegisterInternalCall("OrvexEngine.TextAsset::get_bytes", (const void*)&TextAsset_Get_Custom_PropBytes);
}
