#pragma once

// The engine start the animation benchmarks run on: the registry with the clips' and the
// animation module's classes, initialised as the player does, and the game objects' messages.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"

void InstallAnimationClipClasses();
void InstallAnimationModule();

namespace benchsupport
{
// registerTimeManager, when given, registers the time manager's class with the rest.
inline void StartAnimationEngine(void (*registerTimeManager)() = nullptr)
{
    BaseObjectManager::StaticInitialize();
    if (registerTimeManager != nullptr)
        g_RegisterClassTimeManager = registerTimeManager;
    InstallAnimationClipClasses();
    InstallAnimationModule();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
}
} // namespace benchsupport
