// Every core class exists in the engine with the base the scripts see.
#include "engine/Tavik2d.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace tavik2d;

// Checks at run time that create() hands out objects owned by the autorelease pool, and at compile
// time how the engine classes inherit. The second test needs no objects: a wrong base stops the
// build.
TEST(ClassCatalog, CreatableClassesComeFromTheAutoreleasePool) {
    // This pool becomes the current one, so the node's single reference is the one the pool gives
    // up at the end of the scope.
    AutoreleasePool pool;
    Node* node = Node::create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_TRUE(pool.contains(node));
    EXPECT_NE(MoveTo::create(), nullptr);
    EXPECT_NE(TransitionFadeBL::create(), nullptr);
}

TEST(ClassCatalog, HierarchyFollowsTheScriptBases) {
    static_assert(std::is_base_of<Ref, Node>::value);
    static_assert(std::is_base_of<Node, Scene>::value);
    // is_base_of also accepts indirect bases, so classes in between do not break these checks.
    static_assert(std::is_base_of<TransitionFadeTR, TransitionFadeBL>::value);
    static_assert(std::is_base_of<TransitionEaseScene, TransitionFadeBL>::value);
    static_assert(std::is_base_of<Ref, Director>::value);
    static_assert(std::is_base_of<Ref, TMXMapInfo>::value);
    static_assert(!std::is_base_of<Ref, Application>::value);
    static_assert(!std::is_base_of<Ref, FileUtils>::value);
    static_assert(!std::is_base_of<Ref, UserDefault>::value);
    static_assert(std::is_polymorphic<PolygonInfo>::value);
    static_assert(std::is_base_of<FadeOutUpTiles, FadeOutDownTiles>::value);
    static_assert(std::is_base_of<TiledGrid3DAction, FadeOutTRTiles>::value);
    SUCCEED();
}
