// 10,000 sprites of one texture, each moved every frame: the draw calls of a frame, and the CPU
// time of the engine's part of a frame (visit, commands, sorting, vertex filling) next to a bare
// loop that writes the same vertices and indices.
//
//   xvfb-run -a build-bench/bench/sprite_bench
//   bench/bridge_cost.py build-bench sprite_bench   # the ratio by instruction count
//
// Time on a loaded machine is noisy; the ratio that counts is the one by instructions, which
// bridge_cost.py reads when it runs this program under callgrind (--instructions: each frame
// between callgrind client requests, the sprites' moves left out).
//
// The engine frames run without a current GL context, so they time the CPU work alone (the
// renderer still forms its batches and counts their draw calls); one benchmark runs the same
// frame with a context and draws it, for the draw calls GL really receives.
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/app/Director.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "tests/manual/support/OffscreenGLContext.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

using namespace tavik2d;

namespace {

constexpr int kSprites = 10000;
constexpr float kSide = 16;

struct Placement {
    float x, y, rotation, scale;
};

Placement placement(int i, int frame) {
    const float t = static_cast<float>(frame) * 0.1f;
    return {static_cast<float>(i % 100) * 4.8f + std::sin(t + i), static_cast<float>(i / 100) * 3.2f + std::cos(t + i),
            static_cast<float>((i * 7 + frame) % 360), 0.5f + static_cast<float>(i % 5) * 0.25f};
}

// A scene of kSprites sprites sharing one 16 x 16 texture.
struct SpriteScene {
    SpriteScene() {
        Director::getInstance()->setWinSize(Size(480, 320));
        std::vector<unsigned char> pixels(size_t(kSide * kSide * 4), 255);
        texture = new Texture2D();
        texture->initWithData(pixels.data(), ssize_t(pixels.size()), Texture2DPixelFormat::RGBA8888, int(kSide),
                              int(kSide), Size(kSide, kSide));
        scene = Scene::create();
        scene->retain();
        for (int i = 0; i < kSprites; ++i) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            scene->addChild(sprite);
            sprites.push_back(sprite);
        }
        pool.clear();
    }
    ~SpriteScene() {
        scene->release();
        texture->release();
        Director::destroyInstance();
        pool.clear();
    }
    void move(int frame) {
        for (int i = 0; i < kSprites; ++i) {
            const Placement p = placement(i, frame);
            sprites[size_t(i)]->setPosition(p.x, p.y);
            sprites[size_t(i)]->setRotation(p.rotation);
            sprites[size_t(i)]->setScale(p.scale);
        }
    }
    // One camera pass: the visit (queueing commands, copying their vertices), then the render
    // (sorting, forming batches and, with a context, drawing them). Kept out of line so that a
    // profiler can single it out (valgrind --toggle-collect='*SpriteScene::frame*').
    __attribute__((noinline)) void frame(Renderer& renderer) {
        scene->visit(&renderer, Mat4::IDENTITY, 0);
        renderer.render();
    }

    AutoreleasePool pool;
    Texture2D* texture = nullptr;
    Scene* scene = nullptr;
    std::vector<Sprite*> sprites;
};

std::map<std::string, double> microsecondsPerFrame;

// Frames of the sprite scene, the sprites moved (untimed) before each.
void engineFrames(benchmark::State& bench, bool clear) {
    SpriteScene s;
    Renderer renderer;
    int frame = 0;
    // Steady state: the arenas of both of the renderer's frames (the one queued, the one drawn)
    // have grown to the frame's size, and the children are sorted, before timing starts. Not
    // through frame, so that a profile of frame holds steady frames alone.
    for (int i = 0; i < 2; ++i) {
        s.scene->visit(&renderer, Mat4::IDENTITY, 0);
        renderer.render();
    }
    for (auto _ : bench) {
        bench.PauseTiming();
        s.move(++frame);
        renderer.resetStats();
        bench.ResumeTiming();
        if (clear) renderer.clear(Color4F(0, 0, 0, 1));
        s.frame(renderer);
    }
    bench.counters["draw_calls_per_frame"] = renderer.getDrawCalls();
    bench.counters["vertices_per_frame"] = static_cast<double>(renderer.getDrawnVertices());
}

void EngineFrameCpu(benchmark::State& bench) {
    engineFrames(bench, false);
}

