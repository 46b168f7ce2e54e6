/*
 * Defines the engine's built-in messages as static objects, each of which lists itself when
 * constructed. A definition fixes three things the dispatcher relies on: the name that determines
 * the ID, the options that decide whether an all-messages callback may receive it, and the
 * parameter type that a handler's registration is checked against. IDs come from sorting the
 * names, not from the order of the lines here. A parameter number is either an engine class ID,
 * meaning a pointer to such an object, or one of the kMessageParameter values from 100000 up.
 */
#include "Runtime/BaseClasses/MessageIdentifiers.h"

#include "Runtime/BaseClasses/MessageData.h"

// With no options the message reaches only classes that registered a callback for it; an
// all-messages callback does not make a class a candidate. Its name sorts before the others here,
// as 'F' comes before 'O'.
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", MessageIdentifier::kNoOptions);
// The options are separate bits: 1 | 4 = 5 lets the message go to scripts and holds it back from
// disabled ones.
MessageIdentifier kAnimatorIK("OnAnimatorIK",
                              MessageIdentifier::kMessageToScripts | MessageIdentifier::kMessageNotToDisabled,
                              kMessageParameterInt);
MessageIdentifier kAnimatorMove("OnAnimatorMove", MessageIdentifier::kMessageToScripts |
                                                      MessageIdentifier::kMessageNotToDisabled);
// A name of its own gives this an ID apart from OnAnimatorMove, so it can carry a RootMotionData
// record to native handlers while OnAnimatorMove goes to scripts without a parameter.
MessageIdentifier kAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", MessageIdentifier::kNoOptions,
                                       kMessageParameterRootMotion);
// The bool travels in the value word as 0 or 1, written by SetData and read back by GetData.
MessageIdentifier kPlayerFocus("OnApplicationFocus", MessageIdentifier::kMessageToScripts,
                               kMessageParameterBool);
MessageIdentifier kPlayerPause("OnApplicationPause", MessageIdentifier::kMessageToScripts,
                               kMessageParameterBool);
// The omitted parameter defaults to 0, nothing. A handler registered with a non-zero expected
// type, say 100000, would be refused, since 100000 != 0.
MessageIdentifier kPlayerQuit("OnApplicationQuit", MessageIdentifier::kMessageToScripts);
MessageIdentifier kBecameInvisible("OnBecameInvisible", MessageIdentifier::kMessageToScripts);
MessageIdentifier kBecameVisible("OnBecameVisible", MessageIdentifier::kMessageToScripts);
MessageIdentifier kBeforeTransformParentChanged("OnBeforeTransformParentChanged",
                                                MessageIdentifier::kMessageToScripts);
MessageIdentifier kCanvasGroupChanged("OnCanvasGroupChanged", MessageIdentifier::kMessageToScripts);
// The mixer's bool type is 100009, not the plain 100001, so a handler registered for
// kMessageParameterBool is refused. The other bypass message, mute and solo use the same type.
MessageIdentifier kChangeAudioMixerBypassGroupEffects("OnChangeAudioMixerBypassGroupEffects",
                                                      MessageIdentifier::kNoOptions,
                                                      kMessageParameterAudioMixerBool);
MessageIdentifier kChangeAudioMixerBypassSingleEffect("OnChangeAudioMixerBypassSingleEffect",
                                                      MessageIdentifier::kNoOptions,
                                                      kMessageParameterAudioMixerBool);
// Uses type 100008, distinct from the plain float's 100002, and the two do not match in the
// parameter check.
MessageIdentifier kChangeAudioMixerFloat("OnChangeAudioMixerFloat", MessageIdentifier::kNoOptions,
                                         kMessageParameterAudioMixerFloat);
MessageIdentifier kChangeAudioMixerMute("OnChangeAudioMixerMute", MessageIdentifier::kNoOptions,
                                        kMessageParameterAudioMixerBool);
MessageIdentifier kChangeAudioMixerSolo("OnChangeAudioMixerSolo", MessageIdentifier::kNoOptions,
                                        kMessageParameterAudioMixerBool);
// The variable's name plays no part in lookups: MessageNameToID finds this message as
// "OnCollisionEnter". The exit and stay contacts below also have variables named differently from
// their messages.
MessageIdentifier kEnterContact("OnCollisionEnter", MessageIdentifier::kMessageToScripts,
                                kMessageParameterCollision);
