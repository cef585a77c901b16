// Touch dispatch among scene-graph listeners: 1,000 nodes in the running scene, 50 of them with a
// one-by-one touch listener that declines the touch (so every listener hears it), one touch
// began and ended per iteration. "Still" leaves the tree as it is between dispatches, as between
// the frames of a game; "Reordered" moves one node's z-order before every dispatch, so the draw
// order is never the one seen before.
//
//   build-bench/bench/event_dispatch_bench
#include "engine/2d/Scene.h"
#include "engine/app/Director.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace tavik2d;

namespace {

constexpr int kNodes = 1000;
constexpr int kListeners = 50;

struct World {
    AutoreleasePool pool;
    Scene* scene = nullptr;
    std::vector<Node*> nodes;
    Touch* touch = nullptr;
    int heard = 0;

    World() {
        Director* director = Director::getInstance();
        scene = Scene::create();
        director->runWithScene(scene);
        director->stepFrame(1.f / 60);
        // Twenty groups of fifty: some below their parent, some above, siblings sharing z-orders.
        for (int group = 0; group < kNodes / 50; ++group) {
            Node* parent = Node::create();
            scene->addChild(parent, group % 3 - 1);
            nodes.push_back(parent);
            for (int i = 1; i < 50; ++i) {
                Node* child = Node::create();
                parent->addChild(child, i % 5 - 2);
                nodes.push_back(child);
            }
        }
        for (int i = 0; i < kListeners; ++i) {
            auto* listener = EventListenerTouchOneByOne::create();
            listener->onTouchBegan = [this](Touch*, Event*) {
                ++heard;
                return false;
            };
            director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, nodes[i * 19 % kNodes]);
        }
        director->stepFrame(1.f / 60);
        touch = Touch::create();
        touch->retain();
        touch->setTouchInfo(0, 10, 10);
    }
    ~World() {
        touch->release();
        Director::destroyInstance();
        pool.clear();
    }

    void dispatch() {
        EventTouch event;
        event.setTouches({touch});
        event.setEventCode(EventTouch::EventCode::BEGAN);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
        event.setEventCode(EventTouch::EventCode::ENDED);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }
};

void BM_TouchDispatchStill(benchmark::State& state) {
    World world;
    for (auto _ : state) world.dispatch();
    state.counters["listeners heard"] = benchmark::Counter(world.heard, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TouchDispatchStill);

void BM_TouchDispatchReordered(benchmark::State& state) {
    World world;
    int z = 0;
    for (auto _ : state) {
        world.nodes[7]->setLocalZOrder(++z % 4 - 2);
        world.dispatch();
    }
    state.counters["listeners heard"] = benchmark::Counter(world.heard, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TouchDispatchReordered);

} // namespace

BENCHMARK_MAIN();
