// The particle system as scripts use it: main settings, play state, particle arrays and emission,
// its renderer, and the collision events its extension methods read.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
    public enum ParticleSystemSimulationSpace { Local = 0, World = 1 }
    public enum ParticleSystemRenderMode { Billboard = 0, Stretch = 1, HorizontalBillboard = 2, VerticalBillboard = 3, Mesh = 4 }

    public sealed class ParticleSystem : Component
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        // Crosses as raw memory: the engine's 84-byte record, field for field.
        [StructLayout(LayoutKind.Sequential)]
        public struct Particle
        {
            Vector3 m_Position;
            Vector3 m_Velocity;
            Vector3 m_AnimatedVelocity;
            Vector3 m_AxisOfRotation;
            float m_Rotation;
            float m_AngularVelocity;
            float m_Size;
            Color32 m_Color;
            uint m_RandomSeed;
            float m_Lifetime;
            float m_StartLifetime;
            float m_EmitAccumulator0;
            float m_EmitAccumulator1;

            public Vector3 position { get { return m_Position; } set { m_Position = value; } }
            public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
            public float lifetime { get { return m_Lifetime; } set { m_Lifetime = value; } }
            public float startLifetime { get { return m_StartLifetime; } set { m_StartLifetime = value; } }
            public float size { get { return m_Size; } set { m_Size = value; } }
            public Vector3 axisOfRotation { get { return m_AxisOfRotation; } set { m_AxisOfRotation = value; } }
            // Degrees for scripts, radians in the engine.
            public float rotation { get { return m_Rotation * Mathf.Rad2Deg; } set { m_Rotation = value * Mathf.Deg2Rad; } }
            public float angularVelocity { get { return m_AngularVelocity * Mathf.Rad2Deg; } set { m_AngularVelocity = value * Mathf.Deg2Rad; } }
            public Color32 color { get { return m_Color; } set { m_Color = value; } }
            public uint randomSeed { get { return m_RandomSeed; } set { m_RandomSeed = value; } }
        }

        public extern float startDelay { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool isPlaying { [MethodImpl(kCall)] get; }
        public extern bool isStopped { [MethodImpl(kCall)] get; }
        public extern bool isPaused { [MethodImpl(kCall)] get; }
        public extern bool loop { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool playOnAwake { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float time { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float duration { [MethodImpl(kCall)] get; }
        public extern float playbackSpeed { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern int particleCount { [MethodImpl(kCall)] get; }
        public extern bool enableEmission { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float emissionRate { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float startSpeed { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float startSize { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public Color startColor
        {
            get { Color c; INTERNAL_get_startColor(out c); return c; }
            set { INTERNAL_set_startColor(ref value); }
        }
        [MethodImpl(kCall)] extern void INTERNAL_get_startColor(out Color value);
        [MethodImpl(kCall)] extern void INTERNAL_set_startColor(ref Color value);
        public extern float startRotation { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float startLifetime { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float gravityModifier { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern int maxParticles { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern ParticleSystemSimulationSpace simulationSpace { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern uint randomSeed { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }

        // The first size records (the whole array when size is negative or too large) replace every
        // particle.
        [MethodImpl(kCall)] public extern void SetParticles(Particle[] particles, int size);
        // Copies at most the array's length and returns how many.
        [MethodImpl(kCall)] public extern int GetParticles(Particle[] particles);

        public void Simulate(float t) { Simulate(t, true, true); }
        public void Simulate(float t, bool withChildren) { Simulate(t, withChildren, true); }
        public void Simulate(float t, bool withChildren, bool restart)
        {
            foreach (ParticleSystem system in Systems(withChildren))
                system.Internal_Simulate(t, restart);
        }
        public void Play() { Play(true); }
        public void Play(bool withChildren)
        {
            foreach (ParticleSystem system in Systems(withChildren))
                system.Internal_Play();
        }
        public void Stop() { Stop(true); }
        public void Stop(bool withChildren)
        {
            foreach (ParticleSystem system in Systems(withChildren))
                system.Internal_Stop();
        }
        public void Pause() { Pause(true); }
        public void Pause(bool withChildren)
        {
            foreach (ParticleSystem system in Systems(withChildren))
                system.Internal_Pause();
        }
        public void Clear() { Clear(true); }
        public void Clear(bool withChildren)
        {
            foreach (ParticleSystem system in Systems(withChildren))
                system.Internal_Clear();
        }
        public bool IsAlive() { return IsAlive(true); }
        public bool IsAlive(bool withChildren)
        {
            foreach (ParticleSystem system in Systems(withChildren))
                if (system.Internal_IsAlive())
                    return true;
            return false;
        }

        public void Emit(int count) { INTERNAL_CALL_Emit(this, count); }
        public void Emit(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color)
        {
            Particle particle = new Particle();
            particle.position = position;
            particle.velocity = velocity;
            particle.lifetime = lifetime;
            particle.startLifetime = lifetime;
            particle.size = size;
            particle.rotation = 0;
            particle.angularVelocity = 0;
            particle.color = color;
            particle.randomSeed = 5;
            Internal_Emit(ref particle);
        }
        public void Emit(Particle particle) { Internal_Emit(ref particle); }

        [MethodImpl(kCall)] extern void Internal_Simulate(float t, bool restart);
        [MethodImpl(kCall)] extern void Internal_Play();
        [MethodImpl(kCall)] extern void Internal_Stop();
        [MethodImpl(kCall)] extern void Internal_Pause();
        [MethodImpl(kCall)] extern void Internal_Clear();
        [MethodImpl(kCall)] extern bool Internal_IsAlive();
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Emit(ParticleSystem self, int count);
        [MethodImpl(kCall)] extern void Internal_Emit(ref Particle particle);

        // This system, then those under it when asked.
        ParticleSystem[] Systems(bool withChildren)
        {
            if (!withChildren)
                return new ParticleSystem[] { this };
            Component[] found = gameObject.GetComponentsInChildren(typeof(ParticleSystem), true);
            ParticleSystem[] systems = new ParticleSystem[found.Length];
            for (int i = 0; i < found.Length; ++i)
                systems[i] = (ParticleSystem)found[i];
            return systems;
        }
    }

    public sealed class ParticleSystemRenderer : Renderer
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public extern ParticleSystemRenderMode renderMode { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float lengthScale { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float velocityScale { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float cameraVelocityScale { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float maxParticleSize { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern Mesh mesh { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct ParticleCollisionEvent
    {
        Vector3 m_Intersection;
        Vector3 m_Normal;
        Vector3 m_Velocity;
        int m_ColliderInstanceID;

        public Vector3 intersection { get { return m_Intersection; } }
        public Vector3 normal { get { return m_Normal; } }
        public Vector3 velocity { get { return m_Velocity; } }
        public Collider collider { get { return InstanceIDToCollider(m_ColliderInstanceID); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern Collider InstanceIDToCollider(int instanceID);
    }

    internal static class ParticleSystemExtensionsImpl
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetSafeCollisionEventSize(ParticleSystem ps);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetCollisionEvents(ParticleSystem ps, GameObject go, ParticleCollisionEvent[] collisionEvents);
    }

    public static class ParticlePhysicsExtensions
    {
        // Room enough for every event recorded in the last update.
        public static int GetSafeCollisionEventSize(this ParticleSystem ps)
        {
            return ParticleSystemExtensionsImpl.GetSafeCollisionEventSize(ps);
        }
        // The events recorded against go, at most as many as the array holds.
        public static int GetCollisionEvents(this ParticleSystem ps, GameObject go, ParticleCollisionEvent[] collisionEvents)
        {
            return ParticleSystemExtensionsImpl.GetCollisionEvents(ps, go, collisionEvents);
        }
    }
}
