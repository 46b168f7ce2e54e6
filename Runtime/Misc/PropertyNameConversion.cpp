#include "Runtime/Misc/PropertyNameConversion.h"

#include "Runtime/Misc/PrimitiveServiceStandIns.h"
#include "Runtime/Mono/ScriptingHostHooks.h"

int ScriptingStringToProperty(ICallString& s)
{
    if (s.IsNull())
        return -1;

    MonoString managed;
    GetScriptingString(s, managed);
    MonoString* str = &managed;
    const int length = mono_string_length(str);
    Glintwork::FastPropertyName name;

    // Most property names are short ASCII: no allocation for those.
    char buffer[256];
    if (length >= 0 && length < (int)sizeof(buffer) &&
        FastTestAndConvertUtf16ToAscii(buffer, mono_string_chars(str), length))
    {
        buffer[length] = 0;
        name.Init(buffer);
        return name.index;
    }

    char* utf8 = mono_string_to_utf8(str);
    if (utf8 == nullptr)
        return -1;
    name.Init(utf8);
    g_free(utf8);
    return name.index;
}
