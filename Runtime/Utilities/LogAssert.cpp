#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "PlatformDependent/Linux/Debugger/Debugger.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct RepeatingLogMessage
{
    std::string message;
    int mode;
    int instanceID;

    bool operator<(const RepeatingLogMessage& o) const
    {
        if (instanceID != o.instanceID)
            return instanceID < o.instanceID;
        if (mode != o.mode)
            return mode < o.mode;
        return message < o.message;
    }
};
typedef std::set<RepeatingLogMessage> RepeatingLogMessages;
typedef dynamic_array<LogEntryHandler> LogEntryHandlers;
} // namespace

// Process-wide state. None of it is locked: registration and the handler list are main-thread
// only, and the console choice happens on the first write after the player settings exist.
static FILE* gConsoleFile = nullptr;         // the console stream; null until chosen
static std::string gConsolePath;             // the player log's path; empty when none
static int gStdoutFd = -1;                   // stdout's descriptor before redirection; -1 when not saved
static fpos_t gStdOutPosition;               // stdout's position, taken with gStdoutFd
static bool gStdOutPositionValid = false;    // a pipe or terminal has no position
static FILE* gReproductionLogFile = nullptr; // the cleaned log
static LogEntryHandlers* gCleanLogEntryHandlers = nullptr; // created on the first append
static LogEntryHandler gCurrentLogEntryHandler = nullptr;
static LogCallback gLogCallbackFunc = nullptr;
static bool gLogCallbackFuncThreadSafe = false;
static LogPreprocessor gPreprocessor = nullptr;
static LogToConsoleFunc gLogToConsoleFunc = nullptr;
static void (*gRemoveLog)(int identifier) = nullptr;
static void (*gShowLogWithMode)(int mode) = nullptr;
static UsePlayerLogFunc gUsePlayerLogFunc = nullptr;
static RepeatingLogMessages* s_RepeatingLogMessages = nullptr; // exists between runtime start and clean-up

// 1 while this thread is inside the pipeline. Built on first use so that messages logged by other
// static constructors find the key already created.
static ThreadSpecificValue<int>& RecursionLock()
{
    static ThreadSpecificValue<int> gRecursionLock;
    return gRecursionLock;
}

static void InitializeRepeatingLogMessages()
{
    s_RepeatingLogMessages = ORVEX_NEW(RepeatingLogMessages, kMemUtility)();
}

static void DestroyRepeatingLogMessages()
{
    ORVEX_DELETE(s_RepeatingLogMessages, kMemUtility);
}

static RegisterRuntimeInitializeAndCleanup s_RepeatingLogMessagesRegistration(InitializeRepeatingLogMessages,
                                                                              DestroyRepeatingLogMessages, 0);

LogType LogTypeForCallback(int mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & (0x1 | 0x10 | 0x40 | 0x100 | 0x800 | 0x2000 | 0x100000))
        return kLogTypeError;
    if (mode & 0x2)
        return kLogTypeAssert;
    if (mode & (0x80 | 0x200 | 0x1000))
        return kLogTypeWarning;
    return kLogTypeLog;
}

LogType LogTypeForConsole(int mode)
{
    if (mode & (0x4 | 0x400))
        return kLogTypeLog;
    if (mode & (0x80 | 0x200))
        return kLogTypeWarning;
    if (mode & 0x2)
        return kLogTypeAssert;
    return kLogTypeError;
}

static bool DefaultCleanLogHandlerv(LogType, const char* format, va_list args)
{
    if (gReproductionLogFile != nullptr)
    {
        vfprintf(gReproductionLogFile, format, args);
        fflush(gReproductionLogFile);
    }
    return true;
}

static void CleanLogHandler(LogType type, const char* format, ...)
{
    if (gCleanLogEntryHandlers == nullptr)
        return;
    for (size_t i = 0; i < gCleanLogEntryHandlers->size(); ++i)
    {
        va_list args;
        va_start(args, format);
        (*gCleanLogEntryHandlers)[i](type, format, args);
        va_end(args);
    }
}

static void InternalConsole(LogType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(type, format, args);
    va_end(args);
}

