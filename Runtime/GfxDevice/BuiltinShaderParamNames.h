#pragma once

// The names of the built-in shader parameters and their look-ups. The shader system interns
// property names through these (built-in names are tagged by kind in the two top bits of the
// index), so this part sits below the device library. The look-up is built on the main thread
// before first use and only read afterwards.

enum
{
    kShaderInstanceMatNameCount = 6,
    kShaderMatNameCount = 16,
    kShaderVecNameCount = 153,
    kShaderTexEnvNameCount = 24,
};

// Tags of an interned built-in property name, in the index's two top bits.
enum : unsigned
{
    kBuiltinPropertyNameVector = 0x40000000u,
    kBuiltinPropertyNameMatrix = 0x80000000u,
    kBuiltinPropertyNameTexEnv = 0xC0000000u,
    kBuiltinPropertyNameMask = 0xC0000000u,
};

// Builds the look-up unless it exists.
void InitializeBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();
bool AreBuiltinShaderParamNamesInitialized();

// Whether name is in that list; on a hit the index goes through outIndex when given. The
// look-up must exist.
bool IsShaderInstanceMatrixParam(const char* name, int* outIndex = nullptr);
bool IsVectorBuiltinParam(const char* name, int* outIndex = nullptr);
bool IsMatrixBuiltinParam(const char* name, int* outIndex = nullptr);
bool IsTexEnvBuiltinParam(const char* name, int* outIndex = nullptr);
// One of the base names under which shaders declare arrays of built-ins.
bool IsBuiltinArrayName(const char* name);

// The table's name at index, which must be within the table.
const char* GetShaderInstanceMatrixParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);
