/*
 * Moves text between the scripts' copy buffer and the system clipboard through one pasteboard
 * handle that GetPasteboard makes on demand. Reading synchronises with the clipboard and takes the
 * first plain-text flavour whose data can be fetched; writing clears the contents and stores a
 * single item. InstallSystemCopyBufferHooks makes both reachable from scripts.
 */
#include "PlatformDependent/Common/CopyPaste.h"

#include "PlatformDependent/Linux/CFString/CFString.h"
#include "PlatformDependent/Linux/Pasteboard/Pasteboard.h"
#include "Runtime/Scripting/SystemCopyBufferHooks.h"

#include <cstring>
#include <vector>

static PasteboardRef sPasteboard = nullptr;

OpaquePasteboardRef* GetPasteboard()
{
    if (!sPasteboard)
        PasteboardCreate(kPasteboardClipboard, &sPasteboard);
    return sPasteboard;
}

// Decoded as UTF-8 and written back, so only well-formed text comes through.
static bool DecodeUTF8(const std::string& data, std::string* text)
{
    CFStringRef string = CFStringCreateWithUTF8(data.data(), data.size());
    if (!string)
        return false;
    // One byte beyond the maximum size leaves room for the terminating zero that the assignment
    // below relies on.
    std::vector<char> buffer(CFStringGetMaximumUTF8Size(string) + 1, '\0');
    const bool converted = CFStringGetUTF8(string, buffer.data(), buffer.size());
    CFStringRelease(string);
    if (!converted)
        return false;
    *text = buffer.data(); // up to the first zero byte
    return true;
}

std::string GetCopyBuffer()
{
    PasteboardRef pasteboard = GetPasteboard();
    PasteboardSynchronize(pasteboard);
    unsigned long count = 0;
    PasteboardGetItemCount(pasteboard, &count);
    // Item indexes start at 1.
    for (unsigned long index = 1; index <= count; ++index)
    {
        PasteboardItemID item = 0;
        std::vector<std::string> flavors;
        if (PasteboardGetItemIdentifier(pasteboard, index, &item) != noErr ||
            PasteboardCopyItemFlavors(pasteboard, item, &flavors) != noErr)
            continue;
        for (const std::string& flavor : flavors)
        {
            if (!UTTypeConformsTo(flavor, kUTTypeUTF8PlainText))
                continue;
            std::string data;
            if (PasteboardCopyItemFlavorData(pasteboard, item, flavor, &data) != noErr)
                continue;
            // The first flavour fetched settles the result: if it fails to decode, the answer is
            // empty and no later flavour or item is tried.
            std::string text;
            return DecodeUTF8(data, &text) ? text : std::string();
        }
    }
    return std::string();
}

void SetCopyBuffer(const std::string& text)
{
    PasteboardRef pasteboard = GetPasteboard();
    PasteboardClear(pasteboard);
    PasteboardSynchronize(pasteboard);
    // Going through c_str() cuts at the first zero byte: the five bytes of "ab\0cd" are stored as
    // "ab".
    PasteboardPutItemFlavor(pasteboard, 1, kUTTypeUTF8PlainText,
                            std::string(text.c_str(), strlen(text.c_str())), 0);
}

void InstallSystemCopyBufferHooks()
{
    g_SystemCopyBufferHooks.get = GetCopyBuffer;
    g_SystemCopyBufferHooks.set = SetCopyBuffer;
}
