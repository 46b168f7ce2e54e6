#pragma once

#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

// While it lives, logged errors land in Errors(), in order, and stay off the console. For
// fixtures that already derive from another test base.
class ScopedErrorRecorder
{
  public:
    ScopedErrorRecorder()
    {
        Errors().clear();
        RegisterLogCallback(RecordErrors, false);
        SetLogEntryHandler(SilenceConsole);
    }
    ~ScopedErrorRecorder()
    {
        RegisterLogCallback(nullptr, false);
        SetLogEntryHandler(nullptr);
    }
    ScopedErrorRecorder(const ScopedErrorRecorder&) = delete;
    ScopedErrorRecorder& operator=(const ScopedErrorRecorder&) = delete;

    static std::vector<std::string>& Errors()
    {
        static std::vector<std::string> s_Errors;
        return s_Errors;
    }

  private:
    static void RecordErrors(const std::string& message, const std::string&, int logType)
    {
        if (logType == kLogTypeError)
            Errors().push_back(message);
    }
    static bool SilenceConsole(LogType, const char*, va_list) { return false; }
};

// A test whose logged errors land in s_Errors, in order, and stay off the console.
class ErrorRecordingTest : public testing::Test
{
  protected:
    void SetUp() override { m_Recorder = new ScopedErrorRecorder(); }
    void TearDown() override
    {
        delete m_Recorder;
        m_Recorder = nullptr;
    }

    // The messages of this test's errors.
    inline static std::vector<std::string>& s_Errors = ScopedErrorRecorder::Errors();

  private:
    ScopedErrorRecorder* m_Recorder = nullptr;
};
