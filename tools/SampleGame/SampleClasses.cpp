/*
 * Makes the engine classes that the sample uses known, in a single call. Six core classes are
 * hooked up by storing their callbacks in global function pointers, the others through install
 * functions; then RegisterAllClasses runs, and the initialisation steps follow. That order is the
 * contract of this code: hooks and installers, registration, initialisation. Objects of these
 * classes are to be produced only after the call has returned.
 */
#include "tools/SampleGame/SampleClasses.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/NavMesh/NavMeshData.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/UI/UIModule.h"

void RegisterSampleGameClasses()
{
    // These lines only store the callbacks and call none of them. A class added in this way needs
    // its pointer set before RegisterAllClasses below.
    g_RegisterClassTimeManager = RegisterClass_TimeManagerCallbacks;
    g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
    g_RegisterClassPlayerSettings = RegisterClass_PlayerSettingsCallbacks;
    g_RegisterClassMonoManager = RegisterClass_MonoManagerCallbacks;
    g_RegisterClassMonoScript = RegisterClass_MonoScriptCallbacks;
    g_RegisterClassVudiDoverezor = RegisterClass_VudiDoverezorCallbacks;
    InstallShaderClasses();
    InstallProceduralMaterialClasses();
    InstallTexture2DClass();
    InstallMeshClass();
    InstallCameraClass();
    InstallFontClass();
    InstallUIModule();
    InstallGIClasses();
    InstallSkyboxClass();
    // The physics manager is written with its defaults: gravity (0, -9.81, 0), bounce threshold 2,
    // 6 solver iterations, every layer colliding with every other.
    InstallPhysicsClasses();
    InstallParticleSystemClasses();
    InstallPhysics2DModule();
    InstallAudioModule();
    InstallAnimationClipClasses();
    InstallTerrainClasses();
    InstallNavigationClasses();
    InstallAnimationModule();
    InstallNetworkClasses();
    // The dividing line of the function: new hooks and installers belong above it, and steps that
    // rely on registered classes below it.
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    RegisterManagedObjectSerialization();
}
