#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

#define ORVEX_DEFINE_STAND_IN_REGISTRAR(Name)                                                                \
    void Name()                                                                                              \
    {                                                                                                        \
        RunStandInBindingRegistrar(#Name);                                                                   \
    }
#define ORVEX_BUILT_REGISTRAR(Name)
ORVEX_CORE_BINDING_REGISTRARS(ORVEX_DEFINE_STAND_IN_REGISTRAR, ORVEX_BUILT_REGISTRAR)

void InstallCoreBindingRegistrars()
{
    static const InternalCallRegistrar kRegistrars[] = {
#define ORVEX_CORE_REGISTRAR_FUNCTION(Name) Name,
        ORVEX_CORE_BINDING_REGISTRARS(ORVEX_CORE_REGISTRAR_FUNCTION, ORVEX_CORE_REGISTRAR_FUNCTION)
#undef ORVEX_CORE_REGISTRAR_FUNCTION
    };
    static_assert(sizeof(kRegistrars) / sizeof(kRegistrars[0]) == 54, "the host's table has 54 entries");
    for (int i = 0; i < kMonoBindingsRegistrationCount; ++i)
        sMonoBindingsRegistration[i].registrar = kRegistrars[i];
}
