#pragma once

#include <string>

// Stands for the system's "open" command: hands a file to the user's preferred application through
// "xdg-open". The path is passed as one argument of the program's argument vector, never through a
// shell, so no character in it is interpreted. True when the program was started; it is not waited
// for beyond its exit, which is reaped.
bool OpenWithPreferredApplication(const std::string& path);
