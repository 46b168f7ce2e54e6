#pragma once

// Whole-word test of name in the current context's extension list (fetched at the last
// capability detection, or on first use).
bool QueryExtensionGL(const char* name);

// The leading version of an OpenGL version string: digits before the first non-digit are the
// major version, one digit after a full stop the minor; 0 for null or a string not starting with
// a digit. Returns major x 10 + minor.
int ParseGLVersion(const char* version, int* major, int* minor);

// True when ORVEX_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS is "yes" in any case.
bool AreGraphicsWorkaroundsDisabledGL();
