using System.Runtime.CompilerServices;
using OrvexEngine;

namespace OrvexTests
{
    // The tests' stand-in for the script API's scriptable-object construction.
    public static class ScriptObjectCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern static void CreateEngineScriptableObject(ScriptableObject self);
    }

    // Made with new, as a script would; the constructor binds it as the engine's base constructor does.
    public class NewedAsset : ScriptableObject
    {
        public NewedAsset() { ScriptObjectCalls.CreateEngineScriptableObject(this); }
        void Awake() { Calls.Add("Awake"); }
        public static ScriptableObject Make() { return new NewedAsset(); }
        public static ScriptableObject MakeGlobal() { return new GlobalNewedAsset(); }
    }

    // Names itself by its id when a message reaches it.
    public class Receiver : VudiDoverezor
    {
        public int id;
        void Ping() { Calls.Add("ping " + id); }
        void Take(int value) { Calls.Add("take " + id + " " + value); }
        void DestroyOwner() { Calls.Add("destroy " + id); DestroyImmediate(gameObject); }
    }
}

// A scriptable-object class without a namespace.
public class GlobalNewedAsset : ScriptableObject
{
    public GlobalNewedAsset() { OrvexTests.ScriptObjectCalls.CreateEngineScriptableObject(this); }
}
