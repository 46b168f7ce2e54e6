// The Animator component, its controller assets and the records and numbers scripts use with them.
using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public enum AvatarTarget { Root = 0, Body = 1, LeftFoot = 2, RightFoot = 3, LeftHand = 4, RightHand = 5 }
    public enum AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 }
    public enum AvatarIKHint { LeftKnee = 0, RightKnee = 1, LeftElbow = 2, RightElbow = 3 }
    public enum AnimatorUpdateMode { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 }
    public enum AnimatorCullingMode { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 }
    public enum AnimatorRecorderMode { Offline = 0, Playback = 1, Record = 2 }
    public enum AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 }
    public enum HumanBodyBones
    {
        Hips = 0, LeftUpperLeg, RightUpperLeg, LeftLowerLeg, RightLowerLeg, LeftFoot, RightFoot, Spine, Chest,
        Neck, Head, LeftShoulder, RightShoulder, LeftUpperArm, RightUpperArm, LeftLowerArm, RightLowerArm,
        LeftHand, RightHand, LeftToes, RightToes, LeftEye, RightEye, Jaw,
        LeftThumbProximal, LeftThumbIntermediate, LeftThumbDistal, LeftIndexProximal, LeftIndexIntermediate,
        LeftIndexDistal, LeftMiddleProximal, LeftMiddleIntermediate, LeftMiddleDistal, LeftRingProximal,
        LeftRingIntermediate, LeftRingDistal, LeftLittleProximal, LeftLittleIntermediate, LeftLittleDistal,
        RightThumbProximal, RightThumbIntermediate, RightThumbDistal, RightIndexProximal, RightIndexIntermediate,
        RightIndexDistal, RightMiddleProximal, RightMiddleIntermediate, RightMiddleDistal, RightRingProximal,
        RightRingIntermediate, RightRingDistal, RightLittleProximal, RightLittleIntermediate, RightLittleDistal,
        LastBone
    }

    // How much of a target's position (per axis) and rotation a match brings the body part to.
    public struct MatchTargetWeightMask
    {
        Vector3 m_PositionXYZWeight;
        float m_RotationWeight;
        public MatchTargetWeightMask(Vector3 positionXYZWeight, float rotationWeight)
        {
            m_PositionXYZWeight = positionXYZWeight;
            m_RotationWeight = rotationWeight;
        }
        public Vector3 positionXYZWeight { get { return m_PositionXYZWeight; } set { m_PositionXYZWeight = value; } }
        public float rotationWeight { get { return m_RotationWeight; } set { m_RotationWeight = value; } }
    }

    // One controller parameter: its name, type and default.
    public sealed class AnimatorControllerParameter
    {
        internal string m_Name = "";
        internal AnimatorControllerParameterType m_Type;
        internal float m_DefaultFloat;
        internal int m_DefaultInt;
        internal bool m_DefaultBool;
        public string name { get { return m_Name; } }
        public int nameHash { get { return Animator.StringToHash(m_Name); } }
        public AnimatorControllerParameterType type { get { return m_Type; } set { m_Type = value; } }
        public float defaultFloat { get { return m_DefaultFloat; } set { m_DefaultFloat = value; } }
        public int defaultInt { get { return m_DefaultInt; } set { m_DefaultInt = value; } }
        public bool defaultBool { get { return m_DefaultBool; } set { m_DefaultBool = value; } }
    }

    public class RuntimeAnimatorController : Object
    {
        public extern AnimationClip[] animationClips { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // A controller that plays another one with some of its clips replaced.
    public sealed class AnimatorOverrideController : RuntimeAnimatorController
    {
        public AnimatorOverrideController() { Internal_CreateAnimationSet(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateAnimationSet(AnimatorOverrideController self);
        public extern RuntimeAnimatorController runtimeAnimatorController { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public AnimationClip this[string name] { get { return Internal_GetClipByName(name, true); } set { Internal_SetClipByName(name, value); } }
        public AnimationClip this[AnimationClip clip] { get { return Internal_GetClip(clip, true); } set { Internal_SetClip(clip, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern AnimationClip Internal_GetClipByName(string name, bool returnEffectiveClip);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetClipByName(string name, AnimationClip clip);
        [MethodImpl(MethodImplOptions.InternalCall)] extern AnimationClip Internal_GetClip(AnimationClip originalClip, bool returnEffectiveClip);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetClip(AnimationClip originalClip, AnimationClip overrideClip);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern AnimationClip[] GetOriginalClips();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern AnimationClip[] GetOverrideClips();
        public AnimationClipPair[] clips
        {
            get
            {
                AnimationClip[] originals = GetOriginalClips();
                AnimationClip[] overrides = GetOverrideClips();
                AnimationClipPair[] pairs = new AnimationClipPair[originals.Length];
                for (int i = 0; i < originals.Length; i++)
                {
                    pairs[i] = new AnimationClipPair();
                    pairs[i].originalClip = originals[i];
                    pairs[i].overrideClip = i < overrides.Length ? overrides[i] : null;
                }
                return pairs;
            }
        }
    }

    public sealed class AnimationClipPair
    {
        public AnimationClip originalClip;
        public AnimationClip overrideClip;
    }

    // A script on a state or state machine of a controller, called as the Animator runs it.
    public abstract class StateMachineBehaviour : ScriptableObject
    {
        public virtual void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateUpdate(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateExit(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateMove(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateIK(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateMachineEnter(Animator animator, int stateMachinePathHash) {}
        public virtual void OnStateMachineExit(Animator animator, int stateMachinePathHash) {}
    }

    public class Animator : Behaviour
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public extern bool isOptimizable { [MethodImpl(kCall)] get; }
        public extern bool isHuman { [MethodImpl(kCall)] get; }
        public extern bool hasRootMotion { [MethodImpl(kCall)] get; }
        public extern bool isRootPositionOrRotationControlledByCurves { [MethodImpl(kCall)] get; }
        public extern float humanScale { [MethodImpl(kCall)] get; }
        public extern Vector3 deltaPosition { [MethodImpl(kCall)] get; }
        public extern Quaternion deltaRotation { [MethodImpl(kCall)] get; }
        public extern Vector3 velocity { [MethodImpl(kCall)] get; }
        public extern Vector3 angularVelocity { [MethodImpl(kCall)] get; }
        public Vector3 rootPosition { get { Vector3 v; INTERNAL_get_rootPosition(out v); return v; } set { INTERNAL_set_rootPosition(ref value); } }
        [MethodImpl(kCall)] extern void INTERNAL_get_rootPosition(out Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_rootPosition(ref Vector3 value);
        public Quaternion rootRotation { get { Quaternion q; INTERNAL_get_rootRotation(out q); return q; } set { INTERNAL_set_rootRotation(ref value); } }
        [MethodImpl(kCall)] extern void INTERNAL_get_rootRotation(out Quaternion value);
        [MethodImpl(kCall)] extern void INTERNAL_set_rootRotation(ref Quaternion value);
        public extern bool applyRootMotion { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool linearVelocityBlending { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern AnimatorUpdateMode updateMode { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool hasTransformHierarchy { [MethodImpl(kCall)] get; }
        internal extern bool allowConstantClipSamplingOptimization { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float gravityWeight { [MethodImpl(kCall)] get; }
        public Vector3 bodyPosition { get { Vector3 v; INTERNAL_get_bodyPosition(out v); return v; } set { INTERNAL_set_bodyPosition(ref value); } }
        [MethodImpl(kCall)] extern void INTERNAL_get_bodyPosition(out Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_bodyPosition(ref Vector3 value);
        public Quaternion bodyRotation { get { Quaternion q; INTERNAL_get_bodyRotation(out q); return q; } set { INTERNAL_set_bodyRotation(ref value); } }
        [MethodImpl(kCall)] extern void INTERNAL_get_bodyRotation(out Quaternion value);
        [MethodImpl(kCall)] extern void INTERNAL_set_bodyRotation(ref Quaternion value);

        [MethodImpl(kCall)] public extern Vector3 GetIKPosition(AvatarIKGoal goal);
        public void SetIKPosition(AvatarIKGoal goal, Vector3 goalPosition) { INTERNAL_CALL_SetIKPosition(this, goal, ref goalPosition); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_SetIKPosition(Animator self, AvatarIKGoal goal, ref Vector3 goalPosition);
        [MethodImpl(kCall)] public extern Quaternion GetIKRotation(AvatarIKGoal goal);
        public void SetIKRotation(AvatarIKGoal goal, Quaternion goalRotation) { INTERNAL_CALL_SetIKRotation(this, goal, ref goalRotation); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_SetIKRotation(Animator self, AvatarIKGoal goal, ref Quaternion goalRotation);
        [MethodImpl(kCall)] public extern float GetIKPositionWeight(AvatarIKGoal goal);
        [MethodImpl(kCall)] public extern void SetIKPositionWeight(AvatarIKGoal goal, float value);
        [MethodImpl(kCall)] public extern float GetIKRotationWeight(AvatarIKGoal goal);
        [MethodImpl(kCall)] public extern void SetIKRotationWeight(AvatarIKGoal goal, float value);
        [MethodImpl(kCall)] public extern Vector3 GetIKHintPosition(AvatarIKHint hint);
        public void SetIKHintPosition(AvatarIKHint hint, Vector3 hintPosition) { INTERNAL_CALL_SetIKHintPosition(this, hint, ref hintPosition); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_SetIKHintPosition(Animator self, AvatarIKHint hint, ref Vector3 hintPosition);
        [MethodImpl(kCall)] public extern float GetIKHintPositionWeight(AvatarIKHint hint);
        [MethodImpl(kCall)] public extern void SetIKHintPositionWeight(AvatarIKHint hint, float value);
        public void SetLookAtPosition(Vector3 lookAtPosition) { INTERNAL_CALL_SetLookAtPosition(this, ref lookAtPosition); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_SetLookAtPosition(Animator self, ref Vector3 lookAtPosition);
        public void SetLookAtWeight(float weight) { SetLookAtWeight(weight, 0.0f, 1.0f, 0.0f, 0.5f); }
        public void SetLookAtWeight(float weight, float bodyWeight) { SetLookAtWeight(weight, bodyWeight, 1.0f, 0.0f, 0.5f); }
        public void SetLookAtWeight(float weight, float bodyWeight, float headWeight) { SetLookAtWeight(weight, bodyWeight, headWeight, 0.0f, 0.5f); }
        public void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight) { SetLookAtWeight(weight, bodyWeight, headWeight, eyesWeight, 0.5f); }
        [MethodImpl(kCall)] public extern void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight);

        public T GetBehaviour<T>() where T : StateMachineBehaviour { return GetBehaviour(typeof(T)) as T; }
        public T[] GetBehaviours<T>() where T : StateMachineBehaviour { return (T[])(object)GetBehaviours(typeof(T)); }
        [MethodImpl(kCall)] internal extern ScriptableObject GetBehaviour(Type type);
        [MethodImpl(kCall)] internal extern ScriptableObject[] GetBehaviours(Type type);

        public extern bool stabilizeFeet { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern int layerCount { [MethodImpl(kCall)] get; }
        [MethodImpl(kCall)] public extern string GetLayerName(int layerIndex);
        [MethodImpl(kCall)] public extern int GetLayerIndex(string layerName);
        [MethodImpl(kCall)] public extern float GetLayerWeight(int layerIndex);
        [MethodImpl(kCall)] public extern void SetLayerWeight(int layerIndex, float weight);
        [MethodImpl(kCall)] public extern AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex);
        [MethodImpl(kCall)] public extern AnimatorStateInfo GetNextAnimatorStateInfo(int layerIndex);
        [MethodImpl(kCall)] public extern AnimatorTransitionInfo GetAnimatorTransitionInfo(int layerIndex);
        [MethodImpl(kCall)] public extern AnimatorClipInfo[] GetCurrentAnimationClipState(int layerIndex);
        [MethodImpl(kCall)] public extern AnimatorClipInfo[] GetNextAnimationClipState(int layerIndex);
        [MethodImpl(kCall)] public extern bool IsInTransition(int layerIndex);
        public extern AnimatorControllerParameter[] parameters { [MethodImpl(kCall)] get; }
        public extern float feetPivotActive { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float pivotWeight { [MethodImpl(kCall)] get; }
        public extern Vector3 pivotPosition { [MethodImpl(kCall)] get; }

        public void MatchTarget(Vector3 matchPosition, Quaternion matchRotation, AvatarTarget targetBodyPart, MatchTargetWeightMask weightMask, float startNormalizedTime)
        {
            MatchTarget(matchPosition, matchRotation, targetBodyPart, weightMask, startNormalizedTime, 1.0f);
        }
        public void MatchTarget(Vector3 matchPosition, Quaternion matchRotation, AvatarTarget targetBodyPart, MatchTargetWeightMask weightMask, float startNormalizedTime, float targetNormalizedTime)
        {
            INTERNAL_CALL_MatchTarget(this, ref matchPosition, ref matchRotation, targetBodyPart, ref weightMask, startNormalizedTime, targetNormalizedTime);
        }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_MatchTarget(Animator self, ref Vector3 matchPosition, ref Quaternion matchRotation, AvatarTarget targetBodyPart, ref MatchTargetWeightMask weightMask, float startNormalizedTime, float targetNormalizedTime);
        public void InterruptMatchTarget() { InterruptMatchTarget(true); }
        [MethodImpl(kCall)] public extern void InterruptMatchTarget(bool completeMatch);
        public extern bool isMatchingTarget { [MethodImpl(kCall)] get; }
        public extern float speed { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }

        public void CrossFade(string stateName, float transitionDuration) { CrossFade(StringToHash(stateName), transitionDuration, -1, float.NegativeInfinity); }
        public void CrossFade(string stateName, float transitionDuration, int layer) { CrossFade(StringToHash(stateName), transitionDuration, layer, float.NegativeInfinity); }
        public void CrossFade(string stateName, float transitionDuration, int layer, float normalizedTime) { CrossFade(StringToHash(stateName), transitionDuration, layer, normalizedTime); }
        public void CrossFade(int stateNameHash, float transitionDuration) { CrossFade(stateNameHash, transitionDuration, -1, float.NegativeInfinity); }
        public void CrossFade(int stateNameHash, float transitionDuration, int layer) { CrossFade(stateNameHash, transitionDuration, layer, float.NegativeInfinity); }
        [MethodImpl(kCall)] public extern void CrossFade(int stateNameHash, float transitionDuration, int layer, float normalizedTime);
        public void Play(string stateName) { Play(StringToHash(stateName), -1, float.NegativeInfinity); }
        public void Play(string stateName, int layer) { Play(StringToHash(stateName), layer, float.NegativeInfinity); }
        public void Play(string stateName, int layer, float normalizedTime) { Play(StringToHash(stateName), layer, normalizedTime); }
        public void Play(int stateNameHash) { Play(stateNameHash, -1, float.NegativeInfinity); }
        public void Play(int stateNameHash, int layer) { Play(stateNameHash, layer, float.NegativeInfinity); }
        [MethodImpl(kCall)] public extern void Play(int stateNameHash, int layer, float normalizedTime);

        [MethodImpl(kCall)] public extern void SetTarget(AvatarTarget targetIndex, float targetNormalizedTime);
        public extern Vector3 targetPosition { [MethodImpl(kCall)] get; }
        public extern Quaternion targetRotation { [MethodImpl(kCall)] get; }
        [MethodImpl(kCall)] internal extern bool IsControlled(Transform transform);
        [MethodImpl(kCall)] internal extern bool IsBoneTransform(Transform transform);
        internal extern Transform avatarRoot { [MethodImpl(kCall)] get; }
        [MethodImpl(kCall)] public extern Transform GetBoneTransform(HumanBodyBones humanBoneId);
        public extern AnimatorCullingMode cullingMode { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] public extern void StartPlayback();
        [MethodImpl(kCall)] public extern void StopPlayback();
        public extern float playbackTime { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] public extern void StartRecording(int frameCount);
        [MethodImpl(kCall)] public extern void StopRecording();
        public extern float recorderStartTime { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float recorderStopTime { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern AnimatorRecorderMode recorderMode { [MethodImpl(kCall)] get; }
        public extern RuntimeAnimatorController runtimeAnimatorController { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] public extern bool HasState(int layerIndex, int stateID);
        [MethodImpl(kCall)] public static extern int StringToHash(string name);
        public extern Avatar avatar { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] internal extern string GetStats();

        public void SetFloat(string name, float value) { SetFloatString(name, value); }
        public void SetFloat(string name, float value, float dampTime, float deltaTime) { SetFloatStringDamp(name, value, dampTime, deltaTime); }
        public void SetFloat(int id, float value) { SetFloatID(id, value); }
        public void SetFloat(int id, float value, float dampTime, float deltaTime) { SetFloatIDDamp(id, value, dampTime, deltaTime); }
        public float GetFloat(string name) { return GetFloatString(name); }
        public float GetFloat(int id) { return GetFloatID(id); }
        public void SetBool(string name, bool value) { SetBoolString(name, value); }
        public void SetBool(int id, bool value) { SetBoolID(id, value); }
        public bool GetBool(string name) { return GetBoolString(name); }
        public bool GetBool(int id) { return GetBoolID(id); }
        public void SetInteger(string name, int value) { SetIntegerString(name, value); }
        public void SetInteger(int id, int value) { SetIntegerID(id, value); }
        public int GetInteger(string name) { return GetIntegerString(name); }
        public int GetInteger(int id) { return GetIntegerID(id); }
        public void SetTrigger(string name) { SetTriggerString(name); }
        public void SetTrigger(int id) { SetTriggerID(id); }
        public void ResetTrigger(string name) { ResetTriggerString(name); }
        public void ResetTrigger(int id) { ResetTriggerID(id); }
        public bool IsParameterControlledByCurve(string name) { return IsParameterControlledByCurveString(name); }
        public bool IsParameterControlledByCurve(int id) { return IsParameterControlledByCurveID(id); }
        [MethodImpl(kCall)] extern void SetFloatString(string name, float value);
        [MethodImpl(kCall)] extern void SetFloatID(int id, float value);
        [MethodImpl(kCall)] extern float GetFloatString(string name);
        [MethodImpl(kCall)] extern float GetFloatID(int id);
        [MethodImpl(kCall)] extern void SetBoolString(string name, bool value);
        [MethodImpl(kCall)] extern void SetBoolID(int id, bool value);
        [MethodImpl(kCall)] extern bool GetBoolString(string name);
        [MethodImpl(kCall)] extern bool GetBoolID(int id);
        [MethodImpl(kCall)] extern void SetIntegerString(string name, int value);
        [MethodImpl(kCall)] extern void SetIntegerID(int id, int value);
        [MethodImpl(kCall)] extern int GetIntegerString(string name);
        [MethodImpl(kCall)] extern int GetIntegerID(int id);
        [MethodImpl(kCall)] extern void SetTriggerString(string name);
        [MethodImpl(kCall)] extern void SetTriggerID(int id);
        [MethodImpl(kCall)] extern void ResetTriggerString(string name);
        [MethodImpl(kCall)] extern void ResetTriggerID(int id);
        [MethodImpl(kCall)] extern bool IsParameterControlledByCurveString(string name);
        [MethodImpl(kCall)] extern bool IsParameterControlledByCurveID(int id);
        [MethodImpl(kCall)] extern void SetFloatStringDamp(string name, float value, float dampTime, float deltaTime);
        [MethodImpl(kCall)] extern void SetFloatIDDamp(int id, float value, float dampTime, float deltaTime);

        public extern bool layersAffectMassCenter { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float leftFeetBottomHeight { [MethodImpl(kCall)] get; }
        public extern float rightFeetBottomHeight { [MethodImpl(kCall)] get; }
        [MethodImpl(kCall)] public extern void Update(float deltaTime);
        [MethodImpl(kCall)] public extern void Rebind();
        [MethodImpl(kCall)] internal extern string ResolveHash(int hash);
        internal extern bool isInManagerList { [MethodImpl(kCall)] get; }
        public extern bool logWarnings { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool fireEvents { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }
    // Flattens an animated character's skeleton into the Animator (keeping the root, the
    // Transforms that carry components, their ancestors and the named ones), and rebuilds it.
    public static class AnimatorUtility
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void OptimizeTransformHierarchy(GameObject go, string[] exposedTransforms);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeoptimizeTransformHierarchy(GameObject go);
    }
}
