using OrvexEngine;

namespace OrvexTests
{
    // A parent system with two children, driven together and alone through the managed walks.
    public static class ParticleScriptingSamples
    {
        static ParticleSystem NewSystem(string name, Transform parent)
        {
            GameObject go = new GameObject(name, typeof(ParticleSystem));
            if (parent != null)
                go.transform.parent = parent;
            return (ParticleSystem)go.GetComponent(typeof(ParticleSystem));
        }

        static string States(ParticleSystem[] systems)
        {
            string text = "";
            foreach (ParticleSystem s in systems)
                text += s.isPlaying ? "P" : s.isStopped ? "S" : "-";
            return text;
        }

        static string Times(ParticleSystem[] systems)
        {
            string text = "";
            foreach (ParticleSystem s in systems)
                text += " " + s.time.ToString("F2");
            return text;
        }

        // A stop takes effect at the next update but makes the next Play start over, which the times show.
        public static string Family()
        {
            ParticleSystem parent = NewSystem("Parent", null);
            ParticleSystem[] all = { parent, NewSystem("ChildA", parent.transform), NewSystem("ChildB", parent.transform) };
            parent.Simulate(1, true, true);
            string text = States(all) + Times(all);
            parent.Play();
            text += " " + States(all) + Times(all);
            parent.Stop(false);
            parent.Play();
            text += Times(all);
            parent.Stop();
            parent.Play();
            text += Times(all);
            parent.Pause();
            text += " " + States(all);
            parent.Play(false);
            text += " " + States(all);
            all[2].Simulate(0.5f, false, false);
            text += Times(all);
            parent.Simulate(0.25f, false, true);
            text += Times(all);
            parent.Clear();
            text += " " + parent.IsAlive() + " " + all[1].IsAlive(false);
            parent.Stop();
            Object.DestroyImmediate(parent.gameObject); // and the children with it
            return text;
        }

        static string Described(ParticleCollisionEvent e)
        {
            return e.intersection.x.ToString("F0") + "/" + (e.collider == null ? "none" : e.collider.name);
        }

        // Each sphere's own events, bounded by the array; the unhit one none, leaving the array as it was.
        public static string Hits(ParticleSystem ps, GameObject a, GameObject b, GameObject unhit)
        {
            ParticleCollisionEvent[] many = new ParticleCollisionEvent[8];
            ParticleCollisionEvent[] one = new ParticleCollisionEvent[1];
            string text = ps.GetSafeCollisionEventSize() + " " + ps.GetCollisionEvents(a, many) + " " +
                          Described(many[0]) + " " + Described(many[1]) + " " + ps.GetCollisionEvents(b, one) + " " +
                          Described(one[0]) + " " + ps.GetCollisionEvents(unhit, one) + " " + Described(one[0]);
            return text + " " + ps.GetCollisionEvents(a, new ParticleCollisionEvent[0]);
        }

        // A spin of 90 written after an update, read back over a record holding 45.
        public static string Spin(ParticleSystem ps)
        {
            ps.Simulate(0.02f, false, true);
            ParticleSystem.Particle[] records = new ParticleSystem.Particle[1];
            records[0].lifetime = records[0].startLifetime = 1;
            records[0].angularVelocity = 90;
            ps.SetParticles(records, 1);
            records[0].angularVelocity = 45;
            return ps.GetParticles(records) + " " + records[0].angularVelocity.ToString("F1");
        }

        // Legacy components reached through their base classes come back as their own sealed types.
        public static string LegacyKinds()
        {
            GameObject ellipsoid = new GameObject("Ellipsoid", typeof(EllipsoidParticleEmitter), typeof(WorldParticleCollider));
            GameObject mesh = new GameObject("Mesh", typeof(MeshParticleEmitter));
            string text = ellipsoid.GetComponent(typeof(ParticleEmitter)).GetType().Name + " " +
                          mesh.GetComponent(typeof(ParticleEmitter)).GetType().Name + " " +
                          ellipsoid.GetComponent(typeof(Component)).GetType().Name + " " +
                          (ellipsoid.GetComponent(typeof(WorldParticleCollider)) != null);
            Object.DestroyImmediate(ellipsoid);
            Object.DestroyImmediate(mesh);
            return text;
        }
    }
}
