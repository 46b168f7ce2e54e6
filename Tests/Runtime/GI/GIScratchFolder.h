#pragma once

// A temporary working folder for the GI cache's relative paths, with the file system mounted
// while it is in use, and the realtime GI runtime over one; End undoes Begin in reverse.

#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

struct GIScratchFolder
{
    void Begin(const char* name)
    {
        startedFileSystem = !FileSystemIsMounted();
        if (startedFileSystem)
            FileSystem::Start();
        ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
        folder = MakeTemporaryFolder(name);
        ASSERT_FALSE(folder.empty());
        ASSERT_EQ(0, chdir(folder.c_str()));
    }
    void End()
    {
        EXPECT_EQ(0, chdir(previous));
        RemoveTemporaryFolder(folder);
        if (startedFileSystem)
            FileSystem::Shutdown();
    }
    bool startedFileSystem = false;
    char previous[4096] = {};
    std::string folder;
};

// Starts the runtime unless one runs already (the player's set-up may have started it).
struct GIRuntimeScratch
{
    void Begin(const char* name)
    {
        hadRuntime = EnlightenRuntimeManager::IsAvailable();
        if (!hadRuntime)
            EnlightenRuntimeManager::InitializeClass();
        folder.Begin(name);
    }
    void End()
    {
        GISceneManager::Get().Clear();
        if (!hadRuntime)
            EnlightenRuntimeManager::CleanupClass();
        folder.End();
    }
    bool hadRuntime = false;
    GIScratchFolder folder;
};
