// A frame of a list view of 100 items beside one of 10,000 (the same view, the same items in
// sight, the list scrolled a little every frame): a long list should cost about what a short one
// does, its items out of sight neither visited nor drawn.
//
//   xvfb-run -a build-bench/bench/listview_bench
//
// Frames are drawn into an offscreen GL context on the X display.
#include "engine/2d/Scene.h"
#include "engine/app/Director.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/renderer/Renderer.h"
#include "engine/ui/UI.h"
#include "tests/manual/support/OffscreenGLContext.h"

#include <benchmark/benchmark.h>

using namespace tavik2d;

namespace {

// A 200 x 300 list of 40-point items (a coloured box holding a smaller one), 4 points apart.
struct ListScene {
    explicit ListScene(int items) {
        Director::getInstance()->setWinSize(Size(480, 320));
        scene = Scene::create();
        scene->retain();
        list = ui::ListView::create();
        list->setContentSize(Size(200, 300));
        list->setPosition(Vec2(140, 10));
        list->setItemsMargin(4);
        scene->addChild(list);
        for (int i = 0; i < items; ++i) {
            ui::Layout* item = ui::Layout::create();
            item->setContentSize(Size(200, 40));
            item->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
            item->setBackGroundColor(Color3B(static_cast<uint8_t>(i * 37), 90, 160));
            ui::Layout* mark = ui::Layout::create();
            mark->setContentSize(Size(30, 30));
            mark->setPosition(Vec2(5, 5));
            mark->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
            mark->setBackGroundColor(Color3B(240, 240, 240));
            item->addChild(mark);
            list->pushBackCustomItem(item);
        }
        pool.clear();
    }
    ~ListScene() {
        scene->release();
        Director::destroyInstance();
        pool.clear();
    }
    // The list moves down by a point a frame over its first 400 points, as a slow drag would.
    void scroll(int frame) {
        const Vec2 at = list->getInnerContainerPosition();
        list->setInnerContainerPosition(Vec2(at.x, list->getContentSize().height -
                                                      list->getInnerContainerSize().height + static_cast<float>(frame % 400)));
    }
    __attribute__((noinline)) void frame(Renderer& renderer) {
        renderer.clear(Color4F(0, 0, 0, 1));
        scene->visit(&renderer, Mat4::IDENTITY, 0);
        renderer.render();
    }

    AutoreleasePool pool;
    Scene* scene = nullptr;
    ui::ListView* list = nullptr;
};

void ListFrame(benchmark::State& bench) {
    gltest::OffscreenGLContext context(480, 320);
    if (!context.ok()) {
        bench.SkipWithError(context.error().c_str());
        return;
    }
    ListScene s(static_cast<int>(bench.range(0)));
    Renderer renderer;
    // Laid out, sorted and the renderer's arenas grown before timing starts.
    for (int i = 0; i < 2; ++i) s.frame(renderer);
    int frame = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        s.scroll(++frame);
        renderer.resetStats();
        bench.ResumeTiming();
        s.frame(renderer);
    }
    bench.counters["draw_calls_per_frame"] = renderer.getDrawCalls();
    bench.counters["vertices_per_frame"] = static_cast<double>(renderer.getDrawnVertices());
}

BENCHMARK(ListFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
