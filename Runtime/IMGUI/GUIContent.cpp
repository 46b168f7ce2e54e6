/*
 * Copies the text, tooltip and image of a managed content object into a native GUIContent by
 * reading its fields straight from memory, at offsets cached for the class last seen. Callers can
 * supply the target or use one shared temporary; neither the cache nor the temporary is locked.
 */
#include "Runtime/IMGUI/GUIContent.h"

#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GUIContent* s_TempContent = nullptr;

// The managed content's fields, looked up once for its class.
struct ContentLayout
{
    MonoClass* klass = nullptr;
    int text = -1;
    int image = -1;
    int tooltip = -1;
};
ContentLayout s_Layout;

int FieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = scripting_class_get_field_from_name(klass, name);
    return field != nullptr ? scripting_field_get_offset(field) : -1;
}

template <class T> T ReadField(MonoObject* object, int offset)
{
    // T has to be a pointer type; a field that was not found, offset -1, reads as null.
    return offset >= 0 ? *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset) : nullptr;
}
} // namespace

void MonoGUIContentToNative(MonoObject* content, GUIContent& out)
{
    if (content == nullptr)
    {
        WarningString("GUIContent is null. Use GUIContent.none.");
        out.m_Text.BorrowString(nullptr);
        out.m_Tooltip.BorrowString(nullptr);
        out.m_Image = 0;
        return;
    }
    MonoClass* klass = scripting_object_get_class(content);
    // The cache holds one class, so a different one replaces all three offsets.
    if (klass != s_Layout.klass)
    {
        s_Layout.klass = klass;
        s_Layout.text = FieldOffset(klass, "m_Text");
        s_Layout.image = FieldOffset(klass, "m_Image");
        s_Layout.tooltip = FieldOffset(klass, "m_Tooltip");
    }
    out.m_Text.BorrowString(ReadField<MonoString*>(content, s_Layout.text));
    out.m_Tooltip.BorrowString(ReadField<MonoString*>(content, s_Layout.tooltip));
    MonoObject* image = ReadField<MonoObject*>(content, s_Layout.image);
    // A wrapper can outlive its native object; its cached pointer is then null and the image
    // counts as none, ID 0.
    const bool live = image != nullptr && g_ScriptingObjectLayout.wrapperCachedPtr != 0 &&
                      *reinterpret_cast<void**>(reinterpret_cast<char*>(image) +
                                                g_ScriptingObjectLayout.wrapperCachedPtr) != nullptr;
    out.m_Image = live ? Scripting::GetInstanceIDFromScriptingWrapper(image) : 0;
}

// The next call overwrites the object returned here, so the reference must not be kept across
// conversions.
GUIContent& MonoGUIContentToTempNative(MonoObject* content)
{
    if (s_TempContent == nullptr)
        s_TempContent = new GUIContent();
    MonoGUIContentToNative(content, *s_TempContent);
    return *s_TempContent;
}

void CleanupGUIContentTemp()
{
    delete s_TempContent;
    // Cleared so that a later conversion allocates a new one.
    s_TempContent = nullptr;
}
