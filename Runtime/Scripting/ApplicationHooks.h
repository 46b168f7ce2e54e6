#pragma once

// The player runtime's answers to the scripts' application calls. The bindings sit in the
// scripting host, below the player runtime, which fills these at engine start; null ignores a call.
struct ApplicationHooks
{
    // Queues a load of the level for the next frame; false (with the error logged) when it cannot.
    bool (*loadLevel)(int index);
    // Keeps the object across level loads.
    void (*dontDestroyOnLoad)(int instanceID);
    int (*loadedLevel)();
    // Queues a screenshot of the end of this frame into the file.
    void (*captureScreenshot)(const char* fileName, int superSize);
};
inline ApplicationHooks g_ApplicationHooks = {};
