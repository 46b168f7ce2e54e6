using System;
using OrvexEngine;

namespace OrvexTests
{
    // Names the legacy state that sent its event.
    public class LegacyEventSender : VudiDoverezor
    {
        void Sender(AnimationEvent e) { Calls.Add("Sender " + e.animationState.name + " " + e.isFiredByLegacy); }
    }

    // Drives the legacy Animation component and its states through their calls and describes what it saw.
    public static class LegacyAnimationSamples
    {
        static string Raised(Action action)
        {
            try { action(); return "none"; }
            catch (Exception e) { return e.GetType().Name + " " + e.Message; }
        }

        // A legacy clip moving x from 0 to 2 over 2 seconds.
        static AnimationClip Slide()
        {
            AnimationClip clip = new AnimationClip();
            clip.legacy = true;
            clip.name = "Slide";
            clip.SetCurve("", typeof(Transform), "localPosition.x", new AnimationCurve(new Keyframe(0, 0, 1, 1), new Keyframe(2, 2, 1, 1)));
            return clip;
        }

        public static string Component()
        {
            GameObject go = new GameObject("Mover");
            Animation animation = go.AddComponent<Animation>();
            AnimationClip clip = Slide();
            animation.AddClip(clip, "Walk");
            animation.AddClip(clip, "Run");
            int states = 0;
            foreach (AnimationState s in animation)
                states++;
            string text = "clips " + animation.GetClipCount() + " states " + states;

            AnimationState walk = animation["Walk"];
            text += " | same " + (walk == animation["Walk"]) + " missing " + (animation["Swim"] == null);
            text += " | play " + animation.Play("Walk") + " " + animation.isPlaying + " " + animation.IsPlaying("Walk") + " " + walk.enabled;
            walk.time = 0.5f;
            animation.Sample();
            text += " | x " + go.transform.localPosition.x;
            walk.normalizedTime = 0.5f;
            walk.speed = 2;
            text += " | time " + walk.time + " length " + walk.length + " nspeed " + walk.normalizedSpeed;
            walk.normalizedSpeed = 0.25f;
            text += " speed " + walk.speed;
            walk.layer = 3;
            walk.blendMode = AnimationBlendMode.Additive;
            walk.weight = 0.5f;
            walk.name = "Stroll";
            text += " | " + walk.layer + " " + walk.blendMode + " " + walk.weight + " " + walk.name + " " + (walk.clip != null);

            string names = "";
            foreach (AnimationState s in animation)
                names += s.name + ",";
            text += " | " + names;

            AnimationState queued = animation.PlayQueued("Run", QueueMode.CompleteOthers);
            text += " | queued " + queued.name;

            System.Collections.IEnumerator e = animation.GetEnumerator();
            text += " | " + Raised(() => { object o = e.Current; });
            while (e.MoveNext()) {}
            text += " | " + Raised(() => { object o = e.Current; });

            animation.animateOnlyIfVisible = true;
            text += " | culling " + (int)animation.cullingType;
            animation.cullingType = AnimationCullingType.BasedOnUserBounds;
            text += " " + (int)animation.cullingType + " " + animation.animateOnlyIfVisible;
            animation.animateOnlyIfVisible = false;
            text += " " + (int)animation.cullingType;

            animation.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(4, 5, 6));
            text += " | bounds " + animation.localBounds.center + " " + animation.localBounds.extents;

            AnimationState run = animation["Run"];
            animation.Stop();
            animation.RemoveClip("Run");
            text += " | removed " + animation.GetClipCount() + " " + Raised(() => { float t = run.time; }) + " " + Raised(() => run.weight = 1);
            text += " | " + Raised(() => walk.AddMixingTransform(null));
            return text;
        }

        public static string Sample()
        {
            GameObject go = new GameObject("Sampled");
            AnimationClip clip = Slide();
            clip.SampleAnimation(go, 1.5f);
            string text = "x " + go.transform.localPosition.x;
            text += " | " + Raised(() => clip.SampleAnimation(null, 1));
            return text;
        }
    }
}
