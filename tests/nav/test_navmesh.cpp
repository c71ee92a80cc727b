/*
 * Tests the navigation mesh by itself, with no agents and no stepping engine: baking from
 * triangles, path and nearest-point queries, and the round trip through a file. The usable mesh
 * comes from NavFixture::bakeGround. Baking and loading report failure by an empty result, and the
 * log lines checked here give the reason.
 */
#include <cstdio>
#include <fstream>

#include "engine/core/Log.h"
#include "tests/nav/NavFixture.h"

using namespace bv;

TEST(NavMeshBake, PathGoesAroundTheWall) {
    auto mesh = bvtest::NavFixture::bakeGround();
    ASSERT_TRUE(mesh);
    EXPECT_GT(mesh->polygonCount(), 0);
    std::vector<Vec3> corners;
    ASSERT_TRUE(mesh->calculatePath({-3, 0, -3}, {-3, 0, 3}, corners));
    // A detour needs at least three corners: the start, one turn and the goal.
    ASSERT_GE(corners.size(), 3u) << "a straight line would cross the wall";
    bool roundTheEnd = false;
    for (Vec3 c : corners)
        roundTheEnd = roundTheEnd || c.x > 2;
    EXPECT_TRUE(roundTheEnd);
    EXPECT_NEAR(corners.back().x, -3, 1e-3);
    EXPECT_NEAR(corners.back().z, 3, 1e-3);

    Vec3 on;
    EXPECT_TRUE(mesh->samplePosition({0, 0.3f, -2}, 1, on));
    EXPECT_NEAR(on.y, 0, 0.05f);
    EXPECT_FALSE(mesh->samplePosition({0, 0, 20}, 1, on)) << "far off the ground";
}

TEST(NavMeshBake, NothingWalkableFailsWithALine) {
    LogCapture log;
    // a vertical wall only
    auto mesh = NavMesh::build({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, {0, 1, 2, 0, 2, 3});
    EXPECT_FALSE(mesh);
    EXPECT_TRUE(log.containsSubstring("no walkable triangle"));
    EXPECT_FALSE(NavMesh::build({}, {}));
}

TEST(NavMeshFile, SavedMeshLoadsBackAndDamagedFilesAreRefused) {
    auto mesh = bvtest::NavFixture::bakeGround();
    ASSERT_TRUE(mesh);
    std::string path = std::string(BRIMVALE_BINARY_DIR) + "/nav_test_ground.bvnav";
    ASSERT_TRUE(mesh->save(path));
    auto back = NavMesh::load(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->polygonCount(), mesh->polygonCount());
    std::vector<Vec3> a, b;
    mesh->calculatePath({-3, 0, -3}, {-3, 0, 3}, a);
    back->calculatePath({-3, 0, -3}, {-3, 0, 3}, b);
    EXPECT_EQ(a.size(), b.size());

    // Started only after the good load, so the message found below belongs to the damaged file.
    LogCapture log;
    {
        // Opening for both reading and writing keeps the existing content, so only the byte at
        // offset 200 is overwritten. The braces close the stream, which puts the byte on disk
        // before the file is loaded again.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(200);
        f.put('\x5a');
    }
    EXPECT_FALSE(NavMesh::load(path));
    EXPECT_TRUE(log.containsSubstring("truncated or damaged"));
    {
        // Here the whole content is replaced, so the loader meets a file that was never a mesh.
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << "not a mesh";
    }
    EXPECT_FALSE(NavMesh::load(path));
    EXPECT_FALSE(NavMesh::load(path + ".missing"));
    std::remove(path.c_str());
}
