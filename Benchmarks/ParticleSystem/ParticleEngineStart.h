#pragma once

// The engine start the particle benchmarks run on: the registry with the mesh and particle
// classes (the legacy particles among them), initialised as the player does, and the game
// objects' messages.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

void InstallMeshClass();

namespace benchsupport
{
inline void StartParticleEngine()
{
    BaseObjectManager::StaticInitialize();
    InstallMeshClass();
    InstallParticleSystemClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
}
} // namespace benchsupport
