#pragma once

// Objects destroyed so far: a holder of raw object pointers revalidates them only when it moved.
#include "Runtime/Utilities/Types.h"

UInt32 GetDestroyedObjectCount();
