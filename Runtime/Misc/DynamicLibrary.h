#pragma once

#include <string>

// A cache of dynamically loaded libraries: each path is opened at most once and later requests
// return the cached handle. Libraries are loaded only by absolute path without ".." components,
// never by a bare name searched along the library path. Main thread only; the cache takes no lock.

// path followed by the platform's shared-library suffix.
std::string GetPathWithPlatformSpecificDllExtension(const std::string& path);

// The cached handle, else the newly opened library (cached); null when it cannot be opened (not
// cached: the next request tries again). Paths that are not absolute or contain ".." are
// refused with an error.
void* LoadDynamicLibrary(const std::string& path);
// The symbol's address; null (and an error logged with the loader's message) when missing.
void* LookupSymbol(void* handle, const std::string& name);
// Load (or take from the cache), then look up; null when either step fails.
void* LoadAndLookupSymbol(const std::string& path, const std::string& name);
// The variable arguments are pairs (const char* name, void** out), ended by a null name. Each
// symbol in turn is stored through its pointer; the first null result returns false and leaves
// the later pairs untouched.
bool LoadAndLookupSymbols(const char* path, ...);

// Closes and forgets the library that has this handle; nothing when the cache does not hold it.
void UnloadDynamicLibrary(void* handle);
// Closes the library cached for path and forgets it.
void UnloadDynamicLibrary(const std::string& path);

// Create and free the cache; registered with the runtime initialisation at order 0.
void InitializeDynamicLibraries();
void CleanupDynamicLibraries();
