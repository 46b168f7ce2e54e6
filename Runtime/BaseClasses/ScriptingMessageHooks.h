#pragma once

#include "Runtime/BaseClasses/MessageHandler.h"

// The script component's catch-all message handler and its predicate, supplied by the managed
// scripting host when it starts. Null slots handle nothing.
struct ScriptingMessageHooks
{
    MessagePtr handleNotifications;
    CanHandleMessagePtr canHandleNotifications;
};
// Copies the hooks; null clears them.
void SetScriptingMessageHooks(const ScriptingMessageHooks* hooks);

// Registers the all-messages handler of the script component (class 114), forwarding to the
// hooks; its class initialisation calls it.
void RegisterScriptComponentMessageHandlers();
