/*
 * Bakes a navigation mesh from ground triangles with Recast, opens it with Detour, stores it in a
 * file and answers position and path queries on it. build runs the triangles through a height
 * field, regions, contours and polygons into one Detour tile. load gets the same kind of tile from
 * a file, and both end in fromData, which takes over the buffer and creates the mesh and its query
 * object. The tile bytes are also kept as a copy, which save writes out. Failures are returned as
 * null or false instead of being thrown, with the Recast helper objects freed on the way out.
 */
#include "engine/nav/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "engine/core/Log.h"

namespace bv {
namespace {

// load compares these bytes first, so an unrelated file is turned down before its size field is
// used.
constexpr char FileMagic[8] = {'B', 'V', 'N', 'A', 'V', 'M', 'S', 'H'};
// Raise this when FileHeader or NavMeshBuildSettings changes shape, because both are stored as raw
// bytes.
constexpr uint32_t FileVersion = 1;
// Has to be nonzero: Detour's default query filter skips polygons whose flags are 0.
constexpr unsigned short WalkFlag = 1;

// Written and read as one block of memory, so member order and sizes are the file format. With
// 4-byte int and float it takes 8 + 4 + 4 + 8 + 32 = 56 bytes, and the tile follows directly.
struct FileHeader {
    char magic[8];
    uint32_t version;
    uint32_t size;
    // Covers the tile bytes that follow, not the header itself.
    uint64_t checksum;
    NavMeshBuildSettings settings;
};

// Mixes in one byte at a time by xor and then multiply, so swapped bytes change the result as well
// as altered ones. The product wraps modulo 2^64, which is defined for unsigned types. save and
// load must share this function, or existing files stop matching.
uint64_t fnv1a(const unsigned char* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Recast reports its failures through the context; pass them on as plain lines.
struct BuildContext : rcContext {
    BuildContext() : rcContext(true) {}
    void doLog(const rcLogCategory category, const char* msg, const int) override {
        if (category == RC_LOG_ERROR)
            Log::info(std::string("Navigation mesh bake: ") + msg);
    }
};

// Frees a Recast object when the scope ends, which lets build return early at any stage. Recast
// has a separate free function for each type, so it is passed as a template argument. Keep it as a
// local and do not copy it, since both copies would free the same object.
template <class T, void (*Free)(T*)> struct RcPtr {
    T* p;
    explicit RcPtr(T* x) : p(x) {}
    ~RcPtr() { Free(p); }
    T* operator->() { return p; }
    T& operator*() { return *p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace

NavMesh::~NavMesh() {
    // The query points into the mesh, so it goes first. Both calls accept null, which matters when
    // fromData drops a half-built object.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

int NavMesh::polygonCount() const {
    // The pointer is const because Detour's public getTile is the const overload; the other one is
    // private.
    const dtNavMesh* m = mesh_;
    const dtMeshTile* tile = m ? m->getTile(0) : nullptr;
    return tile && tile->header ? tile->header->polyCount : 0;
}

// Takes ownership of data, which must come from dtAlloc because Detour releases it with dtFree.
// The caller must not touch the buffer afterwards, whether this succeeds or returns null.
std::shared_ptr<NavMesh> NavMesh::fromData(unsigned char* data, int size,
                                           const NavMeshBuildSettings& settings) {
    std::shared_ptr<NavMesh> nav(new NavMesh());
    // Copied before init, because Detour writes its polygon links into the buffer it is given. The
    // copy keeps the bytes as they were baked, and save depends on that.
    nav->data_.assign(data, data + size);
    nav->settings_ = settings;
    nav->mesh_ = dtAllocNavMesh();
    if (!nav->mesh_ || dtStatusFailed(nav->mesh_->init(data, size, DT_TILE_FREE_DATA))) {
        // Detour takes over the buffer only when init succeeds, so here it still has to be freed
        // by hand. In the later failure below the mesh owns it and the destructor releases it.
        dtFree(data);
        Log::info("Navigation mesh: the baked data could not be opened");
        return nullptr;
    }
    nav->query_ = dtAllocNavMeshQuery();
    // 4096 is the number of search nodes. A search that uses them up ends with the best partial
    // path found so far.
    if (!nav->query_ || dtStatusFailed(nav->query_->init(nav->mesh_, 4096))) {
        Log::info("Navigation mesh: the query could not be set up");
        return nullptr;
    }
    const dtMeshHeader* h = static_cast<const dtNavMesh*>(nav->mesh_)->getTile(0)->header;
    nav->bounds_ = Bounds::fromMinMax({h->bmin[0], h->bmin[1], h->bmin[2]},
                                      {h->bmax[0], h->bmax[1], h->bmax[2]});
    return nav;
}

namespace {

// The triangles Recast is given, each marked walkable when it is no steeper than the agent's
// slope; degenerate ones and those with an index past the vertices are left out.
void classifyTriangles(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices,
                       float maxSlope, std::vector<int>& tris, std::vector<unsigned char>& areas) {
    // Compares cosines instead of angles. With a slope of 45 the limit is about 0.707: flat ground
    // gives 1 and passes, a vertical wall gives 0 and does not. The clamp to 89 keeps the limit
    // above zero, so walls stay unwalkable whatever the setting.
    float walkableCos = std::cos(clamp(maxSlope, 0.0f, 89.0f) * Deg2Rad);
    // A leftover of one or two indices at the end is ignored.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size())
            continue;
        Vec3 n = cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        // The length is twice the triangle's area, so a value near zero means no usable normal and
        // would spoil the division below.
        float len = n.length();
        if (len < 1e-12f)
            continue;
        // Steep triangles are kept too, marked as not walkable, so that walls still fill the
        // height field and block the ground. tris gets three entries for each one in areas, and
        // the two must stay in step.
        tris.insert(tris.end(), {static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)});
        // either winding: the ground may come from meshes of any handedness
        areas.push_back(std::fabs(n.y) / len >= walkableCos ? RC_WALKABLE_AREA : RC_NULL_AREA);
    }
}

// Recast's grid and agent settings; the cell grows when the ground would need more cells than
// the settings allow.
rcConfig bakeConfig(const float* verts, int nv, const NavMeshBuildSettings& s) {
    rcConfig cfg{};
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    cfg.cs = std::max(s.cellSize, 1e-3f);
    cfg.ch = std::max(s.cellHeight, 1e-3f);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Multiplied as double, since width times height can exceed the range of int.
    double cells = static_cast<double>(cfg.width) * cfg.height;
    if (cells > s.maxCells) {
        // The cell count falls with the square of the cell size, hence the root. Ground of 200 by
        // 200 units at 0.05 needs 16 million cells; against a limit of 4 million the size becomes
        // 0.05 * 2 * 1.01 = 0.101, giving 1980 * 1980 cells. The extra 1% absorbs rounding in the
        // grid size.
        float grown = cfg.cs * static_cast<float>(std::sqrt(cells / s.maxCells)) * 1.01f;
        Log::info("Navigation mesh bake: ground too large for cell size " + std::to_string(cfg.cs) +
                  ", using " + std::to_string(grown));
        cfg.cs = grown;
        rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    }
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so rounding does not open a gap or step
    // the agent could not manage. Recast needs a height of at least 3 cells.
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / cfg.ch)));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12 * s.agentRadius / cfg.cs) + 12;
    cfg.maxSimplificationError = 1.3f;
    // The setting is a width, while Recast wants an area in cells: 0.5 / 0.05 = 10 cells across
    // gives 100.
    int regionCells = std::max(1, static_cast<int>(s.minRegionSize / cfg.cs));
    cfg.minRegionArea = regionCells * regionCells;
    cfg.mergeRegionArea = 20 * 20;
    // Six is the most vertices Detour accepts in a polygon.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    return cfg;
}

// Detour's one tile from Recast's polygon and detail meshes. False when it does not fit a tile.
bool createTileData(const rcPolyMesh& pmesh, const rcPolyMeshDetail& dmesh, const rcConfig& cfg,
                    const NavMeshBuildSettings& s, unsigned char*& data, int& size) {
    // Zeroed first, so the tile sits at grid position 0, 0 and has no off-mesh connections.
    dtNavMeshCreateParams params{};
    params.verts = pmesh.verts;
    params.vertCount = pmesh.nverts;
    params.polys = pmesh.polys;
    params.polyAreas = pmesh.areas;
    params.polyFlags = pmesh.flags;
    params.polyCount = pmesh.npolys;
    params.nvp = pmesh.nvp;
    params.detailMeshes = dmesh.meshes;
    params.detailVerts = dmesh.verts;
    params.detailVertsCount = dmesh.nverts;
    params.detailTris = dmesh.tris;
    params.detailTriCount = dmesh.ntris;
    // Detour takes the agent's measures in world units, unlike the cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh.bmin);
    rcVcopy(params.bmax, pmesh.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    // Fails when the vertex count does not fit Detour's 16-bit indices. On success data is a
    // dtAlloc buffer that the caller owns.
    return dtCreateNavMeshData(&params, &data, &size);
}

} // namespace

std::shared_ptr<NavMesh> NavMesh::build(const std::vector<Vec3>& vertices,
                                        const std::vector<uint32_t>& indices,
                                        const NavMeshBuildSettings& s) {
    BuildContext ctx;
    int nv = static_cast<int>(vertices.size());
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    classifyTriangles(vertices, indices, s.agentMaxSlope, tris, areas);
    int nt = static_cast<int>(areas.size());
    // Also true for an empty list. Past this point at least one triangle had valid indices, so
    // vertices is not empty and taking the address of its first element below is valid.
    if (std::none_of(areas.begin(), areas.end(),
                     [](unsigned char x) { return x != RC_NULL_AREA; })) {
        Log::info("Navigation mesh bake: no walkable triangle among " + std::to_string(nt));
        return nullptr;
    }

    const float* verts = &vertices[0].x;
    // Recast reads the vertices as a plain run of floats, three to a point, so Vec3 may have no
    // padding or extra members.
    static_assert(sizeof(Vec3) == 3 * sizeof(float));
    const rcConfig cfg = bakeConfig(verts, nv, s);

    RcPtr<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch))
        return Log::info("Navigation mesh bake: out of memory for the height field"), nullptr;
    if (!rcRasterizeTriangles(&ctx, verts, nv, tris.data(), areas.data(), nt, *solid,
                              cfg.walkableClimb))
        return nullptr;
    // This filter makes low obstacles walkable when the step onto them is within the climb. It can
    // undo the result of the ledge filter, so it has to run before it.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RcPtr<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return nullptr;
    // Trims the walkable area by the agent's radius from walls and ledges. Path queries can then
    // treat the agent as a point.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return nullptr;
    // The region step below reads these distances, so this has to come first. The 0 there means no
    // border, as the ground is a single tile.
    if (!rcBuildDistanceField(&ctx, *chf))
        return nullptr;
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return nullptr;

    RcPtr<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return nullptr;
    RcPtr<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return nullptr;
    RcPtr<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh))
        return nullptr;
    // Erosion and the minimum region size can remove all the ground, even though some triangles
    // were walkable.
    if (pmesh->npolys == 0) {
        Log::info("Navigation mesh bake: the walkable area is smaller than the agent");
        return nullptr;
    }
    // Recast leaves the flags at 0, and Detour's queries would then find no polygon at all.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? WalkFlag : 0;

    unsigned char* data = nullptr;
    int size = 0;
    if (!createTileData(*pmesh, *dmesh, cfg, s, data, size)) {
        Log::info("Navigation mesh bake: the mesh has too many vertices for one tile");
        return nullptr;
    }
    // Records the cell size that was really used, which may have grown, so settings() and a saved
    // file report it.
    NavMeshBuildSettings used = s;
    used.cellSize = cfg.cs;
    return fromData(data, size, used);
}

