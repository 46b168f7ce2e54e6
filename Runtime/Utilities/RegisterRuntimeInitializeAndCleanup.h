#pragma once

// Start-up and clean-up of process-wide state that cannot be built by static constructors
// because the memory manager and the file system are not up yet. Declare a static registrar
// next to the code it serves:
//
//     static RegisterRuntimeInitializeAndCleanup s_Register(InitializeFoo, CleanupFoo, 0);
//
// RuntimeInitialize runs the initialise functions by ascending order (0 before 1); RuntimeCleanup
// runs the clean-up functions in exact reverse. Registration happens during static
// initialisation and both runs on the main thread, so the table takes no lock.
class RegisterRuntimeInitializeAndCleanup
{
  public:
    typedef void (*CallbackFunction)();

    // Appends one entry. The table holds 100; the 101st registration ends the process with exit
    // status -1, stopping in an attached debugger first.
    RegisterRuntimeInitializeAndCleanup(CallbackFunction initialise, CallbackFunction cleanup, int order = 0);

    // Sorts the table by order and runs every initialise function that has not run yet. Entries
    // added while it runs are run in the same pass, unsorted, at the end.
    static void ExecuteInitializations();
    // Runs every clean-up function, last entry first. Neither consults nor clears the flags.
    static void ExecuteCleanup();
};

enum
{
    kMaxRuntimeInitializeCallbacks = 100
};

struct OrderedCallback
{
    int order;                                                        // lower runs earlier
    RegisterRuntimeInitializeAndCleanup::CallbackFunction initialise; // may be null
    RegisterRuntimeInitializeAndCleanup::CallbackFunction cleanup;    // may be null
    bool initialised;                                                 // set once initialise has run

    bool operator<(const OrderedCallback& other) const { return order < other.order; }
};

// The registry's table, in use up to gNumRegisteredCallbacks. Main thread only.
extern OrderedCallback gCallbacks[kMaxRuntimeInitializeCallbacks];
extern int gNumRegisteredCallbacks;
