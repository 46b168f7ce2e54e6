using System;
using OrvexEngine;

namespace OrvexTests
{
    // Drives a script-made curve through its calls and describes what it saw.
    public static class AnimationCurveSamples
    {
        static string Describe(AnimationCurve curve)
        {
            string text = "";
            foreach (Keyframe k in curve.keys)
                text += (text.Length > 0 ? " " : "") + k.time + ":" + k.value;
            return text;
        }

        static string Raised(Action action)
        {
            try { action(); return "none"; }
            catch (Exception e) { return e.GetType().Name + " " + e.Message; }
        }

        public static string Keys()
        {
            AnimationCurve empty = new AnimationCurve();
            string text = "empty " + empty.length + " " + empty.keys.Length + " " + empty.Evaluate(3);
            AnimationCurve curve = new AnimationCurve(new Keyframe(2, 20), new Keyframe(0, 0), new Keyframe(1, 10));
            text += " | sorted " + Describe(curve);
            text += " | add " + curve.AddKey(0.5f, 5) + " " + curve.AddKey(0.5f, 6) + " " + curve.AddKey(new Keyframe(3, 30, 1, 2));
            Keyframe k = curve[4];
            text += " | key " + k.time + " " + k.value + " " + k.inTangent + " " + k.outTangent;
            text += " | move " + curve.MoveKey(0, new Keyframe(1.000001f, 7)) + " " + Describe(curve);
            curve.RemoveKey(0);
            curve.SmoothTangents(1, 0);
            text += " | removed " + Describe(curve) + " slope " + curve[1].inTangent;
            curve.preWrapMode = (WrapMode)1;
            curve.postWrapMode = WrapMode.PingPong;
            text += " | wrap " + (int)curve.preWrapMode + " " + (int)curve.postWrapMode;
            text += " | " + Raised(() => { Keyframe x = curve[-1]; }) + " | " + Raised(() => { Keyframe x = curve[9]; });
            text += " | " + Raised(() => curve.RemoveKey(9)) + " | " + Raised(() => curve.MoveKey(-1, k));
            return text;
        }
    }
}
