#include "Runtime/IMGUI/TextUtil.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kFontClassID = 128;
int s_TextFont = 0;         // main thread
int s_DrawTextMaterial = 0; // main thread
int s_DefaultFont = 0;      // the built-in font once found

Object* Resolve(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}
} // namespace

void SetTextFont(Object* font)
{
    s_TextFont = font != nullptr ? font->GetInstanceID() : 0;
}

Object* GetTextFont()
{
    if (Object* font = Resolve(s_TextFont))
        return font;
    if (Object* font = Resolve(s_DefaultFont))
        return font;
    Object* font = GetBuiltinResourceManager().GetResource(kFontClassID, "Arial.ttf");
    if (font == nullptr)
    {
        LogString("Couldn't load default font!");
        return nullptr;
    }
    s_DefaultFont = font->GetInstanceID();
    return font;
}

void SetDrawTextMaterial(Object* material)
{
    s_DrawTextMaterial = material != nullptr ? material->GetInstanceID() : 0;
}

Object* GetDrawTextMaterial()
{
    return Resolve(s_DrawTextMaterial);
}
