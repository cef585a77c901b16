// The timeline cache: timelines read from JSON files and kept by file name.
#include "engine/studio/timeline/ActionTimelineCache.h"

#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/SceneFileXml.h"
#include "engine/studio/timeline/ActionTimeline.h"
#include "engine/studio/timeline/Timeline.h"

#include <algorithm>

namespace tavikstudio {
namespace timeline {

namespace {

// Made on the first getInstance call. destroyInstance empties it but leaves the pointer in place.
ActionTimelineCache* sharedCache = nullptr;

// Frame indices in files beyond this are taken as this.
constexpr int kMaxTimelineFrame = 1 << 24;

template <class Read>
void withMember(const rapidjson::Value& object, const char* name, Read read) {
    // RapidJSON's FindMember requires an object, so this test lets callers pass any array entry.
    // For a number or string in place of an object, read isn't called and the readers below return
    // their fallbacks.
    if (!object.IsObject()) return;
    auto it = object.FindMember(name);
    if (it != object.MemberEnd()) read(it->value);
}

// Gives the fallback both for a missing member and for one of another type, so "12" in quotes is
// not read as 12.
float number(const rapidjson::Value& object, const char* name, float otherwise) {
    float result = otherwise;
    withMember(object, name, [&](const rapidjson::Value& v) {
        if (v.IsNumber()) result = static_cast<float>(v.GetDouble());
    });
    return result;
}

// A missing member and one that isn't a string both come out as an empty string, so callers can't
// tell them apart from an empty value.
std::string text(const rapidjson::Value& object, const char* name) {
    std::string result;
    withMember(object, name, [&](const rapidjson::Value& v) {
        if (v.IsString()) result = v.GetString();
    });
    return result;
}

// Takes true and false as well as numbers, where 0 is false and anything else true. Strings, null
// and other types keep the fallback.
bool flag(const rapidjson::Value& object, const char* name, bool otherwise) {
    bool result = otherwise;
    withMember(object, name, [&](const rapidjson::Value& v) {
        if (v.IsBool()) result = v.GetBool();
        if (v.IsNumber()) result = v.GetDouble() != 0;
    });
    return result;
}

int integer(const rapidjson::Value& object, const char* name, int otherwise) {
    // A file can hold a number far outside the range of int, for which a plain cast from float is
    // undefined; hence the saturating cast.
    return tavik2d::saturatingCast<int>(number(object, name, static_cast<float>(otherwise)));
}

uint8_t byte(const rapidjson::Value& object, const char* name, int otherwise) {
    // Clamped before narrowing, so 300 gives 255 and -5 gives 0 instead of wrapping round.
    return static_cast<uint8_t>(std::clamp(integer(object, name, otherwise), 0, 255));
}

// A frame of the JSON form {"type": "Position", "frameIndex": n, "tween": bool, "tweenType": n,
// "easingParams": [...], ...the kind's value fields}; null for an unknown type.
Frame* readFrame(const rapidjson::Value& json) {
    // The type picks the frame class and its value fields; the fields common to all kinds are set
    // once after the branches. An entry that isn't an object has an empty type, matches no branch
    // and gives null.
    const std::string type = text(json, "type");
    const float x = number(json, "x", 0), y = number(json, "y", 0);
    Frame* frame = nullptr;
    if (type == "Position") {
        auto* f = PositionFrame::create();
        f->setPosition(tavik2d::Vec2(x, y));
        frame = f;
    } else if (type == "Rotation") {
        auto* f = RotationFrame::create();
        f->setRotation(number(json, "rotation", 0));
        frame = f;
    } else if (type == "Scale") {
        auto* f = ScaleFrame::create();
        // Read again rather than taken from x and y above, whose fallback of 0 would shrink the
        // node to nothing when a field is missing.
        f->setScaleX(number(json, "x", 1));
        f->setScaleY(number(json, "y", 1));
        frame = f;
    } else if (type == "Skew" || type == "RotationSkew") {
        // The two kinds share the same fields and setters, so they differ only in the class
        // created.
        SkewFrame* f = type == "Skew" ? SkewFrame::create() : RotationSkewFrame::create();
        f->setSkewX(x);
        f->setSkewY(y);
        frame = f;
    } else if (type == "AnchorPoint") {
        auto* f = AnchorPointFrame::create();
        // Like the scale, the anchor has a fallback of its own: a missing coordinate means the
        // middle, 0.5.
        f->setAnchorPoint(tavik2d::Vec2(number(json, "x", 0.5f), number(json, "y", 0.5f)));
        frame = f;
    } else if (type == "Alpha") {
        auto* f = AlphaFrame::create();
        f->setAlpha(byte(json, "alpha", 255));
        frame = f;
    } else if (type == "Color") {
        auto* f = ColorFrame::create();
        f->setColor(tavik2d::Color3B(byte(json, "r", 255), byte(json, "g", 255), byte(json, "b", 255)));
        frame = f;
    } else if (type == "BlendFunc") {
        auto* f = BlendFuncFrame::create();
        f->setBlendFunc(tavik2d::BlendFunc{static_cast<unsigned int>(integer(json, "src", 1)),
                                           static_cast<unsigned int>(integer(json, "dst", 0x0303))});
        frame = f;
    } else if (type == "Visible") {
        auto* f = VisibleFrame::create();
        f->setVisible(flag(json, "visible", true));
        frame = f;
    } else if (type == "ZOrder") {
        auto* f = ZOrderFrame::create();
        f->setZOrder(integer(json, "zorder", 0));
        frame = f;
    } else if (type == "Texture") {
        auto* f = TextureFrame::create();
        f->setTextureName(text(json, "texture"));
        frame = f;
    } else if (type == "Event") {
        auto* f = EventFrame::create();
        f->setEvent(text(json, "event"));
        frame = f;
    } else if (type == "InnerAction") {
        auto* f = InnerActionFrame::create();
        const int kind = integer(json, "innerActionType", 0);
        // Only 1 and 2 are told apart; 0, a missing field or any other number gives a looping
        // action.
        f->setInnerActionType(kind == 1 ? InnerActionType::NoLoopAction
                              : kind == 2 ? InnerActionType::SingleFrame : InnerActionType::LoopAction);
        f->setStartFrameIndex(integer(json, "startFrame", 0));
        f->setEndFrameIndex(integer(json, "endFrame", 0));
        f->setSingleFrameIndex(integer(json, "singleFrame", 0));
        const std::string animation = text(json, "animationName");
        f->setAnimationName(animation);
        // The flag follows the name: a missing or empty name leaves it false, and the start and
        // end frames are set either way.
        f->setEnterWithName(!animation.empty());
        frame = f;
    }
    if (!frame) return nullptr;
    // Clamped while still signed: -5 becomes 0, where a direct cast to unsigned would make it a
    // huge index.
    frame->setFrameIndex(static_cast<unsigned int>(std::clamp(integer(json, "frameIndex", 0), 0, kMaxTimelineFrame)));
    frame->setTween(flag(json, "tween", true));
    const int tweenType = integer(json, "tweenType", 0);
    // The number is checked before the cast, so an unknown curve in a file becomes Linear and not
    // an enum value without a meaning.
    frame->setTweenType(tavik2d::isFileEaseCurve(tweenType) ? static_cast<TweenType>(tweenType) : TweenType::Linear);
    withMember(json, "easingParams", [&](const rapidjson::Value& v) {
        if (!v.IsArray()) return;
        std::vector<float> params;
        for (const auto& p : v.GetArray()) {
            // Keeps at most four values and skips entries that aren't numbers, so the ones after a
            // skipped entry move up a place: 0.1, null, 0.2 gives 0.1 and 0.2.
            if (p.IsNumber() && params.size() < 4) params.push_back(static_cast<float>(p.GetDouble()));
        }
        frame->setEasingParams(params);
    });
    return frame;
}

} // namespace

ActionTimelineCache* ActionTimelineCache::getInstance() {
    if (!sharedCache) {
        // A failed allocation gives null instead of throwing, and the next call tries again.
        // Callers have to test the result, as createAction does.
        sharedCache = new (std::nothrow) ActionTimelineCache();
        if (sharedCache) sharedCache->init();
    }
    return sharedCache;
}

void ActionTimelineCache::destroyInstance() {
    // Scripts keep plain pointers to the cache: it is emptied, never freed, so an old one stays
    // harmless (and is the one getInstance gives next).
    if (sharedCache) sharedCache->purge();
}

ActionTimelineCache::~ActionTimelineCache() {
    // Forgets the shared pointer when that instance is deleted, so getInstance makes a new one
    // instead of returning a dangling pointer.
    if (sharedCache == this) sharedCache = nullptr;
}

// Shortcut through the shared cache for JSON timelines. The result is null when the cache can't be
// made or the file can't be loaded.
ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName) {
    ActionTimelineCache* cache = getInstance();
    return cache ? cache->createActionFromJson(fileName) : nullptr;
}

void ActionTimelineCache::init() { _animationActions.clear(); }

void ActionTimelineCache::purge() { _animationActions.clear(); }

// Forgets the cached timeline, so the next load reads the file again. Actions already cloned from
// it are separate objects and go on working.
void ActionTimelineCache::removeAction(const std::string& fileName) { _animationActions.erase(fileName); }

// The cached timeline serves as a template and callers get a clone. Handing out the cached object
// itself would make two nodes share one playhead and one set of node bindings.
ActionTimeline* ActionTimelineCache::createActionFromJson(const std::string& fileName) {
    ActionTimeline* action = loadAnimationActionWithFile(fileName);
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersFile(const std::string& fileName) {
    ActionTimeline* action = loadAnimationActionWithFlatBuffersFile(fileName);
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersForSimulator(const std::string& fileName) {
    // Names that aren't scene XML take the ordinary binary path, cache included.
    if (!isSceneFileXmlName(fileName)) return createActionWithFlatBuffersFile(fileName);
    // Read afresh each time: the file may have changed since (pushed again by an IDE).
    removeAction(fileName);
    const SceneFileJson scene = sceneFileToNodeJson(tavik2d::FileUtils::getInstance()->getStringFromFile(fileName));
    // The old entry is already gone at this point, so a file that has lost its timeline leaves
    // nothing stale in the cache.
    if (!scene.hasTimeline) return nullptr;
    ActionTimeline* action = loadAnimationActionWithContent(fileName, scene.nodeFile);
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName) {
    // A hit returns before the file is touched. A failure is not stored, so a file that was
    // missing can still load on a later call.
    if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
    const std::string content = tavik2d::FileUtils::getInstance()->getStringFromFile(fileName);
    if (content.empty()) {
        tavik2d::log("ActionTimelineCache: cannot read %s", fileName.c_str());
        return nullptr;
    }
    return loadAnimationActionWithContent(fileName, content);
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content) {
    // A cached entry wins over the content passed in, which is why
    // createActionWithFlatBuffersForSimulator removes the name first.
    if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
    rapidjson::Document json;
    tavik2d::parseJsonCutDeep(json, content);
    if (json.HasParseError() || !json.IsObject()) {
        tavik2d::log("ActionTimelineCache: %s is not a timeline file", fileName.c_str());
        return nullptr;
    }
    ActionTimeline* action = ActionTimeline::create();
    if (!action) return nullptr;
    // A missing duration reads as 0, and ActionTimeline::step does nothing while the duration is
    // 0.
    action->setDuration(tavik2d::saturatingCast<int>(number(json, "duration", 0)));
    withMember(json, "timelines", [&](const rapidjson::Value& list) {
        if (!list.IsArray()) return;
        for (const auto& entry : list.GetArray()) {
            Timeline* timeline = Timeline::create();
            // The tag is what bindTimelines later compares with the nodes' tags; a track without
            // one gets 0.
            timeline->setActionTag(tavik2d::saturatingCast<int>(number(entry, "actionTag", 0)));
            withMember(entry, "frames", [&](const rapidjson::Value& frames) {
                if (!frames.IsArray()) return;
                for (const auto& frame : frames.GetArray()) timeline->addFrame(readFrame(frame));
            });
            action->addTimeline(timeline);
        }
    });
    withMember(json, "animationList", [&](const rapidjson::Value& list) {
        if (!list.IsArray()) return;
        for (const auto& entry : list.GetArray()) {
            // Ranges are stored by name, so a later entry with the same name replaces the earlier
            // one.
            action->addAnimationInfo(AnimationInfo(text(entry, "name"), tavik2d::saturatingCast<int>(number(entry, "startIndex", 0)),
                                                   tavik2d::saturatingCast<int>(number(entry, "endIndex", 0))));
        }
    });
    // Stored only once everything has been read, so content that fails to parse never gets an
    // entry.
    _animationActions.insert(fileName, action);
    return action;
}

// Can only return a timeline already cached under this name, for instance by an earlier JSON load.
// Otherwise it logs the name and gives null.
ActionTimeline* ActionTimelineCache::loadAnimationActionWithFlatBuffersFile(const std::string& fileName) {
    if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
    tavik2d::log("ActionTimelineCache: binary timeline files are not read (%s)", fileName.c_str());
    return nullptr;
}

} // namespace timeline
} // namespace tavikstudio
