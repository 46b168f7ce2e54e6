#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <cstdio>

void ScriptingExceptionRecord::Set(Kind raised, const char* format, ...)
{
    kind = raised;
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
}

void ScriptingExceptionRecord::Raise() const
{
    switch (kind)
    {
    case kNullReference:
        Scripting::RaiseNullException("%s", message);
    case kArgument:
        Scripting::RaiseArgumentException("%s", message);
    default:
        Scripting::RaiseMonoException("%s", message);
    }
}

bool CheckManagedRecordLayout(const char* nameSpace, const char* className,
                              std::initializer_list<ManagedRecordField> fields)
{
    MonoClass* klass = scripting_class_from_fullname(kEngineAssemblyName, nameSpace, className);
    if (klass == nullptr)
    {
        ErrorString(std::string("The managed record ") + className + " is missing");
        return false;
    }
    bool same = true;
    for (const ManagedRecordField& expected : fields)
    {
        MonoClassField* field = scripting_class_get_field_from_name(klass, expected.name);
        // Field offsets of a value type count its boxed header.
        const int offset =
            field != nullptr ? scripting_field_get_offset(field) - g_ScriptingObjectLayout.objectData : -1;
        if (offset != expected.offset)
        {
            ErrorString(std::string("The managed record ") + className + " holds " + expected.name + " at " +
                        std::to_string(offset) + ", the native one at " + std::to_string(expected.offset));
            same = false;
        }
    }
    return same;
}
