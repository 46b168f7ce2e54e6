#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Modules/ModuleRegistration.h"

#define ORVEX_DEFINE_STAND_IN_REGISTRAR(Name)                                                                \
    void Name()                                                                                              \
    {                                                                                                        \
        RunStandInBindingRegistrar(#Name);                                                                   \
    }
#define ORVEX_BUILT_REGISTRAR(Name)
ORVEX_CORE_BINDING_REGISTRARS(ORVEX_DEFINE_STAND_IN_REGISTRAR, ORVEX_BUILT_REGISTRAR)
