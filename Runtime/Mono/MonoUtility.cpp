/*
 * Converts text between managed strings and native ones, raises managed exceptions from native
 * code, and turns managed exceptions into log entries. The variadic raise functions format their
 * message into a stack buffer and end in one helper that hands control to the runtime. Logging
 * runs the other way: LogException has a managed method extract message and stack trace, converts
 * both to native strings, and searches the processed trace for a file and line. String reads rely
 * on the offsets in g_ScriptingObjectLayout, so that layout has to be set before any of them.
 */
#include "Runtime/Mono/MonoUtility.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Strings.

int MonoStringLength(MonoString* string)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(string) +
                                       g_ScriptingObjectLayout.stringLength);
}

const uint16_t* MonoStringChars(MonoString* string)
{
    // This points into the managed object itself, without a copy, so it is usable only while the
    // string is alive. Take the unit count from MonoStringLength.
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<char*>(string) +
                                             g_ScriptingObjectLayout.stringChars);
}

bool IsUtf16InAsciiRange(const uint16_t* units, int count)
{
    // The limit is 0x80 because units up to 0x7F are the same single byte in UTF-8. A count of 0
    // gives true.
    for (int i = 0; i < count; ++i)
        if (units[i] >= 0x80)
            return false;
    return true;
}

// Testing and copying share one pass, so a false result can leave destination partly written: for
// the units 0x41, 0xE9 it holds 'A' and the rest is untouched. No terminator is added on success
// either.
bool FastTestAndConvertUtf16ToAscii(char* destination, const uint16_t* units, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (units[i] >= 0x80)
            return false;
        destination[i] = (char)units[i];
    }
    return true;
}

// Keeps just the low byte of each unit, so 0x0141 would come out as 0x41. Run it only on units
// already known to be ASCII, for instance through IsUtf16InAsciiRange.
void fastUtf16ToAscii(char* destination, const uint16_t* units, int count)
{
    for (int i = 0; i < count; ++i)
        destination[i] = (char)units[i];
}

std::string MonoStringToCpp(MonoString* string)
{
    if (string == nullptr)
        return std::string();
    const int length = MonoStringLength(string);
    char buffer[256];
    // Short ASCII strings skip the runtime's allocation. A length of exactly 256 still fits,
    // because the result is built from the length and needs no terminator; 257 units, or one unit
    // of 0x80 or more, take the path below.
    if (length <= (int)sizeof(buffer) &&
        FastTestAndConvertUtf16ToAscii(buffer, MonoStringChars(string), length))
        return std::string(buffer, (size_t)length);
    char* utf8 = mono_string_to_utf8(string);
    // The runtime allocated this buffer, so it is copied before mono_free releases it. A failed
    // conversion yields an empty string.
    std::string result = utf8 ? utf8 : "";
    mono_free(utf8);
    return result;
}

std::string scripting_cpp_string_for(MonoString* string)
{
    return MonoStringToCpp(string);
}

std::string MonoStringToCppChecked(MonoObject* object)
{
    // The class is tested before the cast below, since MonoStringToCpp would read length and
    // characters at string offsets from whatever object it got.
    if (object == nullptr ||
        mono_type_get_type(mono_class_get_type(mono_object_get_class(object))) != MONO_TYPE_STRING)
        return std::string();
    return MonoStringToCpp(reinterpret_cast<MonoString*>(object));
}

namespace
{
// Backs the never-null promise of the MonoStringNew functions. The substitute is created in the
// current domain, so the calling thread needs one.
MonoString* OrEmpty(MonoString* string)
{
    return string ? string : mono_string_new_len(mono_domain_get(), "", 0);
}
} // namespace

MonoString* MonoStringNew(const char* text)
{
    return OrEmpty(mono_string_new_wrapper(text));
}
MonoString* MonoStringNew(const std::string& text)
{
    // Passing c_str() ends the text at its first zero byte; MonoStringNewLength takes an explicit
    // size instead.
    return MonoStringNew(text.c_str());
}
MonoString* MonoStringNewUTF16(const uint16_t* text)
{
    // No length is passed, so text must end with a zero unit.
    return OrEmpty(
        mono_string_from_utf16(const_cast<mono_unichar2*>(reinterpret_cast<const mono_unichar2*>(text))));
}
MonoString* MonoStringNewLength(const char* text, int byteCount)
{
    // byteCount is in bytes, not characters, and must not be negative: -1 would turn into
    // 4294967295 in the cast.
    return OrEmpty(mono_string_new_len(mono_domain_get(), text, (unsigned)byteCount));
}
MonoString* MonoStringFormat(const char* format, ...)
{
    char buffer[kMaxScriptingMessageSize];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return MonoStringNew(buffer);
}
MonoString* scripting_string_new(const char* text)
{
    return MonoStringNew(text);
}
MonoString* scripting_string_new(const char* text, int byteCount)
{
    return MonoStringNewLength(text, byteCount);
}

