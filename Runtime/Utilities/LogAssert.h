#pragma once

#include <cstdarg>
#include <cstdio>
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

// Mode bits the engine passes to DebugStringToFile. The log callback and the console line read
// them through different mappings (see LogTypeForCallback / LogTypeForConsole).
enum LogMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeWarning = 0x200,
    kLogModeFatal = 0x8011,
    kLogModeScriptingException = 0x20104,
};

LogType LogTypeForCallback(int mode);
LogType LogTypeForConsole(int mode);

// Handler of the clean log and of console writes; returning false from the entry handler
// suppresses the console write.
typedef bool (*LogEntryHandler)(LogType type, const char* format, va_list args);
typedef void (*LogCallback)(const std::string& message, const std::string& strippedStackTrace, int logType);
// May rewrite both stack traces, the file and the line.
typedef void (*LogPreprocessor)(const std::string& message, std::string& strippedStackTrace,
                                std::string& stackTrace, int errorNum, std::string& file, int* line, int mode,
                                int instanceID);
typedef void (*LogToConsoleFunc)(const std::string& text, int errorNum, const char* file, int line, int mode,
                                 int instanceID, int identifier, void (*entryCallback)(const CppLogEntry&));

// The entry for every diagnostic. errorNum 0 means none; identifier and entryCallback only reach
// the console function. Delivers, in order, to the log callback, the clean-log handlers, the
// console and the console function. A message logged from inside this pipeline on the same
// thread is dropped.
void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode,
                       int instanceID = 0, int identifier = 0,
                       void (*entryCallback)(const CppLogEntry&) = nullptr);
inline void DebugStringToFile(const std::string& message, int errorNum, const char* file, int line, int mode,
                              int instanceID = 0, int identifier = 0,
                              void (*entryCallback)(const CppLogEntry&) = nullptr)
{
    DebugStringToFile(message.c_str(), errorNum, file, line, mode, instanceID, identifier, entryCallback);
}
// The same for callers that already have stack traces; a null trace means none.
void DebugStringToFilePostprocessedStacktrace(const char* message, const char* strippedStackTrace,
                                              const char* stackTrace, int errorNum, const char* file,
                                              int line, int mode, int instanceID = 0, int identifier = 0,
                                              void (*entryCallback)(const CppLogEntry&) = nullptr);

// Logs (message, mode, instanceID) only the first time it is seen, until the state is cleared.
void LogRepeatingStringWithFlags(const std::string& message, int mode, int instanceID = 0);
void ClearRepeatingLogMessageState();

// Plain console text (kLogTypePlain). printf_consolev is the writer behind all console output:
// it returns the entry handler's refusal, else the result of the flush (EOF when there is no
// console to write to).
void printf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
int printf_consolev(LogType type, const char* format, va_list args);
int printf_console_log(const char* format, va_list args);

// Prints a long text line by line, dropping empty lines; maxLineLength -1 means 1023.
void DebugTextLineByLine(const char* text, int maxLineLength = -1);
void DumpCallstackConsole(const char* prefix, const char* file, int line);

void __msl_assertion_failed(const char* condition, const char* file, const char* function, int line);

// True when a debugger traces the process; asked once and remembered.
bool IsDebuggerPresent();

// Registration: each holds one pointer; registering replaces it, null clears.
void RegisterLogCallback(LogCallback callback, bool threadSafe);
void RegisterLogPreprocessor(LogPreprocessor preprocessor);
void RegisterLogToConsole(LogToConsoleFunc function);
void UnregisterLogToConsole(LogToConsoleFunc function); // only when it is the one registered
void RegisterRemoveImportErrorFromConsole(void (*function)(int identifier));
void RemoveErrorWithIdentifierFromConsole(int identifier);
void RegisterShowErrorWithMode(void (*function)(int mode));
void ShowErrorWithMode(int mode);
void SetLogEntryHandler(LogEntryHandler handler);
void AddCleanLogEntryHandler(LogEntryHandler handler);
void ReleaseLogHandlers();

// The player runtime's view of its settings, as the console needs it: null until the player
// settings are loaded, else their "usePlayerLog" flag. The foundation cannot reach the settings
// itself, so the player runtime registers this.
typedef const bool* (*UsePlayerLogFunc)();
void RegisterUsePlayerLogFunc(UsePlayerLogFunc function);

// The console stream, chosen on first use once the player settings exist: stdout, or
// "Player.log" under "Library/Logs/Orvex" in HOME (ORVEX_LOG_FILE replaces that path), opened
// truncated with stdout and stderr redirected into it. Null when a log file is wanted but cannot
// be opened; the next write tries again.
FILE* OpenConsole();
// The "logfile" option: wins over the player settings and ORVEX_LOG_FILE.
void LogOutputToSpecificFile(const char* path);
// The "cleanedLogFile" option: bare messages go to file as well. Null means no cleaned log.
void InitializeCleanedLogFile(FILE* file);
// Points stdout back at the descriptor it had before redirection.
void ResetStdout();
std::string GetConsoleLogPath();
std::string GetStringFromEnv(const char* name);
std::string GetCustomLogFile();
// ORVEX_CLEANED_LOG_FILE: reported only; the player opens the cleaned log from the option alone.
std::string GetCleanedLogFile();

#define ErrorString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeError)
#define WarningString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeWarning)
#define LogString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeLog)
#define AssertString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeAssert)
#define FatalErrorString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeFatal)
// The instance ID a message is logged against; 0 without an object. (A function, so that passing
// `this` compares a parameter, not `this`, with null.)
template <class T> inline int LogInstanceIDOf(const T* object)
{
    return object ? object->GetInstanceID() : 0;
}
inline int LogInstanceIDOf(decltype(nullptr))
{
    return 0;
}
#define ErrorStringObject(msg, obj)                                                                          \
    DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeError, LogInstanceIDOf(obj))
#define WarningStringObject(msg, obj)                                                                        \
    DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeWarning, LogInstanceIDOf(obj))
#define LogStringObject(msg, obj) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeLog, LogInstanceIDOf(obj))
#define AssertStringObject(msg, obj)                                                                         \
    DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeAssert, LogInstanceIDOf(obj))
#define FatalErrorStringObject(msg, obj)                                                                     \
    DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeFatal, LogInstanceIDOf(obj))

// Assertions log the condition's text and execution goes on.
#define Assert(x)                                                                                            \
    do                                                                                                       \
    {                                                                                                        \
        if (!(x))                                                                                            \
            __msl_assertion_failed(#x, __FILE__, __func__, __LINE__);                                        \
    } while (0)
#define AssertMsg(x, msg)                                                                                    \
    do                                                                                                       \
    {                                                                                                        \
        if (!(x))                                                                                            \
            DebugStringToFile(msg, 0, __FILE__, __LINE__, kLogModeAssert);                                   \
    } while (0)
