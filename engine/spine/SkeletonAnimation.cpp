// Skeleton nodes: reading the skeleton file and running animation tracks through time.
#include "engine/spine/SkeletonAnimation.h"

#include "engine/base/Director.h"
#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>

namespace spine {

const Animation* SkeletonData::findAnimation(const std::string& name) const {
    for (const Animation& animation : animations) {
        if (animation.name == name) return &animation;
    }
    return nullptr;
}

namespace {

// More ends of an animation than one step reports events and completions for.
constexpr int kMaxPassesPerStep = 1000;

std::shared_ptr<const SkeletonData> readSkeletonData(const std::string& file) {
    auto data = std::make_shared<SkeletonData>();
    const std::string text = file.empty() ? std::string() : tavik2d::FileUtils::getInstance()->getStringFromFile(file);
    rapidjson::Document json;
    if (text.empty() || tavik2d::parseJson(json, text.c_str()).HasParseError() || !json.IsObject()) {
        tavik2d::log("spine: cannot read the skeleton file \"%s\"", file.c_str());
        return data;
    }
    if (json.HasMember("skins") && json["skins"].IsArray()) {
        for (const auto& skin : json["skins"].GetArray()) {
            if (skin.IsString()) data->skins.emplace_back(skin.GetString());
        }
    }
    if (json.HasMember("animations") && json["animations"].IsObject()) {
        for (const auto& entry : json["animations"].GetObject()) {
            Animation animation;
            animation.name = entry.name.GetString();
            const auto& body = entry.value;
            if (body.IsObject() && body.HasMember("duration") && body["duration"].IsNumber())
                animation.duration = std::max(0.0f, body["duration"].GetFloat());
            if (body.IsObject() && body.HasMember("events") && body["events"].IsArray()) {
                for (const auto& e : body["events"].GetArray()) {
                    if (!e.IsObject() || !e.HasMember("time") || !e["time"].IsNumber()) continue;
                    EventData event;
                    if (e.HasMember("name") && e["name"].IsString()) event.name = e["name"].GetString();
                    if (e.HasMember("int") && e["int"].IsInt()) event.intValue = e["int"].GetInt();
                    if (e.HasMember("float") && e["float"].IsNumber()) event.floatValue = e["float"].GetFloat();
                    if (e.HasMember("string") && e["string"].IsString()) event.stringValue = e["string"].GetString();
                    animation.eventTimes.push_back(e["time"].GetFloat());
                    animation.eventData.push_back(event);
                }
            }
            data->animations.push_back(std::move(animation));
        }
    }
    if (json.HasMember("attachments") && json["attachments"].IsArray()) {
        const size_t slash = file.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
        auto number = [](const rapidjson::Value& v, const char* key, float fallback) {
            return v.HasMember(key) && v[key].IsNumber() && std::isfinite(v[key].GetFloat()) ? v[key].GetFloat() : fallback;
        };
        for (const auto& a : json["attachments"].GetArray()) {
            if (!a.IsObject() || !a.HasMember("image") || !a["image"].IsString()) continue;
            Attachment attachment;
            attachment.image = a["image"].GetString();
            if (!folder.empty() && !attachment.image.empty() && attachment.image[0] != '/' &&
                tavik2d::FileUtils::getInstance()->isFileExist(folder + attachment.image))
                attachment.image = folder + attachment.image;
            if (a.HasMember("name") && a["name"].IsString()) attachment.name = a["name"].GetString();
            if (a.HasMember("skin") && a["skin"].IsString()) attachment.skin = a["skin"].GetString();
            attachment.x = number(a, "x", 0);
            attachment.y = number(a, "y", 0);
            attachment.rotation = number(a, "rotation", 0);
            attachment.scaleX = number(a, "scaleX", 1);
            attachment.scaleY = number(a, "scaleY", 1);
            data->attachments.push_back(std::move(attachment));
        }
    }
    return data;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Renderer

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                   float scale) {
    auto* node = new SkeletonRenderer(skeletonDataFile, atlasFile, scale);
    node->autorelease();
    return node;
}

SkeletonRenderer::SkeletonRenderer() : _data(std::make_shared<SkeletonData>()) {}

SkeletonRenderer::SkeletonRenderer(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
    initWithFile(skeletonDataFile, atlasFile, scale);
}

SkeletonRenderer::~SkeletonRenderer() = default;

void SkeletonRenderer::initWithFile(const std::string& skeletonDataFile, const std::string& /*atlasFile*/,
                                    float scale) {
    _data = readSkeletonData(skeletonDataFile);
    _scale = scale;
    initialize();
}

void SkeletonRenderer::initWithData(SkeletonData* data, bool ownsSkeletonData) {
    if (!data) return;
    if (ownsSkeletonData) {
        _data.reset(data);
    } else {
        _data = std::shared_ptr<const SkeletonData>(data, [](const SkeletonData*) {});
    }
    initialize();
}

void SkeletonRenderer::initialize() {
    _skeleton = Skeleton();
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _attachmentTextures.clear();
    _heldTextures.clear();
    _texturesLoaded = false;
}

void SkeletonRenderer::loadAttachmentTextures() {
    _texturesLoaded = true;
    tavik2d::TextureCache* cache = tavik2d::Director::getInstance()->getTextureCache();
    for (const Attachment& attachment : _data->attachments) {
        tavik2d::Texture2D* texture = nullptr;
        if (cache && tavik2d::FileUtils::getInstance()->isFileExist(attachment.image)) texture = cache->addImage(attachment.image);
        if (texture) {
            _heldTextures.pushBack(texture);
        } else {
            tavik2d::log("spine: cannot load the image \"%s\" of the attachment \"%s\"; it is not drawn",
                         attachment.image.c_str(), attachment.name.c_str());
        }
        _attachmentTextures.push_back(texture);
    }
}

void SkeletonRenderer::draw(tavik2d::Renderer* renderer, const tavik2d::Mat4& transform, uint32_t flags) {
    (void)flags;
    if (!renderer || _data->attachments.empty()) return;
    if (!_texturesLoaded) loadAttachmentTextures();
    const tavik2d::Color3B& tint = getDisplayedColor();
    const uint8_t opacity = getDisplayedOpacity();
    size_t used = 0;
    _quads.resize(_data->attachments.size());
    for (size_t i = 0; i < _data->attachments.size() && i < _attachmentTextures.size(); ++i) {
        const Attachment& a = _data->attachments[i];
        tavik2d::Texture2D* texture = _attachmentTextures[i];
        if (!texture || (a.skin != "default" && a.skin != _skeleton.skin)) continue;
        const tavik2d::Size size = texture->getContentSize();
        const float hw = size.width * a.scaleX * _scale / 2, hh = size.height * a.scaleY * _scale / 2;
        const float radians = a.rotation * 3.14159265358979f / 180.0f;
        const float c = std::cos(radians), s = std::sin(radians);
        const float cx = a.x * _scale, cy = a.y * _scale;
        auto corner = [&](float x, float y) { return tavik2d::Vec3(cx + x * c - y * s, cy + x * s + y * c, 0); };
        const bool premultiplied = texture->hasPremultipliedAlpha();
        auto channel = [&](uint8_t v) { return premultiplied ? static_cast<uint8_t>(v * opacity / 255) : v; };
        const tavik2d::Color4B color(channel(tint.r), channel(tint.g), channel(tint.b), opacity);
        tavik2d::V3F_C4B_T2F_Quad& quad = _quads[i];
        quad.tl = {corner(-hw, hh), color, {0, 0}};
        quad.bl = {corner(-hw, -hh), color, {0, 1}};
        quad.tr = {corner(hw, hh), color, {1, 0}};
        quad.br = {corner(hw, -hh), color, {1, 1}};
        if (used == _commands.size()) _commands.push_back(std::make_unique<tavik2d::QuadCommand>());
        BlendFunc blend = _blendFunc;
        if (!premultiplied && blend == BlendFunc::ALPHA_PREMULTIPLIED) blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        if (_commands[used]->init(_globalZOrder, texture, _glProgramState, blend, &quad, 1, transform))
            renderer->addCommand(_commands[used++].get());
    }
}

bool SkeletonRenderer::setSkin(const std::string& skinName) {
    const auto& skins = _data->skins;
    if (skinName != "default" && std::find(skins.begin(), skins.end(), skinName) == skins.end()) return false;
    _skeleton.skin = skinName;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Animation

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                     const std::string& atlasFile, float scale) {
    auto* node = new SkeletonAnimation(skeletonDataFile, atlasFile, scale);
    node->autorelease();
    return node;
}

SkeletonAnimation::SkeletonAnimation() { initialize(); }

SkeletonAnimation::SkeletonAnimation(const std::string& skeletonDataFile, const std::string& atlasFile, float scale)
    : SkeletonRenderer(skeletonDataFile, atlasFile, scale) {
    initialize();
}

SkeletonAnimation::~SkeletonAnimation() = default;

void SkeletonAnimation::initialize() {
    SkeletonRenderer::initialize();
    _tracks.clear();
    scheduleUpdate();
}

TrackEntry* SkeletonAnimation::queueEntry(int trackIndex, const std::string& name, bool loop, float delay,
                                          bool replace) {
    const Animation* animation = _data->findAnimation(name);
    if (!animation) {
        tavik2d::log("spine: no animation \"%s\"", name.c_str());
        return nullptr;
    }
    auto entry = std::make_unique<TrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    entry->delay = delay;
    TrackEntry* made = entry.get();
    Track& track = _tracks[trackIndex];
    if (replace || !track.current) {
        track.queue.clear();
        endCurrent(trackIndex, track);
        _tracks[trackIndex].current = std::move(entry);
    } else {
        track.queue.push_back(std::move(entry));
    }
    return made;
}

TrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    return queueEntry(trackIndex, name, loop, 0, true);
}

TrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    return queueEntry(trackIndex, name, loop, delay, false);
}

