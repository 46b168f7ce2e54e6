#pragma once

#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <string>

// Console and log text while it lives, kept off the console.
class LogCapture
{
  public:
    LogCapture()
    {
        Text().clear();
        SetLogEntryHandler(Capture);
    }
    ~LogCapture() { SetLogEntryHandler(nullptr); }
    bool Contains(const char* text) const { return Text().find(text) != std::string::npos; }

  private:
    static std::string& Text()
    {
        static std::string s_Text;
        return s_Text;
    }
    static bool Capture(LogType, const char* format, va_list args)
    {
        char buffer[1024];
        vsnprintf(buffer, sizeof(buffer), format, args);
        Text() += buffer;
        return false;
    }
};