void DebugStringToFilePostprocessedStacktrace(const char* message, const char* strippedStackTrace,
                                              const char* stackTrace, int errorNum, const char* file,
                                              int line, int mode, int instanceID, int identifier,
                                              void (*entryCallback)(const CppLogEntry&))
{
    const LogType callbackType = LogTypeForCallback(mode);

    ThreadSpecificValue<int>& recursion = RecursionLock();
    if (recursion.Get() == 1)
        return;
    recursion.Set(1);

    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";

    const LogCallback callback = gLogCallbackFunc;
    if (callback != nullptr && (gLogCallbackFuncThreadSafe || Thread::CurrentThreadIsMainThread()))
        callback(message, strippedStackTrace != nullptr ? strippedStackTrace : "", callbackType);

    std::string fullText(message);
    if (stackTrace != nullptr)
    {
        fullText += '\n';
        fullText += stackTrace;
    }
    std::string shortText(message);
    if (strippedStackTrace != nullptr)
    {
        shortText += '\n';
        shortText += strippedStackTrace;
    }

    if (errorNum != 0)
        CleanLogHandler(callbackType, "%s (Error: %d)\n\n", message, errorNum);
    else
        CleanLogHandler(callbackType, "%s\n\n", message);

    const LogType consoleType = LogTypeForConsole(mode);
    const bool multiLine = fullText.find('\n') != std::string::npos;
    if (multiLine)
    {
        if (errorNum != 0)
            InternalConsole(consoleType, "%s \n(Error: %i Filename: %s Line: %i)\n\n", fullText.c_str(),
                            errorNum, file, line);
        else
            InternalConsole(consoleType, "%s \n(Filename: %s Line: %i)\n\n", fullText.c_str(), file, line);
    }
    else
    {
        if (errorNum != 0)
            InternalConsole(consoleType, "%s (Error: %i Filename: %s Line: %i)\n", fullText.c_str(), errorNum,
                            file, line);
        else
            InternalConsole(consoleType, "%s (Filename: %s Line: %i)\n", fullText.c_str(), file, line);
    }

    if (gLogToConsoleFunc != nullptr)
        gLogToConsoleFunc(shortText, errorNum, file, line, mode, instanceID, identifier, entryCallback);

    recursion.Set(0);
}

void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode,
                       int instanceID, int identifier, void (*entryCallback)(const CppLogEntry&))
{
    if (gPreprocessor == nullptr)
    {
        DebugStringToFilePostprocessedStacktrace(message, "", "", errorNum, file, line, mode, instanceID,
                                                 identifier, entryCallback);
        return;
    }
    const std::string messageString(message != nullptr ? message : "");
    std::string fileString(file != nullptr ? file : "");
    std::string strippedStackTrace;
    std::string stackTrace;
    gPreprocessor(messageString, strippedStackTrace, stackTrace, errorNum, fileString, &line, mode,
                  instanceID);
    DebugStringToFilePostprocessedStacktrace(messageString.c_str(), strippedStackTrace.c_str(),
                                             stackTrace.c_str(), errorNum, fileString.c_str(), line, mode,
                                             instanceID, identifier, entryCallback);
}

void __msl_assertion_failed(const char* condition, const char* file, const char*, int line)
{
    DebugStringToFile(condition, 0, file, line, kLogModeAssert);
}

void LogRepeatingStringWithFlags(const std::string& message, int mode, int instanceID)
{
    if (s_RepeatingLogMessages != nullptr)
    {
        RepeatingLogMessage entry = {message, mode, instanceID};
        if (!s_RepeatingLogMessages->insert(entry).second)
            return;
    }
    DebugStringToFile(message.c_str(), 0, "", 0, mode, instanceID);
}

void ClearRepeatingLogMessageState()
{
    if (s_RepeatingLogMessages != nullptr)
        s_RepeatingLogMessages->clear();
}

int printf_consolev(LogType type, const char* format, va_list args)
{
    if (gCurrentLogEntryHandler != nullptr)
    {
        va_list copy;
        va_copy(copy, args);
        const bool accepted = gCurrentLogEntryHandler(type, format, copy);
        va_end(copy);
        if (!accepted)
            return accepted;
    }
    FILE* stream = gConsoleFile != nullptr ? gConsoleFile : OpenConsole();
    if (stream == nullptr)
        return EOF;
    vfprintf(stream, format, args);
    return fflush(stream);
}

void printf_console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(kLogTypePlain, format, args);
    va_end(args);
}

int printf_console_log(const char* format, va_list args)
{
    return printf_consolev(kLogTypeLog, format, args);
}

void DebugTextLineByLine(const char* text, int maxLineLength)
{
    if (text == nullptr)
        return;
    // Only -1 is documented as the default; any other non-positive limit would never advance.
    const size_t maxLength = maxLineLength < 1 ? 1023 : size_t(maxLineLength);
    const char* p = text;
    while (*p == '\n' || *p == '\r')
        ++p;
    while (*p != '\0')
    {
        size_t length = strcspn(p, "\n\r");
        const bool cut = length > maxLength;
        if (cut)
            length = maxLength;
        const std::string lineText(p, length);
        printf_console("%s\n", lineText.c_str());
        p += length;
        if (!cut)
        {
            while (*p == '\n' || *p == '\r')
                ++p;
        }
    }
}

void DumpCallstackConsole(const char*, const char*, int) {}

bool IsDebuggerPresent()
{
    static int s_DebuggerPresent = -1;
    if (s_DebuggerPresent < 0)
        s_DebuggerPresent = PlatformIsDebuggerPresent() ? 1 : 0;
    return s_DebuggerPresent == 1;
}

void RegisterLogCallback(LogCallback callback, bool threadSafe)
{
    gLogCallbackFunc = callback;
    gLogCallbackFuncThreadSafe = threadSafe;
}

