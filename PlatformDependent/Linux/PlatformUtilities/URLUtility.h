#pragma once

#include <string>

// Opens a URL with the user's default application (xdg-open, run with an argument vector, never
// through a shell). A text that is not a URL, or that begins with "-", opens nothing.
void OpenURL(const std::string& url);
