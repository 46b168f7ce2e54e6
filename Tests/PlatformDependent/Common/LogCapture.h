#pragma once

#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

// Console and log text while it lives, kept off the console. Engine threads (workers printing
// their start-up lines) log while the test reads, so the text is guarded.
class LogCapture
{
  public:
    LogCapture()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Text().clear();
        SetLogEntryHandler(Capture);
    }
    ~LogCapture() { SetLogEntryHandler(nullptr); }
    bool Contains(const char* text) const { return All().find(text) != std::string::npos; }
    int Count(const std::string& text) const
    {
        const std::string all = All();
        int n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }
    static std::string All()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Text();
    }

  private:
    static std::string& Text()
    {
        static std::string s_Text;
        return s_Text;
    }
    static std::mutex& Mutex()
    {
        static std::mutex s_Mutex;
        return s_Mutex;
    }
    static bool Capture(LogType, const char* format, va_list args)
    {
        char buffer[1024];
        vsnprintf(buffer, sizeof(buffer), format, args);
        std::lock_guard<std::mutex> lock(Mutex());
        Text() += buffer;
        return false;
    }
};
