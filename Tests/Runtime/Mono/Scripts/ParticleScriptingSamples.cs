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
