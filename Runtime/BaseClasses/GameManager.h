#pragma once

#include "Runtime/BaseClasses/ObjectDefines.h"

// The base of the engine objects that exist once: global managers once per player, level
// managers once per loaded scene. Each sits in a slot of the manager context.
class GameManager : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(GameManager, Object, 9)
    GameManager(MemLabelId label, ObjectCreationMode mode);
    ~GameManager() override;

    // Clears every manager-context slot that holds this manager, so no slot keeps a freed one.
    void MainThreadCleanup() override;

    // Overridden by the network managers; nothing in the base.
    virtual void NetworkOnApplicationQuit();
    virtual void NetworkUpdate();
};

// Managers of the whole player, loaded from its global data file.
class GlobalGameManager : public GameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager, 6)
    GlobalGameManager(MemLabelId label, ObjectCreationMode mode);
    ~GlobalGameManager() override;

    // The class name: a manager's name is its kind.
    const char* GetName() const override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;

    // Only the (empty) Object part.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Managers of one scene, loaded with it.
class LevelGameManager : public GameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager, 3)
    LevelGameManager(MemLabelId label, ObjectCreationMode mode);
    ~LevelGameManager() override;

    const char* GetName() const override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;

    // Whether a build writes this manager into the scene; true in the base.
    virtual bool ShouldWriteForBuild() const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Record RegisterClass as the register callback of classes 9, 6 and 3.
void RegisterClass_GameManager();
void RegisterClass_GlobalGameManager();
void RegisterClass_LevelGameManager();