// What the engine's frame must at least do: each sprite's transform from its position, turn and
// scale, four transformed corners with colour and texture coordinates, six indices. Out of line
// for the same reason as SpriteScene::frame (--toggle-collect='*bareFrame*').
__attribute__((noinline)) void bareFrame(const std::vector<Placement>& placements, V3F_C4B_T2F* vertices,
                                         uint32_t* indices) {
    for (int i = 0; i < kSprites; ++i) {
        const Placement& p = placements[size_t(i)];
        const float radians = -p.rotation * 3.14159265f / 180.f;
        const float c = std::cos(radians) * p.scale, s = std::sin(radians) * p.scale;
        const float h = kSide / 2;
        const float corners[4][4] = {{-h, h, 0, 0}, {-h, -h, 0, 1}, {h, h, 1, 0}, {h, -h, 1, 1}};
        V3F_C4B_T2F* v = &vertices[size_t(i) * 4];
        for (int k = 0; k < 4; ++k) {
            v[k].vertices = Vec3(p.x + c * corners[k][0] - s * corners[k][1], p.y + s * corners[k][0] + c * corners[k][1], 0);
            v[k].colors = Color4B::WHITE;
            v[k].texCoords = {corners[k][2], corners[k][3]};
        }
        uint32_t* out = &indices[size_t(i) * 6];
        const uint32_t base = uint32_t(i) * 4;
        out[0] = base, out[1] = base + 1, out[2] = base + 2, out[3] = base + 3, out[4] = base + 2, out[5] = base + 1;
    }
}

void BareVertexLoop(benchmark::State& bench) {
    std::vector<Placement> placements(kSprites);
    std::vector<V3F_C4B_T2F> vertices(size_t(kSprites) * 4);
    std::vector<uint32_t> indices(size_t(kSprites) * 6);
    int frame = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        ++frame;
        for (int i = 0; i < kSprites; ++i) placements[size_t(i)] = placement(i, frame);
        bench.ResumeTiming();
        bareFrame(placements, vertices.data(), indices.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
}

// The same frame drawn by GL (the software renderer's drawing time included).
void EngineFrameDrawn(benchmark::State& bench) {
    gltest::OffscreenGLContext context(480, 320);
    if (!context.ok()) {
        bench.SkipWithError(context.error().c_str());
        return;
    }
    engineFrames(bench, true);
}

BENCHMARK(EngineFrameCpu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareVertexLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineFrameDrawn)->Unit(benchmark::kMicrosecond)->Iterations(20);

// Prints the runs as usual, then how the engine's CPU frame compares with the bare loop.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.iterations > 0)
                microsecondsPerFrame[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto engine = microsecondsPerFrame.find("EngineFrameCpu");
        const auto bare = microsecondsPerFrame.find("BareVertexLoop");
        if (engine != microsecondsPerFrame.end() && bare != microsecondsPerFrame.end() && bare->second > 0)
            std::printf("engine CPU frame / bare vertex loop by time: %.2f (the limit of 3 holds for the ratio by "
                        "instructions: bench/bridge_cost.py BUILD_DIR sprite_bench)\n",
                        engine->second / bare->second);
    }
};

constexpr int kCountedFrames = 5;

// The engine's frames and the bare loop's, each kind in a callgrind region of its own, for
// bridge_cost.py; "measure" lines say how to read them.
int countInstructions() {
    {
        SpriteScene s;
        Renderer renderer;
        for (int i = 0; i < 2; ++i) s.frame(renderer);  // steady state, as engineFrames
        CALLGRIND_ZERO_STATS;
        for (int frame = 1; frame <= kCountedFrames; ++frame) {
            CALLGRIND_TOGGLE_COLLECT;
            s.move(frame);
            renderer.resetStats();
            CALLGRIND_TOGGLE_COLLECT;
            s.frame(renderer);
        }
        CALLGRIND_DUMP_STATS_AT("sprite.frame");
    }
    std::vector<Placement> placements(kSprites);
    std::vector<V3F_C4B_T2F> vertices(size_t(kSprites) * 4);
    std::vector<uint32_t> indices(size_t(kSprites) * 6);
    CALLGRIND_ZERO_STATS;
    for (int frame = 1; frame <= kCountedFrames; ++frame) {
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < kSprites; ++i) placements[size_t(i)] = placement(i, frame);
        CALLGRIND_TOGGLE_COLLECT;
        bareFrame(placements, vertices.data(), indices.data());
    }
    CALLGRIND_DUMP_STATS_AT("sprite.bare");
    std::printf("measure sprite.frame %d sprite.bare - 3\n", kCountedFrames);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--instructions") == 0) return countInstructions();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
