/*
 * Provides the common base of the manager classes and its global and level variants. The base
 * takes care that a manager being cleaned up disappears from the manager context, while the two
 * variants supply a name and the serialization entry points. Neither variant adds serialized
 * fields of its own; their transfers go straight to Object.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

GameManager::GameManager(MemLabelId label, ObjectCreationMode mode)
    : Object(label, mode)
{
}

GameManager::~GameManager() {}

void GameManager::MainThreadCleanup()
{
    // A manager may sit in no slot or, in principle, in several.
    ManagerContext& context = GetManagerContext();
    // Runs over all slots without stopping at the first match: a manager held in slots 2 and 5
    // must be cleared from both, or the context would keep a pointer to an object that is going
    // away. A manager in no slot changes nothing.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        if (context.m_Managers[slot] == this)
            context.m_Managers[slot] = nullptr;
    }
    // The base cleanup comes last, after the context has let go of this manager.
    Super::MainThreadCleanup();
}

// Empty defaults: a manager without network work needs no code for these.
void GameManager::NetworkOnApplicationQuit() {}
void GameManager::NetworkUpdate() {}

GlobalGameManager::GlobalGameManager(MemLabelId label, ObjectCreationMode mode)
    : GameManager(label, mode)
{
}

GlobalGameManager::~GlobalGameManager() {}

// The class name serves as the name, so two managers of the same class cannot be told apart by it.
const char* GlobalGameManager::GetName() const
{
    return GetClassName().c_str();
}

// The template body is visible only in this source file, so its instantiations have to come from
// here, through the redirects below.
template <class TransferFunction> void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Object::Transfer(transfer);
}

LevelGameManager::LevelGameManager(MemLabelId label, ObjectCreationMode mode)
    : GameManager(label, mode)
{
}

LevelGameManager::~LevelGameManager() {}

const char* LevelGameManager::GetName() const
{
    return GetClassName().c_str();
}

// Answers yes without looking at any state.
bool LevelGameManager::ShouldWriteForBuild() const
{
    return true;
}

template <class TransferFunction> void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Object::Transfer(transfer);
}

// Virtual functions cannot be templates, so each pair of class and transfer type needs its own
// override, all with the same body.
#define ORVEX_MANAGER_REDIRECT(ClassName, TransferType)                                                      \
    void ClassName::VirtualRedirectTransfer(TransferType& transfer)                                          \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
// Five transfer types for each of the two variants. Supporting another type takes a line here as
// well as a declaration in the class.
ORVEX_MANAGER_REDIRECT(GlobalGameManager, StreamedBinaryWrite<false>)
ORVEX_MANAGER_REDIRECT(GlobalGameManager, StreamedBinaryRead<false>)
ORVEX_MANAGER_REDIRECT(GlobalGameManager, StreamedBinaryRead<true>)
ORVEX_MANAGER_REDIRECT(GlobalGameManager, SafeBinaryRead)
ORVEX_MANAGER_REDIRECT(GlobalGameManager, ProxyTransfer)
ORVEX_MANAGER_REDIRECT(LevelGameManager, StreamedBinaryWrite<false>)
ORVEX_MANAGER_REDIRECT(LevelGameManager, StreamedBinaryRead<false>)
ORVEX_MANAGER_REDIRECT(LevelGameManager, StreamedBinaryRead<true>)
ORVEX_MANAGER_REDIRECT(LevelGameManager, SafeBinaryRead)
ORVEX_MANAGER_REDIRECT(LevelGameManager, ProxyTransfer)
#undef ORVEX_MANAGER_REDIRECT

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(GameManager, "GameManager")
ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(GlobalGameManager, "GlobalGameManager")
ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(LevelGameManager, "LevelGameManager")

void RegisterClass_GameManager()
{
    // Passes RegisterClass as a pointer and does not call it here; the other three callbacks stay
    // null.
    RegisterInitializeClassCallback(GameManager::GetClassIDStatic(), GameManager::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

void RegisterClass_GlobalGameManager()
{
    RegisterInitializeClassCallback(GlobalGameManager::GetClassIDStatic(), GlobalGameManager::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

void RegisterClass_LevelGameManager()
{
    RegisterInitializeClassCallback(LevelGameManager::GetClassIDStatic(), LevelGameManager::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
