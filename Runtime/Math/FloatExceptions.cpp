/*
 * Leaves the floating-point environment as it is, the function being empty.
 */
#include "Runtime/Math/FloatExceptions.h"

void InitFloatExceptions() {}
