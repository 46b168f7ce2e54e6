#pragma once

#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

// A test whose logged errors land in s_Errors, in order, and stay off the console.
class ErrorRecordingTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        s_Errors.clear();
        RegisterLogCallback(RecordErrors, false);
        SetLogEntryHandler(SilenceConsole);
    }
    void TearDown() override
    {
        RegisterLogCallback(nullptr, false);
        SetLogEntryHandler(nullptr);
    }

    inline static std::vector<std::string> s_Errors; // the messages of this test's errors

  private:
    static void RecordErrors(const std::string& message, const std::string&, int logType)
    {
        if (logType == kLogTypeError)
            s_Errors.push_back(message);
    }
    static bool SilenceConsole(LogType, const char*, va_list) { return false; }
};
