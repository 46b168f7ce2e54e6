#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

// Minimal console hook until the full logging pipeline lands.

void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode,
                       int instanceID, int identifier, void (*entryCallback)(const CppLogEntry&))
{
    if (errorNum != 0)
        printf_console("%s \n(Error: %i Filename: %s Line: %i)\n\n", message, errorNum, file ? file : "", line);
    else
        printf_console("%s \n(Filename: %s Line: %i)\n\n", message, file ? file : "", line);
}

int printf_consolev(LogType type, const char* format, va_list args)
{
    vfprintf(stdout, format, args);
    return fflush(stdout);
}

void printf_console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(kLogTypePlain, format, args);
    va_end(args);
}

void __msl_assertion_failed(const char* condition, const char* file, const char* function, int line)
{
    DebugStringToFile(condition, 0, file, line, kLogModeAssert);
}
