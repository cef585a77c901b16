// The navigation mesh on the navigation library: a single-tile mesh built from walkable
// triangles, a query for nearest points, and a crowd that steers the agents.
#include "engine/navmesh/NavMesh.h"

#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/3d/Bundle3D.h"
#include "engine/base/Finite.h"
#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/navmesh/NavMeshAgent.h"
#include "engine/navmesh/NavMeshObstacle.h"
#include "engine/platform/FileUtils.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

namespace tavik2d {

namespace {

const int kMaxAgents = 128;
// The crowd is made for agents of this radius at most: its neighbour grid has cells three radii
// wide and walks every cell an agent's radius or query range covers, each update.
const float kMaxAgentRadius = 4.0f;
const float kMaxQueryRange = 12 * kMaxAgentRadius;
// The build rasterises the model into cells of 0.3 by 0.3 units, and its time goes with the
// cells: each step visits every column of the grid the model's extent spans, and every cell a
// triangle's box covers is rasterised and then walked by the costlier steps (regions, contours,
// detail) once for each floor it makes. A model is refused by both counts, from its points, before
// anything is built: one quad of a few bytes would otherwise hold the frame loop for most of a
// minute. Within them a build takes about a second.
const float kCellSize = 0.3f;
const double kMostCells = 1 << 22;
const double kMostCoveredCells = 1 << 20;
const unsigned short kWalkable = 1;
// How far from a position the nearest point of the mesh is looked for.
const float kSearchExtents[3] = {4.0f, 8.0f, 4.0f};

void toFloats(const Vec3& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Vec3 fromFloats(const float* v) { return Vec3(v[0], v[1], v[2]); }

// The mesh lies in the space of the scene that holds it; a node stands in its parent's. What
// stands on the mesh is converted here, and only here, whatever parents (moved, turned, scaled,
// moved by an action) hold its node.
Mat4 parentToMesh(const Node* node) {
    Node* parent = node->getParent();
    Node* scene = node->getScene();
    if (!parent || parent == scene) return Mat4::IDENTITY;
    return parent->getNodeToParentTransform(scene);
}

// Where the node stands on the mesh.
Vec3 placeOnMesh(const Node* node) {
    Vec3 place;
    parentToMesh(node).transformPoint(node->getPosition3D(), &place);
    return place;
}

// Stands the node at a place of the mesh; a parent that flattens its children (scaled to 0)
// leaves it where it is.
void standOnMesh(Node* node, const Vec3& place) {
    Mat4 toParent = parentToMesh(node);
    if (!toParent.inverse()) return;
    Vec3 local;
    toParent.transformPoint(place, &local);
    if (allFinite(local)) node->setPosition3D(local);
}

// A direction of the mesh in the node's parent's space.
Vec3 directionInParent(const Node* node, const Vec3& direction) {
    Mat4 toParent = parentToMesh(node);
    if (!toParent.inverse()) return direction;
    Vec3 local;
    toParent.transformVector(direction, &local);
    return local;
}

// Whether two places are the same but for what converting a place into a node's parent and
// back leaves of rounding.
bool samePlace(const Vec3& a, const Vec3& b) {
    const float reach = 1 + std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
    return a.distance(b) <= 1e-5f * reach;
}

// The links file: "link ax ay az bx by bz [radius [bidirectional]]" per line.
struct Link {
    OffMeshLinkData ends;
    float radius = 0.6f;
    bool bidirectional = true;
};

std::vector<Link> parseLinks(const std::string& text) {
    std::vector<Link> links;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word != "link") continue;
        Link link;
        Vec3& a = link.ends.startPosition;
        Vec3& b = link.ends.endPosition;
        if (!(words >> a.x >> a.y >> a.z >> b.x >> b.y >> b.z)) continue;
        int bidirectional = 1;
        if (words >> link.radius) {
            if (words >> bidirectional) link.bidirectional = bidirectional != 0;
        }
        if (!allFinite(a, b) || !(link.radius >= 0 && std::isfinite(link.radius))) continue;
        links.push_back(link);
    }
    return links;
}

// Why the triangles (three points each) are more than a build takes; empty when they are not.
// Points that are not numbers are left to the build, which refuses them.
std::string tooMuchToBuild(const std::vector<Vec3>& triangles) {
    if (triangles.size() < 3 || !std::all_of(triangles.begin(), triangles.end(), [](const Vec3& p) { return allFinite(p); }))
        return "";
    double minX = triangles[0].x, maxX = minX, minZ = triangles[0].z, maxZ = minZ;
    for (const Vec3& p : triangles) {
        minX = std::min(minX, double(p.x));
        maxX = std::max(maxX, double(p.x));
        minZ = std::min(minZ, double(p.z));
        maxZ = std::max(maxZ, double(p.z));
    }
    char text[160];
    const double cellsX = std::floor((maxX - minX) / kCellSize) + 1, cellsZ = std::floor((maxZ - minZ) / kCellSize) + 1;
    if (cellsX * cellsZ > kMostCells) {
        std::snprintf(text, sizeof text, "span %.0f by %.0f cells, more than a build takes (%.0f)", cellsX, cellsZ,
                      kMostCells);
        return text;
    }
    double covered = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Vec3* t = &triangles[i];
        const auto cells = [&](float Vec3::*axis, double origin) {
            const auto [low, high] = std::minmax({t[0].*axis, t[1].*axis, t[2].*axis});
            return std::floor((high - origin) / kCellSize) - std::floor((low - origin) / kCellSize) + 1;
        };
        covered += cells(&Vec3::x, minX) * cells(&Vec3::z, minZ);
    }
    if (covered > kMostCoveredCells) {
        std::snprintf(text, sizeof text, "cover %.0f cells, more than a build takes (%.0f)", covered,
                      kMostCoveredCells);
        return text;
    }
    return "";
}

} // namespace

