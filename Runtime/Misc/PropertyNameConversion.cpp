/*
 * Turns a script string into a property index, through a stack buffer when it is short ASCII and a
 * UTF-8 string otherwise.
 */
#include "Runtime/Misc/PropertyNameConversion.h"

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Scripting/ICallString.h"

int ScriptingStringToProperty(ICallString& s)
{
    if (s.IsNull())
        return -1;
    Glintwork::FastPropertyName name;

    // Most property names are short ASCII: no allocation for those.
    const int length = s.Length();
    const uint16_t* units = s.Chars();
    char buffer[256];
    // The strict comparison keeps a byte for the terminator: 255 units fit, 256 take the UTF-8
    // path.
    bool ascii = units != nullptr && length >= 0 && length < (int)sizeof(buffer);
    for (int i = 0; ascii && i < length; ++i)
    {
        // The first unit of 128 or more ends the loop, and the partly filled buffer is ignored.
        ascii = units[i] < 128;
        buffer[i] = (char)units[i];
    }
    if (ascii)
    {
        buffer[length] = 0;
        name.Init(buffer);
        return name.index;
    }
    name.Init(s.AsUTF8().c_str());
    return name.index;
}
