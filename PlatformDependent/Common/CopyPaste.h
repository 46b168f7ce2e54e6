#pragma once

// The system copy buffer of the immediate-mode GUI's text fields: the user's clipboard, as UTF-8.

#include <string>

struct OpaquePasteboardRef;

// The process's clipboard handle, made on first use and kept for the life of the process.
OpaquePasteboardRef* GetPasteboard();
// The clipboard's text up to its first zero byte; empty without text or with text that is not
// UTF-8.
std::string GetCopyBuffer();
// Replaces the clipboard's contents with text up to its first zero byte.
void SetCopyBuffer(const std::string& text);
// Gives the scripts' copy-buffer property these two; at start-up.
void InstallSystemCopyBufferHooks();