// The library's objects, freed in reverse order of building.
struct NavMesh::Detour {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;

    ~Detour() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }

    // The triangles (three vertices each) into a mesh, with the links as off-mesh connections.
    bool build(const std::vector<Vec3>& triangles, const std::vector<Link>& links);
    bool nearest(const float* position, dtPolyRef* ref, float* onMesh) const {
        return query && dtStatusSucceed(query->findNearestPoly(position, kSearchExtents, &filter, ref, onMesh)) && *ref;
    }
};

bool NavMesh::Detour::build(const std::vector<Vec3>& triangles, const std::vector<Link>& links) {
    if (triangles.size() < 3) return false;
    // The model file decides the grid: its points must be numbers, and its extent must fit.
    for (const Vec3& point : triangles)
        if (!allFinite(point)) return refuseValue("NavMesh");
    const int nverts = static_cast<int>(triangles.size());
    const int ntris = nverts / 3;
    std::vector<float> verts(static_cast<size_t>(nverts) * 3);
    for (int i = 0; i < nverts; ++i) toFloats(triangles[static_cast<size_t>(i)], &verts[static_cast<size_t>(i) * 3]);
    std::vector<int> tris(static_cast<size_t>(ntris) * 3);
    for (int i = 0; i < ntris * 3; ++i) tris[static_cast<size_t>(i)] = i;

    // Cells of 0.3 by 0.2 units; an agent of radius 0.6 and height 2 that climbs 0.9.
    rcConfig cfg{};
    cfg.cs = kCellSize;
    cfg.ch = 0.2f;
    cfg.walkableSlopeAngle = 45.0f;
    cfg.walkableHeight = static_cast<int>(std::ceil(2.0f / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(0.9f / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(0.6f / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = 1.0f * cfg.ch;
    rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Triangles that stand in one upright plane span no cells along one side: nothing to walk on,
    // and the library would rasterise them into a grid of no columns.
    if (cfg.width < 1 || cfg.height < 1) return false;

    rcContext ctx(false);
    std::unique_ptr<rcHeightfield, void (*)(rcHeightfield*)> solid(rcAllocHeightfield(), rcFreeHeightField);
    std::unique_ptr<rcCompactHeightfield, void (*)(rcCompactHeightfield*)> chf(rcAllocCompactHeightfield(), rcFreeCompactHeightfield);
    std::unique_ptr<rcContourSet, void (*)(rcContourSet*)> cset(rcAllocContourSet(), rcFreeContourSet);
    std::unique_ptr<rcPolyMesh, void (*)(rcPolyMesh*)> pmesh(rcAllocPolyMesh(), rcFreePolyMesh);
    std::unique_ptr<rcPolyMeshDetail, void (*)(rcPolyMeshDetail*)> dmesh(rcAllocPolyMeshDetail(), rcFreePolyMeshDetail);
    if (!solid || !chf || !cset || !pmesh || !dmesh) return false;

    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return false;
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *solid, cfg.walkableClimb)) return false;
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return false;
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
    if (!rcBuildDistanceField(&ctx, *chf)) return false;
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
    if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
    if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) return false;
    if (pmesh->npolys == 0) return false;
    for (int i = 0; i < pmesh->npolys; ++i) {
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkable : 0;
        if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;
    }

    std::vector<float> linkVerts;
    std::vector<float> linkRadii;
    std::vector<unsigned short> linkFlags;
    std::vector<unsigned char> linkAreas, linkDirs;
    std::vector<unsigned int> linkIds;
    for (size_t i = 0; i < links.size(); ++i) {
        float a[3], b[3];
        toFloats(links[i].ends.startPosition, a);
        toFloats(links[i].ends.endPosition, b);
        linkVerts.insert(linkVerts.end(), {a[0], a[1], a[2], b[0], b[1], b[2]});
        linkRadii.push_back(links[i].radius);
        linkFlags.push_back(kWalkable);
        linkAreas.push_back(0);
        linkDirs.push_back(links[i].bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
        linkIds.push_back(static_cast<unsigned int>(1000 + i));
    }

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.offMeshConVerts = linkVerts.empty() ? nullptr : linkVerts.data();
    params.offMeshConRad = linkRadii.empty() ? nullptr : linkRadii.data();
    params.offMeshConFlags = linkFlags.empty() ? nullptr : linkFlags.data();
    params.offMeshConAreas = linkAreas.empty() ? nullptr : linkAreas.data();
    params.offMeshConDir = linkDirs.empty() ? nullptr : linkDirs.data();
    params.offMeshConUserID = linkIds.empty() ? nullptr : linkIds.data();
    params.offMeshConCount = static_cast<int>(links.size());
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.6f;
    params.walkableClimb = 0.9f;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return false;
    mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        if (!mesh) dtFree(data);  // a mesh that failed its init has freed the data itself
        return false;
    }
    query = dtAllocNavMeshQuery();
    if (!query || dtStatusFailed(query->init(mesh, 2048))) return false;
    crowd = dtAllocCrowd();
    if (!crowd || !crowd->init(kMaxAgents, kMaxAgentRadius, mesh)) return false;
    filter.setIncludeFlags(kWalkable);
    filter.setExcludeFlags(0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// NavMesh

NavMesh::NavMesh() = default;

NavMesh* NavMesh::create(const std::string& navFilePath, const std::string& geomFilePath) {
    return createWith<NavMesh>([&](NavMesh* mesh) { return mesh->initWithFilePath(navFilePath, geomFilePath); });
}

NavMesh::~NavMesh() {
    for (NavMeshAgent* agent : _agents) {
        agent->detach();
        agent->release();
    }
    for (NavMeshObstacle* obstacle : _obstacles) {
        obstacle->detach();
        obstacle->release();
    }
}

bool NavMesh::initWithFilePath(const std::string& navFilePath, const std::string& geomFilePath) {
    std::vector<Link> links;
    if (!geomFilePath.empty()) {
        FileUtils* files = FileUtils::getInstance();
        const std::string fullPath = files->fullPathForFilename(geomFilePath);
        if (fullPath.empty() || !files->isFileExist(fullPath)) {
            log("NavMesh: cannot find the links file '%s'", geomFilePath.c_str());
            return false;
        }
        links = parseLinks(files->getStringFromFile(fullPath));
    }
    std::vector<Vec3> triangles = Bundle3D::getTrianglesList(navFilePath);
    const std::string tooMuch = tooMuchToBuild(triangles);
    if (!tooMuch.empty()) {
        log("NavMesh: the triangles of '%s' %s", navFilePath.c_str(), tooMuch.c_str());
        return false;
    }
    auto detour = std::make_unique<Detour>();
    if (!detour->build(triangles, links)) {
        log("NavMesh: nothing walkable in '%s'", navFilePath.c_str());
        return false;
    }
    _detour = std::move(detour);
    for (const Link& link : links) _links.push_back(link.ends);
    return true;
}

void NavMesh::debugDraw(Renderer* renderer, const Mat4& place) {
    if (!renderer) renderer = Stage::get()->getRenderer();
    if (!renderer) return;
    const Color4F meshColor(0.4f, 0.8f, 1, 1), linkColor(1, 0, 1, 1), agentColor(1, 0.85f, 0, 1),
        obstacleColor(1, 0.45f, 0, 1);
    // A little above the surface, so that the depth test keeps the lines over the floor model.
    const Vec3 lift(0, 0.05f, 0);
    _debugLines.clear();
    if (const dtNavMesh* mesh = _detour ? _detour->mesh : nullptr) {
        for (int t = 0; t < mesh->getMaxTiles(); ++t) {
            const dtMeshTile* tile = mesh->getTile(t);
            if (!tile || !tile->header) continue;
            for (int p = 0; p < tile->header->polyCount; ++p) {
                const dtPoly& poly = tile->polys[p];
                const auto vertex = [&](int i) { return fromFloats(&tile->verts[poly.verts[i] * 3]) + lift; };
                if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) {
                    _debugLines.add(vertex(0), vertex(1), linkColor);
                    continue;
                }
                for (int i = 0; i < poly.vertCount; ++i) _debugLines.add(vertex(i), vertex((i + 1) % poly.vertCount), meshColor);
            }
        }
    }
    const auto standing = [&](const Vec3& foot, float radius, float height, const Color4F& color) {
        _debugLines.addCircle(foot + lift, radius, Vec3(1, 0, 0), Vec3(0, 0, 1), color);
        _debugLines.add(foot + lift, foot + Vec3(0, height, 0), color);
    };
    for (NavMeshAgent* agent : _agents) {
        const dtCrowdAgent* crowdAgent = _detour && agent->_agentID >= 0 ? _detour->crowd->getAgent(agent->_agentID) : nullptr;
        if (crowdAgent) standing(fromFloats(crowdAgent->npos), agent->getRadius(), agent->getHeight(), agentColor);
        else if (agent->_heldAtLink && agent->getOwner())
            standing(placeOnMesh(agent->getOwner()), agent->getRadius(), agent->getHeight(), agentColor);
    }
    for (NavMeshObstacle* obstacle : _obstacles)
        standing(obstacle->_position, obstacle->getRadius(), obstacle->getHeight(), obstacleColor);
    if (!place.isIdentity()) _debugLines.transform(place);
    _debugLines.queue(renderer, false);
}

bool NavMesh::findNearestPoint(const Vec3& position, Vec3* onMesh) const {
    if (!_detour) return false;
    float pos[3], nearest[3];
    toFloats(position, pos);
    dtPolyRef ref = 0;
    if (!_detour->nearest(pos, &ref, nearest)) return false;
    if (onMesh) *onMesh = fromFloats(nearest);
    return true;
}

void NavMesh::addNavMeshAgent(NavMeshAgent* agent) {
    if (!agent || std::find(_agents.begin(), _agents.end(), agent) != _agents.end()) return;
    if (agent->_navMesh) agent->_navMesh->removeNavMeshAgent(agent);
    agent->retain();
    _agents.push_back(agent);
    agent->attach(this);
}

void NavMesh::removeNavMeshAgent(NavMeshAgent* agent) {
    auto found = std::find(_agents.begin(), _agents.end(), agent);
    if (!agent || found == _agents.end()) return;
    _agents.erase(found);
    agent->detach();
    agent->release();
}

void NavMesh::addNavMeshObstacle(NavMeshObstacle* obstacle) {
    if (!obstacle || std::find(_obstacles.begin(), _obstacles.end(), obstacle) != _obstacles.end()) return;
    if (obstacle->_navMesh) obstacle->_navMesh->removeNavMeshObstacle(obstacle);
    obstacle->retain();
    _obstacles.push_back(obstacle);
    obstacle->_navMesh = this;
    obstacle->syncToObstacle();
}

void NavMesh::removeNavMeshObstacle(NavMeshObstacle* obstacle) {
    auto found = std::find(_obstacles.begin(), _obstacles.end(), obstacle);
    if (!obstacle || found == _obstacles.end()) return;
    _obstacles.erase(found);
    obstacle->detach();
    obstacle->release();
}

void NavMesh::update(float dt) {
    if (!_detour || !takesValue("NavMesh::update", allFinite(dt) && dt >= 0)) return;
    // Callbacks may add or remove agents, or let go of the mesh: work on retained copies.
    retain();
    std::vector<NavMeshAgent*> agents = _agents;
    std::vector<NavMeshObstacle*> obstacles = _obstacles;
    for (NavMeshAgent* agent : agents) agent->retain();
    for (NavMeshObstacle* obstacle : obstacles) obstacle->retain();
    for (NavMeshObstacle* obstacle : obstacles) {
        const int flag = static_cast<int>(obstacle->getSyncFlag());
        if (flag & static_cast<int>(NavMeshObstacleSyncFlag::NODE_TO_OBSTACLE)) obstacle->syncToObstacle();
    }
    for (NavMeshAgent* agent : agents) {
        const int flag = static_cast<int>(agent->getSyncFlag());
        if (flag & static_cast<int>(NavMeshAgentSyncFlag::NODE_TO_AGENT)) agent->syncToAgent();
    }
    _detour->crowd->update(dt, nullptr);
    for (NavMeshObstacle* obstacle : obstacles) {
        const int flag = static_cast<int>(obstacle->getSyncFlag());
        if (flag & static_cast<int>(NavMeshObstacleSyncFlag::OBSTACLE_TO_NODE)) obstacle->syncToNode();
    }
    for (NavMeshAgent* agent : agents) {
        if (agent->_navMesh == this) agent->afterUpdate(dt);
    }
    for (NavMeshAgent* agent : agents) agent->release();
    for (NavMeshObstacle* obstacle : obstacles) obstacle->release();
    release();
}

// ---------------------------------------------------------------------------------------------
// NavMeshAgent

namespace {

dtCrowdAgentParams crowdParams(const NavMeshAgentParam& param) {
    dtCrowdAgentParams p{};
    p.radius = param.radius;
    p.height = param.height;
    p.maxAcceleration = param.maxAcceleration;
    p.maxSpeed = param.maxSpeed;
    p.collisionQueryRange = param.collisionQueryRange;
    p.pathOptimizationRange = param.pathOptimizationRange;
    p.separationWeight = param.separationWeight;
    p.updateFlags = param.updateFlags;
    p.obstacleAvoidanceType = param.obstacleAvoidanceType;
    p.queryFilterType = param.queryFilterType;
    return p;
}

Vec3 ownerPosition(const Component* component) {
    Node* owner = component->getOwner();
    return owner ? placeOnMesh(owner) : Vec3();
}

// The crowd's limits for each parameter (radius, height and the ranges within what its grid can
// walk; the avoidance and filter types index its tables). A number that is not finite breaks
// every position it reaches.
bool within(float value, float least, float most, bool leastIncluded = true) {
    return std::isfinite(value) && (leastIncluded ? value >= least : value > least) && value <= most;
}

const float kAny = std::numeric_limits<float>::max();

bool usableRadius(float radius) { return within(radius, 0, kMaxAgentRadius); }
bool usableHeight(float height) { return within(height, 0, kAny, false); }
bool usableAmount(float amount) { return within(amount, 0, kAny); }
bool usableQueryRange(float range) { return within(range, 0, kMaxQueryRange, false); }
bool usableAvoidanceType(unsigned type) { return type < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS; }

// The parameters with each one the crowd cannot take replaced by its default.
NavMeshAgentParam usableParam(NavMeshAgentParam param) {
    const NavMeshAgentParam defaults;
    bool replaced = false;
    const auto check = [&replaced](auto& field, auto fallback, bool ok) {
        if (ok) return;
        field = fallback;
        replaced = true;
    };
    check(param.radius, defaults.radius, usableRadius(param.radius));
    check(param.height, defaults.height, usableHeight(param.height));
    check(param.maxAcceleration, defaults.maxAcceleration, usableAmount(param.maxAcceleration));
    check(param.maxSpeed, defaults.maxSpeed, usableAmount(param.maxSpeed));
    check(param.collisionQueryRange, defaults.collisionQueryRange, usableQueryRange(param.collisionQueryRange));
    check(param.pathOptimizationRange, defaults.pathOptimizationRange, within(param.pathOptimizationRange, 0, kAny, false));
    check(param.separationWeight, defaults.separationWeight, usableAmount(param.separationWeight));
    check(param.obstacleAvoidanceType, defaults.obstacleAvoidanceType, usableAvoidanceType(param.obstacleAvoidanceType));
    check(param.queryFilterType, defaults.queryFilterType, param.queryFilterType < DT_CROWD_MAX_QUERY_FILTER_TYPE);
    if (replaced) log("NavMeshAgent: parameters the crowd cannot take have their defaults");
    return param;
}

} // namespace

NavMeshAgent* NavMeshAgent::create(const NavMeshAgentParam& param) {
    return createWith<NavMeshAgent>([&](NavMeshAgent* agent) { return agent->initWith(param); });
}

const std::string& NavMeshAgent::getNavMeshAgentComponentName() {
    static const std::string name = "___NavMeshAgentComponent___";
    return name;
}

NavMeshAgent::~NavMeshAgent() = default;

bool NavMeshAgent::initWith(const NavMeshAgentParam& param) {
    _param = usableParam(param);
    setName(getNavMeshAgentComponentName());
    return true;
}

void NavMeshAgent::pushParameters() {
    if (!_navMesh || _agentID < 0) return;
    const dtCrowdAgentParams params = crowdParams(_param);
    _navMesh->_detour->crowd->updateAgentParameters(_agentID, &params);
}

namespace {

// Sets the field when the crowd can take the value; logs the refusal otherwise.
template <class T>
void setParameter(NavMeshAgent* agent, T& field, T value, bool ok, const char* where) {
    if (!takesValue(where, ok)) return;
    field = value;
    agent->pushParameters();
}

} // namespace

void NavMeshAgent::setRadius(float radius) {
    setParameter(this, _param.radius, radius, usableRadius(radius), "NavMeshAgent::setRadius");
}
void NavMeshAgent::setHeight(float height) {
    setParameter(this, _param.height, height, usableHeight(height), "NavMeshAgent::setHeight");
}
void NavMeshAgent::setMaxAcceleration(float maxAcceleration) {
    setParameter(this, _param.maxAcceleration, maxAcceleration, usableAmount(maxAcceleration), "NavMeshAgent::setMaxAcceleration");
}
void NavMeshAgent::setMaxSpeed(float maxSpeed) {
    setParameter(this, _param.maxSpeed, maxSpeed, usableAmount(maxSpeed), "NavMeshAgent::setMaxSpeed");
}
void NavMeshAgent::setSeparationWeight(float weight) {
    setParameter(this, _param.separationWeight, weight, usableAmount(weight), "NavMeshAgent::setSeparationWeight");
}
void NavMeshAgent::setObstacleAvoidanceType(uint8_t type) {
    setParameter(this, _param.obstacleAvoidanceType, type, usableAvoidanceType(type), "NavMeshAgent::setObstacleAvoidanceType");
}

void NavMeshAgent::attach(NavMesh* navMesh) {
    _navMesh = navMesh;
    _agentID = -1;
    syncToAgent();
}

void NavMeshAgent::detach() {
    if (_navMesh && _navMesh->_detour && _agentID >= 0) _navMesh->_detour->crowd->removeAgent(_agentID);
    _navMesh = nullptr;
    _agentID = -1;
    _heldAtLink = _wasOnLink = false;
    _linkData = OffMeshLinkData();
}

void NavMeshAgent::setOwner(Node* owner) {
    Component::setOwner(owner);
    if (_navMesh) syncToAgent();
}

void NavMeshAgent::onExit() {
    Component::onExit();
    if (_navMesh) _navMesh->removeNavMeshAgent(this);
}

void NavMeshAgent::syncToAgent() {
    // The game carries a held agent's node; it rejoins the crowd at the link's end.
    if (!_navMesh || !_navMesh->_detour || _heldAtLink) return;
    const Vec3 position = ownerPosition(this);
    // A node at a place that is not a number leaves the agent where it was.
    if (!allFinite(position)) return;
    if (_agentID >= 0 && samePlace(position, _lastSyncedPosition)) return;
    // Placing an agent anew is how the crowd moves one: take it out and put it back, at the
    // speed it had (a node its parent carries walks on as it is carried).
    NavMesh::Detour& detour = *_navMesh->_detour;
    float velocity[3] = {0, 0, 0};
    if (_agentID >= 0) {
        if (const dtCrowdAgent* agent = detour.crowd->getAgent(_agentID)) dtVcopy(velocity, agent->vel);
        detour.crowd->removeAgent(_agentID);
    }
    float pos[3];
    toFloats(position, pos);
    const dtCrowdAgentParams params = crowdParams(_param);
    _agentID = detour.crowd->addAgent(pos, &params);
    if (dtCrowdAgent* agent = _agentID >= 0 ? detour.crowd->getEditableAgent(_agentID) : nullptr) {
        dtVcopy(agent->vel, velocity);
        dtVcopy(agent->nvel, velocity);
    }
    _lastSyncedPosition = position;
    if (_agentID >= 0 && _moving && !_paused) move(_destination, _moveCallback);
}

void NavMeshAgent::syncToNode() {
    if (!_navMesh || _agentID < 0) return;
    const dtCrowdAgent* agent = _navMesh->_detour->crowd->getAgent(_agentID);
    Node* owner = getOwner();
    if (!agent || !owner) return;
    const Vec3 position = fromFloats(agent->npos);
    standOnMesh(owner, position);
    _lastSyncedPosition = position;
    // Turned about the up axis so that its reference axis points the way it walks.
    if (_autoOrientation) {
        Vec3 heading = directionInParent(owner, fromFloats(agent->vel)), reference = _rotRefAxes;
        heading.y = reference.y = 0;
        if (heading.lengthSquared() > 1e-8f && reference.lengthSquared() > 1e-8f) {
            heading.normalize();
            reference.normalize();
            const float angle = std::atan2(reference.z * heading.x - reference.x * heading.z, reference.dot(heading));
            owner->setRotationQuat(Quaternion(Vec3(0, 1, 0), angle));
        }
    }
}

void NavMeshAgent::move(const Vec3& destination, const MoveCallback& callback) {
    if (!takesValue("NavMeshAgent::move", allFinite(destination))) return;
    const bool restart = !_moving || !(destination == _destination);
    _destination = destination;
    _moveCallback = callback;
    _moving = true;
    _paused = false;
    if (restart) _totalTimeAfterMove = 0;
    if (!_navMesh || _agentID < 0) return;
    NavMesh::Detour& detour = *_navMesh->_detour;
    float target[3], nearest[3];
    toFloats(destination, target);
    dtPolyRef ref = 0;
    if (detour.nearest(target, &ref, nearest)) detour.crowd->requestMoveTarget(_agentID, ref, nearest);
}

void NavMeshAgent::pause() {
    if (_paused) return;
    _paused = true;
    if (_navMesh && _agentID >= 0) _navMesh->_detour->crowd->resetMoveTarget(_agentID);
}

void NavMeshAgent::resume() {
    if (!_paused) return;
    _paused = false;
    if (_moving) move(_destination, _moveCallback);
}

void NavMeshAgent::stop() {
    _moving = false;
    _paused = false;
    _moveCallback = nullptr;
    if (_navMesh && _agentID >= 0) _navMesh->_detour->crowd->resetMoveTarget(_agentID);
}

Vec3 NavMeshAgent::getCurrentVelocity() const {
    if (!_navMesh || _agentID < 0) return Vec3();
    const dtCrowdAgent* agent = _navMesh->_detour->crowd->getAgent(_agentID);
    return agent ? fromFloats(agent->vel) : Vec3();
}

Vec3 NavMeshAgent::getVelocity() const {
    if (!_navMesh || _agentID < 0) return Vec3();
    const dtCrowdAgent* agent = _navMesh->_detour->crowd->getAgent(_agentID);
    return agent ? fromFloats(agent->nvel) : Vec3();
}

bool NavMeshAgent::isOnOffMeshLink() const {
    if (_heldAtLink) return true;
    if (!_navMesh || _agentID < 0) return false;
    const dtCrowdAgent* agent = _navMesh->_detour->crowd->getAgent(_agentID);
    return agent && agent->state == DT_CROWDAGENT_STATE_OFFMESH;
}

OffMeshLinkData NavMeshAgent::getCurrentOffMeshLinkData() const { return _linkData; }

void NavMeshAgent::completeOffMeshLink() {
    const bool held = _heldAtLink;
    const Vec3 end = _linkData.endPosition;
    _heldAtLink = false;
    _linkData = OffMeshLinkData();
    if (!held || !_navMesh) return;
    // The crossing is over where the link ends, whatever the game did with the node meanwhile
    // (unless the agent does not place its node: then it rejoins where the node is).
    Node* owner = getOwner();
    if (owner && placesNode()) standOnMesh(owner, end);
    syncToAgent();
}

bool NavMeshAgent::placesNode() const {
    return static_cast<int>(_syncFlag) & static_cast<int>(NavMeshAgentSyncFlag::AGENT_TO_NODE);
}

void NavMeshAgent::holdAtLink() {
    _heldAtLink = true;
    _navMesh->_detour->crowd->removeAgent(_agentID);
    _agentID = -1;
    Node* owner = getOwner();
    if (owner && placesNode()) standOnMesh(owner, _linkData.startPosition);
}

void NavMeshAgent::afterUpdate(float dt) {
    // A crossing has begun: its link is the one whose end the agent stands nearest.
    const bool onLink = isOnOffMeshLink();
    if (onLink && !_wasOnLink && _navMesh) {
        const Vec3 here = fromFloats(_navMesh->_detour->crowd->getAgent(_agentID)->npos);
        float best = -1;
        for (const OffMeshLinkData& link : _navMesh->getOffMeshLinks()) {
            for (const bool reversed : {false, true}) {
                const Vec3& start = reversed ? link.endPosition : link.startPosition;
                const float d = here.distanceSquared(start);
                if (best < 0 || d < best) {
                    best = d;
                    _linkData.startPosition = start;
                    _linkData.endPosition = reversed ? link.startPosition : link.endPosition;
                }
            }
        }
    }
    _wasOnLink = onLink;
    if (onLink && !_heldAtLink && !_autoTraverseOffMeshLink && _agentID >= 0) holdAtLink();
    if (placesNode()) syncToNode();
    if (_moving && !_paused) {
        _totalTimeAfterMove += dt;
        if (_moveCallback) {
            MoveCallback callback = _moveCallback;  // the callback may move or stop the agent
            callback(this, _totalTimeAfterMove);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// NavMeshObstacle

NavMeshObstacle* NavMeshObstacle::create(float radius, float height) {
    return createWith<NavMeshObstacle>([&](NavMeshObstacle* obstacle) { return obstacle->initWith(radius, height); });
}

const std::string& NavMeshObstacle::getNavMeshObstacleComponentName() {
    static const std::string name = "___NavMeshObstacleComponent___";
    return name;
}

NavMeshObstacle::~NavMeshObstacle() = default;

bool NavMeshObstacle::initWith(float radius, float height) {
    if (!takesValue("NavMeshObstacle::initWith", usableRadius(radius) && usableHeight(height))) return false;
    _radius = radius;
    _height = height;
    setName(getNavMeshObstacleComponentName());
    return true;
}

void NavMeshObstacle::detach() {
    if (_navMesh && _navMesh->_detour && _agentID >= 0) _navMesh->_detour->crowd->removeAgent(_agentID);
    _navMesh = nullptr;
    _agentID = -1;
}

void NavMeshObstacle::onExit() {
    Component::onExit();
    if (_navMesh) _navMesh->removeNavMeshObstacle(this);
}

void NavMeshObstacle::syncToObstacle() {
    if (!_navMesh || !_navMesh->_detour) return;
    const Vec3 position = ownerPosition(this);
    if (!allFinite(position)) return;
    if (_agentID >= 0 && samePlace(position, _position)) return;
    // A standing crowd member: others steer around it; it never moves by itself.
    NavMesh::Detour& detour = *_navMesh->_detour;
    if (_agentID >= 0) detour.crowd->removeAgent(_agentID);
    NavMeshAgentParam param;
    param.radius = _radius;
    param.height = _height;
    param.maxSpeed = 0;
    param.maxAcceleration = 0;
    param.updateFlags = 0;
    dtCrowdAgentParams params = crowdParams(param);
    float pos[3];
    toFloats(position, pos);
    _agentID = detour.crowd->addAgent(pos, &params);
    _position = position;
}

void NavMeshObstacle::syncToNode() {
    if (Node* owner = getOwner()) standOnMesh(owner, _position);
}

} // namespace tavik2d
