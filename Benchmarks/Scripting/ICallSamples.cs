using System.Runtime.CompilerServices;
using OrvexEngine;

namespace OrvexBenchmarks
{
    // Loops of a million script calls: each engine call beside an internal call of its signature
    // that does nothing but read or write one value, reached through a wrapper of the same shape.
    public static class ICallLoops
    {
        const int kCalls = 1000000;

        public static float TransformPositionGet(Transform transform)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += transform.position.x;
            return sum;
        }

        public static float BarePositionGet(Transform transform)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += BarePosition(transform).x;
            return sum;
        }

        public static void TransformPositionSet(Transform transform)
        {
            Vector3 value = new Vector3(1, 2, 3);
            for (int i = 0; i < kCalls; ++i)
            {
                value.x = i;
                transform.position = value;
            }
        }

        public static void BarePositionSet(Transform transform)
        {
            Vector3 value = new Vector3(1, 2, 3);
            for (int i = 0; i < kCalls; ++i)
            {
                value.x = i;
                SetBarePosition(transform, value);
            }
        }

        public static int GameObjectActiveSelf(GameObject gameObject)
        {
            int active = 0;
            for (int i = 0; i < kCalls; ++i)
                if (gameObject.activeSelf)
                    ++active;
            return active;
        }

        public static int BareActiveSelf(GameObject gameObject)
        {
            int active = 0;
            for (int i = 0; i < kCalls; ++i)
                if (BareGetBool(gameObject))
                    ++active;
            return active;
        }

        public static float TimeDeltaTime(GameObject unused)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += Time.deltaTime;
            return sum;
        }

        public static float RandomValue(GameObject unused)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += Random.value;
            return sum;
        }

        // The peer of both static float reads.
        public static float BareFloat(GameObject unused)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += BareGetFloat();
            return sum;
        }

        public static int InputGetKey(GameObject unused)
        {
            int held = 0;
            for (int i = 0; i < kCalls; ++i)
                if (Input.GetKey(KeyCode.Space))
                    ++held;
            return held;
        }

        // The peer of the key read: a bool internal call of one int.
        public static int BareKey(GameObject unused)
        {
            int held = 0;
            for (int i = 0; i < kCalls; ++i)
                if (BareGetKey((int)KeyCode.Space))
                    ++held;
            return held;
        }

        public static float QuaternionSlerp(GameObject unused)
        {
            Quaternion a = Quaternion.AngleAxis(10, new Vector3(0, 1, 0)), b = Quaternion.AngleAxis(80, new Vector3(1, 0, 0));
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += Quaternion.Slerp(a, b, 0.25f).w;
            return sum;
        }

        // The peer of the slerp: two quaternions by reference and a float, a quaternion back.
        public static float BareQuaternionSlerp(GameObject unused)
        {
            Quaternion a = Quaternion.AngleAxis(10, new Vector3(0, 1, 0)), b = Quaternion.AngleAxis(80, new Vector3(1, 0, 0));
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += BareSlerp(ref a, ref b, 0.25f).w;
            return sum;
        }

        // The same bare call on copies of the quaternions, made afresh for each call as the public
        // slerp's by-value arguments are: what the call costs once the copies it reads were just stored.
        public static float BareQuaternionSlerpOnCopies(GameObject unused)
        {
            Quaternion a = Quaternion.AngleAxis(10, new Vector3(0, 1, 0)), b = Quaternion.AngleAxis(80, new Vector3(1, 0, 0));
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
            {
                Quaternion from = a, to = b;
                sum += BareSlerp(ref from, ref to, 0.25f).w;
            }
            return sum;
        }

        static Mesh s_Mesh;
        static MaterialPropertyBlock s_Block;

        // A 10,000-vertex mesh with positions, normals and texture coordinates in one stream.
        static Mesh SampleMesh()
        {
            if (s_Mesh != null)
                return s_Mesh;
            const int count = 10000;
            Vector3[] positions = new Vector3[count], normals = new Vector3[count];
            Vector2[] uv = new Vector2[count];
            for (int i = 0; i < count; ++i)
            {
                positions[i] = new Vector3(i, i * 0.5f, -i);
                normals[i] = new Vector3(0, 1, 0);
                uv[i] = new Vector2(i * 0.001f, 0);
            }
            s_Mesh = new Mesh();
            s_Mesh.vertices = positions;
            s_Mesh.normals = normals;
            s_Mesh.uv = uv;
            return s_Mesh;
        }

        public static float LightIntensityGet(Light light)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += light.intensity;
            return sum;
        }

        static ParticleSystem s_Particles;
        static ParticleSystem SampleParticles()
        {
            if (s_Particles == null)
                s_Particles = (ParticleSystem)new GameObject("particles", typeof(ParticleSystem)).GetComponent(typeof(ParticleSystem));
            return s_Particles;
        }

        // The count read, its finish of the update jobs included (none outstanding).
        public static int ParticleSystemParticleCountGet(GameObject unused)
        {
            ParticleSystem system = SampleParticles();
            int sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += system.particleCount;
            return sum;
        }

        public static int BareParticleSystemParticleCountGet(GameObject unused)
        {
            ParticleSystem system = SampleParticles();
            int sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += BareGetParticleInt(system);
            return sum;
        }

        static TextMesh s_TextMesh;
        static Font s_Font;
        static TextMesh SampleTextMesh()
        {
            if (s_TextMesh == null)
                s_TextMesh = (TextMesh)new GameObject("text", typeof(TextMesh)).GetComponent(typeof(TextMesh));
            return s_TextMesh;
        }
        static Font SampleFont()
        {
            // Dynamic, as game fonts are: the test is the call's, not a glyph-table search.
            if (s_Font == null)
                s_Font = Font.CreateDynamicFontFromOSFont("DejaVu Sans", 16);
            return s_Font;
        }

        // The colour read through its bytes.
        public static float TextMeshColorGet(GameObject unused)
        {
            TextMesh mesh = SampleTextMesh();
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += mesh.color.g;
            return sum;
        }

        public static float BareTextMeshColorGet(GameObject unused)
        {
            TextMesh mesh = SampleTextMesh();
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
            {
                Color value;
                BareGetColor(mesh, out value);
                sum += value.g;
            }
            return sum;
        }

        public static int FontHasCharacter(GameObject unused)
        {
            Font font = SampleFont();
            int found = 0;
            for (int i = 0; i < kCalls; ++i)
                if (font.HasCharacter('A'))
                    ++found;
            return found;
        }

        public static int BareFontHasCharacter(GameObject unused)
        {
            Font font = SampleFont();
            int found = 0;
            for (int i = 0; i < kCalls; ++i)
                if (BareHasCharacter(font, 'A'))
                    ++found;
            return found;
        }

        // The peer of the intensity: a float internal call on the light.
        public static float BareLightIntensityGet(Light light)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += BareGetObjectFloat(light);
            return sum;
        }

        public static float NavMeshAgentSpeedSet(NavMeshAgent agent)
        {
            for (int i = 0; i < kCalls; ++i)
                agent.speed = i & 7;
            return agent.speed;
        }

        // The peer of the agent's speed: a float internal call storing into an object.
        public static float BareNavMeshAgentSpeedSet(NavMeshAgent agent)
        {
            for (int i = 0; i < kCalls; ++i)
                BareSetObjectFloat(agent, i & 7);
            return agent.speed;
        }

        // The fair peer of the agent's speed: the same internal call doing the setter's work plainly.
        public static float PlainNavMeshAgentSpeedSet(NavMeshAgent agent)
        {
            for (int i = 0; i < kCalls; ++i)
                PlainSetAgentSpeed(agent, i & 7);
            return agent.speed;
        }

        static AudioSource s_Source;
        static AudioSource SampleSource()
        {
            if (s_Source == null)
                s_Source = (AudioSource)new GameObject("audio", typeof(AudioSource)).GetComponent(typeof(AudioSource));
            return s_Source;
        }

        // The source's volume: stored, clamped and passed to its voices (none here).
        public static float AudioSourceVolumeSet(GameObject unused)
        {
            AudioSource source = SampleSource();
            for (int i = 0; i < kCalls; ++i)
                source.volume = (i & 7) * 0.125f;
            return source.volume;
        }

        // The peer of the volume: a float internal call storing into an object.
        public static float BareAudioSourceVolumeSet(GameObject unused)
        {
            AudioSource source = SampleSource();
            for (int i = 0; i < kCalls; ++i)
                BareSetSourceFloat(source, (i & 7) * 0.125f);
            return source.volume;
        }

        // The terrain's height under a point moving across it.
        public static float TerrainSampleHeight(Terrain terrain)
        {
            float sum = 0;
            Vector3 point = new Vector3(0, 0, 0);
            for (int i = 0; i < kCalls; ++i)
            {
                point.x = i & 31;
                sum += terrain.SampleHeight(point);
            }
            return sum;
        }

        // The peer of the terrain's height: a float internal call on an object and a vector by
        // reference, behind the same wrapper.
        public static float BareTerrainSampleHeight(Terrain terrain)
        {
            float sum = 0;
            Vector3 point = new Vector3(0, 0, 0);
            for (int i = 0; i < kCalls; ++i)
            {
                point.x = i & 31;
                sum += BareSampleHeight(terrain, point);
            }
            return sum;
        }

        static float BareSampleHeight(Terrain terrain, Vector3 point) { return BareGetObjectFloatAt(terrain, ref point); }

        public static float Rigidbody2DVelocitySet(Rigidbody2D body)
        {
            Vector2 velocity = new Vector2(0, 1);
            for (int i = 0; i < kCalls; ++i)
            {
                velocity.x = i & 7;
                body.velocity = velocity;
            }
            return velocity.x;
        }

        // The peer of the body's velocity: a vector stored through a reference, behind the same
        // property shape.
        public static float BareRigidbody2DVelocitySet(Rigidbody2D body)
        {
            Vector2 velocity = new Vector2(0, 1);
            for (int i = 0; i < kCalls; ++i)
            {
                velocity.x = i & 7;
                SetBareVelocity(body, velocity);
            }
            return velocity.x;
        }

        static void SetBareVelocity(Rigidbody2D body, Vector2 value) { BareSetVector2(body, ref value); }

        public static int MeshVertexCountGet(GameObject unused)
        {
            Mesh mesh = SampleMesh();
            int sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += mesh.vertexCount;
            return sum;
        }

        // The peer of the count: an int internal call on the mesh.
        public static int BareMeshVertexCountGet(GameObject unused)
        {
            Mesh mesh = SampleMesh();
            int sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += BareGetInt(mesh);
            return sum;
        }

        public static void PropertyBlockSetFloat(GameObject unused)
        {
            if (s_Block == null)
                s_Block = new MaterialPropertyBlock();
            for (int i = 0; i < kCalls; ++i)
                s_Block.SetFloat(7, i);
        }

        // The peer of the block's float: a void internal call of an object, an int and a float.
        public static void BarePropertyBlockSetFloat(GameObject unused)
        {
            if (s_Block == null)
                s_Block = new MaterialPropertyBlock();
            for (int i = 0; i < kCalls; ++i)
                BareSetFloat(s_Block, 7, i);
        }

        public const int kVertexReads = 100;

        public static int MeshVerticesGet(GameObject unused)
        {
            Mesh mesh = SampleMesh();
            int sum = 0;
            for (int i = 0; i < kVertexReads; ++i)
                sum += mesh.vertices.Length;
            return sum;
        }

        // The peer of the vertex read: a new Vector3[] filled by one memcpy from a packed copy.
        public static int BareMeshVerticesGet(GameObject unused)
        {
            Mesh mesh = SampleMesh();
            int sum = 0;
            for (int i = 0; i < kVertexReads; ++i)
                sum += BareGetVertices(mesh).Length;
            return sum;
        }

        // The material's float by property ID, beside an internal call of its signature.
        public static void MaterialSetFloat(Material material)
        {
            int id = Shader.PropertyToID("_Value");
            for (int i = 0; i < kCalls; ++i)
                material.SetFloat(id, i);
        }

        public static void BareMaterialSetFloat(Material material)
        {
            int id = Shader.PropertyToID("_Value");
            for (int i = 0; i < kCalls; ++i)
                BareSetFloat(material, id, i);
        }

        static Vector3 BarePosition(Transform transform)
        {
            Vector3 value;
            BareGetVector3(transform, out value);
            return value;
        }

        static void SetBarePosition(Transform transform, Vector3 value) { BareSetVector3(transform, ref value); }

        // The rigid body's mass, velocity and force, each beside a bare call of its signature that
        // reaches the same engine function through a pointer on a body fetched beforehand.
        public static float RigidbodyMassGet(Rigidbody body)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += body.mass;
            return sum;
        }
        public static float BareRigidbodyMassGet(Rigidbody body)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += BareBodyMass(body);
            return sum;
        }
        public static float RigidbodyVelocityGet(Rigidbody body)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += body.velocity.x;
            return sum;
        }
        public static float BareRigidbodyVelocityGet(Rigidbody body)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
            {
                Vector3 value;
                BareBodyVelocity(body, out value);
                sum += value.x;
            }
            return sum;
        }
        public static void RigidbodyAddForce(Rigidbody body)
        {
            Vector3 force = new Vector3(0, 1e-6f, 0);
            for (int i = 0; i < kCalls; ++i)
                body.AddForce(force);
        }
        public static void BareRigidbodyAddForce(Rigidbody body)
        {
            Vector3 force = new Vector3(0, 1e-6f, 0);
            for (int i = 0; i < kCalls; ++i)
                BareBodyAddForce(body, ref force, ForceMode.Force);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float BareBodyMass(Rigidbody body);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void BareBodyVelocity(Rigidbody body, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void BareBodyAddForce(Rigidbody body, ref Vector3 force, ForceMode mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int BareGetInt(Mesh mesh);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int BareGetParticleInt(ParticleSystem system);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void BareGetColor(TextMesh mesh, out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool BareHasCharacter(Font font, char c);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float BareGetObjectFloat(Light light);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void BareSetObjectFloat(NavMeshAgent agent, float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void BareSetSourceFloat(AudioSource source, float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void PlainSetAgentSpeed(NavMeshAgent agent, float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float BareGetObjectFloatAt(Terrain terrain, ref Vector3 point);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void BareSetVector2(Rigidbody2D body, ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void BareSetFloat(MaterialPropertyBlock block, int name, float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Vector3[] BareGetVertices(Mesh mesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Quaternion BareSlerp(ref Quaternion a, ref Quaternion b, float t);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool BareGetKey(int code);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void BareGetVector3(Transform self, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void BareSetVector3(Transform self, ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool BareGetBool(GameObject self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float BareGetFloat();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void BareSetFloat(Material self, int nameID, float value);
    }
}