// The 2D messages carry type 100007 where the 3D ones carry 100004, so a handler for one record
// cannot be registered for the other by mistake.
MessageIdentifier kCollisionEnter2D("OnCollisionEnter2D", MessageIdentifier::kMessageToScripts,
                                    kMessageParameterCollision2D);
MessageIdentifier kExitContact("OnCollisionExit", MessageIdentifier::kMessageToScripts,
                               kMessageParameterCollision);
MessageIdentifier kCollisionExit2D("OnCollisionExit2D", MessageIdentifier::kMessageToScripts,
                                   kMessageParameterCollision2D);
MessageIdentifier kStayContact("OnCollisionStay", MessageIdentifier::kMessageToScripts,
                               kMessageParameterCollision);
MessageIdentifier kCollisionStay2D("OnCollisionStay2D", MessageIdentifier::kMessageToScripts,
                                   kMessageParameterCollision2D);
MessageIdentifier kConnectedToServer("OnConnectedToServer", MessageIdentifier::kMessageToScripts);
// The argument is a managed object: it sits in scriptParameter, and SetScriptingObject leaves the
// value word at 0.
MessageIdentifier kControllerColliderHit("OnControllerColliderHit", MessageIdentifier::kMessageToScripts,
                                         kMessageParameterScriptObject);
// The parameter is a pointer to a component. The data's type has to be 2 itself, because the check
// compares for equality and knows nothing of derived classes.
MessageIdentifier kDidAddComponent("OnDidAddComponent", MessageIdentifier::kNoOptions, 2 /* Component */);
MessageIdentifier kDidModifyAnimatorController("OnDidModifyAnimatorController",
                                               MessageIdentifier::kNoOptions);
MessageIdentifier kDidModifyAudioMixer("OnDidModifyAudioMixer", MessageIdentifier::kNoOptions);
MessageIdentifier kDidModifyAvatar("OnDidModifyAvatar", MessageIdentifier::kNoOptions);
MessageIdentifier kDidModifyMesh("OnDidModifyMesh", MessageIdentifier::kNoOptions);
// The text, not the variable's name, has to be used for a lookup by name: "OnDidModifyMeshBounds".
MessageIdentifier kDidModifyBounds("OnDidModifyMeshBounds", MessageIdentifier::kNoOptions);
// Unlike the neighbouring mesh messages, this one passes a mesh pointer, so handlers for it are
// registered with 43 or with 0 for any.
MessageIdentifier kDidDeleteMesh("OnDidModifyMeshDelete", MessageIdentifier::kNoOptions, 43 /* Mesh */);
MessageIdentifier kDidModifyValidity("OnDidModifyMeshValidity", MessageIdentifier::kNoOptions);
MessageIdentifier kDidModifyMotion("OnDidModifyMotion", MessageIdentifier::kNoOptions);
MessageIdentifier kDidRemoveComponent("OnDidRemoveComponent", MessageIdentifier::kNoOptions,
                                      2 /* Component */);
// Option 4 without option 1: 4 & 1 is 0, so an all-messages callback does not receive it, and a
// class needs a callback of its own.
MessageIdentifier kDidVelocityChange("OnDidVelocityChange", MessageIdentifier::kMessageNotToDisabled,
                                     kMessageParameterVector3);
// Native code passes an int, while the last argument names the managed type that a script method's
// parameter must have. A second definition of this message would have to repeat that name, or a
// conflict is logged.
MessageIdentifier kDisconnectedFromMasterServer("OnDisconnectedFromMasterServer",
                                                MessageIdentifier::kMessageToScripts, kMessageParameterInt,
                                                "NetworkDisconnection");
MessageIdentifier kDisconnectedFromServer("OnDisconnectedFromServer", MessageIdentifier::kMessageToScripts,
                                          kMessageParameterInt, "NetworkDisconnection");
MessageIdentifier kConnectionAttemptFailed("OnFailedToConnect", MessageIdentifier::kMessageToScripts,
                                           kMessageParameterInt, "NetworkConnectionError");
MessageIdentifier kMasterServerConnectionAttemptFailed("OnFailedToConnectToMasterServer",
                                                       MessageIdentifier::kMessageToScripts,
                                                       kMessageParameterInt, "NetworkConnectionError");
