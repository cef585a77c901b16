// Reference counts across Vector, Map, the older Array/Dictionary containers and the boxes; Data.
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Data.h"
#include "engine/base/Map.h"
#include "engine/base/RefBoxes.h"
#include "engine/base/RefContainers.h"
#include "engine/base/Vector.h"
#include "engine/platform/ContainerFiles.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace tavik2d;
using enginetest::Probe;

namespace {

// Two probes owned by the test (count 1 each) for the containers to share.
class TwoProbes : public ::testing::Test {
protected:
    void SetUp() override {
        a = new Probe();
        b = new Probe();
    }
    // The pool is cleared first because containers made with create() may still hold the probes
    // until then. The counts are read before the releases, while both probes are certain to exist.
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(a->getReferenceCount(), 1u) << "a container kept or lost a reference";
        EXPECT_EQ(b->getReferenceCount(), 1u) << "a container kept or lost a reference";
        a->release();
        b->release();
    }
    Probe* a = nullptr;
    Probe* b = nullptr;
};

// One row of the table. The operation gets a vector that already holds a and b, so a row that
// changes nothing expects counts of 2 and 2 and a size of 2. The counts are read while that vector
// is still alive.
struct VectorCase {
    const char* name;
    std::function<void(Vector<Probe*>& v, Probe* a, Probe* b)> operation;
    unsigned int countA, countB;  // the test's own reference included
    ssize_t size;
};

} // namespace

TEST_F(TwoProbes, VectorKeepsOneReferencePerEntryThroughEveryOperation) {
    // Two rows worked through: "erase every occurrence" first makes [a, b, a], with a at 3, and
    // then drops both entries, leaving a at 1 and one entry. "append itself" makes [a, b, a, b],
    // so each probe has the test's reference plus two.
    const VectorCase cases[] = {
        {"nothing", [](auto&, auto, auto) {}, 2, 2, 2},
        {"copy made and dropped", [](auto& v, auto, auto) { Vector<Probe*> copy(v); }, 2, 2, 2},
        {"copy-assignment over other contents", [](auto& v, auto a, auto b) { Vector<Probe*> other{b}; other = v; EXPECT_EQ(a->getReferenceCount(), 3u); EXPECT_EQ(b->getReferenceCount(), 3u); }, 2, 2, 2},
        {"self copy-assignment", [](auto& v, auto, auto) { auto& same = v; v = same; }, 2, 2, 2},
        {"move-assignment over it", [](auto& v, auto a, auto) { Vector<Probe*> other{a}; v = std::move(other); EXPECT_TRUE(other.empty()); }, 2, 1, 1},
        {"move-construct out of it", [](auto& v, auto, auto) { Vector<Probe*> taken(std::move(v)); EXPECT_EQ(taken.size(), 2); }, 1, 1, 0},
        {"erase by index", [](auto& v, auto, auto) { v.erase(0); }, 1, 2, 1},
        {"erase out of range", [](auto& v, auto, auto) { v.erase(5); v.erase(-1); }, 2, 2, 2},
        {"erase every occurrence", [](auto& v, auto a, auto) { v.pushBack(a); v.eraseObject(a, true); }, 1, 2, 1},
        {"erase first occurrence", [](auto& v, auto a, auto) { v.pushBack(a); v.eraseObject(a); EXPECT_EQ(v.at(1), a); }, 2, 2, 2},
        {"erase iterator range", [](auto& v, auto, auto) { v.erase(v.begin(), v.end()); }, 1, 1, 0},
        {"replace", [](auto& v, auto, auto b) { v.replace(0, b); }, 1, 3, 2},
        {"replace with itself", [](auto& v, auto a, auto) { v.replace(0, a); }, 2, 2, 2},
        {"pop back", [](auto& v, auto, auto) { v.popBack(); }, 2, 1, 1},
        {"clear", [](auto& v, auto, auto) { v.clear(); }, 1, 1, 0},
        {"null is never stored", [](auto& v, auto, auto) { v.pushBack(nullptr); v.insert(0, nullptr); }, 2, 2, 2},
        {"insert past the end appends", [](auto& v, auto a, auto) { v.insert(9, a); EXPECT_EQ(v.back(), a); }, 3, 2, 3},
        {"append itself", [](auto& v, auto, auto) { v.pushBack(v); }, 3, 3, 4},
    };
    for (const VectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The vector lives in its own block, so its destructor has run before the counts are
            // checked again below.
            Vector<Probe*> v{a, b};
            c.operation(v, a, b);
            EXPECT_EQ(a->getReferenceCount(), c.countA);
            EXPECT_EQ(b->getReferenceCount(), c.countB);
            EXPECT_EQ(v.size(), c.size);
        }
        // These are ASSERTs because a reference left over from one row would make the counts of
        // the following rows wrong.
        ASSERT_EQ(a->getReferenceCount(), 1u);
        ASSERT_EQ(b->getReferenceCount(), 1u);
    }
}

