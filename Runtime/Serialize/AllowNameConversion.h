#pragma once

// Stand-in for the serialization layer's table of allowed field renames: when the type-checked
// reader meets a stored field oldName in an object of typeName, it may read it into newName. The
// serialization layer replaces this table. Main thread, at class initialisation.

void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName);
bool IsAllowedNameConversion(const char* typeName, const char* oldName, const char* newName);