bool NavMesh::save(const std::string& path) const {
    FileHeader h{};
    std::memcpy(h.magic, FileMagic, sizeof FileMagic);
    h.version = FileVersion;
    h.size = static_cast<uint32_t>(data_.size());
    h.checksum = fnv1a(data_.data(), data_.size());
    h.settings = settings_;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(reinterpret_cast<const char*>(data_.data()),
              static_cast<std::streamsize>(data_.size()));
    // Closing flushes the buffered bytes, so a write that fails late, as on a full disk, still
    // shows in the check below.
    out.close();
    if (!out) {
        Log::info("Navigation mesh: could not write \"" + path + "\"");
        return false;
    }
    return true;
}

std::shared_ptr<NavMesh> NavMesh::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::info("Navigation mesh: cannot open \"" + path + "\"");
        return nullptr;
    }
    FileHeader h{};
    in.read(reinterpret_cast<char*>(&h), sizeof h);
    // A file shorter than the header fails the read itself. The size is limited to 256 MiB before
    // memory is reserved for it, which also keeps it within int for fromData.
    if (!in || std::memcmp(h.magic, FileMagic, sizeof FileMagic) != 0 || h.version != FileVersion ||
        h.size == 0 || h.size > (256u << 20)) {
        Log::info("Navigation mesh: \"" + path + "\" is not a baked navigation mesh");
        return nullptr;
    }
    std::vector<unsigned char> body(h.size);
    in.read(reinterpret_cast<char*>(body.data()), h.size);
    if (!in || fnv1a(body.data(), body.size()) != h.checksum) {
        Log::info("Navigation mesh: \"" + path + "\" is truncated or damaged");
        return nullptr;
    }
    // Detour will free this buffer with dtFree, so the vector's memory cannot be handed over
    // directly.
    auto* data = static_cast<unsigned char*>(dtAlloc(h.size, DT_ALLOC_PERM));
    std::memcpy(data, body.data(), h.size);
    return fromData(data, static_cast<int>(h.size), h.settings);
}

