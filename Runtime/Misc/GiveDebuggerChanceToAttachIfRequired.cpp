#include "Runtime/Misc/GiveDebuggerChanceToAttachIfRequired.h"

void GiveDebuggerChanceToAttachIfRequired() {}
