#pragma once

// The liveness walk: the managed objects of a filter class (and its subclasses) reachable from the
// static fields of the classes the runtime has set up, or from given roots, delivered to a callback in
// batches. Built on the stock embedding interface: static and instance fields are read through
// their offsets, a visited set ends cycles and repeats, an explicit stack replaces recursion.
// Safe under the non-moving collector: objects found stay where they are, and everything walked
// is reachable from a root for the walk's duration (main thread; scripts do not run meanwhile).

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

typedef void (*MonoLivenessCallback)(MonoObject** objects, int count, void* userData);
struct MonoLivenessState;

// Has the runtime report each vtable it makes, so that a statics walk visits only classes with static
// storage. Called before the root domain exists; called later, the first walk also looks through
// every type the loaded assemblies define.
void mono_orvex_liveness_install();

// maxCount bounds one delivery batch (at least 1). Each walk delivers all it found before it returns.
MonoLivenessState* mono_orvex_liveness_calculation_begin(MonoClass* filter, int maxCount,
                                                         MonoLivenessCallback callback, void* userData);
void mono_orvex_liveness_calculation_from_root(MonoObject* root, MonoLivenessState* state);
void mono_orvex_liveness_calculation_from_statics(MonoLivenessState* state);
// Delivers what is still pending and frees the state.
void mono_orvex_liveness_calculation_end(MonoLivenessState* state);