// An absent object has index -1, and an index on either side of the valid range gives null, as do
// the front and the random pick of an empty vector.
TEST_F(TwoProbes, VectorLookupsAnswerForAbsentEntries) {
    Vector<Probe*> v{a};
    EXPECT_EQ(v.getIndex(a), 0);
    EXPECT_EQ(v.getIndex(b), -1);
    EXPECT_TRUE(v.contains(a));
    EXPECT_FALSE(v.contains(b));
    EXPECT_EQ(v.at(1), nullptr);
    EXPECT_EQ(v.at(-1), nullptr);
    Vector<Probe*> empty;
    EXPECT_EQ(empty.front(), nullptr);
    EXPECT_EQ(empty.getRandomObject(), nullptr);
}

TEST_F(TwoProbes, VectorClearLetsADyingElementLookAtAConsistentVector) {
    // An element whose destructor reads the vector that held it, as a child reading its parent.
    struct Watcher : Ref {
        Vector<Ref*>* home = nullptr;
        ssize_t* out = nullptr;
        // Runs when the last reference goes, which here is inside clear(), and records the size
        // the vector shows at that moment.
        ~Watcher() override { *out = home->size(); }
    };
    // Starts at -1, a value no size can have, so a destructor that never ran is not mistaken for
    // an empty vector.
    ssize_t seen = -1;
    Vector<Ref*> v;
    auto* w = new Watcher();
    w->home = &v;
    w->out = &seen;
    v.pushBack(w);
    // A second entry behind the watcher shows whether the vector is emptied before its elements
    // are released: if they were released first, the watcher could see a size above 0.
    v.pushBack(a);
    // Gives up the test's reference, so the vector holds the only one and clear() destroys the
    // watcher.
    w->release();
    v.clear();
    EXPECT_EQ(seen, 0);
}

