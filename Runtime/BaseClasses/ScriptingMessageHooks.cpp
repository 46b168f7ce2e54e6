/*
 * Routes the script component's messages to a pair of replaceable callbacks held in one file-wide
 * copy. The registered functions look the callbacks up on each call, so hooks can be set, changed
 * or cleared after registration without registering again.
 */
#include "Runtime/BaseClasses/ScriptingMessageHooks.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/BaseClasses/GameObject.h"

namespace
{
ScriptingMessageHooks gHooks = {nullptr, nullptr};

void HandleNotifications(void* behaviour, int messageID, MessageData& data)
{
    if (gHooks.handleNotifications)
        gHooks.handleNotifications(behaviour, messageID, data);
}

bool CanHandleNotifications(void* behaviour, int messageID, MessageData& data)
{
    // With no predicate set the answer is false for every message.
    return gHooks.canHandleNotifications ? gHooks.canHandleNotifications(behaviour, messageID, data) : false;
}
} // namespace

void SetScriptingMessageHooks(const ScriptingMessageHooks* hooks)
{
    if (hooks)
        gHooks = *hooks;
    else
        gHooks = ScriptingMessageHooks{nullptr, nullptr};
}

void RegisterScriptComponentMessageHandlers()
{
    Orvex::GameObject::RegisterAllMessagesHandler(kScriptComponentClassID, HandleNotifications,
                                                  CanHandleNotifications);
}
