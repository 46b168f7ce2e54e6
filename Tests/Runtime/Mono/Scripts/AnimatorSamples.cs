using System;
using System.Globalization;
using OrvexEngine;

namespace OrvexTests
{
    // Counts its callbacks; shared between Animators, so one instance hears all of them.
    [SharedBetweenAnimators]
    public class SharedCounter : StateMachineBehaviour
    {
        public static int enters;
        public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) { enters++; }
    }

    // One instance per Animator: each remembers the Animator it was cloned for.
    public class OwnCounter : StateMachineBehaviour
    {
        public static string seen = "";
        public int updates;
        public override void OnStateUpdate(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
        {
            updates++;
            seen += animator.name + " " + stateInfo.IsName("Slide") + " " + layerIndex + ";";
        }
        public override void OnStateMachineEnter(Animator animator, int stateMachinePathHash) { seen += "enter " + stateMachinePathHash + ";"; }
    }

    // Reads an Animator through its script calls and describes what it saw.
    public static class AnimatorSamples
    {
        static string Raised(Action action)
        {
            try { action(); return "none"; }
            catch (System.Reflection.TargetInvocationException e) { return e.InnerException.GetType().Name + " " + e.InnerException.Message; }
            catch (Exception e) { return e.GetType().Name + " " + e.Message; }
        }

        // The Animator's internal calls, through reflection.
        static object Internal(Animator target, string name, params object[] arguments)
        {
            System.Reflection.MethodInfo method = typeof(Animator).GetMethod(name, System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            return method.Invoke(target, arguments);
        }

        static string F(float value) { return value.ToString("F2", CultureInfo.InvariantCulture); }

        // The root's children after optimizing with the head exposed, and after rebuilding; a null
        // game object raises.
        public static string Optimize(GameObject character)
        {
            AnimatorUtility.OptimizeTransformHierarchy(character, new string[] { "Hips/Spine/Chest/Head", null });
            string flat = Children(character.transform);
            AnimatorUtility.DeoptimizeTransformHierarchy(character);
            return flat + " | " + Children(character.transform) + " | " +
                   Raised(delegate { AnimatorUtility.DeoptimizeTransformHierarchy(null); });
        }

        static string Children(Transform t)
        {
            var names = new System.Collections.Generic.List<string>();
            for (int i = 0; i < t.childCount; ++i)
                names.Add(t.GetChild(i).name);
            names.Sort(string.CompareOrdinal);
            return string.Join(",", names.ToArray());
        }

        public static string Hashes()
        {
            return Animator.StringToHash(null) + " " + Animator.StringToHash("") + " " +
                   (Animator.StringToHash("Slide") == AnimatorNative.Hash("Slide")) + " " +
                   (Animator.StringToHash("Sl\u00e9") == AnimatorNative.Utf8Hash());
        }

        // The Animator plays the slide controller (one layer "Base Layer", state "Slide").
        public static string Playing(Animator animator)
        {
            AnimatorStateInfo state = animator.GetCurrentAnimatorStateInfo(0);
            AnimatorStateInfo next = animator.GetNextAnimatorStateInfo(0);
            AnimatorClipInfo[] clips = animator.GetCurrentAnimationClipState(0);
            string text = "state " + state.IsName("Slide") + " " + state.IsName("Base Layer.Slide") + " " + F(state.normalizedTime) + " " + F(state.length);
            text += " | next " + next.fullPathHash + " " + F(next.length);
            text += " | clips " + clips.Length + " " + (clips.Length > 0 ? clips[0].clip.name + " " + F(clips[0].weight) : "");
            text += " | layers " + animator.layerCount + " " + animator.GetLayerName(0) + " " + animator.GetLayerIndex("Base Layer") + " " + F(animator.GetLayerWeight(0));
            text += " | params " + animator.parameters.Length + " " + animator.parameters[0].name + " " + animator.parameters[0].type;
            animator.SetFloat("F", 2.5f);
            animator.SetInteger(Animator.StringToHash("I"), 7);
            animator.SetBool("B", true);
            text += " | values " + F(animator.GetFloat("F")) + " " + animator.GetInteger("I") + " " + animator.GetBool(Animator.StringToHash("B")) + " " + F(animator.GetFloat("Missing")) + " " + animator.IsParameterControlledByCurve("Missing");
            text += " | has " + animator.HasState(0, Animator.StringToHash("Slide")) + " " + animator.HasState(0, 5);
            text += " | controller " + animator.runtimeAnimatorController.name + " " + animator.runtimeAnimatorController.animationClips.Length;
            text += " | flags " + animator.isHuman + " " + animator.hasTransformHierarchy + " " + animator.logWarnings + " " + animator.fireEvents + " " + animator.recorderMode + " " + F(animator.playbackTime);
            animator.Play("Slide", 0, 0.5f);
            animator.Update(0.0f);
            text += " | played " + F(animator.GetCurrentAnimatorStateInfo(0).normalizedTime);
            return text;
        }

        public static string Refusals(Animator animator)
        {
            // A destroyed Animator's wrapper reaches the calls without its engine object.
            Animator gone = new GameObject("Gone").AddComponent<Animator>();
            OrvexEngine.Object.DestroyImmediate(gone);
            string text = Raised(() => { int n = gone.layerCount; });
            text += " | " + Raised(() => Internal(animator, "GetBehaviour", new object[] { null }));
            text += " | " + Internal(animator, "IsControlled", new object[] { null });
            animator.recorderStartTime = 1;
            text += " " + F(animator.recorderStartTime);
            animator.SetLookAtWeight(0.5f, 1, 1, 1, 0.3f);
            text += " | " + animator.GetIKPosition(AvatarIKGoal.LeftHand) + " " + (animator.GetBoneTransform(HumanBodyBones.Hips) == null);
            AnimatorOverrideController overrides = new AnimatorOverrideController();
            text += " | override " + (overrides.runtimeAnimatorController == null) + " " + overrides.clips.Length;
            overrides.runtimeAnimatorController = animator.runtimeAnimatorController;
            AnimationClip slide = animator.runtimeAnimatorController.animationClips[0];
            text += " " + overrides.clips.Length + " " + (overrides["Slide"] == slide) + " " + (overrides[slide] == slide);
            return text;
        }

        public static string ClearSeen() { OwnCounter.seen = ""; SharedCounter.enters = 0; return ""; }
        public static string Seen() { return OwnCounter.seen; }

        public static string Behaviours(Animator animator)
        {
            SharedCounter shared = animator.GetBehaviour<SharedCounter>();
            OwnCounter[] own = animator.GetBehaviours<OwnCounter>();
            return (shared != null) + " " + own.Length + " " + (own.Length > 0 ? own[0].updates.ToString() : "-") + " " + SharedCounter.enters + " " + OwnCounter.seen;
        }
    }

    // The hashes computed without the engine: zlib's CRC-32 of the bytes.
    public static class AnimatorNative
    {
        static uint[] table;
        static uint Crc(byte[] bytes)
        {
            if (table == null)
            {
                table = new uint[256];
                for (uint i = 0; i < 256; i++)
                {
                    uint c = i;
                    for (int k = 0; k < 8; k++)
                        c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                    table[i] = c;
                }
            }
            uint crc = 0xFFFFFFFFu;
            foreach (byte b in bytes)
                crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
            return ~crc;
        }
        public static int Hash(string ascii) { return (int)Crc(System.Text.Encoding.ASCII.GetBytes(ascii)); }
        public static int Utf8Hash() { return (int)Crc(System.Text.Encoding.UTF8.GetBytes("Sl\u00e9")); }
    }
}

namespace OrvexTests
{
    // With CallbackOrder below: one frame's callbacks from scripts, in the order they come.
    public class OrderBehaviour : StateMachineBehaviour
    {
        public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) { Calls.Add("OnStateEnter"); }
        public override void OnStateUpdate(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) { Calls.Add("OnStateUpdate"); }
    }

    public class CallbackOrder : VudiDoverezor
    {
        void Hit(AnimationEvent e) { Calls.Add("Hit"); }
        void OnAnimatorMove() { Calls.Add("OnAnimatorMove"); }
        void OnAnimatorIK(int layerIndex) { Calls.Add("OnAnimatorIK(" + layerIndex + ")"); }
    }

    // Records the animation events an Animator fires, with the state and clip they came from.
    public class AnimatorEventReceiver : VudiDoverezor
    {
        void Hit(AnimationEvent e)
        {
            Calls.Add("Hit " + e.intParameter + " " + e.isFiredByAnimator + " " + e.animatorStateInfo.IsName("Slide") + " " +
                      e.animatorClipInfo.weight + " " + (e.animatorClipInfo.clip != null ? e.animatorClipInfo.clip.name : "-"));
        }
    }
}