// A long run of edits of every kind, checked after each against a plain list of the same
// pointers: order, both directions of iteration, lookups and one reference per entry, through
// growth from nothing, edits in the middle and at both ends, and room given back.
TEST(VectorEdits, MatchAPlainListThroughALongMixedRun) {
    std::vector<Probe*> probes;
    // Five probes for a list of dozens of entries make duplicates common, which the
    // first-occurrence and every-occurrence edits need.
    for (int i = 0; i < 5; ++i) probes.push_back(new Probe());
    // The fixed seed makes each run take the same steps, so a failing step number can be
    // reproduced.
    std::mt19937 random(7);
    // Gives 0 to n - 1. n must not be 0, which is why the callers add 1 or test the size first.
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    Vector<Probe*> v;
    // Plain pointers without counting: the number of times a probe stands here tells how many
    // references the vector should hold.
    std::vector<Probe*> model;
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        Probe* p = probes[pick(probes.size())];
        const size_t n = model.size();
        // Below 40 entries the draw covers cases 0 to 8, where five add and only case 8 removes,
        // so the list grows. From 40 on the erasing cases join in.
        switch (pick(n < 40 ? 9 : 14)) {  // past 40 entries, as many removals as additions
        case 0: case 1: case 2:
            v.pushBack(p);
            model.push_back(p);
            break;
        case 3: case 4: {
            const size_t at = pick(n + 3);  // past the end appends
            // The vector gets the raw position, up to n + 2, while the model needs it cut to n,
            // because std::vector may not insert past its end.
            v.insert(static_cast<ssize_t>(at), p);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(std::min(at, n)), p);
            break;
        }
        case 5: {
            // Copies, assigns and moves the contents back, then asks for up to seven spare places.
            // None of this may change the entries, so the model is left alone. The p in other has
            // to be released when the copy replaces it.
            Vector<Probe*> copy(v);
            Vector<Probe*> other{p};
            other = copy;
            v = std::move(other);
            v.reserve(static_cast<ssize_t>(n + pick(8)));
            break;
        }
        case 6:
            v.reverse();
            std::reverse(model.begin(), model.end());
            // The two positions may be equal, so swapping an entry with itself is covered too.
            if (n > 1) {
                const size_t i = pick(n), j = pick(n);
                v.swap(static_cast<ssize_t>(i), static_cast<ssize_t>(j));
                std::swap(model[i], model[j]);
            }
            break;
        case 7:
            if (n > 0) {
                const size_t at = pick(n);
                v.replace(static_cast<ssize_t>(at), p);
                model[at] = p;
            }
            // Also runs on an empty vector, since it stands outside the size test.
            v.shrinkToFit();
            break;
        case 8:
            // The engine's vector accepts this when it is empty. The model needs the guard because
            // pop_back on an empty std::vector is undefined.
            v.popBack();
            if (n > 0) model.pop_back();
            break;
        case 9: case 10: {
            const size_t at = pick(n + 1);  // at the end: nothing
            auto next = v.erase(at);
            if (at < n) {
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                // The iterator returned must point at the place of the erased entry, where its
                // successor now stands.
                EXPECT_EQ(next - v.begin(), static_cast<std::ptrdiff_t>(at));
            } else {
                EXPECT_EQ(next, v.end());
            }
            break;
        }
        case 11: {
            // last lies between first and n, so the range may be empty. With n = 10 and first = 7
            // the second draw gives 0 to 3 and last is 7 to 10.
            const size_t first = pick(n + 1), last = first + pick(n - first + 1);
            auto next = v.erase(v.begin() + first, v.begin() + last);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(first), model.begin() + static_cast<std::ptrdiff_t>(last));
            EXPECT_EQ(next - v.begin(), static_cast<std::ptrdiff_t>(first));
            break;
        }
        case 12:
            // Takes out the first occurrence only, and does nothing when p is not there, as the
            // model's search does.
            v.eraseObject(p);
            if (auto it = std::find(model.begin(), model.end(), p); it != model.end()) model.erase(it);
            break;
        default:
            v.eraseObject(p, true);
            model.erase(std::remove(model.begin(), model.end(), p), model.end());
            break;
        }
        // A differing size ends the test at once, since later steps choose their positions from
        // the model's size.
        ASSERT_EQ(v.size(), static_cast<ssize_t>(model.size()));
        ASSERT_GE(v.capacity(), v.size());
        ASSERT_TRUE(std::equal(v.begin(), v.end(), model.begin(), model.end()));
        ASSERT_TRUE(std::equal(v.rbegin(), v.rend(), model.rbegin(), model.rend()));
        EXPECT_EQ(v.front(), model.empty() ? nullptr : model.front());
        EXPECT_EQ(v.back(), model.empty() ? nullptr : model.back());
        for (Probe* q : probes) {
            const auto held = std::count(model.begin(), model.end(), q);
            // One reference is the test's own. A probe standing three times in the list must have
            // a count of 4.
            ASSERT_EQ(q->getReferenceCount(), 1u + static_cast<unsigned>(held));
            const auto first = std::find(model.begin(), model.end(), q);
            // With duplicates the index is that of the first occurrence, and -1 when there is
            // none.
            EXPECT_EQ(v.getIndex(q), first == model.end() ? -1 : first - model.begin());
        }
    }
    v.clear();
    // Clearing also gives the storage back, unlike std::vector, whose clear leaves the capacity as
    // it was.
    EXPECT_EQ(v.capacity(), 0);
    EXPECT_EQ(v.begin(), v.end());
    for (Probe* q : probes) {
        EXPECT_EQ(q->getReferenceCount(), 1u);
        q->release();
    }
}

