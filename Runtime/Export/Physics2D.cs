// 2D physics as scripts use it: so far the rigidbody's sleep state.
using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public sealed class Rigidbody2D : Component
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Sleep();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void WakeUp();
        // False while asleep, and for a rigidbody that has no body (its game object inactive).
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsAwake();
    }
}