// The float is carried bit for bit, not converted: 1.0f is stored as 0x3F800000 and comes back as
// exactly 1.0f.
MessageIdentifier kJointBreak("OnJointBreak", MessageIdentifier::kMessageToScripts, kMessageParameterFloat);
MessageIdentifier kLayerChanged("OnLayersChanged", MessageIdentifier::kNoOptions);
MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", MessageIdentifier::kMessageToScripts,
                                  kMessageParameterInt);
MessageIdentifier kMasterServerEvent("OnMasterServerEvent", MessageIdentifier::kMessageToScripts,
                                     kMessageParameterInt, "MasterServerEvent");
MessageIdentifier kMovieEvent("OnMovieEvent", MessageIdentifier::kMessageToScripts, kMessageParameterInt);
// Carries a GameObject pointer instead of a collision record, so the expected type is class ID 1.
MessageIdentifier kParticleCollisionEvent("OnParticleCollision", MessageIdentifier::kMessageToScripts,
                                          1 /* GameObject */);
MessageIdentifier kPlayerConnected("OnPlayerConnected", MessageIdentifier::kMessageToScripts,
                                   kMessageParameterInt, "NetworkPlayer");
MessageIdentifier kPlayerDisconnected("OnPlayerDisconnected", MessageIdentifier::kMessageToScripts,
                                      kMessageParameterInt, "NetworkPlayer");
MessageIdentifier kPostRender("OnPostRender", MessageIdentifier::kMessageToScripts |
                                                  MessageIdentifier::kMessageNotToDisabled);
MessageIdentifier kPreCull("OnPreCull",
                           MessageIdentifier::kMessageToScripts | MessageIdentifier::kMessageNotToDisabled);
MessageIdentifier kPreRender("OnPreRender",
                             MessageIdentifier::kMessageToScripts | MessageIdentifier::kMessageNotToDisabled);
MessageIdentifier kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange",
                                                   MessageIdentifier::kMessageToScripts);
MessageIdentifier kOnRectTransformRemoved("OnRectTransformRemoved", MessageIdentifier::kMessageToScripts);
MessageIdentifier kServerInitialized("OnServerInitialized", MessageIdentifier::kMessageToScripts,
                                     kMessageParameterInt, "NetworkPlayer");
MessageIdentifier kTerrainChanged("OnTerrainChanged", MessageIdentifier::kMessageToScripts,
                                  kMessageParameterInt, "TerrainChangedFlags");
// Native only, with an int for the handler. The children and parent messages below go to scripts
// and carry nothing.
MessageIdentifier kTransformChanged("OnTransformChanged", MessageIdentifier::kNoOptions,
                                    kMessageParameterInt);
MessageIdentifier kTransformChildrenChanged("OnTransformChildrenChanged",
                                            MessageIdentifier::kMessageToScripts);
MessageIdentifier kTransformParentChanged("OnTransformParentChanged", MessageIdentifier::kMessageToScripts);
// Trigger messages pass the collider itself, not a collision record. With 56 here and 53 for the
// 2D versions, a handler registered for the wrong physics system fails the check, as 53 != 56.
MessageIdentifier kEnterTrigger("OnTriggerEnter", MessageIdentifier::kMessageToScripts, 56 /* Collider */);
MessageIdentifier kTriggerEnter2D("OnTriggerEnter2D", MessageIdentifier::kMessageToScripts,
                                  53 /* Collider2D */);
MessageIdentifier kExitTrigger("OnTriggerExit", MessageIdentifier::kMessageToScripts, 56 /* Collider */);
MessageIdentifier kTriggerExit2D("OnTriggerExit2D", MessageIdentifier::kMessageToScripts,
                                 53 /* Collider2D */);
MessageIdentifier kStayTrigger("OnTriggerStay", MessageIdentifier::kMessageToScripts, 56 /* Collider */);
MessageIdentifier kTriggerStay2D("OnTriggerStay2D", MessageIdentifier::kMessageToScripts,
                                 53 /* Collider2D */);
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", MessageIdentifier::kMessageToScripts |
                                                                MessageIdentifier::kMessageNotToDisabled);
// GetSortedMessages(false) leaves this out, so it has no row in the handler's tables. Its ID stays
// -1, and passing it to SendMessageDirect delivers nothing.
MessageIdentifier kDestroyedComponentNotification("OnDestroyedComponent",
                                                  MessageIdentifier::kMessageUnlisted);