void LogThreadNotAttached()
{
    DebugStringToFile("Thread is not attached to scripting runtime", 0, __FILE__, __LINE__, 0x40001);
}

// Exceptions.

namespace
{
// message usually lies in the caller's stack frame. Building the exception first puts the text
// into a managed object, which survives when the raise abandons that frame.
[[noreturn]] void Raise(MonoImage* image, const char* nameSpace, const char* className, const char* message)
{
    MonoException* exception = mono_exception_from_name_msg(image, nameSpace, className, message);
    mono_raise_exception(exception);
    abort(); // not reached: the runtime unwinds into managed code
}

// Falls back to corlib when there is no manager or the engine assembly is not loaded, so callers
// can detect that case by comparing the result with mono_get_corlib().
MonoImage* EngineImage()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* image = manager ? manager->GetEngineImage() : nullptr;
    return image ? image : mono_get_corlib();
}
} // namespace

// This is a macro because va_start must run inside the variadic function itself. The buffer is
// declared outside the inner braces so that it can still be read by Raise, while va_end has
// finished before control leaves for managed code.
#define ORVEX_FORMAT_SCRIPTING_MESSAGE(buffer, format)                                                       \
    char buffer[kMaxScriptingMessageSize];                                                                   \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        vsnprintf(buffer, sizeof(buffer), format, args);                                                     \
        va_end(args);                                                                                        \
    }

namespace Scripting
{
void RaiseMonoException(const char* format, ...)
{
    ORVEX_FORMAT_SCRIPTING_MESSAGE(message, format)
    MonoImage* image = EngineImage();
    // Without the engine assembly the engine's exception class does not exist yet.
    if (image == mono_get_corlib())
        Raise(image, "System", "Exception", message);
    Raise(image, kEngineNameSpace, "OrvexException", message);
}
void RaiseNullException(const char* format, ...)
{
    ORVEX_FORMAT_SCRIPTING_MESSAGE(message, format)
    Raise(mono_get_corlib(), "System", "NullReferenceException", message);
}
void RaiseArgumentException(const char* format, ...)
{
    ORVEX_FORMAT_SCRIPTING_MESSAGE(message, format)
    Raise(mono_get_corlib(), "System", "ArgumentException", message);
}
// The managed type is IndexOutOfRangeException, so a script that catches
// ArgumentOutOfRangeException does not catch this.
void RaiseOutOfRangeException(const char* format, ...)
{
    ORVEX_FORMAT_SCRIPTING_MESSAGE(message, format)
    Raise(mono_get_corlib(), "System", "IndexOutOfRangeException", message);
}
void RaiseInvalidOperationException(const char* format, ...)
{
    ORVEX_FORMAT_SCRIPTING_MESSAGE(message, format)
    Raise(mono_get_corlib(), "System", "InvalidOperationException", message);
}
void RaiseSecurityException(const char* format, ...)
{
    ORVEX_FORMAT_SCRIPTING_MESSAGE(message, format)
    Raise(mono_get_corlib(), "System.Security", "SecurityException", message);
}
// The class is looked up in corlib only, so nameSpace and className must name a type defined
// there.
void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    ORVEX_FORMAT_SCRIPTING_MESSAGE(message, format)
    Raise(mono_get_corlib(), nameSpace, className, message);
}
void RaiseNullExceptionObject(MonoObject* object)
{
    Raise(mono_get_corlib(), "System", "NullReferenceException", "");
}
// Returns normally for a non-null pointer, which is why it is not marked noreturn like the others.
void RaiseIfNull(const void* pointer)
{
    if (pointer == nullptr)
        RaiseNullException("(null)");
}

void LogException(MonoException* exception, int instanceID, const std::string& prefix)
{
    StackTraceInfo info;
    // If extraction fails, info keeps its defaults and an entry is still logged, with just the
    // prefix as its message and -1 as its line.
    scripting_stack_trace_info_for(exception, info);
    if (!prefix.empty())
        info.message = prefix + info.message;
    DebugStringToFilePostprocessedStacktrace(info.message.c_str(), info.processedStackTrace.c_str(),
                                             info.rawStackTrace.c_str(), info.errorNum, info.file.c_str(),
                                             info.line, kLogModeScriptingException, instanceID);
}
} // namespace Scripting