// Like VectorCase, for a map that starts with a under "a" and b under "b".
struct MapCase {
    const char* name;
    std::function<void(Map<std::string, Probe*>& m, Probe* a, Probe* b)> operation;
    unsigned int countA, countB;
    ssize_t size;
};

TEST_F(TwoProbes, MapKeepsOneReferencePerEntryThroughEveryOperation) {
    // In "insert replaces the old value" b ends up under both keys: its count is 1 + 2 = 3, a
    // falls back to 1, and the size stays 2. "erase by keys" passes over "c", which is not in the
    // map.
    const MapCase cases[] = {
        {"nothing", [](auto&, auto, auto) {}, 2, 2, 2},
        {"insert replaces the old value", [](auto& m, auto, auto b) { m.insert("a", b); }, 1, 3, 2},
        {"insert the same value again", [](auto& m, auto a, auto) { m.insert("a", a); }, 2, 2, 2},
        {"insert null does nothing", [](auto& m, auto, auto) { m.insert("c", nullptr); }, 2, 2, 2},
        {"erase by key", [](auto& m, auto, auto) { EXPECT_EQ(m.erase("a"), 1u); EXPECT_EQ(m.erase("zz"), 0u); }, 1, 2, 1},
        {"erase by iterator", [](auto& m, auto, auto) { m.erase(m.find("b")); }, 2, 1, 1},
        {"erase by keys", [](auto& m, auto, auto) { m.erase(std::vector<std::string>{"a", "b", "c"}); }, 1, 1, 0},
        {"copy made and dropped", [](auto& m, auto, auto) { Map<std::string, Probe*> copy(m); EXPECT_EQ(copy.at("a"), m.at("a")); }, 2, 2, 2},
        {"copy-assignment over other contents", [](auto& m, auto, auto b) { Map<std::string, Probe*> other; other.insert("x", b); other = m; EXPECT_EQ(b->getReferenceCount(), 3u); }, 2, 2, 2},
        {"move-construct out of it", [](auto& m, auto, auto) { Map<std::string, Probe*> taken(std::move(m)); EXPECT_EQ(taken.size(), 2); }, 1, 1, 0},
        {"clear", [](auto& m, auto, auto) { m.clear(); }, 1, 1, 0},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Built anew for each row and destroyed at the end of the block, so rows cannot affect
            // one another.
            Map<std::string, Probe*> m;
            m.insert("a", a);
            m.insert("b", b);
            c.operation(m, a, b);
            EXPECT_EQ(a->getReferenceCount(), c.countA);
            EXPECT_EQ(b->getReferenceCount(), c.countB);
            EXPECT_EQ(m.size(), c.size);
        }
        ASSERT_EQ(a->getReferenceCount(), 1u);
        ASSERT_EQ(b->getReferenceCount(), 1u);
    }
}

TEST_F(TwoProbes, MapKeysAndLookups) {
    Map<std::string, Probe*> m;
    m.insert("x", a);
    m.insert("y", a);
    m.insert("z", b);
    auto keys = m.keys(a);
    // Sorted because the test does not rely on the order in which the map lists its keys.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(m.keys().size(), 3u);
    EXPECT_EQ(m.at("missing"), nullptr);
    EXPECT_TRUE(m.contains("z"));
    EXPECT_EQ(m.find("missing"), m.end());
}

