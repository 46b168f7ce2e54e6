#pragma once

class ICallString;

// The interned shader property name of a script string: its index, or -1 for a null string.
// Names of at most 255 ASCII characters are converted on the stack; others go through a UTF-8
// copy. Both give the same index for the same text. Main thread.
int ScriptingStringToProperty(ICallString& s);
