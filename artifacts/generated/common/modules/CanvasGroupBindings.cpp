// The canvas group's internal calls: its alpha and its three flags.
#include "artifacts/generated/common/modules/UIModuleBindings.h"

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/UI/CanvasGroup.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
// Lets managed scripts read and write a canvas group's alpha and its interactable,
// raycast-blocking and parent-ignoring flags. Each accessor forwards to the matching
// UI::CanvasGroup method and keeps no state of its own. ExportCanvasGroupBindings ties the
// accessors to their managed names and has to run before a script uses them.
typedef ReadOnlyScriptingObjectOfType<UI::CanvasGroup> CanvasGroupArgument;

float CanvasGroup_Get_Custom_PropAlpha(CanvasGroupArgument self)
{
    return self->GetAlpha();
}
void CanvasGroup_Set_Custom_PropAlpha(CanvasGroupArgument self, float value)
{
    // The value goes on exactly as the script gave it, so any limit on alpha has to be applied by
    // the component.
    self->SetAlpha(value);
}
bool CanvasGroup_Get_Custom_PropInteractable(CanvasGroupArgument self)
{
    return self->GetInteractable();
}
void CanvasGroup_Set_Custom_PropInteractable(CanvasGroupArgument self, bool value)
{
    self->SetInteractable(value);
}
bool CanvasGroup_Get_Custom_PropBlocksRaycasts(CanvasGroupArgument self)
{
    return self->GetBlocksRaycasts();
}
void CanvasGroup_Set_Custom_PropBlocksRaycasts(CanvasGroupArgument self, bool value)
{
    self->SetBlocksRaycasts(value);
}
bool CanvasGroup_Get_Custom_PropIgnoreParentGroups(CanvasGroupArgument self)
{
    return self->GetIgnoreParentGroups();
}
void CanvasGroup_Set_Custom_PropIgnoreParentGroups(CanvasGroupArgument self, bool value)
{
    self->SetIgnoreParentGroups(value);
}
} // namespace

void ExportCanvasGroupBindings()
{
    // Managed properties are bound through their accessor methods, hence one get_ and one set_
    // name per property. The pointer cast hides the signature from the compiler: changing a float
    // or bool here without the managed declaration would still build and then misread the
    // argument.
    RegisterInternalCall("OrvexEngine.CanvasGroup::get_alpha",
                         (const void*)&CanvasGroup_Get_Custom_PropAlpha);
    RegisterInternalCall("OrvexEngine.CanvasGroup::set_alpha",
                         (const void*)&CanvasGroup_Set_Custom_PropAlpha);
    RegisterInternalCall("OrvexEngine.CanvasGroup::get_interactable",
                         (const void*)&CanvasGroup_Get_Custom_PropInteractable);
    RegisterInternalCall("OrvexEngine.CanvasGroup::set_interactable",
                         (const void*)&CanvasGroup_Set_Custom_PropInteractable);
    RegisterInternalCall("OrvexEngine.CanvasGroup::get_blocksRaycasts",
                         (const void*)&CanvasGroup_Get_Custom_PropBlocksRaycasts);
    RegisterInternalCall("OrvexEngine.CanvasGroup::set_blocksRaycasts",
                         (const void*)&CanvasGroup_Set_Custom_PropBlocksRaycasts);
    RegisterInternalCall("OrvexEngine.CanvasGroup::get_ignoreParentGroups",
                         (const void*)&CanvasGroup_Get_Custom_PropIgnoreParentGroups);
    RegisterInternalCall("OrvexEngine.CanvasGroup::set_ignoreParentGroups",
                         (const void*)&CanvasGroup_Set_Custom_PropIgnoreParentGroups);
}
