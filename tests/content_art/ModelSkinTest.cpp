// The models are skinned by the pages: each part's texture coordinates must land on the region
// its part is drawn as, so the child's coloring of the head ends up on the head.
#include "content/art/dinos/DinoShapes.h"
#include "content/pages/PageRenderer.h"
#include "engine/model/GlbFile.h"
#include "tools/models/ModelBuilder.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <map>

namespace bv {
namespace {

using pages::PageRenderer;
using pages::PageStyle;

// The model as the game reads it: built, written to .glb bytes and read back.
ModelData roundTrip(int index) {
    // Going through the bytes puts the mirrored x, the flipped v and the reversed faces under test
    // along with the builder.
    ModelData built = models::ModelBuilder::build(index, "../../Pages/x.png");
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(encodeGlb(built, bytes, error)) << error;
    ModelData loaded;
    EXPECT_TRUE(loadGlbFromMemory(bytes, loaded, error)) << error;
    return loaded;
}

// The position in s.parts is also the number PageRenderer knows the part by, for its region color
// and for drawing it alone. An unknown name gives -1.
int partIndex(const art::Species& s, const std::string& name) {
    for (size_t i = 0; i < s.parts.size(); ++i) {
        if (s.parts[i].name == name)
            return int(i);
    }
    return -1;
}

// The most frequent region color under a node's texture coordinates, and its share.
std::pair<cv::Vec3b, double> dominantColor(const cv::Mat& regions, const MeshData& mesh) {
    // Keyed by a plain array because cv::Vec3b has no ordering for a map. The key is in RGB order
    // and is turned back to BGR on return.
    std::map<std::array<uint8_t, 3>, int> counts;
    for (const auto& uv : mesh.uvs) {
        // A u of exactly 1 would give the column just past the edge, so it is clamped to the last
        // one.
        int x = std::clamp(int(uv[0] * float(regions.cols)), 0, regions.cols - 1);
        // v runs upward and image rows run downward: in 1000 rows, v = 0.75 lands on row 250.
        int y = std::clamp(int((1.0f - uv[1]) * float(regions.rows)), 0, regions.rows - 1);
        cv::Vec3b bgr = regions.at<cv::Vec3b>(y, x);
        ++counts[{bgr[2], bgr[1], bgr[0]}];
    }
    // The mesh must have at least one texture coordinate, or there is no best entry to read.
    auto best = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    return {cv::Vec3b(best->first[2], best->first[1], best->first[0]),
            double(best->second) / double(mesh.uvs.size())};
}

// Far-side twins are skinned from the near side's drawing.
std::string drawnAs(const art::Species& s, const std::string& node) {
    // A part's twin field holds the name of its far-side node. A node that is nobody's twin is
    // drawn under its own name.
    for (const auto& p : s.parts) {
        if (p.twin == node)
            return p.name;
    }
    return node;
}

TEST(ModelSkin, HeadBodyLegAndTailSampleTheirOwnRegion) {
    for (int index = 0; index < art::SpeciesCount; ++index) {
        const art::Species& s = art::species(index);
        SCOPED_TRACE(s.name);
        ModelData model = roundTrip(index);
        cv::Mat regions = PageRenderer::render(index, PageStyle::Regions);
        // Species without front legs are checked on their back legs instead.
        std::vector<std::string> checked{"Head", "Body", "Tail1",
                                         s.find("LegFR") ? "LegFR" : "LegBR",
                                         s.find("LegFL") ? "LegFL" : "LegBL"};
        if (s.find("WingR"))
            checked.insert(checked.end(), {"WingR", "WingL"});
        for (const auto& name : checked) {
            int node = model.find(name);
            ASSERT_GE(node, 0) << name;
            // regionColor answers in RGB while the rendered page is BGR, hence the swapped order
            // in the comparison below.
            auto rgb = PageRenderer::regionColor(partIndex(s, drawnAs(s, name)));
            auto [color, share] = dominantColor(regions, model.nodes[size_t(node)].mesh);
            EXPECT_EQ(color, cv::Vec3b(rgb[2], rgb[1], rgb[0]))
                << name << " samples another part's region";
            // The share may be low because other parts drawn on top take some of the samples. More
            // than a quarter must still hit the part: of 200 coordinates, at least 51.
            EXPECT_GT(share, 0.25) << name;
        }
    }
}

// Every vertex of every part samples inside that part's own drawing (parts drawn over it aside).
TEST(ModelSkin, NoPartSamplesOutsideItsOwnDrawing) {
    for (int index = 0; index < art::SpeciesCount; ++index) {
        const art::Species& s = art::species(index);
        SCOPED_TRACE(s.name);
        ModelData model = roundTrip(index);
        // Node 0 is the root, named after the species rather than after a part, so there is no
        // drawing to compare it with.
        for (size_t n = 1; n < model.nodes.size(); ++n) {
            const auto& node = model.nodes[n];
            cv::Mat mask;
            // pointed tips thin out to nothing on the page: allow a few pixels
            cv::dilate(PageRenderer::renderPart(index, partIndex(s, drawnAs(s, node.name))), mask,
                       cv::Mat::ones(13, 13, CV_8U));
            size_t outside = 0;
            for (const auto& uv : node.mesh.uvs) {
                int x = std::clamp(int(uv[0] * float(mask.cols)), 0, mask.cols - 1);
                int y = std::clamp(int((1.0f - uv[1]) * float(mask.rows)), 0, mask.rows - 1);
                outside += mask.at<uint8_t>(y, x) == 0;
            }
            // One in a hundred may miss, rounded down: 250 coordinates allow 2 misses, fewer than
            // 100 allow none.
            EXPECT_LE(outside, node.mesh.uvs.size() / 100) << node.name;
        }
    }
}

TEST(ModelSkin, ModelsStandOnTheGroundFacingForwardWithJointedParts) {
    // Extra parts by species index, looked for on top of the ones every model needs.
    const std::map<int, std::vector<std::string>> features{
        {1, {"Plates"}}, {3, {"Club"}},           {5, {"Frill"}},
        {6, {"Crest"}},  {7, {"Dome"}},           {12, {"WingR", "WingL", "Crest"}},
        {15, {"Sail"}},  {19, {"WingR", "WingL"}}};
    for (int index = 0; index < art::SpeciesCount; ++index) {
        SCOPED_TRACE(art::species(index).name);
        ModelData m = roundTrip(index);
        ASSERT_FALSE(m.nodes.empty());
        EXPECT_EQ(m.nodes[0].name, art::species(index).name);
        std::vector<std::string> wanted{"Body", "Neck", "Head", "Jaw", "Tail1"};
        if (auto it = features.find(index); it != features.end())
            wanted.insert(wanted.end(), it->second.begin(), it->second.end());
        for (const auto& n : wanted)
            EXPECT_GE(m.find(n), 0) << n;
        EXPECT_EQ(m.nodes[size_t(m.find("Head"))].parent, m.find("Neck"));
        EXPECT_EQ(m.nodes[size_t(m.find("Jaw"))].parent, m.find("Head"));
        EXPECT_EQ(m.nodes[size_t(m.find("Tail1"))].parent, m.find("Body"));
        EXPECT_TRUE(m.find("LegBR") >= 0 && m.find("LegBL") >= 0);

        // rest pose world positions (only wings carry a rest rotation, and they have no children)
        std::vector<std::array<float, 3>> pivot(m.nodes.size());
        // Starting beyond any real height lets the first vertex set both limits.
        float low = 1e9f, high = -1e9f;
        for (size_t i = 0; i < m.nodes.size(); ++i) {
            const auto& n = m.nodes[i];
            // Parents must come before their children: the loop adds up positions in one pass, so
            // the parent's has to be finished. The root passes with its -1.
            ASSERT_LT(n.parent, int(i));
            // Without rotations, a world position is the sum of the translations up to the root: a
            // part 0.3 above a parent at height 1.0 sits at 1.3.
            pivot[i] = n.translation;
            if (n.parent >= 0) {
                for (int k = 0; k < 3; ++k)
                    pivot[i][size_t(k)] += pivot[size_t(n.parent)][size_t(k)];
            }
            // Adding translations ignores the wings' rest rotation, so their heights would come
            // out wrong. The texture coordinate and index checks below pass over them as well.
            if (n.name.rfind("Wing", 0) == 0)
                continue;
            for (const auto& p : n.mesh.positions) {
                low = std::min(low, p[1] + pivot[i][1]);
                high = std::max(high, p[1] + pivot[i][1]);
            }
            for (const auto& uv : n.mesh.uvs) {
                ASSERT_TRUE(uv[0] >= 0 && uv[0] <= 1 && uv[1] >= 0 && uv[1] <= 1) << n.name;
            }
            for (uint32_t v : n.mesh.indices)
                ASSERT_LT(v, n.mesh.positions.size());
        }
        // The lowest vertex defines the ground: feet may float or sink by at most 0.02.
        EXPECT_NEAR(low, 0.0f, 0.02f);
        EXPECT_GT(high, 0.8f);
        EXPECT_LT(high, 3.3f);
        EXPECT_GT(pivot[size_t(m.find("Head"))][2], pivot[size_t(m.find("Tail1"))][2])
            << "faces +Z";
        EXPECT_GT(pivot[size_t(m.find("LegBR"))][0], 0.0f)
            << "the near side drawn on the page is the right flank";
        EXPECT_LT(pivot[size_t(m.find("LegBL"))][0], 0.0f);
    }
}

// Wings are mirror images spread out over their own flank, not one up and one flat.
TEST(ModelSkin, WingsSpreadSymmetricallyToTheSides) {
    // Turns v by the quaternion q (x, y, z, w) as v + w * t + u x t, with t = 2 * (u x v); q must
    // have length 1. A quarter turn about Y takes (1, 0, 0) to t = (0, 0, -1.414) and on to (0, 0,
    // -1).
    auto rotate = [](const std::array<float, 4>& q, std::array<float, 3> v) {
        std::array<float, 3> u{q[0], q[1], q[2]};
        auto cross = [](std::array<float, 3> a, std::array<float, 3> b) {
            return std::array<float, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                        a[0] * b[1] - a[1] * b[0]};
        };
        auto t = cross(u, v);
        for (auto& x : t)
            x *= 2;
        auto c = cross(u, t);
        return std::array<float, 3>{v[0] + q[3] * t[0] + c[0], v[1] + q[3] * t[1] + c[1],
                                    v[2] + q[3] * t[2] + c[2]};
    };
    for (int index : {12, 19}) {
        SCOPED_TRACE(art::species(index).name);
        ModelData m = roundTrip(index);
        std::map<std::string, std::array<float, 6>> box; // min xyz, max xyz in the body's frame
        for (const char* name : {"WingR", "WingL"}) {
            const NodeData& n = m.nodes[size_t(m.find(name))];
            // Both wings hang directly on the body, so their own rotation and translation are
            // enough to compare them in one frame.
            ASSERT_EQ(n.parent, m.find("Body"));
            // The box starts inside out, so the first vertex sets every side. Entries 0 to 2 are
            // the minimum and 3 to 5 the maximum.
            std::array<float, 6> b{1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
            for (const auto& p : n.mesh.positions) {
                auto w = rotate(n.rotation, p);
                for (int k = 0; k < 3; ++k) {
                    float v = w[size_t(k)] + n.translation[size_t(k)];
                    b[size_t(k)] = std::min(b[size_t(k)], v);
                    b[size_t(k) + 3] = std::max(b[size_t(k) + 3], v);
                }
            }
            box[name] = b;
        }
        const auto &r = box["WingR"], &l = box["WingL"];
        // Mirroring swaps the ends in x: if the right wing reaches from 0.1 to 0.9, the left must
        // reach from -0.9 to -0.1. The y and z limits have to be equal.
        EXPECT_NEAR(r[3], -l[0], 1e-3f);
        EXPECT_NEAR(r[0], -l[3], 1e-3f);
        for (int k : {1, 2, 4, 5})
            EXPECT_NEAR(r[size_t(k)], l[size_t(k)], 1e-3f) << k;
        // span is the distance from the body's pivot to the wing's far edge, not the width of the
        // wing; rise is the wing's full height.
        float span = r[3], rise = r[4] - r[1];
        EXPECT_GT(span, 0.3f) << "reaches out to the right";
        EXPECT_GT(span, rise) << "spread to the side rather than standing up";
    }
}

// Triangles face outward (clockwise seen from outside in our left-handed frame) and agree
// with the normals, also after the .glb conversion.
TEST(ModelSkin, SurfacesFaceOutward) {
    for (int index : {0, 11, 12}) {
        ModelData m = roundTrip(index);
        for (const char* name : {"Body", "Head", "Tail1"}) {
            const MeshData& mesh = m.nodes[size_t(m.find(name))].mesh;
            // The average of all vertices serves as the inside point that outward is measured
            // from.
            std::array<double, 3> c{0, 0, 0};
            for (const auto& p : mesh.positions) {
                for (int k = 0; k < 3; ++k)
                    c[size_t(k)] += p[size_t(k)] / double(mesh.positions.size());
            }
            double outward = 0, agree = 0;
            // The condition stops before an incomplete last triangle.
            for (size_t f = 0; f + 2 < mesh.indices.size(); f += 3) {
                const auto &a = mesh.positions[mesh.indices[f]],
                           &b = mesh.positions[mesh.indices[f + 1]],
                           &d = mesh.positions[mesh.indices[f + 2]];
                double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                       v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
                // The cross product of two edges is as long as twice the triangle's area, so large
                // faces count for more. Corners (0,0,0), (1,0,0), (0,1,0) give (0, 0, 1); swapping
                // the last two turns it around.
                double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                               u[0] * v[1] - u[1] * v[0]};
                // Over a closed surface this adds up to six times its volume, positive when the
                // faces point outward. Only the sum is tested, so a few triangles in a fold may
                // point toward the center.
                outward += n[0] * (a[0] - c[0]) + n[1] * (a[1] - c[1]) + n[2] * (a[2] - c[2]);
                const auto& vn = mesh.normals[mesh.indices[f]];
                // The first corner's normal stands for the whole triangle.
                agree += n[0] * vn[0] + n[1] * vn[1] + n[2] * vn[2];
            }
            EXPECT_GT(outward, 0) << name;
            EXPECT_GT(agree, 0) << name;
        }
    }
}

// Each result is made twice in the same process, so random choices or state left over from the
// first call would show up as a difference.
TEST(ModelSkin, PagesAndModelsAreTheSameOnEveryRun) {
    std::vector<unsigned char> first, second;
    std::string error;
    ASSERT_TRUE(encodeGlb(models::ModelBuilder::build(15), first, error));
    ASSERT_TRUE(encodeGlb(models::ModelBuilder::build(15), second, error));
    EXPECT_EQ(first, second);
    cv::Mat a = PageRenderer::render(15, PageStyle::LineArt, 1000);
    cv::Mat b = PageRenderer::render(15, PageStyle::LineArt, 1000);
    // NORM_INF is the largest difference in any channel of any pixel, so 0 means the two pages are
    // identical.
    EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
}

} // namespace
} // namespace bv
