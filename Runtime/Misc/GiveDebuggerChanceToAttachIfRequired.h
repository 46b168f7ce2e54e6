#pragma once

// Lets a debugger attach before start-up goes on; nothing until the developer aids exist.
void GiveDebuggerChanceToAttachIfRequired();
