using System;
using System.Globalization;
using OrvexEngine;

// Level 1's navigation camera: once, from frame 20 on, reads the crowd's two settings, shows that
// negative values are clamped, and puts the defaults back.
public class NavShot : VudiDoverezor
{
    bool done;

    void Update()
    {
        if (done || Time.frameCount < 20)
            return;
        done = true;
        Report("manager");
        NavMesh.pathfindingIterationsPerFrame = -5;
        NavMesh.avoidancePredictionTime = -1;
        Report("clamped");
        NavMesh.pathfindingIterationsPerFrame = 100;
        NavMesh.avoidancePredictionTime = 2.0f;
    }

    static void Report(string what)
    {
        Console.WriteLine("NavMesh " + what + " " + NavMesh.pathfindingIterationsPerFrame + " " +
                          NavMesh.avoidancePredictionTime.ToString("F2", CultureInfo.InvariantCulture));
    }
}
