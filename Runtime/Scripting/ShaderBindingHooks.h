#pragma once

// The shader system's answers to the scripts' shader calls. The bindings sit in the scripting
// host, below the shader system, which fills these at engine start; null answers "nothing".
struct ShaderBindingHooks
{
    // The instance ID of the shader registered under the name, or 0.
    int (*find)(const char* name);
    bool (*isSupported)(int instanceID);
    void (*warmupAllShaders)();
};
inline ShaderBindingHooks g_ShaderBindingHooks = {};