TrackEntry* SkeletonAnimation::getCurrent(int trackIndex) {
    auto it = _tracks.find(trackIndex);
    return it == _tracks.end() ? nullptr : it->second.current.get();
}

void SkeletonAnimation::endCurrent(int trackIndex, Track& track) {
    if (!track.current) return;
    std::unique_ptr<TrackEntry> ended = std::move(track.current);
    // The listener may change the tracks: it sees this track already without the entry.
    if (_endListener && ended->started) _endListener(trackIndex);
}

void SkeletonAnimation::clearTracks() {
    std::vector<int> indexes;
    for (const auto& entry : _tracks) indexes.push_back(entry.first);
    for (int index : indexes) clearTrack(index);
}

void SkeletonAnimation::clearTrack(int trackIndex) {
    auto it = _tracks.find(trackIndex);
    if (it == _tracks.end()) return;
    it->second.queue.clear();
    endCurrent(trackIndex, it->second);
}

void SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration) {
    _mixes[{fromAnimation, toAnimation}] = duration;
}

void SkeletonAnimation::update(float delta) {
    SkeletonRenderer::update(delta);
    // A listener may remove and release this node or change any track: hold on, and look the
    // tracks up again after every report.
    retain();
    std::vector<int> indexes;
    for (const auto& entry : _tracks) indexes.push_back(entry.first);
    for (int index : indexes) {
        auto it = _tracks.find(index);
        if (it != _tracks.end()) advance(index, it->second, delta * _timeScale);
    }
    release();
}

