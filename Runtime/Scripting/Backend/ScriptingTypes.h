#pragma once

// The managed runtime's handle types, declared the way the runtime's own headers declare them so
// that both can be seen together. Engine headers include this instead of the runtime's headers;
// every handle is opaque outside the scripting backend.

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoArray MonoArray;
typedef struct _MonoClass MonoClass;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoType MonoType;
typedef struct _MonoImage MonoImage;
typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoDomain MonoDomain;
typedef struct _MonoThread MonoThread;
typedef struct _MonoException MonoException;
typedef struct _MonoReflectionType MonoReflectionType;
typedef struct MonoVTable MonoVTable;
