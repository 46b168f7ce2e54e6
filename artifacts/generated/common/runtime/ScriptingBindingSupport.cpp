#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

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
