#pragma once

#include "Runtime/Utilities/Types.h"

// Stands for the system's UUID creation (Core Foundation's new-UUID call and its byte view):
// a new random (version 4) UUID as 16 bytes, from the kernel's random source.

// False only when the kernel's random source cannot be read; `bytes` is then all zero.
bool PlatformCreateUUID(UInt8 (&bytes)[16]);
