#pragma once

// Text between the engine (UTF-8) and the managed runtime (UTF-16), exceptions raised from native
// code, and the logging of managed exceptions with their stack traces.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <string>

const char* const kEngineAssemblyName = "OrvexEngine.dll";
const char* const kEngineNameSpace = "OrvexEngine";
const char* const kEngineAudioNameSpace = "OrvexEngine.Audio";
const char* const kCorLibAssemblyName = "mscorlib.dll";

// Messages of the Raise functions and MonoStringFormat are formatted into buffers of this size;
// longer text is cut to one byte less.
const int kMaxScriptingMessageSize = 5120;

// Strings.
std::string MonoStringToCpp(MonoString* string); // "" for null
std::string scripting_cpp_string_for(MonoString* string);
std::string MonoStringToCppChecked(MonoObject* object); // "" unless the object is a string
// Never null: a text the runtime refuses gives an empty managed string.
MonoString* MonoStringNew(const std::string& text);
MonoString* MonoStringNew(const char* text);
MonoString* MonoStringNewUTF16(const uint16_t* text);
MonoString* MonoStringNewLength(const char* text, int byteCount);
MonoString* MonoStringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
MonoString* scripting_string_new(const char* text);
MonoString* scripting_string_new(const char* text, int byteCount);
int MonoStringLength(MonoString* string); // UTF-16 units; the string must not be null
const uint16_t* MonoStringChars(MonoString* string);
bool IsUtf16InAsciiRange(const uint16_t* units, int count);
// Copies units as bytes while each is below 128; false at the first that is not.
bool FastTestAndConvertUtf16ToAscii(char* destination, const uint16_t* units, int count);
void fastUtf16ToAscii(char* destination, const uint16_t* units, int count);

// "Thread is not attached to scripting runtime", as the error that calls on unattached threads log.
void LogThreadNotAttached();

// What a managed exception says about itself.
struct StackTraceInfo
{
    std::string message;
    std::string processedStackTrace;
    std::string rawStackTrace;
    int errorNum = 0;
    std::string file;
    int line = -1;
};

namespace Scripting
{
// None of these returns: control continues in managed code at the nearest handler, so the caller
// holds no lock and owns nothing that needs releasing across the call.
[[noreturn]] void RaiseMonoException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseNullExceptionObject(MonoObject* object);
void RaiseIfNull(const void* pointer); // "(null)" when null

// Logs the exception as an exception entry attributed to the instance ID; prefix goes in front of
// the message.
void LogException(MonoException* exception, int instanceID, const std::string& prefix);
} // namespace Scripting

void scripting_stack_trace_info_for(MonoException* exception, StackTraceInfo& info);
// The first "(at path:line)" from position on; path with '/' separators.
bool ExtractLineAndPath(const std::string& text, size_t& position, int& line, std::string& path);
bool ExceptionToLineAndPath(const std::string& text, int& line, std::string& path);
std::string SimpleGetExceptionString(MonoException* exception);
namespace Scripting
{
// "Unsupported enum type '<type>' used for field '<field>' in class '<class>'".
std::string ErrorMessageForUnsupportedEnumField(MonoClassField* field);
}
