#pragma once
// How a navigation mesh is baked: the agent it is made for and the voxel resolution.
// Lengths are world units. A finer cell size follows the ground more closely and costs more.

namespace bv {

struct NavMeshBuildSettings {
    float agentRadius = 0.1f;
    float agentHeight = 0.5f;
    float agentMaxClimb = 0.1f; // step height
    float agentMaxSlope = 45;   // degrees
    float cellSize = 0.05f;     // horizontal voxel size (grown when the ground is very large)
    float cellHeight = 0.02f;
    float minRegionSize = 0.5f; // islands smaller than this (world units across) are dropped
    int maxCells = 4'000'000;   // grid cells allowed before cellSize is grown
};

} // namespace bv
