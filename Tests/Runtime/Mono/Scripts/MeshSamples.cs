using System;
using OrvexEngine;
using Object = OrvexEngine.Object;

namespace OrvexTests
{
    // The mesh and property-block calls as scripts make them.
    public static class MeshSamples
    {
        static string Outcome(Action call) { return BindingSamples.Outcome(call); }

        public static string Unreadable(Mesh mesh)
        {
            int before = mesh.vertexCount;
            string written = Outcome(delegate { mesh.vertices = new Vector3[3]; });
            mesh.MarkDynamic();
            mesh.UploadMeshData(false);
            return "vertices " + mesh.vertices.Length + " " + written + " count " + before + "/" + mesh.vertexCount +
                   " uv " + mesh.uv.Length + " triangles " + mesh.triangles.Length + " weights " + mesh.boneWeights.Length +
                   " readable " + mesh.isReadable;
        }

        // A quad made by the script, read back; then the sub-mesh and blend-shape refusals.
        public static string Quad()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(0.5f, 0, 0), new Vector3(0.5f, 0.5f, 0), new Vector3(0, 0.5f, 0) };
            mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
            mesh.colors32 = new Color32[] { new Color32(), new Color32(), new Color32(), new Color32() };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            Vector3 centre = mesh.bounds.center;
            string first = "quad " + mesh.vertexCount + " " + mesh.triangles.Length + " normals " + mesh.normals.Length +
                           " uv " + mesh.uv[2].x + " colors " + mesh.colors32.Length + " centre " + centre.x + "," + centre.y;
            mesh.subMeshCount = 3;
            mesh.SetIndices(new int[] { 0, 1 }, MeshTopology.Lines, 1);
            string topology = mesh.GetTopology(1) + " " + mesh.GetTopology(-1);
            mesh.subMeshCount = -1;
            string afterNegative = "count " + mesh.subMeshCount;
            mesh.triangles = new int[] { 0, 1, 2 };
            string blend = Outcome(delegate { mesh.GetBlendShapeName(0); });
            CombineInstance none = new CombineInstance();
            CombineInstance quad = new CombineInstance();
            quad.mesh = mesh;
            quad.transform = Matrix4x4.TRS(new Vector3(1, 0, 0), Quaternion.identity, new Vector3(1, 1, 1));
            Mesh combined = new Mesh();
            combined.CombineMeshes(new CombineInstance[] { quad, quad });
            return first + "\n" + topology + " " + afterNegative + " after " + mesh.subMeshCount + "\n" + blend +
                   "\nnone " + (none.mesh == null) + " combined " + combined.vertexCount + " " + combined.bounds.center.x;
        }

        public static string Blocks()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.SetFloat(7, 1);
            block.SetFloat(7, 2);
            string set = "set " + block.GetFloat(7);
            block.AddFloat(8, 3);
            block.AddFloat(8, 4);
            string added = "added " + block.GetFloat(8);
            Matrix4x4 m = block.GetMatrix(9);
            Vector4 v = block.GetVector(9);
            string missing = "missing " + m.m00 + m.m11 + m.m01 + " " + v.x + v.w + " " + (block.GetTexture(9) == null);
            block.Clear();
            string cleared = "cleared " + block.GetFloat(7);
            MaterialPropertyBlock empty =
                (MaterialPropertyBlock)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(MaterialPropertyBlock));
            string texture = "texture " + Outcome(delegate { empty.SetTexture(1, null); }) + " " + Outcome(delegate { empty.SetFloat(1, 1); });
            System.Reflection.MethodInfo destroy = typeof(MaterialPropertyBlock).GetMethod(
                "DestroyBlock", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            destroy.Invoke(block, null);
            destroy.Invoke(block, null);
            string destroyed = "destroyed " + Outcome(delegate { block.GetFloat(7); });
            GC.SuppressFinalize(block);
            return set + " " + added + " " + missing + " " + cleared + " " + texture + " " + destroyed;
        }
    }
}
