/*
 * Resolves a fixed set of managed classes and methods once and stores their handles in a
 * CommonScriptingClasses, so that other code can read a field instead of searching by name. A
 * constant table pairs the byte offset of a slot with the names to look up and the kind of
 * look-up; FillCommonScriptingClasses walks it and writes through SlotAt. A failed look-up does
 * not end the walk: the slot gets a null result, with a message unless the entry is optional. The
 * engine image, the enum class and the float array class are set after the walk. Entries of kind
 * kBuiltinClass read the orvexEngineObject slot, so its entry has to come before them.
 * ClearCommonScriptingClasses resets the whole structure.
 */
#include "Runtime/Scripting/CommonScriptingClasses.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstddef>
#include <cstring>

namespace
{
// Selects three things at once: how the entry is looked up, whether a miss is reported, and which
// type is written to the slot. The switch in FillCommonScriptingClasses has no default case, so a
// new kind needs its own case there or its slot stays unwritten.
enum EntryKind
{
    // Handled by the same case as kLoggedClass; the two differ only in which macro fills in the
    // names.
    kEngineClass,   // engine namespace, logged when missing
    kOptionalClass, // engine namespace, silent when missing
    kLoggedClass,   // any assembly and namespace, logged when missing
    // The image is taken from the resolved orvexEngineObject, so the assembly name in such an
    // entry takes no part in the search.
    kBuiltinClass,  // straight from the engine image
    // The one kind whose slot is a ScriptingMethodMono rather than a single pointer.
    kMethod,        // logged when missing
    // This kind and the two after it carry no names. The loop skips them and the assignments after
    // it fill their slots.
    kEngineImage,
    kEnumClass,
    kFloatArray,
};

// One row of the table. It holds only pointers to constant strings and owns nothing.
struct Entry
{
    EntryKind kind;
    // Distance in bytes from the start of CommonScriptingClasses to the slot. The field's type is
    // lost here, so the kind has to agree with it.
    size_t offset;
    // Null, like the other names, for the three kinds that are filled after the loop.
    const char* assembly;
    const char* nameSpace;
    const char* className;
    // Set only for kMethod, null for every other kind.
    const char* method;
};

const char* const kRendering = "OrvexEngine.Rendering";
const char* const kGameCenter = "OrvexEngine.SocialPlatforms.GameCenter";
const char* const kCorLib = kCorLibAssemblyName;

// Turns a field name into its offset, so a misspelt or removed field fails to compile instead of
// writing to a wrong place.
#define ORVEX_SLOT(field) offsetof(CommonScriptingClasses, field)
#define ORVEX_ENGINE(field, name) {kEngineClass, ORVEX_SLOT(field), kEngineAssemblyName, kEngineNameSpace, name, nullptr}
// Fits only the engine namespace. An optional class from another one, such as commandBuffer, is
// written out as a plain initializer in the table.
#define ORVEX_OPTIONAL(field, name) {kOptionalClass, ORVEX_SLOT(field), kEngineAssemblyName, kEngineNameSpace, name, nullptr}
#define ORVEX_LOGGED(field, assembly, space, name) {kLoggedClass, ORVEX_SLOT(field), assembly, space, name, nullptr}
#define ORVEX_CORLIB(field, space, name) ORVEX_LOGGED(field, kCorLib, space, name)
#define ORVEX_BUILTIN(field, space, name) {kBuiltinClass, ORVEX_SLOT(field), kEngineAssemblyName, space, name, nullptr}
// For methods outside the engine namespace, such as MoveNext of the core library's IEnumerator.
// The slot must be declared as ScriptingMethodMono.
#define ORVEX_METHOD_IN(field, assembly, space, name, method) {kMethod, ORVEX_SLOT(field), assembly, space, name, method}
#define ORVEX_METHOD(field, name, method) ORVEX_METHOD_IN(field, kEngineAssemblyName, kEngineNameSpace, name, method)
// The names are null, so an entry of these kinds must not reach a look-up or a message. Its offset
// is not read by the loop either.
#define ORVEX_SPECIAL(kind, field) {kind, ORVEX_SLOT(field), nullptr, nullptr, nullptr, nullptr}

// In slot order; the order only decides the order of the messages.
const Entry kEntries[] = {
    ORVEX_ENGINE(vudiDoverezor, "VudiDoverezor"),
    ORVEX_ENGINE(component, "Component"),
    ORVEX_ENGINE(scriptableObject, "ScriptableObject"),
    ORVEX_ENGINE(vector2, "Vector2"),
    ORVEX_ENGINE(vector3, "Vector3"),
    ORVEX_ENGINE(vector4, "Vector4"),
    ORVEX_ENGINE(rect, "Rect"),
    ORVEX_ENGINE(rectOffset, "RectOffset"),
    ORVEX_ENGINE(quaternion, "Quaternion"),
    ORVEX_ENGINE(matrix4x4, "Matrix4x4"),
    ORVEX_ENGINE(bounds, "Bounds"),
    ORVEX_ENGINE(resolution, "Resolution"),
    ORVEX_ENGINE(particle, "Particle"),
    ORVEX_ENGINE(color, "Color"),
    ORVEX_ENGINE(color32, "Color32"),
    ORVEX_LOGGED(sphericalHarmonicsL2, kEngineAssemblyName, kRendering, "SphericalHarmonicsL2"),
    ORVEX_OPTIONAL(raycastHit, "RaycastHit"),
    ORVEX_OPTIONAL(raycastHit2D, "RaycastHit2D"),
    ORVEX_OPTIONAL(animationState, "AnimationState"),
    ORVEX_OPTIONAL(collider, "Collider"),
    ORVEX_ENGINE(camera, "Camera"),
    ORVEX_ENGINE(renderTexture, "RenderTexture"),
    ORVEX_ENGINE(layerMask, "LayerMask"),
    ORVEX_ENGINE(serializeField, "SerializeField"),
    ORVEX_SPECIAL(kEngineImage, engineImage),
    ORVEX_SPECIAL(kEnumClass, enumClass),
    ORVEX_CORLIB(iEnumerator, "System.Collections", "IEnumerator"),
    ORVEX_CORLIB(systemObject, "System", "Object"),
    ORVEX_CORLIB(intPtr, "System", "IntPtr"),
    ORVEX_CORLIB(uInt16, "System", "UInt16"),
    ORVEX_CORLIB(uInt32, "System", "UInt32"),
    ORVEX_CORLIB(int16, "System", "Int16"),
    ORVEX_CORLIB(int64, "System", "Int64"),
    ORVEX_CORLIB(boolean, "System", "Boolean"),
    ORVEX_CORLIB(multicastDelegate, "System", "MulticastDelegate"),
    ORVEX_CORLIB(hashtable, "System.Collections", "Hashtable"),
    ORVEX_CORLIB(arrayList, "System.Collections", "ArrayList"),
    ORVEX_CORLIB(dateTime, "System", "DateTime"),
    ORVEX_CORLIB(iDictionary, "System.Collections", "IDictionary"),
    ORVEX_CORLIB(iList, "System.Collections", "IList"),
    ORVEX_CORLIB(byte, "System", "Byte"),
    ORVEX_CORLIB(int32, "System", "Int32"),
    ORVEX_CORLIB(string, "System", "String"),
    ORVEX_CORLIB(floatSingle, "System", "Single"),
    ORVEX_CORLIB(floatDouble, "System", "Double"),
    ORVEX_ENGINE(waitForSeconds, "WaitForSeconds"),
    ORVEX_ENGINE(waitForFixedUpdate, "WaitForFixedUpdate"),
    ORVEX_ENGINE(waitForEndOfFrame, "WaitForEndOfFrame"),
    ORVEX_ENGINE(characterInfo, "CharacterInfo"),
    ORVEX_METHOD(fontInvokeTextureRebuilt, "Font", "InvokeTextureRebuilt_Internal"),
    ORVEX_ENGINE(assetBundleCreateRequest, "AssetBundleCreateRequest"),
    ORVEX_OPTIONAL(www, "WWW"),
    ORVEX_OPTIONAL(mesh, "Mesh"),
    ORVEX_ENGINE(coroutine, "Coroutine"),
    ORVEX_OPTIONAL(collision, "Collision"),
    ORVEX_OPTIONAL(contactPoint, "ContactPoint"),
    ORVEX_OPTIONAL(controllerColliderHit, "ControllerColliderHit"),
    ORVEX_OPTIONAL(collision2D, "Collision2D"),
    ORVEX_OPTIONAL(contactPoint2D, "ContactPoint2D"),
    ORVEX_ENGINE(event, "Event"),
    ORVEX_ENGINE(orvexEngineObject, "Object"),
    ORVEX_BUILTIN(hideInInspector, kEngineNameSpace, "HideInInspector"),
    ORVEX_BUILTIN(formerlySerializedAsAttribute, "OrvexEngine.Serialization", "FormerlySerializedAsAttribute"),
    ORVEX_BUILTIN(serializePrivateVariables, kEngineNameSpace, "SerializePrivateVariables"),
    ORVEX_ENGINE(iSerializationCallbackReceiver, "ISerializationCallbackReceiver"),
    ORVEX_METHOD(onBeforeSerialize, "ISerializationCallbackReceiver", "OnBeforeSerialize"),
    ORVEX_METHOD(onAfterDeserialize, "ISerializationCallbackReceiver", "OnAfterDeserialize"),
    ORVEX_OPTIONAL(rpc, "RPC"),
    ORVEX_OPTIONAL(hostData, "HostData"),
    ORVEX_OPTIONAL(bitStream, "BitStream"),
    ORVEX_OPTIONAL(networkPlayer, "NetworkPlayer"),
    ORVEX_OPTIONAL(networkViewID, "NetworkViewID"),
    ORVEX_OPTIONAL(networkMessageInfo, "NetworkMessageInfo"),
    ORVEX_ENGINE(guiStyle, "GUIStyle"),
    ORVEX_ENGINE(textGenerator, "TextGenerator"),
    ORVEX_ENGINE(animationCurve, "AnimationCurve"),
    ORVEX_ENGINE(keyframe, "Keyframe"),
    ORVEX_ENGINE(boneWeight, "BoneWeight"),
    ORVEX_METHOD(invokeMember, "SetupCoroutine", "InvokeMember"),
    ORVEX_METHOD(invokeStatic, "SetupCoroutine", "InvokeStatic"),
    ORVEX_METHOD(checkIsEditorScript, "AttributeHelperEngine", "CheckIsEditorScript"),
    ORVEX_METHOD(extractStackTrace, "StackTraceUtility", "ExtractStackTrace"),
    ORVEX_METHOD(extractStringFromExceptionInternal, "StackTraceUtility", "ExtractStringFromExceptionInternal"),
    ORVEX_METHOD(postprocessStacktrace, "StackTraceUtility", "PostprocessStacktrace"),
    ORVEX_METHOD_IN(enumeratorMoveNext, kCorLib, "System.Collections", "IEnumerator", "MoveNext"),
    ORVEX_METHOD(callLogCallback, "Application", "CallLogCallback"),
    ORVEX_METHOD_IN(enumeratorGetCurrent, kCorLib, "System.Collections", "IEnumerator", "get_Current"),
    ORVEX_METHOD_IN(disposableDispose, kCorLib, "System", "IDisposable", "Dispose"),
    ORVEX_METHOD(getRequiredComponents, "AttributeHelperEngine", "GetRequiredComponents"),
    ORVEX_METHOD(getParentTypeDisallowingMultipleInclusion, "AttributeHelperEngine",
                 "GetParentTypeDisallowingMultipleInclusion"),
    ORVEX_METHOD(beginGUI, "GUIUtility", "BeginGUI"),
    ORVEX_METHOD(endGUI, "GUIUtility", "EndGUI"),
    ORVEX_METHOD(callWindowDelegate, "GUI", "CallWindowDelegate"),
    ORVEX_OPTIONAL(terrain, "Terrain"),
    ORVEX_OPTIONAL(detailPrototype, "DetailPrototype"),
    ORVEX_OPTIONAL(treePrototype, "TreePrototype"),
    ORVEX_OPTIONAL(treeInstance, "TreeInstance"),
    ORVEX_OPTIONAL(splatPrototype, "SplatPrototype"),
    ORVEX_ENGINE(animationEvent, "AnimationEvent"),
    ORVEX_ENGINE(assetBundleRequest, "AssetBundleRequest"),
    ORVEX_ENGINE(asyncOperation, "AsyncOperation"),
    ORVEX_ENGINE(cacheIndex, "CacheIndex"),
    ORVEX_OPTIONAL(cachedFile, "CachedFile"),
    ORVEX_ENGINE(guiEvent, "Event"),
    ORVEX_OPTIONAL(imageEffectOpaque, "ImageEffectOpaque"),
    {kOptionalClass, ORVEX_SLOT(commandBuffer), kEngineAssemblyName, kRendering, "CommandBuffer", nullptr},
    ORVEX_OPTIONAL(imageEffectTransformsToLDR, "ImageEffectTransformsToLDR"),
    ORVEX_METHOD(makeMasterEventCurrent, "Event", "Internal_MakeMasterEventCurrent"),
    ORVEX_METHOD(doSendMouseEvents, "SendMouseEvents", "DoSendMouseEvents"),
    ORVEX_METHOD(setProjectFolder, "StackTraceUtility", "SetProjectFolder"),
    ORVEX_ENGINE(assemblyIsEditorAssembly, "AssemblyIsEditorAssembly"),
    ORVEX_ENGINE(gradient, "Gradient"),
    ORVEX_ENGINE(gradientColorKey, "GradientColorKey"),
    ORVEX_ENGINE(gradientAlphaKey, "GradientAlphaKey"),
    ORVEX_OPTIONAL(proceduralPropertyDescription, "ProceduralPropertyDescription"),
    ORVEX_ENGINE(animator, "Animator"),
    ORVEX_ENGINE(animatorStateInfo, "AnimatorStateInfo"),
    ORVEX_ENGINE(animatorTransitionInfo, "AnimatorTransitionInfo"),
    ORVEX_ENGINE(animatorClipInfo, "AnimatorClipInfo"),
    ORVEX_SPECIAL(kFloatArray, floatArray),
    ORVEX_ENGINE(skeletonBone, "SkeletonBone"),
    ORVEX_ENGINE(humanBone, "HumanBone"),
    ORVEX_ENGINE(sharedBetweenAnimatorsAttribute, "SharedBetweenAnimatorsAttribute"),
    ORVEX_ENGINE(stateMachineBehaviour, "StateMachineBehaviour"),
    ORVEX_ENGINE(uiVertex, "UIVertex"),
    ORVEX_ENGINE(uiCharInfo, "UICharInfo"),
    ORVEX_ENGINE(uiLineInfo, "UILineInfo"),
    ORVEX_LOGGED(gameCenterPlatform, kEngineAssemblyName, kGameCenter, "GameCenterPlatform"),
    ORVEX_LOGGED(gcScoreData, kEngineAssemblyName, kGameCenter, "GcScoreData"),
    ORVEX_LOGGED(gcAchievementData, kEngineAssemblyName, kGameCenter, "GcAchievementData"),
    ORVEX_LOGGED(gcAchievementDescriptionData, kEngineAssemblyName, kGameCenter, "GcAchievementDescriptionData"),
    ORVEX_LOGGED(gcUserProfileData, kEngineAssemblyName, kGameCenter, "GcUserProfileData"),
    ORVEX_ENGINE(webCamDevice, "WebCamDevice"),
    ORVEX_ENGINE(display, "Display"),
    ORVEX_METHOD(recreateDisplayList, "Display", "RecreateDisplayList"),
    ORVEX_METHOD(fireDisplaysUpdated, "Display", "FireDisplaysUpdated"),
    ORVEX_METHOD(fireOnPreCull, "Camera", "FireOnPreCull"),
    ORVEX_METHOD(fireOnPreRender, "Camera", "FireOnPreRender"),
    ORVEX_METHOD(fireOnPostRender, "Camera", "FireOnPostRender"),
    ORVEX_ENGINE(reflectionProbeBlendInfo, "ReflectionProbeBlendInfo"),
};

#undef ORVEX_SLOT
#undef ORVEX_ENGINE
#undef ORVEX_OPTIONAL
#undef ORVEX_LOGGED
#undef ORVEX_CORLIB
#undef ORVEX_BUILTIN
#undef ORVEX_METHOD_IN
#undef ORVEX_METHOD
#undef ORVEX_SPECIAL

// A miss is reported and null is still returned, so callers go on. For the sphericalHarmonicsL2
// entry the message ends in OrvexEngine.Rendering.SphericalHarmonicsL2, after the assembly name in
// brackets.
MonoClass* ClassOrLog(const char* assembly, const char* nameSpace, const char* name)
{
    MonoClass* klass = scripting_class_from_fullname(assembly, nameSpace, name);
    if (klass == nullptr)
        ErrorString(Format("Unable to find type [%s]%s.%s", assembly, nameSpace, name));
    return klass;
}

// Looks up by name alone, with no argument count or static/instance filter, so the table cannot
// tell overloads apart. On a miss it reports the full path and returns the shared Null value,
// which then overwrites the slot.
ScriptingMethodMono MethodOrLog(const Entry& entry)
{
    ScriptingMethodMono method = Scripting::GetMethod(entry.assembly, entry.nameSpace, entry.className, entry.method);
    if (method.method != nullptr)
        return method;
    ErrorString(Format("Unable to find method %s in [%s]%s.%s", entry.method, entry.assembly, entry.nameSpace,
                       entry.className));
    return ScriptingMethodMono::Null;
}

// Reinterprets the bytes at the offset as a T; an offset of 16 gives the T that starts 16 bytes
// into the structure. Nothing checks T against the declared field. Writing a ScriptingMethodMono,
// a pointer plus a flag, into a pointer slot would run over the field behind it.
template <class T> T& SlotAt(CommonScriptingClasses& classes, size_t offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(&classes) + offset);
}
} // namespace

