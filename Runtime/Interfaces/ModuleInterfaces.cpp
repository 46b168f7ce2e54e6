// The published module interfaces. Set and cleared on the main thread by module initialisation and
// clean-up; read from any thread while the modules run. Neither accessor checks or frees anything.
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/IAnimationStateNetworkProvider.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/IClusterRenderer.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/Interfaces/INetwork.h"
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Interfaces/ITerrainPhysics.h"
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Interfaces/IUmbra.h"

// Defines a file-local pointer together with its getter and setter. The pointer's name is pasted
// from the getter's, so GetIUmbra reads s_GetIUmbra, and getter names must differ within one
// namespace. The null initialiser is a constant, so the pointer is null before any dynamic
// initialisation runs, and a getter called from another file's static constructor reads null until
// the setter has run.
#define ORVEX_MODULE_INTERFACE(Type, Getter, Setter)                                                         \
    static Type* s_##Getter = nullptr;                                                                       \
    Type* Getter()                                                                                           \
    {                                                                                                        \
        return s_##Getter;                                                                                   \
    }                                                                                                        \
    void Setter(Type* value)                                                                                 \
    {                                                                                                        \
        s_##Getter = value;                                                                                  \
    }

// Getter and setter names are passed in full because they do not always follow the type, as with
// IRaycast and GetRaycastInterface. The signatures must agree with the interface's header: a
// setter with another parameter type would be a separate overload and leave the declared one
// undefined. An expansion ends with a function body, so no semicolon follows it.
ORVEX_MODULE_INTERFACE(IAnimation, GetIAnimation, SetIAnimation)
ORVEX_MODULE_INTERFACE(IAnimationStateNetworkProvider, GetIAnimationStateNetworkProvider,
                       SetIAnimationStateNetworkProvider)
ORVEX_MODULE_INTERFACE(IAudio, GetIAudio, SetIAudio)
ORVEX_MODULE_INTERFACE(IClusterRenderer, GetIClusterRenderer, SetIClusterRenderer)
ORVEX_MODULE_INTERFACE(IEnlighten, GetIEnlighten, SetIEnlighten)
ORVEX_MODULE_INTERFACE(INetwork, GetINetwork, SetINetwork)
ORVEX_MODULE_INTERFACE(IParticleSystem, GetIParticleSystem, SetIParticleSystem)
ORVEX_MODULE_INTERFACE(IPhysics, GetIPhysics, SetIPhysics)
ORVEX_MODULE_INTERFACE(IPhysics2D, GetIPhysics2D, SetIPhysics2D)
ORVEX_MODULE_INTERFACE(IRaycast, GetRaycastInterface, SetRaycastInterface)
ORVEX_MODULE_INTERFACE(ITerrainManager, GetITerrainManager, SetITerrainManager)
ORVEX_MODULE_INTERFACE(ITerrainPhysics, GetITerrainPhysics, SetITerrainPhysics)
ORVEX_MODULE_INTERFACE(IUmbra, GetIUmbra, SetIUmbra)

namespace TextRendering
{
// Expanded inside the namespace, so the pointer and both functions belong to TextRendering and
// outside callers write TextRendering::GetITextRendering(). Moved to global scope, the line would
// define different functions.
ORVEX_MODULE_INTERFACE(ITextRendering, GetITextRendering, SetITextRendering)
}

#undef ORVEX_MODULE_INTERFACE
