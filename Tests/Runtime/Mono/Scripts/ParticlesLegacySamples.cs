using OrvexEngine;

namespace OrvexTests
{
    // The legacy particle components as scripts use them.
    public static class ParticlesLegacySamples
    {
        static string F(float v) { return v.ToString("F4"); }

        static string Raised(System.Action action)
        {
            try { action(); return "none"; }
            catch (System.Exception e) { return e.GetType().Name + " '" + e.Message + "'"; }
        }

        // Negative sizes become 0, angular velocities stay; vectors by reference; flags.
        public static string Emitter(ParticleEmitter e)
        {
            e.minSize = -3;
            e.angularVelocity = -3;
            e.rndAngularVelocity = -3;
            e.worldVelocity = new Vector3(1, 2, 3);
            e.useWorldSpace = false;
            e.emit = false;
            return F(e.minSize) + " " + F(e.angularVelocity) + " " + F(e.rndAngularVelocity) + " " +
                   F(e.worldVelocity.y) + " " + e.useWorldSpace + " " + e.emit;
        }

        // Particles read and written back unchanged; more than the limit cut; counted emission to it.
        public static string Particles(ParticleEmitter e)
        {
            Particle[] few = new Particle[2];
            for (int i = 0; i < 2; ++i)
            {
                few[i].position = new Vector3(i, 0, 0);
                few[i].energy = 2;
                few[i].startEnergy = 3;
                few[i].rotation = 45;
                few[i].angularVelocity = 90;
                few[i].color = new Color(1, 0.5f, 0, 1);
            }
            e.particles = few;
            Particle[] back = e.particles;
            e.particles = back;
            Particle p = e.particles[1];
            string text = e.particleCount + " " + F(p.rotation) + " " + F(p.angularVelocity) + " " + F(p.color.g) +
                          " " + F(p.startEnergy);
            Particle[] many = new Particle[20000];
            for (int i = 0; i < many.Length; ++i)
                many[i].energy = 1;
            e.particles = many;
            text += " " + e.particleCount;
            e.particles = new Particle[16200];
            text += " " + e.particleCount;
            Particle[] held = new Particle[16200];
            for (int i = 0; i < held.Length; ++i)
                held[i].energy = 1;
            e.particles = held;
            e.Emit(100);
            text += " " + e.particleCount;
            e.Emit(Vector3.zero, Vector3.zero, 1, 1, Color.white);
            text += " " + e.particleCount;
            e.particles = null;
            return text + " " + e.particleCount;
        }

        public static string Animator(ParticleAnimator a)
        {
            a.autodestruct = true;
            Color[] keys = a.colorAnimation;
            string text = a.autodestruct + " " + keys.Length + " " + F(keys[0].a * 255);
            text += " " + Raised(() => a.colorAnimation = new Color[4]);
            text += " " + Raised(() => a.colorAnimation = null);
            a.colorAnimation = new Color[] { Color.red, Color.red, Color.red, Color.red, new Color(2, 0, 0, -1) };
            return text + " " + F(a.colorAnimation[4].r) + " " + F(a.colorAnimation[4].a);
        }

        public static string Renderer(ParticleRenderer r)
        {
            string text = r.uvTiles.Length.ToString();
            r.uvAnimationXTile = 4;
            r.uvAnimationYTile = 2;
            text += " " + r.uvTiles.Length + " " + F(r.uvTiles[4].y) + " " + F(r.uvTiles[0].y);
            r.uvTiles = new Rect[] { new Rect(0.5f, 0.25f, 0.5f, 0.75f) };
            text += " " + r.uvTiles.Length + " " + F(r.uvTiles[0].height);
            text += " " + Raised(() => r.uvTiles = null);
            r.particleRenderMode = ParticleRenderMode.SortedBillboard;
            return text + " " + r.particleRenderMode;
        }
    }
}
