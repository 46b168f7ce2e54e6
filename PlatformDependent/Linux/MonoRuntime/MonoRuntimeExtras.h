#pragma once

// Entry points the host calls that the stock managed runtime does not offer, each built from the
// closest behaviour of the stock runtime's public interface. Entry points whose effect the stock
// runtime has no way to express keep what they are told and change nothing; the comment says so.
// Declared with C++ linkage so that they can never bind to a symbol of the runtime itself.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <cstdint>

typedef struct _MonoAssemblyName MonoAssemblyName;

// Exported by the stock runtime without a public declaration.
extern "C" char* mono_pmip(void* ip);
extern "C" void mono_set_defaults(int verboseLevel, uint32_t optimizations);
extern "C" uint32_t mono_parse_default_optimizations(const char* options);

// Recorded only: the stock runtime reports no embedding host.
void mono_orvex_set_embeddinghostname(const char* name);
const char* mono_orvex_get_embeddinghostname();
// Recorded only: the stock runtime has no socket security policy.
void mono_orvex_socket_security_enabled_set(bool enabled);
bool mono_orvex_socket_security_enabled_get();
// Recorded only: the stock runtime dropped its security and verifier modes (0 is "none" in both).
void mono_security_set_mode(int mode);
void mono_verifier_set_mode(int mode);

// What the managed side sees as the command line (Environment.GetCommandLineArgs); applied to the
// runtime when the root domain exists.
void mono_set_commandline_arguments(int argc, const char* argv[], const char* basename);
void mono_apply_commandline_arguments();

// Recorded only: the stock runtime keeps its own policy for exceptions no handler catches.
void mono_runtime_unhandled_exception_policy_set(int policy);

// Return addresses of the calling thread's stack, at most count; the machine context is not
// walked (the stock runtime offers no context walker), so the frames of the signal handler lead.
int mono_backtrace_from_context(void* context, void* buffer[], int count);

// No-ops: the stock runtime stops its thread pool and its threads inside mono_jit_cleanup.
void mono_thread_pool_cleanup();
void mono_thread_suspend_all_other_threads();
void mono_threads_set_shutting_down();

// Library name as a script imports it -> the path to open, through the runtime's native-library
// fall-back (the stock runtime has no plug-in hook of its own).
typedef const char* (*MonoFindPluginCallback)(const char* name);
void mono_set_find_plugin_callback(MonoFindPluginCallback callback);

// One pointer-sized word of engine data per managed class, kept beside the runtime (the stock
// class record has no room for it). Readable from any thread.
void mono_class_set_userdata(MonoClass* klass, uintptr_t data);
uintptr_t mono_class_get_userdata(MonoClass* klass);
// -1: the word has no fixed place inside the class record; read it with mono_class_get_userdata.
int mono_class_get_userdata_offset();

// "Name, Version=..., Culture=..., PublicKeyToken=..." into a new name, released with
// mono_orvex_assembly_name_release; null when it does not parse.
MonoAssemblyName* mono_assembly_name_parse(const char* name);
void mono_orvex_assembly_name_release(MonoAssemblyName* name);

// The last method whose signature could not be built on this thread, and the exception that
// reports it (a TypeLoadException naming the method's class).
struct MonoLoaderError;
MonoLoaderError* mono_loader_get_last_error();
MonoException* mono_loader_error_prepare_exception(MonoLoaderError* error);
// The method's signature, noting the failure for mono_loader_get_last_error; null on failure.
void* mono_orvex_method_signature(MonoMethod* method);

bool mono_orvex_class_is_abstract(MonoClass* klass);
// A generic type definition (not one of its instances).
bool mono_orvex_class_is_generic_definition(MonoClass* klass);
bool mono_orvex_class_is_interface(MonoClass* klass);
bool orvex_mono_method_is_inflated(MonoMethod* method);
bool orvex_mono_method_is_generic(MonoMethod* method);
