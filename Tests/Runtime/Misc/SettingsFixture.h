/*
 * Provides two test fixtures: one registers the build and player settings classes, and the other
 * also records player messages sent to game objects. The message fixture registers one static
 * handler for four messages on the Transform class. A message sent to an object made here
 * therefore ends up as a line of text in a shared static list, after which an optional hook is
 * called.
 */
#pragma once

// The registry with the build and player settings registered, as the engine start leaves it.
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

class SettingsFixture : public RegisteredClassesTest
{
  protected:
    void RecordExtraClasses() override
    {
        g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
        g_RegisterClassPlayerSettings = RegisterClass_PlayerSettingsCallbacks;
    }
    template <class T> static T* Make() { return static_cast<T*>(ProduceNew(T::GetClassIDStatic())); }
    // A build settings object in slot 10 listing the scenes, woken as after loading.
    BuildSettings* InstallBuildSettings(const std::vector<std::string>& scenes)
    {
        BuildSettings* settings = Make<BuildSettings>();
        settings->levels = scenes;
        // The scene list is filled in before waking, as it would be after loading, and the object
        // enters its slot only once it is awake.
        settings->AwakeFromLoad(kAwakeFromLoadManagersLoaded);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
        return settings;
    }
};

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <string>
#include <utility>

// The settings plus game objects whose transforms record the player's messages they receive.
class PlayerMessagesFixture : public SettingsFixture
{
  protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The list is static and outlives each fixture object, so lines from an earlier test are
        // dropped here.
        s_Messages.clear();
        // The order matters: identifiers first, then the handlers registered under them, and last
        // the step that sets up the registered handlers.
        Orvex::GameObject::InitializeMessageIdentifiers();
        const MessageIdentifier* messages[] = {&kLevelWasLoaded, &kPlayerQuit, &kPlayerPause, &kPlayerFocus};
        for (const MessageIdentifier* message : messages)
            Orvex::GameObject::RegisterMessageHandler(Transform::GetClassIDStatic(), *message, Record,
                                                      message->parameterClassId);
        Orvex::GameObject::InitializeMessageHandlers();
    }
    static void Record(void* receiver, int messageID, MessageData& data)
    {
        const MessageIdentifier* messages[] = {&kLevelWasLoaded, &kPlayerQuit, &kPlayerPause, &kPlayerFocus};
        // Only the ID arrives, so the name is looked up among the four. The line is the name, a
        // space and the value, such as 3, or -1 if the message has no parameter.
        for (const MessageIdentifier* message : messages)
            if (message->messageID == messageID)
                s_Messages.push_back(
                    std::string(message->messageName) + " " +
                    std::to_string(data.type == kMessageParameterNone ? -1 : (int)data.data));
        // Called after the line is added, so the hook already finds the current message in the
        // list.
        if (s_OnMessage)
            s_OnMessage(messageID);
    }
    static Orvex::GameObject& MakeGameObject(const char* name)
    {
        // The Transform component is needed, since the handlers are registered for that class.
        return CreateGameObject(name, "Transform", nullptr);
    }

    static inline std::vector<std::string> s_Messages;
    static inline void (*s_OnMessage)(int messageID) = nullptr;
};
