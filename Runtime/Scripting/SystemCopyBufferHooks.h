#pragma once

// The system copy buffer the GUI's text fields copy to and paste from. The bindings sit in the
// scripting host, below the platform library that reaches the clipboard; the platform fills these
// at start-up. Null: the buffer reads "" and writes are dropped.

#include <string>

struct SystemCopyBufferHooks
{
    std::string (*get)();
    void (*set)(const std::string& text);
};
inline SystemCopyBufferHooks g_SystemCopyBufferHooks = {};
