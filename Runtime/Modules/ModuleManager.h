#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"

// Passed to every class-registration function; carries nothing in the player.
struct ClassRegistrationContext
{
};

// Does nothing in the player: class IDs are checked by the class registry itself.
void ValidateRegisteredClassID(ClassRegistrationContext& context, int classID, const char* className);

// The registry of the optional modules (UI, physics, audio, ...). Each module's RegisterModule_
// function stores its four functions at the first free slot of the first four arrays, so every
// array runs its functions in module order. Arrays of 16 slots; a full array drops further
// registrations silently. Main thread only.
class ModuleManager
{
  public:
    typedef void (*ClassRegistrationFunc)(ClassRegistrationContext& context);
    typedef void (*InitCallback)(ModuleManager& manager);

    // Zero-filled; the single instance is reached through Get().
    constexpr ModuleManager()
        : m_Loaded(false)
    {
    }

    // The instance, alive from constant initialisation on and never freed.
    static ModuleManager& Get();

    // Once only, later calls return at once: registers the statically linked modules, runs any
    // runtime initialisation not yet run, then the extra initialisation callbacks in slot order.
    // Every caller of the module arrays calls it first.
    void Load();
    bool IsLoaded() const { return m_Loaded; }

    // Stores the callback at the first free of 16 slots, run by Load; dropped when all are taken.
    void AddInitCallback(InitCallback callback);

    // A module's RegisterModule_: its four functions at the first free slots, once however often
    // asked (the manager may have loaded before a higher library filled the module's slot).
    void RegisterModuleOnce(ClassRegistrationFunc registerClasses, void (*registerICalls)(),
                            void (*initialize)(), void (*cleanup)());

    CallbackArray m_ModuleInitialize;                                 // engine start, after the classes
    CallbackArrayBase<ClassRegistrationFunc> m_ModuleRegisterClasses; // RegisterAllClasses
    CallbackArray m_ModuleRegisterICalls;                             // RegisterAllInternalCalls
    CallbackArray m_ModuleCleanup;                                    // engine clean-up
    CallbackArrayBase<InitCallback> m_InitCallbacks;                  // Load

  private:
    bool m_Loaded;
};
