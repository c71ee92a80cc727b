// Model files from outside: a bad file is refused with a clear error, never a crash, and what
// is written reads back with the engine's conventions intact.
#include "engine/model/GlbFile.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace bv {
namespace {

// One node with a quarter turn and a child holding a single triangle.
ModelData tinyModel() {
    // The values are lopsided on purpose. An x of 0.5 or a v of 0.9 changes visibly when mirrored,
    // whereas 0 or 0.5 respectively would hide a missing conversion.
    ModelData m;
    m.skinImage = "../../Pages/05_Triceratops.png";
    NodeData root;
    root.name = "Root";
    root.translation = {0.5f, 1, 2};
    // Stored as x, y, z, w: a quarter turn about Y has sine and cosine of 45 degrees, both
    // 0.7071068.
    root.rotation = {0, 0.7071068f, 0, 0.7071068f};
    NodeData leg;
    leg.name = "LegFR";
    leg.parent = 0;
    leg.translation = {0.25f, -1, 0};
    leg.mesh.positions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    leg.mesh.normals = {
        {0.577f, 0.577f, 0.577f}, {0.577f, 0.577f, 0.577f}, {0.577f, 0.577f, 0.577f}};
    leg.mesh.uvs = {{0.1f, 0.9f}, {0.5f, 0.2f}, {0.8f, 0.6f}};
    leg.mesh.indices = {0, 1, 2};
    m.nodes = {root, leg};
    return m;
}

std::vector<unsigned char> encoded(const ModelData& m) {
    std::vector<unsigned char> bytes;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(encodeGlb(m, bytes, error)) << error;
    return bytes;
}

// A .glb container around the given JSON text and binary chunk.
std::vector<unsigned char> container(std::string json, std::vector<unsigned char> bin) {
    // Chunks in a .glb are padded to four bytes, JSON with spaces and binary with zeros. This
    // comes first because the lengths written below include the padding: 10 characters count as
    // 12.
    while (json.size() % 4)
        json.push_back(' ');
    while (bin.size() % 4)
        bin.push_back(0);
    // Lowest byte first, whatever the machine: 2 becomes 02 00 00 00.
    auto put32 = [](std::vector<unsigned char>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    std::vector<unsigned char> out{'g', 'l', 'T', 'F'};
    put32(out, 2);
    // The total covers the 12-byte header and 8 bytes in front of each chunk. With 40 bytes of
    // JSON and 44 of binary that is 12 + 8 + 40 + 8 + 44 = 112; without binary the second chunk is
    // left out entirely.
    put32(out, uint32_t(12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size())));
    put32(out, uint32_t(json.size()));
    put32(out, 0x4E4F534A);
    out.insert(out.end(), json.begin(), json.end());
    if (!bin.empty()) {
        put32(out, uint32_t(bin.size()));
        put32(out, 0x004E4942);
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

// The JSON and BIN chunks of a file we wrote.
std::pair<std::string, std::vector<unsigned char>> chunks(const std::vector<unsigned char>& glb) {
    // The JSON length sits at byte 12 and its text starts at 20. Another 8 bytes of chunk header
    // follow the text, so the binary starts at 28 + jsonLen. This holds only for a file that has
    // both chunks.
    uint32_t jsonLen;
    std::memcpy(&jsonLen, glb.data() + 12, 4);
    std::string json(glb.begin() + 20, glb.begin() + 20 + jsonLen);
    std::vector<unsigned char> bin(glb.begin() + 28 + jsonLen, glb.end());
    return {json, bin};
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first match is replaced. A missing one fails the test, since otherwise the
    // unchanged, valid JSON would be passed off as a damaged case.
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Reading undoes what writing did, so a conversion missing on both sides would go unnoticed here;
// FileHoldsGltfConventions looks at the written file itself for that reason.
TEST(GlbFile, WrittenModelReadsBackInEngineConventions) {
    ModelData in = tinyModel();
    ModelData out;
    std::string error;
    ASSERT_TRUE(loadGlbFromMemory(encoded(in), out, error)) << error;
    ASSERT_EQ(out.nodes.size(), 2u);
    EXPECT_EQ(out.skinImage, in.skinImage);
    EXPECT_EQ(out.nodes[1].name, "LegFR");
    EXPECT_EQ(out.nodes[1].parent, 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(out.nodes[0].translation[size_t(k)], in.nodes[0].translation[size_t(k)]);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(out.nodes[0].rotation[size_t(k)], in.nodes[0].rotation[size_t(k)]);
    EXPECT_EQ(out.nodes[1].mesh.indices, in.nodes[1].mesh.indices);
    for (size_t v = 0; v < 3; ++v) {
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(out.nodes[1].mesh.positions[v][size_t(k)],
                            in.nodes[1].mesh.positions[v][size_t(k)]);
        // v is flipped on the way out and again on the way in, 0.9 to 0.1 and back, so the
        // comparison allows for rounding.
        EXPECT_FLOAT_EQ(out.nodes[1].mesh.uvs[v][1], in.nodes[1].mesh.uvs[v][1]);
    }
}

TEST(GlbFile, FileHoldsGltfConventions) {
    // other glTF tools see +X of ours as their -X, v downward, counter-clockwise faces
    auto [json, bin] = chunks(encoded(tinyModel()));
    EXPECT_NE(json.find("\"translation\":[-0.5,1.0,2.0]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"uri\":\"../../Pages/05_Triceratops.png\""), std::string::npos);
    // The binary chunk begins with the positions, so its first float is the x of vertex (1, 0, 0),
    // mirrored to -1.
    float first[3];
    std::memcpy(first, bin.data(), sizeof first);
    EXPECT_FLOAT_EQ(first[0], -1.0f);
}

TEST(GlbFile, BadFilesAreRefusedWithAClearError) {
    ModelData good = tinyModel();
    auto valid = encoded(good);
    auto [json, bin] = chunks(valid);
    std::vector<unsigned char> pastVertices = bin;
    // the index buffer is the last view: point its first index far past the three vertices
    uint32_t big = 7;
    // Three 4-byte indices make up the last 12 bytes, with no padding after them. The first
    // becomes 7 where only 0 to 2 exist.
    std::memcpy(pastVertices.data() + pastVertices.size() - 12, &big, 4);

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // Apart from the first two, each case damages one thing in a valid file, so the refusal can be
    // put down to that. In the cycle, the leg names node 0 as its child while already being a
    // child of it.
    std::vector<Case> cases{
        {"empty", {}},
        {"not a model", std::vector<unsigned char>(64, 'x')},
        {"truncated",
         std::vector<unsigned char>(valid.begin(), valid.begin() + long(valid.size() / 2))},
        {"json garbage", container("{\"asset\":{\"version\":\"2.0\"}, nodes: [", bin)},
        {"accessor past its buffer",
         container(replaced(json, "\"count\":3,", "\"count\":3000000,"), bin)},
        {"index past the vertices", container(json, pastVertices)},
        {"node cycle", container(replaced(json, "\"mesh\":0,\"name\":\"LegFR\"",
                                          "\"children\":[0],\"mesh\":0,\"name\":\"LegFR\""),
                                 bin)},
        {"missing mesh", container(replaced(json, "\"mesh\":0", "\"mesh\":9"), bin)},
        {"bad version",
         [&] {
             auto b = valid;
             b[4] = 7;
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelData out;
        // A marker that would be lost if the loader cleared or half filled the output before
        // refusing.
        out.skinImage = "kept";
        std::string error;
        EXPECT_FALSE(loadGlbFromMemory(c.bytes, out, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(out.skinImage, "kept") << "a refused file leaves the output alone";
    }
}

TEST(GlbFile, MissingOrCorruptFileOnDiskIsLoggedWithItsPath) {
    auto dir = std::filesystem::temp_directory_path() / "brimvale_glb_test";
    std::filesystem::create_directories(dir);
    auto missing = (dir / "nope.glb").string();
    auto corrupt = (dir / "corrupt.glb").string();
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // loadGlb opens the file. The text starts with the right four letters and fails only after
    // them.
    std::ofstream(corrupt, std::ios::binary) << "glTF but nothing more";
    for (const auto& path : {missing, corrupt}) {
        // A fresh capture per file, so a message about the first cannot count for the second.
        LogCapture log;
        ModelData out;
        std::string error;
        EXPECT_FALSE(loadGlb(path, out, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_TRUE(log.containsSubstring(path));
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace bv
