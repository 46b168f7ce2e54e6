using System;
using OrvexEngine;

namespace OrvexTests
{
    public class InvocationSamples
    {
        public static string s_Last = "";

        public static void Static0() { s_Last = "Static0"; }
        public void Instance0() { s_Last = "Instance0"; }
        public static void OneInt(int value) { s_Last = "OneInt " + value; }
        public static void TakesComponent(Component component) { s_Last = "TakesComponent " + (ReferenceEquals(component, null) ? "null" : "object"); }
        public static string AllKinds(bool flag, int number, float real, string text, long wide, DayOfWeek day)
        {
            return flag + " " + number + " " + real + " " + text + " " + wide + " " + day;
        }
        public static bool ReturnsTrue() { return true; }
        public static bool ThrowsInstead() { throw new InvalidOperationException("no answer"); }
        public static void StaticByName(string text) { s_Last = "StaticByName " + text; }
        public static string Last() { return s_Last; }
    }

    public class WrapperChecks
    {
        public static bool IsNull(OrvexEngine.Object candidate) { return candidate == null; }
        public static bool Same(OrvexEngine.Object a, OrvexEngine.Object b) { return ReferenceEquals(a, b); }
    }

    public class ReapplyListener
    {
        public static string s_Heard = "";
        public static void Listen()
        {
            RectTransform.reapplyDrivenProperties += driven => s_Heard += driven == null ? "null;" : "rect;";
        }
        public static string Heard() { return s_Heard; }
    }
}