bool NavMesh::samplePosition(Vec3 p, float maxDistance, Vec3& onMesh) const {
    dtQueryFilter filter;
    float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    // The search succeeds with a reference of 0 when the box holds no polygon, so the status alone
    // is not enough. onMesh is left unchanged on false.
    if (dtStatusFailed(query_->findNearestPoly(&p.x, ext, &filter, &ref, nearest)) || !ref)
        return false;
    onMesh = {nearest[0], nearest[1], nearest[2]};
    return true;
}

bool NavMesh::calculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
    corners.clear();
    dtQueryFilter filter;
    // Half sizes of the search box: the start must lie near the mesh, within 2 units sideways and
    // 4 up or down. The end gets 10,000 units each way, so a target far off the mesh still finds a
    // polygon.
    float ext[3] = {2, 4, 2};
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    query_->findNearestPoly(&from.x, ext, &filter, &startRef, start);
    float far[3] = {1e4f, 1e4f, 1e4f};
    query_->findNearestPoly(&to.x, far, &filter, &endRef, end);
    if (!startRef || !endRef)
        return false;
    // Holds at most 1024 polygons; a longer route is cut there and handled like an unreachable
    // end.
    std::vector<dtPolyRef> path(1024);
    int n = 0;
    query_->findPath(startRef, endRef, start, end, &filter, path.data(), &n, 1024);
    if (n == 0)
        return false;
    if (path[n - 1] != endRef) {
        // unreachable end: head for the closest point of the last polygon reached
        query_->closestPointOnPoly(path[n - 1], end, end, nullptr);
    }
    std::vector<float> pts(3 * 256);
    int count = 0;
    // Pulls the polygon path tight into corner points, at most 256. The first one is the start as
    // snapped to the mesh, not the first turn.
    query_->findStraightPath(start, end, path.data(), n, pts.data(), nullptr, nullptr, &count, 256);
    for (int i = 0; i < count; ++i)
        corners.push_back({pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]});
    return count > 0;
}

} // namespace bv
