#pragma once

// The status our Carbon-style layers answer: noErr, or a negative code of the call.

#include "Runtime/Utilities/Types.h"

typedef SInt32 OSStatus;
const OSStatus noErr = 0;
