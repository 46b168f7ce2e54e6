#pragma once

#include "Runtime/Utilities/Types.h"

#include <string>
#include <vector>

// Stands for the main bundle's executable and the dynamic loader's image list: here the running
// executable (/proc/self/exe) and the objects the loader reports (dl_iterate_phdr). Sizes are
// 64-bit; nothing here logs.

// The running executable's path, or the one SetApplicationExecutablePath named; empty when it
// cannot be read.
std::string GetApplicationExecutablePath();
// The player's engine image is started by a small launcher, which stands for the application
// (its name and folder); the entry names it here before any other thread starts.
void SetApplicationExecutablePath(const std::string& path);
// Byte size of the executable file; -1 when it cannot be examined.
SInt64 GetApplicationExecutableFileSize();
// Byte size of a file; -1 when it cannot be examined.
SInt64 GetFileSize(const std::string& path);
// Paths of every loaded image in load order, leaving out the main executable and the entries
// that are no file path (the main program's nameless one, the kernel's virtual image).
std::vector<std::string> GetLoadedDylibs();
// Sum of the sizes of GetLoadedDylibs; an image that cannot be examined adds 0.
SInt64 GetLoadedDylibFileSize();
