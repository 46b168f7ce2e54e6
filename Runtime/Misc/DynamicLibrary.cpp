/*
 * Opens shared libraries through the system loader and remembers each handle under the path it was
 * asked for. LoadDynamicLibrary looks in the map first, then checks the path and opens it; the
 * lookup functions build on that handle. Each map entry stands for one dlopen, which the unload
 * functions balance with one dlclose before they erase the entry.
 */
#include "Runtime/Misc/DynamicLibrary.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

#include <cstdarg>
#include <dlfcn.h>
#include <map>

namespace
{
typedef std::map<std::string, void*> LibraryMap; // path, compared byte-wise -> loader handle

LibraryMap* s_Libraries = nullptr;

RegisterRuntimeInitializeAndCleanup s_DynamicLibraryRegistrar(InitializeDynamicLibraries,
                                                              CleanupDynamicLibraries, 0);

// A bare name would be searched along the library path and a ".." could leave the folder the
// caller meant, so either could load code from somewhere unexpected.
bool IsLoadablePath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    size_t start = 0;
    // Compares whole components, so "/a/..b.so" passes. "/a/../b" gives an empty component, then
    // "a", then "..", and is refused. The last component sets start to size + 1, which ends the
    // loop.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

const char* LoaderError()
{
    const char* error = dlerror();
    return error ? error : "unknown error";
}
} // namespace

std::string GetPathWithPlatformSpecificDllExtension(const std::string& path)
{
    return path + ".so";
}

void* LoadDynamicLibrary(const std::string& path)
{
    if (s_Libraries == nullptr)
        InitializeDynamicLibraries();

    // The lookup can come before the path check because a refused path never enters the map. Keys
    // are plain text: "/a//b.so" and "/a/b.so" are two entries, each with its own dlopen.
    LibraryMap::iterator found = s_Libraries->find(path);
    if (found != s_Libraries->end())
        return found->second;

    if (!IsLoadablePath(path))
    {
        ErrorString(Format("Refusing to load dynamic library %s: only absolute paths without '..' are loaded",
                           path.c_str()));
        return nullptr;
    }
    // RTLD_NOW resolves undefined functions at once, so a library with a missing dependency fails
    // here and not at a later call. A failed open returns null without a log entry.
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle != nullptr)
        (*s_Libraries)[path] = handle;
    return handle;
}

void* LookupSymbol(void* handle, const std::string& name)
{
    // A null handle would make the loader search every library in the process.
    if (handle == nullptr)
    {
        ErrorString(Format("Could not load symbol %s : %s\n", name.c_str(), "invalid library handle"));
        return nullptr;
    }
    dlerror(); // clear an earlier error so the message below is this lookup's
    void* symbol = dlsym(handle, name.c_str());
    if (symbol == nullptr)
        ErrorString(Format("Could not load symbol %s : %s\n", name.c_str(), LoaderError()));
    return symbol;
}

void* LoadAndLookupSymbol(const std::string& path, const std::string& name)
{
    void* handle = LoadDynamicLibrary(path);
    if (handle == nullptr)
        return nullptr;
    return LookupSymbol(handle, name);
}

bool LoadAndLookupSymbols(const char* path, ...)
{
    va_list args;
    va_start(args, path);
    bool result = true;
    // The list must end with a null pointer of pointer size; a plain integer 0 may be narrower
    // than what va_arg reads.
    while (const char* name = va_arg(args, const char*))
    {
        void** out = va_arg(args, void**);
        *out = LoadAndLookupSymbol(path, name);
        // The failing pair's pointer has been set to null by now, while earlier pairs keep their
        // addresses and the library stays loaded.
        if (*out == nullptr)
        {
            result = false;
            break;
        }
    }
    va_end(args);
    return result;
}

void UnloadDynamicLibrary(void* handle)
{
    if (s_Libraries == nullptr)
        return;
    for (LibraryMap::iterator it = s_Libraries->begin(); it != s_Libraries->end(); ++it)
    {
        if (it->second == handle)
        {
            dlclose(handle);
            s_Libraries->erase(it);
            // Returns at once, as the erased iterator can't be advanced. Another path with the
            // same handle keeps its entry and its own open count.
            return;
        }
    }
}

void UnloadDynamicLibrary(const std::string& path)
{
    if (s_Libraries == nullptr)
        return;
    LibraryMap::iterator found = s_Libraries->find(path);
    if (found == s_Libraries->end())
        return;
    if (found->second != nullptr)
        dlclose(found->second);
    s_Libraries->erase(found);
}

void InitializeDynamicLibraries()
{
    if (s_Libraries == nullptr)
        s_Libraries = ORVEX_NEW(LibraryMap, kMemManager)();
}

void CleanupDynamicLibraries()
{
    // Frees the map alone; the libraries listed in it are not closed.
    ORVEX_DELETE(s_Libraries, kMemManager);
}
