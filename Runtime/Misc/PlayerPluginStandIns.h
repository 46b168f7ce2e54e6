#pragma once

// Stand-ins for the player runtime's native plug-in services that the scripting host uses: the
// folder of native libraries scripts import, and the plug-in look-up the runtime asks for a
// library by the name a script imports. When the player runtime lands, this file goes.

#include <string>

// The application bundle joined with "Contents/Frameworks/MonoEmbedRuntime/osx".
std::string GetApplicationNativeLibsPath();

// The path for the runtime to open: the plug-in found for the name, else the name itself. A found
// plug-in is opened once and its optional entry points looked up; names with ".." find nothing.
// The result stays valid for the life of the process.
const char* FindAndLoadOrvexPlugin(const char* name);

// Loads the build settings' preloaded plug-ins; empty until the plug-in loader lands.
void PluginsInitializePreloadedPlugins();