void SkeletonAnimation::advance(int trackIndex, Track& track, float delta) {
    TrackEntry* entry = track.current.get();
    if (!entry || !(delta >= 0)) return;
    if (!entry->started) {
        entry->started = true;
        if (_startListener) _startListener(trackIndex);
        if (getCurrent(trackIndex) != entry) return;
    }
    const Animation* animation = entry->animation;
    const float from = entry->time;
    const float to = from + delta;
    entry->time = to;
    const float duration = animation->duration;
    // Key events in (from, to], on every pass through the animation that the step covers, up to
    // kMaxPassesPerStep of them: a step across more ends of a very short animation stays bounded.
    const int firstPass = duration > 0 ? tavik2d::saturatingCast<int>(from / duration) : 0;
    const int lastPass = duration > 0 ? std::min(tavik2d::saturatingCast<int>(to / duration),
                                                 tavik2d::saturatingCast<int>(double(firstPass) + kMaxPassesPerStep))
                                      : 0;
    for (long long pass = entry->loop ? firstPass : 0; pass <= (entry->loop ? lastPass : 0); ++pass) {
        for (size_t i = 0; i < animation->eventTimes.size(); ++i) {
            const float at = pass * duration + animation->eventTimes[i];
            if (!(at > from && at <= to) || !_eventListener) continue;
            const EventData& data = animation->eventData[i];
            Event event{&data, animation->eventTimes[i], data.intValue, data.floatValue, data.stringValue.c_str()};
            _eventListener(trackIndex, &event);
            if (getCurrent(trackIndex) != entry) return;
        }
    }
    // One completion per end of the animation the step reaches (once, for a non-looping one).
    const int completions = duration > 0 ? (entry->loop ? lastPass - firstPass : (from < duration && to >= duration))
                                         : (from == 0 ? 1 : 0);
    for (int i = 0; i < completions; ++i) {
        ++entry->loopCount;
        if (_completeListener) {
            _completeListener(trackIndex, entry->loopCount);
            if (getCurrent(trackIndex) != entry) return;
        }
    }
    // The next queued entry takes over at its delay into this one.
    auto found = _tracks.find(trackIndex);
    if (found == _tracks.end() || found->second.queue.empty()) return;
    Track& now = found->second;
    const float takeOver = now.queue.front()->delay > 0 ? now.queue.front()->delay : duration;
    if (entry->time < takeOver) return;
    std::unique_ptr<TrackEntry> next = std::move(now.queue.front());
    now.queue.erase(now.queue.begin());
    endCurrent(trackIndex, now);
    auto again = _tracks.find(trackIndex);
    if (again != _tracks.end() && !again->second.current) again->second.current = std::move(next);
}

} // namespace spine
