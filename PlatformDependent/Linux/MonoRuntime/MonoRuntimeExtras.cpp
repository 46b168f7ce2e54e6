/*
 * Adapts host calls to the stock embedding interface, keeping what that interface cannot hold in
 * process-wide variables. Some settings are only stored and read back; the command line is copied
 * first and reaches the runtime in a second, separate call. Library look-ups run from the
 * runtime's fall-back through PluginOpen to the host's callback and then to dlopen. A signature
 * failure is remembered per thread until it is turned into an exception. Class user data sits in a
 * table of its own under a reader/writer lock.
 */
#include "PlatformDependent/Linux/MonoRuntime/MonoRuntimeExtras.h"

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>
#include <mono/utils/mono-dl-fallback.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Exported by the runtime without a public declaration.
extern "C" void* mono_method_get_context(MonoMethod* method);
extern "C" void* mono_method_get_generic_container(MonoMethod* method);
extern "C" uint32_t mono_metadata_get_generic_param_row(MonoImage* image, uint32_t token, uint32_t* owner);

namespace
{
// ECMA-335 type attribute flags.
const uint32_t kTypeAttributeInterface = 0x20;
const uint32_t kTypeAttributeAbstract = 0x80;

std::string s_EmbeddingHostName;
bool s_SocketSecurityEnabled = true;
int s_SecurityMode = 0;
int s_VerifierMode = 0;
int s_UnhandledExceptionPolicy = 0;
std::vector<std::string> s_CommandLine; // main thread, start-up only

MonoFindPluginCallback s_FindPlugin = nullptr;

std::shared_mutex s_UserDataLock; // guards s_UserData; written while class tables are rebuilt
std::unordered_map<MonoClass*, uintptr_t> s_UserData;

struct LoaderErrorState
{
    // Null means that no failure is pending.
    MonoMethod* method;
};
// One record per thread, so a failure is reported only on the thread that met it and needs no
// lock.
thread_local LoaderErrorState t_LastLoaderError = {nullptr};

// The plug-in look-up's path for a library the runtime could not open by itself.
void* PluginOpen(const char* name, int flags, char** error, void* userData)
{
    if (s_FindPlugin == nullptr || name == nullptr)
        return nullptr;
    const char* path = s_FindPlugin(name);
    // An answer equal to the requested name counts as no answer, since the runtime has already
    // failed to open that name. "foo" mapped to "/plugins/libfoo.so" goes on to dlopen; "foo"
    // mapped to "foo" returns null.
    if (path == nullptr || *path == 0 || std::string(path) == name)
        return nullptr;
    // RTLD_NOW resolves every function at once, so a library with a missing symbol fails here and
    // not in the middle of a later call.
    return dlopen(path, RTLD_NOW);
}
void* PluginSymbol(void* handle, const char* name, char** error, void* userData)
{
    return dlsym(handle, name);
}
void* PluginClose(void* handle, void* userData)
{
    dlclose(handle);
    return nullptr;
}
} // namespace

void mono_orvex_set_embeddinghostname(const char* name)
{
    s_EmbeddingHostName = name ? name : "";
}
const char* mono_orvex_get_embeddinghostname()
{
    // The pointer refers to the stored string and holds only until the name is set again.
    return s_EmbeddingHostName.c_str();
}
void mono_orvex_socket_security_enabled_set(bool enabled)
{
    s_SocketSecurityEnabled = enabled;
}
bool mono_orvex_socket_security_enabled_get()
{
    return s_SocketSecurityEnabled;
}
void mono_security_set_mode(int mode)
{
    s_SecurityMode = mode;
}
void mono_verifier_set_mode(int mode)
{
    s_VerifierMode = mode;
}

void mono_set_commandline_arguments(int argc, const char* argv[], const char* basename)
{
    // The strings are copied, so the caller's array may go away afterwards. A null entry becomes
    // an empty string, which keeps the later arguments at their positions.
    s_CommandLine.clear();
    for (int i = 0; i < argc; ++i)
        s_CommandLine.push_back(argv[i] ? argv[i] : "");
}
void mono_apply_commandline_arguments()
{
    // The pointers lead into the strings of s_CommandLine, which must not change during the call.
    // The closing null is not counted: two arguments make three pointers and a count of 2.
    std::vector<char*> argv;
    for (std::string& argument : s_CommandLine)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    mono_runtime_set_main_args((int)s_CommandLine.size(), argv.data());
}

