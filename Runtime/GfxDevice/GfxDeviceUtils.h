#pragma once

// The anti-aliasing choice and the shader-parameter array test the device code shares.

// The sample count that keeps a screen of that size and those bytes per pixel within the video
// memory budget; 0 for none.
int ChooseSuitableFSAALevel(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                            int depthBytesPerPixel, int samples);

// A parameter is an array when its size is above 1 or its name ends with "[0]" (which
// isArrayName reports when given).
bool IsShaderParameterArray(const char* name, unsigned int nameLength, int arraySize, bool* isArrayName);
