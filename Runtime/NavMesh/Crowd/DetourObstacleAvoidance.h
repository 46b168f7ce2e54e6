#pragma once

struct dtCrowdAgentDebugInfo;

struct dtObstacleAvoidanceParams
{
    float velBias;
    float weightDesVel;
    float weightCurVel;
    float weightToi;
    unsigned char adaptiveDivs;
    unsigned char adaptiveRings;
    unsigned char adaptiveDepth;
};

// A moving circle; radius already includes the agent's.
struct dtObstacleCircle
{
    float p[2];
    float vel[2];
    float rad;
    float weight;
};

struct dtObstacleWall
{
    float p[2];
    float q[2];
    float weight;
    unsigned char touch;
};

// A moving capsule footprint or box side: a rectangle around the segment, rounded by the circles at its ends.
struct dtObstacleSegment
{
    float p[2];
    float q[2];
    float vel[2];
    float mid[2];
    float dir[2];
    float halfLength;
    float rad;
    float weight;
};

// Picks, for one agent and frame, a velocity near the desired one that avoids nearby agents, walls
// and moving obstacles within a time horizon. All work is in x and z; y only clips obstacles to
// the agent's height. Fixed arrays: one query serves every agent of a job.
class dtObstacleAvoidanceQuery
{
public:
    static const int kMaxEntries = 104;
    static const int kMaxPatternPoints = 22;

    dtObstacleAvoidanceQuery();

    void reset(const float* pos, float radius, float height);
    void addCircle(const float* pos, float rad, float weight, const float* vel, const float* dvel);
    void addBoundarySegment(const float* p, const float* q);
    void addCapsule(const float* pos, const float* extents, const float* yAxis, const float* vel);
    void addBox(const float* pos, const float* extents, const float* xAxis, const float* yAxis, const float* zAxis,
                const float* vel);

    void prepare(float horizon, float vmax, const dtObstacleAvoidanceParams* params);
    // The penalty of one candidate; every argument is (x, z).
    float processSample(const float* vcand, const float* pos, const float* vel, const float* dvel) const;
    // Returns the number of candidates scored.
    int sampleVelocityAdaptive(const float* vel, const float* dvel, float radius, float height, float vmax,
                               float* nvel, float horizon, const dtObstacleAvoidanceParams* params,
                               dtCrowdAgentDebugInfo* debug);

    int getCircleCount() const { return m_ncircles; }
    const dtObstacleCircle& getCircle(int i) const { return m_circles[i]; }
    int getWallCount() const { return m_nwalls; }
    const dtObstacleWall& getWall(int i) const { return m_walls[i]; }
    int getSegmentCount() const { return m_nsegments; }
    const dtObstacleSegment& getSegment(int i) const { return m_segments[i]; }

private:
    void pushCircle(const float* p2, const float* vel, float rad, float weight);
    void pushSegment(const float* p2, const float* q2, const float* vel, float rad, float weight);

    dtObstacleCircle m_circles[kMaxEntries];
    dtObstacleWall m_walls[kMaxEntries];
    dtObstacleSegment m_segments[kMaxEntries];
    dtObstacleAvoidanceParams m_params;
    float m_center[3];
    float m_radius;
    float m_height;
    float m_horizon;
    float m_invHorizon;
    float m_invVmax;
    int m_ncircles;
    int m_nwalls;
    int m_nsegments;
};

dtObstacleAvoidanceQuery* dtAllocObstacleAvoidanceQuery();
void dtFreeObstacleAvoidanceQuery(dtObstacleAvoidanceQuery* query);
