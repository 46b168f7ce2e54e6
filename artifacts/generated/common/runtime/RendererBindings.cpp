// The renderer's calls built so far: its sorting layer and order.
#include "artifacts/generated/common/runtime/GraphicsBindingTables.h"

#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
typedef ReadOnlyScriptingObjectOfType<Renderer> RendererArgument;

int Renderer_Get_Custom_PropSortingLayerID(RendererArgument self)
{
    return self->GetSortingLayerID();
}
void Renderer_Set_Custom_PropSortingLayerID(RendererArgument self, int value)
{
    self->SetSortingLayerID(value);
}
int Renderer_Get_Custom_PropSortingOrder(RendererArgument self)
{
    return self->GetSortingOrder();
}
// The order is stored in 16 bits.
void Renderer_Set_Custom_PropSortingOrder(RendererArgument self, int value)
{
    self->SetSortingOrder((SInt16)value);
}

const char* const s_Renderer_IcallNames[] = {
    "OrvexEngine.Renderer::get_sortingLayerID",
    "OrvexEngine.Renderer::set_sortingLayerID",
    "OrvexEngine.Renderer::get_sortingOrder",
    "OrvexEngine.Renderer::set_sortingOrder",
    nullptr,
};
const void* const s_Renderer_IcallFuncs[] = {
    (const void*)&Renderer_Get_Custom_PropSortingLayerID,
    (const void*)&Renderer_Set_Custom_PropSortingLayerID,
    (const void*)&Renderer_Get_Custom_PropSortingOrder,
    (const void*)&Renderer_Set_Custom_PropSortingOrder,
};
static_assert(sizeof(s_Renderer_IcallNames) / sizeof(s_Renderer_IcallNames[0]) ==
                  sizeof(s_Renderer_IcallFuncs) / sizeof(s_Renderer_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

void RegisterRendererCalls()
{
    RegisterInternalCalls(s_Renderer_IcallNames, s_Renderer_IcallFuncs,
                          sizeof(s_Renderer_IcallFuncs) / sizeof(s_Renderer_IcallFuncs[0]));
}
