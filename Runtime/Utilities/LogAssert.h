#pragma once

#include <cstdarg>
#include <string>

struct CppLogEntry;

// The type handed to handlers, the console writer and the log callback.
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypePlain = 5,
};

// Mode bits the engine passes to DebugStringToFile.
enum LogMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeWarning = 0x200,
    kLogModeFatal = 0x8011,
};

// The entry for every diagnostic. errorNum 0 means none.
void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode,
                       int instanceID = 0, int identifier = 0,
                       void (*entryCallback)(const CppLogEntry&) = nullptr);
inline void DebugStringToFile(const std::string& message, int errorNum, const char* file, int line,
                              int mode, int instanceID = 0, int identifier = 0,
                              void (*entryCallback)(const CppLogEntry&) = nullptr)
{
    DebugStringToFile(message.c_str(), errorNum, file, line, mode, instanceID, identifier, entryCallback);
}

// Plain console text (kLogTypePlain).
void printf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
int printf_consolev(LogType type, const char* format, va_list args);

void __msl_assertion_failed(const char* condition, const char* file, const char* function, int line);

#define ErrorString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeError)
#define WarningString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeWarning)
#define LogString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeLog)
#define AssertString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeAssert)
#define FatalErrorString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeFatal)
#define ErrorStringObject(msg, obj) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeError, (obj) ? (obj)->GetInstanceID() : 0)
#define WarningStringObject(msg, obj) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeWarning, (obj) ? (obj)->GetInstanceID() : 0)
#define LogStringObject(msg, obj) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeLog, (obj) ? (obj)->GetInstanceID() : 0)

// Assertions log and execution goes on.
#define Assert(x) do { if (!(x)) __msl_assertion_failed(#x, __FILE__, __func__, __LINE__); } while (0)
#define AssertMsg(x, msg) do { if (!(x)) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeAssert); } while (0)