// Returns null for a missing class, after the message; it does not stop the program. The result is
// not cached, so each call searches again.
MonoClass* RequireOrvexEngineType(const char* name)
{
    return ClassOrLog(kEngineAssemblyName, kEngineNameSpace, name);
}

// Overwrites the slot of every table entry, with null where the look-up fails, so a repeated call
// leaves no earlier handle in them. A field without a table entry is not touched.
void FillCommonScriptingClasses(CommonScriptingClasses& classes)
{
    for (const Entry& entry : kEntries)
    {
        switch (entry.kind)
        {
        case kEngineClass:
        case kLoggedClass:
            SlotAt<MonoClass*>(classes, entry.offset) = ClassOrLog(entry.assembly, entry.nameSpace, entry.className);
            break;
        case kOptionalClass:
            // No message here: a null slot is the only sign that the class is absent, so code
            // using an optional class has to test for it.
            SlotAt<MonoClass*>(classes, entry.offset) =
                scripting_class_from_fullname(entry.assembly, entry.nameSpace, entry.className);
            break;
        case kBuiltinClass:
        {
            // The image the engine's Object came from (resolved earlier in the table).
            MonoImage* image = classes.orvexEngineObject ? scripting_class_get_image(classes.orvexEngineObject) : nullptr;
            // Without an image the search is skipped and the entry counts as missing. If the
            // engine's Object class is not found, its own message is followed by one for each of
            // the three entries of this kind.
            MonoClass* klass = image ? scripting_class_from_name(image, entry.nameSpace, entry.className) : nullptr;
            if (klass == nullptr)
                ErrorString(Format("Mono Class %s couldn't be found! This might lead to random crashes later on!",
                                   entry.className));
            SlotAt<MonoClass*>(classes, entry.offset) = klass;
            break;
        }
        case kMethod:
            SlotAt<ScriptingMethodMono>(classes, entry.offset) = MethodOrLog(entry);
            break;
        case kEngineImage:
        case kEnumClass:
        case kFloatArray:
            break; // below, from the classes they are derived from
        }
    }
    // Set after the loop because the engineImage entry stands before orvexEngineObject in the
    // table, when that slot is not yet filled. A missing Object class gives a null image with no
    // further message.
    classes.engineImage = classes.orvexEngineObject ? scripting_class_get_image(classes.orvexEngineObject) : nullptr;
    // Comes straight from the runtime, so it depends on no other slot.
    classes.enumClass = mono_get_enum_class();
    // Rank 1 makes this the class of float[], built from System.Single. It stays null when that
    // class was not found, which the loop has already reported.
    classes.floatArray = classes.floatSingle ? scripting_array_class_get(classes.floatSingle, 1) : nullptr;
}

// Zero bytes make every class pointer null and every method entry a null method with isInstance
// false. Nothing is released, since the slots only hold handles that belong to the runtime.
void ClearCommonScriptingClasses(CommonScriptingClasses& classes)
{
    memset(&classes, 0, sizeof(classes));
}
