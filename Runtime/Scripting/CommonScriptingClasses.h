#pragma once

// Managed classes and methods native code uses by identity, resolved once per domain after the
// game's assemblies load, so that no use looks a name up. A missing entry is null.

#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"

struct CommonScriptingClasses
{
    MonoClass* vudiDoverezor;
    MonoClass* component;
    MonoClass* scriptableObject;
    MonoClass* vector2;
    MonoClass* vector3;
    MonoClass* vector4;
    MonoClass* rect;
    MonoClass* rectOffset;
    MonoClass* quaternion;
    MonoClass* matrix4x4;
    MonoClass* bounds;
    MonoClass* resolution;
    MonoClass* particle;
    MonoClass* color;
    MonoClass* color32;
    MonoClass* sphericalHarmonicsL2;
    MonoClass* raycastHit;   // optional
    MonoClass* raycastHit2D; // optional
    MonoClass* animationState; // optional
    MonoClass* collider;       // optional
    MonoClass* camera;
    MonoClass* renderTexture;
    MonoClass* layerMask;
    MonoClass* serializeField;
    MonoImage* engineImage; // the image of orvexEngineObject
    MonoClass* enumClass;
    MonoClass* iEnumerator;
    MonoClass* systemObject;
    MonoClass* intPtr;
    MonoClass* uInt16;
    MonoClass* uInt32;
    MonoClass* int16;
    MonoClass* int64;
    MonoClass* boolean;
    MonoClass* multicastDelegate;
    MonoClass* hashtable;
    MonoClass* arrayList;
    MonoClass* dateTime;
    MonoClass* iDictionary;
    MonoClass* iList;
    MonoClass* byte;
    MonoClass* int32;
    MonoClass* string;
    MonoClass* floatSingle;
    MonoClass* floatDouble;
    MonoClass* waitForSeconds;
    MonoClass* waitForFixedUpdate;
    MonoClass* waitForEndOfFrame;
    MonoClass* characterInfo;
    ScriptingMethodMono fontInvokeTextureRebuilt;
    MonoClass* assetBundleCreateRequest;
    MonoClass* www;  // optional
    MonoClass* mesh; // optional
    MonoClass* coroutine;
    MonoClass* collision;             // optional
    MonoClass* contactPoint;          // optional
    MonoClass* controllerColliderHit; // optional
    MonoClass* collision2D;           // optional
    MonoClass* contactPoint2D;        // optional
    MonoClass* event;
    MonoClass* orvexEngineObject;
    MonoClass* hideInInspector;
    MonoClass* formerlySerializedAsAttribute;
    MonoClass* serializePrivateVariables;
    MonoClass* iSerializationCallbackReceiver;
    ScriptingMethodMono onBeforeSerialize;
    ScriptingMethodMono onAfterDeserialize;
    MonoClass* rpc;                // optional
    MonoClass* hostData;           // optional
    MonoClass* bitStream;          // optional
    MonoClass* networkPlayer;      // optional
    MonoClass* networkViewID;      // optional
    MonoClass* networkMessageInfo; // optional
    MonoClass* guiStyle;
    MonoClass* textGenerator;
    MonoClass* animationCurve;
    MonoClass* keyframe;
    MonoClass* boneWeight;
    ScriptingMethodMono invokeMember;
    ScriptingMethodMono invokeStatic;
    ScriptingMethodMono checkIsEditorScript;
    ScriptingMethodMono extractStackTrace;
    ScriptingMethodMono extractStringFromExceptionInternal;
    ScriptingMethodMono postprocessStacktrace;
    ScriptingMethodMono enumeratorMoveNext;
    ScriptingMethodMono callLogCallback;
    ScriptingMethodMono enumeratorGetCurrent;
    ScriptingMethodMono disposableDispose;
    ScriptingMethodMono getRequiredComponents;
    ScriptingMethodMono getParentTypeDisallowingMultipleInclusion;
    ScriptingMethodMono beginGUI;
    ScriptingMethodMono endGUI;
    ScriptingMethodMono callWindowDelegate;
    MonoClass* terrain;         // optional
    MonoClass* detailPrototype; // optional
    MonoClass* treePrototype;   // optional
    MonoClass* treeInstance;    // optional
    MonoClass* splatPrototype;  // optional
    MonoClass* animationEvent;
    MonoClass* assetBundleRequest;
    MonoClass* asyncOperation;
    MonoClass* cacheIndex;
    MonoClass* cachedFile; // optional
    MonoClass* guiEvent;   // the same class as event
    MonoClass* imageEffectOpaque;          // optional
    MonoClass* commandBuffer;              // optional
    MonoClass* imageEffectTransformsToLDR; // optional
    ScriptingMethodMono makeMasterEventCurrent;
    ScriptingMethodMono doSendMouseEvents;
    ScriptingMethodMono setProjectFolder;
    MonoClass* assemblyIsEditorAssembly;
    MonoClass* gradient;
    MonoClass* gradientColorKey;
    MonoClass* gradientAlphaKey;
    MonoClass* proceduralPropertyDescription; // optional
    MonoClass* animator;
    MonoClass* animatorStateInfo;
    MonoClass* animatorTransitionInfo;
    MonoClass* animatorClipInfo;
    MonoClass* floatArray; // one-dimensional System.Single[]
    MonoClass* skeletonBone;
    MonoClass* humanBone;
    MonoClass* sharedBetweenAnimatorsAttribute;
    MonoClass* stateMachineBehaviour;
    MonoClass* uiVertex;
    MonoClass* uiCharInfo;
    MonoClass* uiLineInfo;
    MonoClass* gameCenterPlatform;
    MonoClass* gcScoreData;
    MonoClass* gcAchievementData;
    MonoClass* gcAchievementDescriptionData;
    MonoClass* gcUserProfileData;
    MonoClass* webCamDevice;
    MonoClass* display;
    ScriptingMethodMono recreateDisplayList;
    ScriptingMethodMono fireDisplaysUpdated;
    ScriptingMethodMono fireOnPreCull;
    ScriptingMethodMono fireOnPreRender;
    ScriptingMethodMono fireOnPostRender;
    MonoClass* reflectionProbeBlendInfo;
};
// 140 entries; each of the 26 methods takes two slots.
static_assert(sizeof(CommonScriptingClasses) == (140 + 26) * sizeof(void*), "pointer-sized slots");

// Every entry resolved anew; a missing one is logged (unless optional) and left null.
void FillCommonScriptingClasses(CommonScriptingClasses& classes);
void ClearCommonScriptingClasses(CommonScriptingClasses& classes);
// The engine assembly's class in the engine namespace; logs "Unable to find type" when missing.
MonoClass* RequireOrvexEngineType(const char* name);
