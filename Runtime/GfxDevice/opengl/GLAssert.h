#pragma once

// Driver problems turned into engine messages: an explicit check of the pending OpenGL error for
// code that wants one, and the debug-output callback where the driver offers one. No OpenGL
// header here: GL enums are plain integers.

// Logs the pending OpenGL error, if any, as "<prefix>: <text>" (the text alone without a prefix)
// with the caller's file and line. Reads one error per call.
void CheckErrorGL(const char* prefix, const char* file, long line);

// Installs DebugOutputGL when the context lists GL_ARB_debug_output; otherwise does nothing.
void initDebugOutputGL();

// The debug-output callback: prints "GLDebug: <source>: <type>(<severity>) <id>: <message>".
void DebugOutputGL(unsigned source, unsigned type, unsigned id, unsigned severity, int length,
                   const char* message, const void* userParam);
