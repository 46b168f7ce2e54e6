using System.Reflection;
using OrvexEngine;

namespace OrvexTests
{
    // The particle system, its renderer and its collision events as scripts use them.
    public static class ParticleSamples
    {
        static string F(float v) { return v.ToString("F4"); }

        // Colours kept as bytes and clamped; any non-zero simulation space reads back as world.
        public static string Settings(ParticleSystem ps)
        {
            ps.startColor = new Color(0.5f, 0.5f, 0.5f, 1);
            Color half = ps.startColor;
            ps.startColor = new Color(2, -1, 0.25f, 0);
            Color clamped = ps.startColor;
            string text = F(half.r) + " " + F(half.g) + " " + F(half.b) + " " + F(half.a) + " " + F(clamped.r) +
                          " " + F(clamped.g) + " " + F(clamped.a);
            ps.simulationSpace = (ParticleSystemSimulationSpace)0;
            text += " " + (int)ps.simulationSpace;
            ps.simulationSpace = (ParticleSystemSimulationSpace)7;
            text += " " + (int)ps.simulationSpace;
            ps.startLifetime = 3;
            ps.loop = false;
            ps.randomSeed = 4000000000u;
            ps.maxParticles = 9;
            text += " " + ps.startLifetime + " " + ps.loop + " " + ps.randomSeed + " " + ps.maxParticles;
            return text;
        }

        static ParticleSystem.Particle[] Records(int n, float lifetime)
        {
            ParticleSystem.Particle[] records = new ParticleSystem.Particle[n];
            for (int i = 0; i < n; ++i)
            {
                records[i].position = new Vector3(i, 0, 0);
                records[i].lifetime = lifetime;
                records[i].startLifetime = lifetime;
                records[i].size = 1;
            }
            return records;
        }

        // The count each SetParticles call leaves.
        public static string SetCounts(ParticleSystem ps)
        {
            string text = "";
            foreach (int size in new int[] { -1, 50, 4, 0 })
            {
                ps.SetParticles(Records(10, 1), size);
                text += ps.particleCount + " ";
            }
            ps.SetParticles(Records(10, 1), 10);
            ps.SetParticles(null, 5);
            return text + ps.particleCount;
        }

        // Twelve particles read into arrays of 5 and of 20 whose records hold lifetime 99.
        public static string GetCounts(ParticleSystem ps)
        {
            ps.SetParticles(Records(12, 1), 12);
            ParticleSystem.Particle[] small = Records(5, 99);
            ParticleSystem.Particle[] large = Records(20, 99);
            int a = ps.GetParticles(small);
            int b = ps.GetParticles(large);
            return a + " " + b + " " + large[11].position.x + " " + large[11].lifetime + " " + large[12].lifetime +
                   " " + large[19].lifetime + " " + ps.GetParticles(null);
        }

        // The record passed by reference comes back with its lifetime clamped; lifetime 0 adds nothing.
        public static string EmitRecord(ParticleSystem ps)
        {
            ps.Clear(false);
            MethodInfo emit = typeof(ParticleSystem).GetMethod("Internal_Emit", BindingFlags.Instance | BindingFlags.NonPublic);
            ParticleSystem.Particle record = Records(1, 2)[0];
            record.lifetime = 5;
            object[] arguments = new object[] { record };
            emit.Invoke(ps, arguments);
            float written = ((ParticleSystem.Particle)arguments[0]).lifetime;
            ParticleSystem.Particle dead = Records(1, 2)[0];
            dead.lifetime = 0;
            ps.Emit(dead);
            ParticleSystem.Particle[] live = new ParticleSystem.Particle[4];
            int n = ps.GetParticles(live);
            return F(written) + " " + n + " " + F(live[0].lifetime);
        }

        public static int Count(ParticleSystem ps) { return ps.particleCount; }

        public static string Renderer(ParticleSystemRenderer r)
        {
            Mesh mesh = new Mesh();
            mesh.name = "Quad";
            r.renderMode = ParticleSystemRenderMode.Stretch;
            r.lengthScale = 3;
            r.velocityScale = 0.5f;
            r.cameraVelocityScale = 0.25f;
            r.maxParticleSize = 0.75f;
            string text = r.renderMode + " " + r.lengthScale + " " + r.velocityScale + " " + r.cameraVelocityScale +
                          " " + r.maxParticleSize + " " + (r.mesh == null ? "none" : r.mesh.name);
            r.mesh = mesh;
            text += " " + (r.mesh == null ? "none" : r.mesh.name);
            r.mesh = null;
            return text + " " + (r.mesh == null ? "none" : r.mesh.name);
        }

        // Nobody's events: 0 and the array untouched; a missing game object raises.
        public static string Events(ParticleSystem ps, GameObject go)
        {
            ParticleCollisionEvent[] events = new ParticleCollisionEvent[3];
            string text = ps.GetSafeCollisionEventSize() + " " + ps.GetCollisionEvents(go, events) + " " +
                          (events[0].collider == null ? "none" : "some");
            try
            {
                ps.GetCollisionEvents(null, events);
                text += " returned";
            }
            catch (System.NullReferenceException e)
            {
                text += " raised '" + e.Message + "'";
            }
            return text;
        }
    }
}
