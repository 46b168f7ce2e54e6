// The legacy particles as scripts use them: the emitter and its two shapes, the world collider, the
// animator and the renderer.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
    // Crosses as raw memory: angles in degrees, the colour as four floats.
    [StructLayout(LayoutKind.Sequential)]
    public struct Particle
    {
        Vector3 m_Position;
        Vector3 m_Velocity;
        float m_Size;
        float m_Rotation;
        float m_AngularVelocity;
        float m_Energy;
        float m_StartEnergy;
        Color m_Color;

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
        public float energy { get { return m_Energy; } set { m_Energy = value; } }
        public float startEnergy { get { return m_StartEnergy; } set { m_StartEnergy = value; } }
        public float size { get { return m_Size; } set { m_Size = value; } }
        public float rotation { get { return m_Rotation; } set { m_Rotation = value; } }
        public float angularVelocity { get { return m_AngularVelocity; } set { m_AngularVelocity = value; } }
        public Color color { get { return m_Color; } set { m_Color = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    struct InternalEmitParticleArguments
    {
        public Vector3 pos;
        public Vector3 velocity;
        public float size;
        public float energy;
        public Color color;
        public float rotation;
        public float angularVelocity;
    }

    public enum ParticleRenderMode
    {
        Billboard = 0, Stretch = 3, SortedBillboard = 2, HorizontalBillboard = 4, VerticalBillboard = 5
    }

    public class ParticleEmitter : Component
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public extern bool emit { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float minSize { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float maxSize { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float minEnergy { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float maxEnergy { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float minEmission { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float maxEmission { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float emitterVelocityScale { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public Vector3 worldVelocity
        {
            get { Vector3 v; INTERNAL_get_worldVelocity(out v); return v; }
            set { INTERNAL_set_worldVelocity(ref value); }
        }
        public Vector3 localVelocity
        {
            get { Vector3 v; INTERNAL_get_localVelocity(out v); return v; }
            set { INTERNAL_set_localVelocity(ref value); }
        }
        public Vector3 rndVelocity
        {
            get { Vector3 v; INTERNAL_get_rndVelocity(out v); return v; }
            set { INTERNAL_set_rndVelocity(ref value); }
        }
        [MethodImpl(kCall)] extern void INTERNAL_get_worldVelocity(out Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_worldVelocity(ref Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_get_localVelocity(out Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_localVelocity(ref Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_get_rndVelocity(out Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_rndVelocity(ref Vector3 value);
        public extern bool useWorldSpace { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool rndRotation { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float angularVelocity { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float rndAngularVelocity { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern Particle[] particles { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern int particleCount { [MethodImpl(kCall)] get; }

        public void ClearParticles() { INTERNAL_CALL_ClearParticles(this); }
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_ClearParticles(ParticleEmitter self);

        public void Emit() { Emit2((int)Random.Range(minEmission, maxEmission)); }
        public void Emit(int count) { Emit2(count); }
        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color)
        {
            Emit(pos, velocity, size, energy, color, 0, 0);
        }
        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color, float rotation,
                         float angularVelocity)
        {
            InternalEmitParticleArguments args = new InternalEmitParticleArguments();
            args.pos = pos;
            args.velocity = velocity;
            args.size = size;
            args.energy = energy;
            args.color = color;
            args.rotation = rotation;
            args.angularVelocity = angularVelocity;
            Emit3(ref args);
        }
        [MethodImpl(kCall)] extern void Emit2(int count);
        [MethodImpl(kCall)] extern void Emit3(ref InternalEmitParticleArguments args);
        [MethodImpl(kCall)] public extern void Simulate(float deltaTime);
        public extern bool enabled { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }

    // Their settings are the emitter's; the classes exist so that such components get wrappers of their
    // own type.
    public sealed class EllipsoidParticleEmitter : ParticleEmitter
    {
    }

    public sealed class MeshParticleEmitter : ParticleEmitter
    {
    }

    public sealed class WorldParticleCollider : Component
    {
    }

    public sealed class ParticleAnimator : Component
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public extern bool doesAnimateColor { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public Vector3 worldRotationAxis
        {
            get { Vector3 v; INTERNAL_get_worldRotationAxis(out v); return v; }
            set { INTERNAL_set_worldRotationAxis(ref value); }
        }
        public Vector3 localRotationAxis
        {
            get { Vector3 v; INTERNAL_get_localRotationAxis(out v); return v; }
            set { INTERNAL_set_localRotationAxis(ref value); }
        }
        public Vector3 rndForce
        {
            get { Vector3 v; INTERNAL_get_rndForce(out v); return v; }
            set { INTERNAL_set_rndForce(ref value); }
        }
        public Vector3 force
        {
            get { Vector3 v; INTERNAL_get_force(out v); return v; }
            set { INTERNAL_set_force(ref value); }
        }
        [MethodImpl(kCall)] extern void INTERNAL_get_worldRotationAxis(out Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_worldRotationAxis(ref Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_get_localRotationAxis(out Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_localRotationAxis(ref Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_get_rndForce(out Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_rndForce(ref Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_get_force(out Vector3 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_force(ref Vector3 value);
        public extern float sizeGrow { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float damping { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool autodestruct { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern Color[] colorAnimation { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }

    public sealed class ParticleRenderer : Renderer
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public extern ParticleRenderMode particleRenderMode { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float lengthScale { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float velocityScale { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float cameraVelocityScale { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float maxParticleSize { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern int uvAnimationXTile { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern int uvAnimationYTile { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float uvAnimationCycles { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern Rect[] uvTiles { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }
}
