#pragma once

// With ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER set (any value), prints "You can attach a debugger now
// if you want" and waits until a line (or the end) is read from standard input; otherwise returns
// at once.
void GiveDebuggerChanceToAttachIfRequired();
