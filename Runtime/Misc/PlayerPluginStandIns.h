#pragma once

// Stand-in for the player runtime's folder of native libraries that the scripting host uses.
// When the player start-up provides it, this file goes.

#include <string>

// The application bundle joined with "Contents/Frameworks/MonoEmbedRuntime/osx".
std::string GetApplicationNativeLibsPath();
