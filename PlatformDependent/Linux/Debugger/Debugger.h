#pragma once

// Stands for the kernel's process-information query the engine uses to learn whether a debugger
// traces it, and for the trap that stops in an attached debugger.

// True when a tracer (debugger) is attached to this process. Asks the kernel on every call.
bool PlatformIsDebuggerPresent();

// Stops in the attached debugger; without one the default action of the trap signal applies.
void PlatformDebuggerBreak();
