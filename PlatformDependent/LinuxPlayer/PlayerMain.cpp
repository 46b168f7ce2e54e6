#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    std::string overview;
    PrintShortMemoryStats(overview);
    printf_console("%s", overview.c_str());
    return 0;
}