TEST_F(TwoProbes, ArrayRetainsAndReleasesAsItsOperationsSay) {
    Array* array = Array::createWithCapacity(4);
    // Keeps the array alive independently of the pool. The release at the end of the test balances
    // it.
    array->retain();
    array->addObject(a);
    array->addObject(b);
    // Null is skipped, so the count below is 2.
    array->addObject(nullptr);
    EXPECT_EQ(array->count(), 2);
    EXPECT_EQ(a->getReferenceCount(), 2u);

    array->insertObject(a, 0);  // [a, a, b]
    EXPECT_EQ(array->getIndexOfObject(b), 2);
    array->exchangeObjectAtIndex(0, 2);  // [b, a, a]
    EXPECT_EQ(array->getObjectAtIndex(0), b);
    EXPECT_EQ(array->getObjectAtIndex(3), nullptr);
    array->replaceObjectAtIndex(0, a);  // [a, a, a]
    // The test's reference plus three entries.
    EXPECT_EQ(a->getReferenceCount(), 4u);
    EXPECT_EQ(b->getReferenceCount(), 1u);

    // Passing false removes the entry without releasing it, so the count stays at 4 and the caller
    // has to release.
    array->removeObjectAtIndex(0, false);  // the reference moves to us
    EXPECT_EQ(a->getReferenceCount(), 4u);
    a->release();
    // Two entries remain here, with a at 3. This call takes one and removeLastObject the other,
    // which leaves the test's own reference.
    array->fastRemoveObject(a);
    array->removeLastObject();
    EXPECT_EQ(array->count(), 0);
    array->removeLastObject();  // empty: nothing happens

    array->addObject(b);
    // The source grows while it is being read, so the call must stop after the entries it had at
    // the start.
    array->addObjectsFromArray(array);  // itself: doubles
    EXPECT_EQ(array->count(), 2);
    // The clone holds its own references to b until the pool is cleared in TearDown.
    Array* copy = array->clone();
    EXPECT_TRUE(copy->isEqualToArray(array));
    array->removeObjectsInArray(copy);
    EXPECT_EQ(array->count(), 0);
    array->release();
}

