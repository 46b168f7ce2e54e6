#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
// Constant-initialised: listeners may register from static constructors of any file.
GlobalCallbacks s_GlobalCallbacks;
} // namespace

GlobalCallbacks& GlobalCallbacks::Get()
{
    return s_GlobalCallbacks;
}