void RegisterLogPreprocessor(LogPreprocessor preprocessor)
{
    gPreprocessor = preprocessor;
}

void RegisterLogToConsole(LogToConsoleFunc function)
{
    gLogToConsoleFunc = function;
}

void UnregisterLogToConsole(LogToConsoleFunc function)
{
    if (gLogToConsoleFunc == function)
        gLogToConsoleFunc = nullptr;
}

void RegisterRemoveImportErrorFromConsole(void (*function)(int identifier))
{
    gRemoveLog = function;
}

void RemoveErrorWithIdentifierFromConsole(int identifier)
{
    if (gRemoveLog != nullptr)
        gRemoveLog(identifier);
}

void RegisterShowErrorWithMode(void (*function)(int mode))
{
    gShowLogWithMode = function;
}

void ShowErrorWithMode(int mode)
{
    if (gShowLogWithMode != nullptr)
        gShowLogWithMode(mode);
}

void SetLogEntryHandler(LogEntryHandler handler)
{
    gCurrentLogEntryHandler = handler;
}

void AddCleanLogEntryHandler(LogEntryHandler handler)
{
    if (gCleanLogEntryHandlers == nullptr)
        gCleanLogEntryHandlers = ORVEX_NEW(LogEntryHandlers, kMemUtility)(kMemUtility);
    gCleanLogEntryHandlers->push_back(handler);
}

void ReleaseLogHandlers()
{
    ORVEX_DELETE(gCleanLogEntryHandlers, kMemUtility);
}

void RegisterUsePlayerLogFunc(UsePlayerLogFunc function)
{
    gUsePlayerLogFunc = function;
}

std::string GetStringFromEnv(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string GetCustomLogFile()
{
    return GetStringFromEnv("ORVEX_LOG_FILE");
}

std::string GetCleanedLogFile()
{
    return GetStringFromEnv("ORVEX_CLEANED_LOG_FILE");
}

std::string GetConsoleLogPath()
{
    return gConsolePath;
}

// Creates a folder and its missing parents; true when the folder exists afterwards.
static bool CreateLogFolderRecursive(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash != 0 && !CreateLogFolderRecursive(path.substr(0, slash)))
        return false;
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Taken once: a second save would record the already redirected descriptor.
static void SaveStdout()
{
    if (gStdoutFd >= 0)
        return;
    fflush(stdout);
    gStdOutPositionValid = fgetpos(stdout, &gStdOutPosition) == 0;
    gStdoutFd = dup(fileno(stdout));
}

static void RedirectStandardStreams(FILE* file, const char* path)
{
    fflush(stdout);
    fflush(stderr);
    const int fd = fileno(file);
    if (dup2(fd, STDOUT_FILENO) < 0)
        fprintf(stderr, "Failed to redirect stdout to the console file %s.\n", path);
    if (dup2(fd, STDERR_FILENO) < 0)
        fprintf(stderr, "Failed to redirect stderr to the console file %s.\n", path);
}

FILE* OpenConsole()
{
    if (gConsoleFile != nullptr)
        return gConsoleFile;

    // Until the player settings exist the choice is made again on every write.
    const bool* usePlayerLog = gUsePlayerLogFunc != nullptr ? gUsePlayerLogFunc() : nullptr;
    if (usePlayerLog == nullptr)
        return stdout;
    if (!*usePlayerLog)
    {
        gConsoleFile = stdout;
        return gConsoleFile;
    }

    std::string path;
    const std::string home = GetStringFromEnv("HOME");
    if (!home.empty())
    {
        const std::string folder = AppendPathName(home, "Library/Logs/Orvex");
        CreateLogFolderRecursive(folder);
        const std::string custom = GetCustomLogFile();
        path = !custom.empty() ? custom : AppendPathName(folder, "Player.log");
    }
    gConsolePath = path;
    if (path.empty())
        return gConsoleFile;

    FILE* file = fopen(path.c_str(), "w+");
    if (file == nullptr)
        return nullptr;
    SaveStdout();
    RedirectStandardStreams(file, path.c_str());
    gConsoleFile = file;
    return gConsoleFile;
}

void LogOutputToSpecificFile(const char* path)
{
    SaveStdout();
    if (path == nullptr || path[0] == '\0')
    {
        gConsoleFile = stdout;
        return;
    }
    FILE* file = fopen(path, "w");
    if (file == nullptr)
        return;
    gConsoleFile = file;
    RedirectStandardStreams(file, path);
}

void ResetStdout()
{
    if (gStdoutFd < 0)
        return;
    fflush(stdout);
    dup2(gStdoutFd, STDOUT_FILENO);
    close(gStdoutFd);
    gStdoutFd = -1;
    clearerr(stdout);
    if (gStdOutPositionValid)
        fsetpos(stdout, &gStdOutPosition);
}

void InitializeCleanedLogFile(FILE* file)
{
    if (file == nullptr)
        return;
    gReproductionLogFile = file;
    AddCleanLogEntryHandler(DefaultCleanLogHandlerv);
}
