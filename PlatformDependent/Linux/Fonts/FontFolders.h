#pragma once

// Where the installed fonts are, in place of the macOS font folders: the folders named by
// ORVEX_FONT_DIRS (separated by ':') when it is set, else /usr/share/fonts,
// /usr/local/share/fonts, $HOME/.local/share/fonts and $HOME/.fonts (the last two only with HOME).

#include <string>
#include <vector>

std::vector<std::string> GetFontFolders();

// The files under each folder in turn, as full paths: a folder's entries in ascending bytewise
// order, a sub-folder's files where it sorts, down to eight folders deep. A folder met a second
// time (through a link, or named twice) adds nothing.
void ListFilesInFontFolders(const std::vector<std::string>& folders, std::vector<std::string>& files);
