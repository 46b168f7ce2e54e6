// The avatar builder's two script calls, registered by the animation module's internal-call
// registration through its slot, which InstallAvatarClasses fills. Each makes its avatar before it
// looks at any argument, logs a failed build as an error and returns the avatar either way.
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
typedef ReadOnlyScriptingObjectOfType<Orvex::GameObject> GameObjectArgument;

// The avatar has its instance ID and reset state before any argument is looked at, so a failed
// build still leaves a complete, empty object to wake and wrap.
Avatar* NewEmptyAvatar()
{
    Avatar* avatar = ORVEX_NEW(Avatar, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(avatar);
    avatar->Reset();
    return avatar;
}

// Shared tail of both calls. An empty string from the build means success. A failure is only
// logged, and since the builder then leaves the avatar as it was, the script receives the freshly
// reset one rather than null.
MonoObject* BuildAndWake(Avatar& avatar, const Orvex::GameObject& go, const HumanDescription& description,
                         AvatarBuilder::Options options)
{
    const std::string error = AvatarBuilder::BuildAvatar(avatar, go, description, options);
    if (!error.empty())
        ErrorString(error.c_str());
    // Runs after the build so that waking sees the finished result, and before the wrapper is
    // handed to script.
    avatar.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return Scripting::ScriptingWrapperFor(&avatar);
}

MonoObject* AvatarBuilder_CUSTOM_INTERNAL_CALL_BuildHumanAvatar(GameObjectArgument go,
                                                                const MonoHumanDescription* managed)
{
    Avatar* avatar = NewEmptyAvatar();
    HumanDescription description;
    // A null description raises nothing here; the builder then gets a default-constructed one.
    if (managed != nullptr)
        HumanDescriptionFromMono(*managed, description);
    const Orvex::GameObject& root = go.GetReference(); // raises for a missing game object
    AvatarBuilder::Options options;
    options.avatarType = kHumanoid;
    options.readTransform = false;
    options.useSkeletonNames = true;
    return BuildAndWake(*avatar, root, description, options);
}

MonoObject* AvatarBuilder_CUSTOM_BuildGenericAvatar(GameObjectArgument go,
                                                    MonoString* rootMotionTransformName)
{
    Avatar* avatar = NewEmptyAvatar();
    HumanDescription description;
    // The only field a generic avatar takes from script; the rest of the description keeps its
    // defaults.
    description.m_RootMotionBoneName = scripting_cpp_string_for(rootMotionTransformName);
    const Orvex::GameObject& root = go.GetReference();
    AvatarBuilder::Options options;
    options.avatarType = kGeneric;
    options.readTransform = false;
    options.useSkeletonNames = false;
    return BuildAndWake(*avatar, root, description, options);
}

void ExportAvatarBuilderBindingsReal()
{
    // The function goes in as an untyped pointer, so the compiler cannot check its parameters
    // against the managed declaration: change both together, and keep the name string in step.
    RegisterInternalCall("OrvexEngine.AvatarBuilder::INTERNAL_CALL_BuildHumanAvatar",
                         (const void*)&AvatarBuilder_CUSTOM_INTERNAL_CALL_BuildHumanAvatar);
    RegisterInternalCall("OrvexEngine.AvatarBuilder::BuildGenericAvatar",
                         (const void*)&AvatarBuilder_CUSTOM_BuildGenericAvatar);
}
} // namespace

void InstallAvatarBuilderBindings()
{
    // Only stores the pointer; nothing is registered until the slot is called, so this must run
    // before that.
    g_ExportAvatarBuilderBindings = ExportAvatarBuilderBindingsReal;
}
