#pragma once

// A control's text, tooltip and image as native GUI code reads them, converted from the managed
// GUIContent. The converted texts borrow the managed strings for the length of one call.

#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"

struct GUIContent
{
    UTF16String m_Text;
    UTF16String m_Tooltip;
    int m_Image = 0; // instance ID of a texture, 0 none
};

// A null content logs "GUIContent is null. Use GUIContent.none." and gives empty texts.
void MonoGUIContentToNative(MonoObject* content, GUIContent& out);
// Converts into the one shared temporary content, which the next conversion overwrites.
GUIContent& MonoGUIContentToTempNative(MonoObject* content);
// Frees the temporary content's texts (process exit).
void CleanupGUIContentTemp();
