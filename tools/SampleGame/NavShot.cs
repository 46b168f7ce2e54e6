using System;
using System.Globalization;
using OrvexEngine;

// Level 1's navigation camera: from frame 20 on, reads the crowd's two settings and shows that
// negative values are clamped, finds a path around the block and sends the agent along it; 50
// updates later, and 400 updates later, says where the agent stands, and at the end draws the stage
// and puts the frames back on real time. Then it opens the carving gate south of the block and,
// four updates later, finds the path cut.
public class NavShot : VudiDoverezor
{
    public NavMeshAgent agent;
    public NavMeshObstacle gate;
    int updates = -1;

    void Update()
    {
        if (updates < 0 && Time.frameCount < 20)
            return;
        ++updates;
        if (updates == 0)
            Begin();
        else if (updates == 50)
            Where();
        else if (updates == 400)
        {
            Where();
            GIShot.ShootCamera(GetComponent<Camera>(), "Nav.png", 64, 64);
            // Back to real time: 0.02 s frames at the player's own pace would run physics every frame.
            Time.captureFramerate = 0;
        }
        else if (updates == 401)
            gate.enabled = true;
        else if (updates == 405)
        {
            NavMeshPath path = new NavMeshPath();
            NavMesh.CalculatePath(new Vector3(201, 0, 5), new Vector3(207, 0, 5), -1, path);
            Console.WriteLine("Nav gate path " + (int)path.status);
        }
    }

    void Begin()
    {
        // Every later frame, so every crowd step, lasts 0.02 s.
        Time.captureFramerate = 50;
        Report("manager");
        NavMesh.pathfindingIterationsPerFrame = -5;
        NavMesh.avoidancePredictionTime = -1;
        Report("clamped");
        NavMesh.pathfindingIterationsPerFrame = 100;
        NavMesh.avoidancePredictionTime = 2.0f;

        Console.WriteLine("Nav agent on mesh " + agent.isOnNavMesh);
        NavMeshPath path = new NavMeshPath();
        NavMesh.CalculatePath(new Vector3(201, 0, 5), new Vector3(207, 0, 5), -1, path);
        Vector3[] corners = path.corners;
        string line = "Nav path " + (int)path.status + " corners " + corners.Length;
        foreach (Vector3 corner in corners)
            line += " " + Show(corner);
        Console.WriteLine(line);
        Console.WriteLine("Nav destination " + agent.SetDestination(new Vector3(207, 0, 5)));
        NavMeshHit hit;
        bool found = NavMesh.SamplePosition(new Vector3(201, 1, 5), out hit, 2, NavMesh.AllAreas);
        Console.WriteLine("Nav sample " + (found && hit.hit) + " " + Show(hit.position) + " " +
                          hit.distance.ToString("F2", CultureInfo.InvariantCulture));
        Console.WriteLine("Nav gate height " + gate.height.ToString("F2", CultureInfo.InvariantCulture) + " radius " +
                          gate.radius.ToString("F2", CultureInfo.InvariantCulture) + " size " + Show(gate.size));
    }

    void Where()
    {
        Console.WriteLine("Nav agent " + updates + " " + Show(agent.transform.position));
    }

    static string Show(Vector3 v)
    {
        return "(" + v.x.ToString("F2", CultureInfo.InvariantCulture) + ", " +
               v.y.ToString("F2", CultureInfo.InvariantCulture) + ", " +
               v.z.ToString("F2", CultureInfo.InvariantCulture) + ")";
    }

    static void Report(string what)
    {
        Console.WriteLine("NavMesh " + what + " " + NavMesh.pathfindingIterationsPerFrame + " " +
                          NavMesh.avoidancePredictionTime.ToString("F2", CultureInfo.InvariantCulture));
    }
}
