#pragma once

// Records the callbacks of every class of the system: the core classes' RegisterClass_ functions
// in the order of the class table, then (after loading the module manager) the modules'
// class-registration functions in module order. Only callbacks are recorded here; the classes
// themselves are registered by Object::InitializeAllClasses. Engine start, main thread.
void RegisterAllClasses();