TEST_F(TwoProbes, DictionaryKeepsStringAndIntKeysApart) {
    Dictionary* dictionary = Dictionary::create();
    dictionary->setObject(a, "1");
    // The explicit intptr_t selects the overload for integer keys.
    dictionary->setObject(b, intptr_t{1});
    dictionary->setObject(b, "1");  // replaces a
    dictionary->setObject(nullptr, "none");
    EXPECT_EQ(dictionary->count(), 2u);
    EXPECT_EQ(dictionary->objectForKey("1"), b);
    EXPECT_EQ(dictionary->objectForKey(intptr_t{1}), b);
    EXPECT_EQ(dictionary->objectForKey("missing"), nullptr);
    // The test's reference plus one for each of the two entries. The value rejected with key
    // "none" added nothing.
    EXPECT_EQ(b->getReferenceCount(), 3u);

    auto elements = dictionary->elements();
    ASSERT_EQ(elements.size(), 2u);
    // String entries come before integer entries, and an integer key is also readable as text. The
    // casts on allKeys below depend on the same order.
    EXPECT_FALSE(elements[0].isIntKey);
    EXPECT_TRUE(elements[1].isIntKey);
    EXPECT_EQ(elements[1].strKey, "1");

    Array* keys = dictionary->allKeys();
    ASSERT_EQ(keys->count(), 2);
    EXPECT_STREQ(static_cast<String*>(keys->getObjectAtIndex(0))->getCString(), "1");
    EXPECT_EQ(static_cast<Integer*>(keys->getObjectAtIndex(1))->getValue(), 1);

    dictionary->setObject(String::create("text"), "s");
    EXPECT_STREQ(dictionary->valueForKey("s")->getCString(), "text");
    // The entry exists but holds a probe. The answer is then an empty string object and not null,
    // so getCString can be called on it.
    EXPECT_STREQ(dictionary->valueForKey("1")->getCString(), "");  // not a string
    // Each call removes only the entry of its own key kind, so both are needed to bring b back to
    // 1.
    dictionary->removeObjectForKey(intptr_t{1});
    dictionary->removeObjectForKey("1");
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST(RefBoxes, CreateGivesAutoreleasedBoxesWithTheirValues) {
    {
        AutoreleasePool pool;
        EXPECT_TRUE(Bool::create(true)->getValue());
        EXPECT_EQ(Integer::create(-4)->getValue(), -4);
        EXPECT_EQ(Float::create(0.5f)->getValue(), 0.5f);
        EXPECT_EQ(Double::create(0.1)->getValue(), 0.1);
        // Each box is registered with the pool exactly once.
        EXPECT_EQ(pool.getObjectCount(), 4u);
    }
}

TEST(RefBoxes, StringReadsNumbersAndFlagsFromItsText) {
    AutoreleasePool pool;
    struct Case {
        const char* text;
        int i;
        double d;
        bool flag;
    };
    // Numbers are read from the front of the text and stop at the first character that does not
    // fit. An integer too large is held at 2147483647 while the double keeps the full value. The
    // flag is false only for empty text, "0" and "false", so "x" is true although its number is 0.
    const Case cases[] = {
        {"12", 12, 12, true},    {"12abc", 12, 12, true}, {" 7.5", 7, 7.5, true},
        {"x", 0, 0, true},       {"", 0, 0, false},       {"0", 0, 0, false},
        {"false", 0, 0, false},  {"-3", -3, -3, true},    {"99999999999", 2147483647, 99999999999.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String* s = String::create(c.text);
        EXPECT_EQ(s->intValue(), c.i);
        EXPECT_EQ(s->doubleValue(), c.d);
        EXPECT_EQ(s->boolValue(), c.flag);
        EXPECT_EQ(s->compare(c.text), 0);
        // The argument is a different object, so equality has to come from the text.
        EXPECT_TRUE(s->isEqual(String::create(c.text)));
    }
    // The zero in the middle must not end the string: the length comes from the size passed in.
    const unsigned char bytes[] = {'a', 0, 'b'};
    EXPECT_EQ(String::createWithData(bytes, 3)->length(), 3u);
    EXPECT_STREQ(String::createWithFormat("%d-%s", 4, "x")->getCString(), "4-x");
    EXPECT_LT(String::create("a")->compare("b"), 0);
    // Boxes of different types are not equal, even when both read as 1.
    EXPECT_FALSE(String::create("1")->isEqual(Integer::create(1)));
    EXPECT_EQ(createStringWithContentsOfFile("/nonexistent/file"), nullptr);
}

TEST(DataBuffer, CopiesOwnAndHandOverTheirBytes) {
    const unsigned char bytes[] = {1, 2, 3};
    Data data;
    EXPECT_TRUE(data.isNull());
    data.copy(bytes, 3);
    // A copy gets a buffer of its own, so the pointers differ while the contents compare equal.
    Data copy(data);
    EXPECT_NE(copy.getBytes(), data.getBytes());
    EXPECT_EQ(copy, data);
    // The source lies inside the buffer being replaced, so the bytes must be copied out before it
    // is freed. {1, 2, 3} from offset 1 gives {2, 3}.
    copy.copy(copy.getBytes() + 1, 2);  // from its own bytes
    EXPECT_EQ(copy.getSize(), 2);
    EXPECT_EQ(copy.getBytes()[0], 2);

    Data moved(std::move(data));
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(moved.getSize(), 3);

    // fastSet adopts this block without copying it, so it comes from malloc to match the free at
    // the end.
    auto* raw = static_cast<unsigned char*>(std::malloc(4));
    std::memset(raw, 9, 4);
    moved.fastSet(raw, 4);
    EXPECT_EQ(moved.getBytes(), raw);
    ssize_t size = 0;
    // Ownership passes to the caller and the Data is left null, so the test has to free the block.
    unsigned char* taken = moved.takeBuffer(&size);
    EXPECT_EQ(taken, raw);
    EXPECT_EQ(size, 4);
    EXPECT_TRUE(moved.isNull());
    std::free(taken);

    // A null source gives a null Data, whatever size is passed.
    moved.copy(nullptr, 5);
    EXPECT_TRUE(moved.isNull());
    EXPECT_TRUE(Data::Null.isNull());
}
