// Shared main of the test executables: starts the memory manager as the player does.
#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
