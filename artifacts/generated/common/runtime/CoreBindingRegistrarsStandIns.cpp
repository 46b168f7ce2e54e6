#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Modules/ModuleRegistration.h"

#define ORVEX_DEFINE_STAND_IN_REGISTRAR(Name)                                                                \
    void Name()                                                                                              \
    {                                                                                                        \
        RunStandInBindingRegistrar(#Name);                                                                   \
    }
ORVEX_CORE_BINDING_REGISTRARS_BEFORE_APPLICATION(ORVEX_DEFINE_STAND_IN_REGISTRAR)
ORVEX_CORE_BINDING_REGISTRARS_AFTER_APPLICATION(ORVEX_DEFINE_STAND_IN_REGISTRAR)
