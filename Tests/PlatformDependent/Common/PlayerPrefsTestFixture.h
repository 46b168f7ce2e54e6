#pragma once

// A fresh HOME (from the file-system fixture) and a user-defaults store that forgets everything
// in memory before and after each test, as a new run of the player would.

#include "PlatformDependent/Linux/UserDefaults/UserDefaults.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

class PlayerPrefsTest : public FileSystemTest
{
  protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        UserDefaults::Standard().Reset();
    }
    void TearDown() override
    {
        UserDefaults::Standard().Reset();
        FileSystemTest::TearDown();
    }
};
