#pragma once

// Our stand-in for the clipboard part of the Pasteboard Manager, over the X CLIPBOARD selection.
// The clipboard holds at most one item (identifier 1): the selection's owner. Its flavours are
// the owner's targets, "public.utf8-plain-text" standing for UTF8_STRING and other targets
// named by their atom. Without an X display the clipboard is private to the process.

#include "PlatformDependent/Linux/Carbon/OSStatus.h"

#include <string>
#include <vector>

struct OpaquePasteboardRef;
typedef OpaquePasteboardRef* PasteboardRef;
typedef unsigned long PasteboardItemID;

enum
{
    badPasteboardIndexErr = -25017,
    badPasteboardItemErr = -25018,
    badPasteboardFlavorErr = -25019,
    noPasteboardPromiseKeeperErr = -25136,
};

extern const char* const kPasteboardClipboard;
extern const char* const kUTTypeUTF8PlainText; // "public.utf8-plain-text"

int PasteboardCreate(const char* name, PasteboardRef* outPasteboard);
// Fetches the current owner's flavours (2 s at most; a dead owner gives no items).
int PasteboardSynchronize(PasteboardRef pasteboard);
// Takes the clipboard over with no items.
int PasteboardClear(PasteboardRef pasteboard);
int PasteboardGetItemCount(PasteboardRef pasteboard, unsigned long* outCount);
// Items count from 1.
int PasteboardGetItemIdentifier(PasteboardRef pasteboard, unsigned long index, PasteboardItemID* outItem);
int PasteboardCopyItemFlavors(PasteboardRef pasteboard, PasteboardItemID item,
                              std::vector<std::string>* outFlavors);
// Transfers are bounded: more than 16 MiB, or 2 s without progress, fail.
int PasteboardCopyItemFlavorData(PasteboardRef pasteboard, PasteboardItemID item, const std::string& flavor,
                                 std::string* outData);
// Puts one flavour of an item; the process keeps serving it until another program takes over.
int PasteboardPutItemFlavor(PasteboardRef pasteboard, PasteboardItemID item, const std::string& flavor,
                            const std::string& data, unsigned flags);

// True when flavor is type or a type that conforms to it.
bool UTTypeConformsTo(const std::string& flavor, const std::string& type);