#undef ORVEX_FORMAT_SCRIPTING_MESSAGE

// Stack traces.

void scripting_stack_trace_info_for(MonoException* exception, StackTraceInfo& info)
{
    MonoManager* manager = GetMonoManagerPtr();
    ScriptingMethodMono extract =
        manager ? manager->GetCommonClasses().extractStringFromExceptionInternal : ScriptingMethodMono::Null;
    // Leaves info as the caller passed it, which also happens when there is no manager.
    if (extract.method == nullptr)
        return;

    MonoString* message = nullptr;
    MonoString* stackTrace = nullptr;
    // The exception is passed as itself, but the two strings by address, so that the managed
    // method can store its results in these locals.
    void* arguments[] = {exception, &message, &stackTrace};
    MonoException* thrown = nullptr;
    scripting_method_invoke(extract, nullptr, arguments, &thrown);
    // Only the class name of the second exception is reported. Sending it through LogException
    // would come back into this function and could fail the same way again.
    if (thrown != nullptr)
    {
        ErrorString(
            std::string("Couldn't extract exception string from exception (another exception of class '") +
            mono_class_get_name(mono_object_get_class(reinterpret_cast<MonoObject*>(thrown))) +
            "' was thrown while processing the stack trace)");
        return;
    }

    std::string raw = stackTrace ? MonoStringToCpp(stackTrace) : std::string();
    std::string processed;
    std::string file;
    int line = -1;
    if (!raw.empty())
    {
        PostprocessStacktrace(raw.c_str(), processed);
        // The result can be ignored: when no location is found, line stays -1 and file stays
        // empty.
        ExceptionToLineAndPath(processed, line, file);
    }
    info.message = MonoStringToCpp(message);
    info.processedStackTrace = processed;
    info.rawStackTrace = raw;
    info.errorNum = 0;
    info.file = file;
    info.line = line;
}

bool ExtractLineAndPath(const std::string& text, size_t& position, int& line, std::string& path)
{
    const size_t at = text.find("(at ", position);
    if (at == std::string::npos)
        return false;
    const size_t start = at + 4;
    const size_t colon = text.find(':', start);
    if (colon == std::string::npos)
        return false;
    path = text.substr(start, colon - start);
    // atoi stops at the first character that is not a digit, so "12)" reads as 12, and text
    // without a number gives 0.
    line = atoi(text.c_str() + colon + 1);
    // Leaving position on the colon lets a repeated call go on to the next location in the text.
    position = colon;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return true;
}

// Reports the first location only, as the search position starts at 0 and is not handed back.
bool ExceptionToLineAndPath(const std::string& text, int& line, std::string& path)
{
    if (!FileSystemIsMounted())
        return false;
    size_t position = 0;
    return ExtractLineAndPath(text, position, line, path);
}

std::string SimpleGetExceptionString(MonoException* exception)
{
    MonoObject* object = reinterpret_cast<MonoObject*>(exception);
    MonoClass* klass = object ? mono_object_get_class(object) : nullptr;
    if (klass == nullptr)
        return std::string();
    MonoClass* exceptionClass = mono_get_exception_class();
    // ToString is looked up on the base exception class and then resolved against the object
    // below, so an override in a derived exception is the one that runs.
    MonoMethod* toString = mono_class_get_method_from_name(exceptionClass, "ToString", 0);
    if (toString == nullptr)
        return std::string();
    // The attachment test has to come before the invoke, since managed code may run only on
    // threads the runtime knows.
    if (scripting_thread_current() == nullptr)
    {
        LogThreadNotAttached();
        return std::string();
    }
    // In spite of its name, this receives an exception thrown by ToString. Supplying it stops such
    // an exception from unwinding through this native frame.
    MonoObject* virtualToString = nullptr;
    MonoObject* result = mono_runtime_invoke(mono_object_get_virtual_method(object, toString), object,
                                             nullptr, &virtualToString);
    return result ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
}

namespace Scripting
{
std::string ErrorMessageForUnsupportedEnumField(MonoClassField* field)
{
    char* typeName = mono_type_get_name(mono_field_get_type(field));
    char message[kMaxScriptingMessageSize];
    snprintf(message, sizeof(message), "Unsupported enum type '%s' used for field '%s' in class '%s'",
             typeName ? typeName : "", mono_field_get_name(field), mono_class_get_name(mono_field_get_parent(field)));
    // mono_type_get_name returns an allocated string that the caller frees, here after formatting
    // has read it. The field and class names belong to the runtime's metadata and are not freed.
    mono_free(typeName);
    return message;
}
} // namespace Scripting