void mono_runtime_unhandled_exception_policy_set(int policy)
{
    s_UnhandledExceptionPolicy = policy;
}

int mono_backtrace_from_context(void* context, void* buffer[], int count)
{
    return backtrace(buffer, count);
}

void mono_thread_pool_cleanup() {}
void mono_thread_suspend_all_other_threads() {}
void mono_threads_set_shutting_down() {}

void mono_set_find_plugin_callback(MonoFindPluginCallback callback)
{
    // Replacing one callback by another needs no new registration, because PluginOpen reads
    // s_FindPlugin on each call. Setting null makes PluginOpen decline.
    const bool first = s_FindPlugin == nullptr;
    s_FindPlugin = callback;
    if (first && callback != nullptr)
        mono_dl_fallback_register(PluginOpen, PluginSymbol, PluginClose, nullptr);
}

void mono_class_set_userdata(MonoClass* klass, uintptr_t data)
{
    std::unique_lock<std::shared_mutex> lock(s_UserDataLock);
    // Zero removes the entry, so a class set to 0 and one never set read the same.
    if (data == 0)
        s_UserData.erase(klass);
    else
        s_UserData[klass] = data;
}
uintptr_t mono_class_get_userdata(MonoClass* klass)
{
    std::shared_lock<std::shared_mutex> lock(s_UserDataLock);
    auto found = s_UserData.find(klass);
    return found == s_UserData.end() ? 0 : found->second;
}
int mono_class_get_userdata_offset()
{
    return -1;
}

MonoAssemblyName* mono_assembly_name_parse(const char* name)
{
    return name ? mono_assembly_name_new(name) : nullptr;
}
void mono_orvex_assembly_name_release(MonoAssemblyName* name)
{
    if (name != nullptr)
    {
        mono_assembly_name_free(name); // the fields; the record itself follows
        mono_free(name);
    }
}

MonoLoaderError* mono_loader_get_last_error()
{
    // Reading does not clear the record; mono_loader_error_prepare_exception does.
    return t_LastLoaderError.method ? reinterpret_cast<MonoLoaderError*>(&t_LastLoaderError) : nullptr;
}
MonoException* mono_loader_error_prepare_exception(MonoLoaderError* error)
{
    LoaderErrorState* state = reinterpret_cast<LoaderErrorState*>(error);
    MonoClass* klass = state && state->method ? mono_method_get_class(state->method) : nullptr;
    std::string className =
        klass ? std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass)
              : std::string();
    const char* image = klass ? mono_image_get_name(mono_class_get_image(klass)) : "";
    // Cleared only after the class and image names were taken from the method, so one failure is
    // reported once. A null error still gives an exception, with empty names.
    if (state)
        state->method = nullptr;
    MonoString* name = mono_string_new(mono_domain_get(), className.c_str());
    return mono_get_exception_type_load(name, const_cast<char*>(image));
}
void* mono_orvex_method_signature(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    // A later success leaves an earlier failure in the record.
    if (signature == nullptr)
        t_LastLoaderError.method = method;
    return signature;
}

bool mono_orvex_class_is_abstract(MonoClass* klass)
{
    // Metadata marks interfaces as abstract too, so they also answer true here.
    return (mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0;
}
bool mono_orvex_class_is_generic_definition(MonoClass* klass)
{
    // Instances are ruled out first, as only the definition may answer true. After that, owning a
    // row in the generic parameter table decides: List<> has one, String has none.
    if (mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST)
        return false;
    uint32_t owner = 0;
    return mono_metadata_get_generic_param_row(mono_class_get_image(klass), mono_class_get_type_token(klass),
                                               &owner) != 0;
}

bool mono_orvex_class_is_interface(MonoClass* klass)
{
    return (mono_class_get_flags(klass) & kTypeAttributeInterface) != 0;
}
bool orvex_mono_method_is_inflated(MonoMethod* method)
{
    return mono_method_get_context(method) != nullptr;
}
bool orvex_mono_method_is_generic(MonoMethod* method)
{
    return mono_method_get_generic_container(method) != nullptr;
}
