// The builder reader: node graphs read from builder files (see "The builder file format" in the
// README), with their properties, outlets, callbacks, sequences and animation managers.
#include "engine/builder/TVBReader.h"

#include "engine/2d/Label.h"
#include "engine/2d/Layer.h"
#include "engine/2d/Particles.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/actions/Easing.h"
#include "engine/actions/Menu.h"
#include "engine/actions/MenuItem.h"
#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/extension/ControlButton.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Scale9Sprite.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace tavikbuilder {

using namespace tavik2d;
using Json = rapidjson::Value;

// ---------------------------------------------------------------------------------------------
// Loader library

namespace {
NodeLoaderLibrary* s_library = nullptr;
// Shared by every reader in the process. It multiplies numbers while they are read, so a change
// affects only files read afterwards; nodes and key frames already made keep the numbers they
// have.
float s_resolutionScale = 1.0f;

// Nodes nest at most this deep and one file makes at most this many: the rest is left out.
constexpr int kMaxDepth = 200;
// The root entry is depth 0, so levels 0 to 199 are made and an entry at depth 200 is dropped with
// everything under it. The node count runs over one whole file, not one branch.
constexpr int kMaxNodes = 100000;
} // namespace

// Created on the first call. Callers borrow the pointer; the one reference from new is given up in
// destroyInstance.
NodeLoaderLibrary* NodeLoaderLibrary::getInstance() {
    if (!s_library) s_library = new NodeLoaderLibrary();
    return s_library;
}

void NodeLoaderLibrary::destroyInstance() {
    tavik2d::safeRelease(s_library);
}

// ---------------------------------------------------------------------------------------------
// Reader

TVBReader::TVBReader() : _animationManager(new TVBAnimationManager()) {}

// Takes over who is asked and told (assigner, resolver, listener) and the root path, but none of
// the other reader's results: the new reader gets its own animation manager from the delegated
// constructor, and its lists of outlets, callbacks and texts start empty. A null argument gives a
// plain reader.
TVBReader::TVBReader(TVBReader* other) : TVBReader() {
    if (!other) return;
    _assigner = other->_assigner;
    _resolver = other->_resolver;
    _listener = other->_listener;
    _rootPath = other->_rootPath;
}

TVBReader::TVBReader(NodeLoaderLibrary* /*library*/, TVBMemberVariableAssigner* assigner,
                     TVBSelectorResolver* resolver, NodeLoaderListener* listener)
    : TVBReader() {
    _assigner = assigner;
    _resolver = resolver;
    _listener = listener;
}

// Gives up only the reader's own reference. A graph that was read keeps its manager through the
// root's user object, so its sequences outlive the reader.
TVBReader::~TVBReader() {
    tavik2d::safeRelease(_animationManager);
}

void TVBReader::setAnimationManager(TVBAnimationManager* manager) {
    tavik2d::setRetained(_animationManager, manager);
}

// This list and the one of nodes below run in parallel: readNodeGraphFromFile adds one item to
// both for each graph, so the manager at an index belongs to the node at the same index.
Vector<TVBAnimationManager*> TVBReader::getAnimationManagersForNodes() const { return _managersForNodes; }
Vector<Node*> TVBReader::getNodesWithAnimationManagers() const { return _nodesWithManagers; }

void TVBReader::setResolutionScale(float scale) {
    // The negated comparison turns away zero and negative scales, which would collapse or mirror
    // the layout. A refused value leaves the previous scale in force.
    if (!std::isfinite(scale) || !(scale > 0)) return log("TVBReader: the resolution scale %f is refused", scale);
    s_resolutionScale = scale;
}
float TVBReader::getResolutionScale() { return s_resolutionScale; }

void TVBReader::addDocumentCallbackControlEvents(int eventType) {
    // The manager can be null here, because setAnimationManager takes whatever it is given.
    if (_animationManager) _animationManager->addDocumentCallbackControlEvents(eventType);
}

// Reads nothing from the file: the channel was filled by readSequence, and this only tells whether
// it holds any key frames. A null sequence counts as having none.
bool TVBReader::readCallbackKeyframesForSeq(TVBSequence* sequence) {
    return sequence && !sequence->getCallbackChannel()->keyframes.empty();
}

bool TVBReader::readSoundKeyframesForSeq(TVBSequence* sequence) {
    return sequence && !sequence->getSoundChannel()->keyframes.empty();
}

std::string TVBReader::readUTF8() {
    // Hands out the texts gathered by collectTexts one per call, in document order. Past the last
    // one it keeps returning an empty text, which looks the same as an empty text in the file.
    // Each successful parse in readNodeGraphFromFile starts the list again from the top.
    return _nextText < _texts.size() ? _texts[_nextText++] : std::string();
}

// The state of one file's reading, passed by reference down the recursion of readNode, so that the
// node count and the two flags hold for the whole file. The pointers are borrowed. A null owner
// decides where outlets and callbacks go: to the manager instead of the reader's own lists. The
// flags make each limit log once instead of once per dropped node.
struct TVBReader::Reading {
    Ref* owner;
    TVBAnimationManager* manager;
    const void* entry = nullptr;  // the node entry being read
    int nodes = 0;
    bool cutDeep = false;
    bool cutMany = false;
};

namespace {

// ---------------------------------------------------------------------------------------------
// Reading values

std::string text(const Json& object, const char* key) {
    // An absent member and one that is not a string both read as an empty text, so callers that
    // must tell these apart ask jsonMember first. Passing the length keeps a text whole even when
    // it contains a zero character.
    const Json* v = jsonMember(object, key);
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

// A number a float holds, else the default.
float number(const Json& object, const char* key, float otherwise) {
    const Json* v = jsonMember(object, key);
    if (!v || !v->IsNumber()) return otherwise;
    const float value = static_cast<float>(v->GetDouble());
    // The file's numbers are doubles: 1e300 is valid there but becomes infinite as a float, and
    // would spread through every transform computed from it.
    return std::isfinite(value) ? value : otherwise;
}

bool flag(const Json& object, const char* key, bool otherwise) {
    const Json* v = jsonMember(object, key);
    return v && v->IsBool() ? v->GetBool() : otherwise;
}

// A property of the animated kind ("position", "color", ...) as the node entry gives it.
bool property(const Json& object, const char* key, TVBProperty kind, TVBValue& value, const std::string& where) {
    // An absent member is silent, a malformed one is logged, and both return false. The value may
    // be used only after a true result.
    const Json* v = jsonMember(object, key);
    if (!v) return false;
    if (!readValue(kind, *v, value)) {
        log("TVBReader: %s: \"%s\" is not of its form (left out)", where.c_str(), key);
        return false;
    }
    // Kinds that depend on the resolution are scaled here, once, on the way in: with a scale of 2
    // a stored 10 becomes 20. Key frames get the same treatment in keyframesOf, so animated and
    // resting values stay in the same units.
    if (propertyScales(kind)) {
        for (float& n : value.v) n *= s_resolutionScale;
    }
    return true;
}

Color3B colourOf(const TVBValue& value) {
    // Clamping has to come before the cast, since a byte wraps around: 300 would turn into 44
    // instead of 255. Rounding is to the nearest, so 127.5 gives 128.
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 255.f))); };
    return Color3B(byte(value.v[0]), byte(value.v[1]), byte(value.v[2]));
}

uint8_t byteOf(const Json& object, const char* key, int otherwise) {
    // Clamped and rounded as in colourOf; the default applies when the member is absent or is not
    // a number.
    return static_cast<uint8_t>(std::lround(std::clamp(number(object, key, static_cast<float>(otherwise)), 0.f, 255.f)));
}

bool endsWithFold(const std::string& name, const char* suffix) {
    const std::string end(suffix);
    // Without this check a name shorter than the suffix would make the iterator below start before
    // the beginning of the text.
    if (name.size() < end.size()) return false;
    // Only the name is lowered, so the suffix must be given in lower case: "Title.TTF" matches
    // ".ttf", but no name could match ".TTF". The cast to unsigned char is needed because tolower
    // is undefined for negative values, which bytes of non-ASCII names can be.
    return std::equal(end.begin(), end.end(), name.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// A text label: a font file (.ttf, .otf) or a system font of that name.
Label* makeLabel(const std::string& words, const std::string& font, float size) {
    // Limits what a file can ask for: a size of 0 becomes 1, and 5000 becomes 512.
    size = std::clamp(size, 1.f, 512.f);
    Label* label = nullptr;
    if (endsWithFold(font, ".ttf") || endsWithFold(font, ".otf")) {
        label = Label::createWithTTF(words, font, size);
        if (!label) log("TVBReader: cannot read the font \"%s\"", font.c_str());
    }
    // A font file that cannot be read falls back to a system font requested under the same name,
    // so the text still has a label to show it.
    return label ? label : Label::createWithSystemFont(words, font, size);
}

// A picture by name: a loaded sprite frame of that name, else an image file; null (logged).
Sprite* picture(const std::string& name) {
    // An empty name means that no picture was asked for, so it returns null without a log line.
    if (name.empty()) return nullptr;
    // The frame cache is asked first, so a loaded frame wins over a file of the same name. This
    // relies on the sprite sheets having been loaded before any node is made.
    if (SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) return Sprite::createWithSpriteFrameName(name);
    Sprite* sprite = FileUtils::getInstance()->isFileExist(name) ? Sprite::create(name) : nullptr;
    if (!sprite) log("TVBReader: no sprite frame or picture \"%s\"", name.c_str());
    return sprite;
}

// The same search as picture, in the same order, for a sprite that stretches in nine parts.
ui::Scale9Sprite* ninePicture(const std::string& name) {
    if (name.empty()) return nullptr;
    if (SpriteFrameCache::getInstance()->getSpriteFrameByName(name))
        return ui::Scale9Sprite::createWithSpriteFrameName(name);
    ui::Scale9Sprite* sprite = FileUtils::getInstance()->isFileExist(name) ? ui::Scale9Sprite::create(name) : nullptr;
    if (!sprite) log("TVBReader: no sprite frame or picture \"%s\"", name.c_str());
    return sprite;
}

// ---------------------------------------------------------------------------------------------
// Classes: how each is made from its entry, and the members its entries take besides the common
// ones

using Maker = std::function<Node*(const Json&)>;

// The form of a member's value; the properties' forms are checked where they are read.
enum class Form { Text, Number, Flag, List, Object, Property };
using Members = std::map<std::string, Form>;

// How one class is made and what its entries may hold. readNode uses the made node without a null
// check, so a maker must always return one; that is why the makers fall back to an empty sprite or
// particle system when a file cannot be read. The members serve only to log unknown or malformed
// ones.
struct NodeClass {
    Maker make;
    Members members;
};

const Members& commonMembers() {
    // Merged into the members of each class when the table in classes() is built. The form Number
    // lets 1.5 pass for "tag" and "zOrder"; applyCommon then insists on whole numbers.
    static const Members members = {
        {"class", Form::Text},        {"name", Form::Text},          {"tag", Form::Number},
        {"zOrder", Form::Number},     {"position", Form::Property},  {"size", Form::Property},
        {"anchor", Form::Property},   {"ignoreAnchor", Form::Flag},  {"scale", Form::Property},
        {"rotation", Form::Property}, {"skew", Form::Property},      {"color", Form::Property},
        {"opacity", Form::Property},  {"visible", Form::Property},   {"outlet", Form::Text},
        {"callback", Form::Text},     {"controlEvents", Form::Number}, {"animations", Form::List},
        {"children", Form::List}};
    return members;
}

bool hasForm(const Json& value, Form form);

// Logs the members of an entry that it does not take, or whose value is not of its form.
void checkMembers(const Json& entry, const Members& members, const std::string& where) {
    // Only reports: nothing is removed from the entry. The code that reads a member tests its type
    // again and falls back to a default, so this check can be changed without affecting what is
    // built.
    if (!entry.IsObject()) return;
    for (const auto& member : entry.GetObject()) {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        auto known = members.find(key);
        if (known == members.end())
            log("TVBReader: %s takes no \"%s\" (left out)", where.c_str(), key.c_str());
        else if (!hasForm(member.value, known->second))
            log("TVBReader: %s: \"%s\" is not of its form (left out)", where.c_str(), key.c_str());
    }
}

bool hasForm(const Json& value, Form form) {
    switch (form) {
    case Form::Text: return value.IsString();
    case Form::Number: return value.IsNumber();
    case Form::Flag: return value.IsBool();
    case Form::List: return value.IsArray();
    case Form::Object: return value.IsObject();
    // Passed here because property() and keyframesOf check and log these values themselves; a
    // check here as well would report the same mistake twice.
    case Form::Property: return true;
    }
    return true;
}

Node* makeSprite(const Json& entry) {
    Sprite* sprite = nullptr;
    const std::string frame = text(entry, "frame"), texture = text(entry, "texture");
    // A frame name takes precedence, and the texture is not tried when the frame is missing: such
    // an entry gives an empty sprite. The node is still made, so its children, outlet and
    // animations are kept.
    if (!frame.empty()) {
        sprite = Sprite::createWithSpriteFrameName(frame);
        if (!sprite) log("TVBReader: no sprite frame \"%s\"", frame.c_str());
    } else if (!texture.empty()) {
        sprite = FileUtils::getInstance()->isFileExist(texture) ? Sprite::create(texture) : nullptr;
        if (!sprite) log("TVBReader: cannot read the picture \"%s\"", texture.c_str());
    }
    if (!sprite) sprite = Sprite::create();
    sprite->setFlippedX(flag(entry, "flipX", false));
    sprite->setFlippedY(flag(entry, "flipY", false));
    if (const Json* blend = jsonMember(entry, "blend")) {
        // The size is tested before the elements are indexed, and both must be unsigned integers.
        // Otherwise the sprite keeps the blending it was created with.
        if (blend->IsArray() && blend->Size() == 2 && (*blend)[0].IsUint() && (*blend)[1].IsUint())
            sprite->setBlendFunc(BlendFunc{(*blend)[0].GetUint(), (*blend)[1].GetUint()});
        else
            log("TVBReader: a sprite's \"blend\" is not [source, destination] (left out)");
    }
    return sprite;
}

Node* makeScale9(const Json& entry) {
    // One name is chosen, the frame's if it has any text, and ninePicture then looks for it both
    // as a loaded frame and as a file. So unlike in makeSprite, a name under "frame" may also be a
    // picture file.
    const std::string name = text(entry, "frame").empty() ? text(entry, "texture") : text(entry, "frame");
    ui::Scale9Sprite* sprite = ninePicture(name);
    if (!sprite) sprite = ui::Scale9Sprite::create();
    if (const Json* insets = jsonMember(entry, "capInsets")) {
        // All four or nothing: one element that is not a finite number drops the whole list and
        // leaves the sprite's own insets.
        if (insets->IsArray() && insets->Size() == 4 && std::all_of(insets->Begin(), insets->End(), [](const Json& n) {
                return n.IsNumber() && std::isfinite(static_cast<float>(n.GetDouble()));
            }))
            sprite->setCapInsets(Rect((*insets)[0].GetFloat(), (*insets)[1].GetFloat(), (*insets)[2].GetFloat(),
                                      (*insets)[3].GetFloat()));
        else
            log("TVBReader: \"capInsets\" is not [x, y, width, height] (left out)");
    }
    return sprite;
}

TextHAlignment hAlign(const Json& entry) {
    const std::string a = text(entry, "hAlign");
    // An absent or unknown word means left, without a log line; vAlign treats top in the same way.
    return a == "center" ? TextHAlignment::CENTER : a == "right" ? TextHAlignment::RIGHT : TextHAlignment::LEFT;
}

TextVAlignment vAlign(const Json& entry) {
    const std::string a = text(entry, "vAlign");
    return a == "center" ? TextVAlignment::CENTER : a == "bottom" ? TextVAlignment::BOTTOM : TextVAlignment::TOP;
}

Node* makeTextLabel(const Json& entry) {
    Label* label = makeLabel(text(entry, "text"), text(entry, "font"), number(entry, "fontSize", 12));
    label->setAlignment(hAlign(entry), vAlign(entry));
    return label;
}

Node* makeGradient(const Json& entry) {
    auto* layer = LayerGradient::create();
    // One value is reused for both colours. That works because it is read only after property()
    // returns true, and when a colour is absent or malformed the layer keeps the one it was
    // created with.
    TVBValue colour;
    const std::string where = "a LayerGradient";
    if (property(entry, "startColor", TVBProperty::Color, colour, where)) layer->setStartColor(colourOf(colour));
    if (property(entry, "endColor", TVBProperty::Color, colour, where)) layer->setEndColor(colourOf(colour));
    layer->setStartOpacity(byteOf(entry, "startOpacity", 255));
    layer->setEndOpacity(byteOf(entry, "endOpacity", 255));
    TVBValue along;
    // The direction borrows the anchor's form, of which the first two numbers are used as x and y.
    if (property(entry, "vector", TVBProperty::Anchor, along, where)) layer->setVector(Vec2(along.v[0], along.v[1]));
    return layer;
}

// Items are enabled unless the entry says false; a value that is not true or false also counts as
// enabled.
void enable(MenuItem* item, const Json& entry) { item->setEnabled(flag(entry, "enabled", true)); }

Node* makeImageItem(MenuItemSprite* item, const Json& entry) {
    // Each picture is set only when it was found, so a missing one leaves that state as the item
    // was created and does not clear it.
    if (Sprite* normal = picture(text(entry, "normal"))) item->setNormalImage(normal);
    if (Sprite* selected = picture(text(entry, "selected"))) item->setSelectedImage(selected);
    if (Sprite* disabled = picture(text(entry, "disabled"))) item->setDisabledImage(disabled);
    enable(item, entry);
    return item;
}

Node* makeFontItem(const Json& entry) {
    auto* item = MenuItemFont::create(text(entry, "text"));
    // Font and size are touched only when the entry has them, so the item's own defaults stand
    // otherwise. The 32 applies when "fontSize" is there but is not a number. The size is cut to a
    // whole number: 14.9 gives 14.
    if (jsonMember(entry, "font")) item->setFontNameObj(text(entry, "font"));
    if (jsonMember(entry, "fontSize")) item->setFontSizeObj(static_cast<int>(std::clamp(number(entry, "fontSize", 32), 1.f, 512.f)));
    enable(item, entry);
    return item;
}

Node* makeLabelItem(const Json& entry) {
    auto* item = MenuItemLabel::create(makeLabel(text(entry, "text"), text(entry, "font"), number(entry, "fontSize", 12)));
    enable(item, entry);
    return item;
}

Node* makeAtlasItem(const Json& entry) {
    auto* item = MenuItemAtlasFont::create();
    const std::string map = text(entry, "charMap");
    const std::string start = text(entry, "startChar");
    // Cell sizes are cut to whole pixels and kept at 1 or more, so 0 becomes 1. Only the first
    // byte of "startChar" counts, which limits it to single-byte characters; without it the map
    // starts at the space. When the map cannot be read, the item is still returned.
    if (!item->initWithString(text(entry, "text"), map, std::max(1, static_cast<int>(number(entry, "itemWidth", 1))),
                              std::max(1, static_cast<int>(number(entry, "itemHeight", 1))),
                              start.empty() ? ' ' : start[0], nullptr))
        log("TVBReader: cannot read the character map \"%s\"", map.c_str());
    enable(item, entry);
    return item;
}

Node* makeButton(const Json& entry) {
    using State = extension::Control::State;
    auto* button = extension::ControlButton::create();
    // Shared by the entry itself, for the normal state, and by the nested "highlighted",
    // "disabled" and "selected" objects, which use the same three member names. Whatever a state
    // does not give is not set for it.
    auto stateFrom = [&](const Json& from, State state) {
        if (jsonMember(from, "title")) button->setTitleForState(text(from, "title"), state);
        TVBValue colour;
        if (property(from, "titleColor", TVBProperty::Color, colour, "a ControlButton"))
            button->setTitleColorForState(colourOf(colour), state);
        if (ui::Scale9Sprite* background = ninePicture(text(from, "background")))
            button->setBackgroundSpriteForState(background, state);
    };
    // Title font and size are taken from the entry alone and set for the normal state; a nested
    // state object cannot change them.
    if (jsonMember(entry, "titleFont")) button->setTitleTTFForState(text(entry, "titleFont"), State::NORMAL);
    if (jsonMember(entry, "titleFontSize"))
        button->setTitleTTFSizeForState(std::clamp(number(entry, "titleFontSize", 12), 1.f, 512.f), State::NORMAL);
    stateFrom(entry, State::NORMAL);
    const std::pair<const char*, State> states[] = {
        {"highlighted", State::HIGH_LIGHTED}, {"disabled", State::DISABLED}, {"selected", State::SELECTED}};
    for (const auto& state : states) {
        if (const Json* given = jsonMember(entry, state.first)) stateFrom(*given, state.second);
    }
    button->setZoomOnTouchDown(flag(entry, "zoomOnTouchDown", true));
    button->setEnabled(flag(entry, "enabled", true));
    return button;
}

Node* makeParticles(const Json& entry) {
    const std::string file = text(entry, "file");
    ParticleSystemQuad* particles = file.empty() ? nullptr : ParticleSystemQuad::create(file);
    if (!particles && !file.empty()) log("TVBReader: cannot read the particle file \"%s\"", file.c_str());
    // An entry without a file, or with one that cannot be read, gets a particle system created
    // without a file.
    return particles ? particles : ParticleSystemQuad::create();
}

template <class T>
Maker plain() {
    // For classes that need nothing from their entry beyond the common members, which applyCommon
    // sets afterwards.
    return [](const Json&) { return static_cast<Node*>(T::create()); };
}

const std::map<std::string, NodeClass>& classes() {
    using F = Form;
    const Members item = {{"enabled", F::Flag}};
    const Members images = {{"normal", F::Text}, {"selected", F::Text}, {"disabled", F::Text}, {"enabled", F::Flag}};
    const Members font = {{"text", F::Text}, {"font", F::Text}, {"fontSize", F::Number}, {"enabled", F::Flag}};
    const Members picture = {{"frame", F::Text}, {"texture", F::Text}};
    // Takes the first set by value, so the shared sets above stay as they are. insert does not
    // overwrite: when both sets have a name, the form in the first one stays.
    auto with = [](Members members, const Members& more) {
        members.insert(more.begin(), more.end());
        return members;
    };
    // Built on the first call and kept. The inner function refers to the local sets above, which
    // is fine because it runs at once and is not stored. A new class needs a row here with its
    // maker and its own members.
    static const std::map<std::string, NodeClass> table = [&] {
        std::map<std::string, NodeClass> classes = {
        {"Node", {plain<Node>(), {}}},
        {"Layer", {plain<Layer>(), {}}},
        {"LayerColor", {plain<LayerColor>(), {}}},
        {"LayerGradient", {makeGradient, {{"startColor", F::Property}, {"endColor", F::Property},
                                          {"startOpacity", F::Number}, {"endOpacity", F::Number},
                                          {"vector", F::Property}}}},
        {"Sprite", {makeSprite, with(picture, {{"flipX", F::Flag}, {"flipY", F::Flag}, {"blend", F::List}})}},
        {"Scale9Sprite", {makeScale9, with(picture, {{"capInsets", F::List}})}},
        {"Label", {makeTextLabel, with(font, {{"hAlign", F::Text}, {"vAlign", F::Text}})}},
        {"Menu", {plain<Menu>(), {}}},
        {"MenuItem", {[](const Json& e) { auto* i = MenuItem::create(); enable(i, e); return static_cast<Node*>(i); }, item}},
        {"MenuItemImage", {[](const Json& e) { return makeImageItem(MenuItemImage::create(), e); }, images}},
        {"MenuItemSprite", {[](const Json& e) { return makeImageItem(MenuItemSprite::create(), e); }, images}},
        {"MenuItemFont", {makeFontItem, font}},
        {"MenuItemLabel", {makeLabelItem, font}},
        {"MenuItemAtlasFont", {makeAtlasItem, with(item, {{"text", F::Text}, {"charMap", F::Text}, {"itemWidth", F::Number},
                                                          {"itemHeight", F::Number}, {"startChar", F::Text}})}},
        {"MenuItemToggle", {[](const Json& e) { auto* i = MenuItemToggle::create(); enable(i, e); return static_cast<Node*>(i); },
                            with(item, {{"selectedIndex", F::Number}})}},
        {"ControlButton", {makeButton, with(item, {{"title", F::Text}, {"titleColor", F::Property}, {"titleFont", F::Text},
                                                   {"titleFontSize", F::Number}, {"background", F::Text},
                                                   {"highlighted", F::Object}, {"disabled", F::Object},
                                                   {"selected", F::Object}, {"zoomOnTouchDown", F::Flag}})}},
        {"ParticleSystemQuad", {makeParticles, {{"file", F::Text}}}},
        };
        // With the common members merged in, checkMembers needs one lookup per member. They come
        // second, so a class's own form for a name has precedence.
        for (auto& entry : classes) entry.second.members = with(entry.second.members, commonMembers());
        return classes;
    }();
    return table;
}

// The common properties of an entry, in an order where each takes the ones before into account
// (a label's dimensions before its anchor, the anchor before the position).
void applyCommon(Node* node, const Json& entry, const std::string& where) {
    if (jsonMember(entry, "name")) node->setName(text(entry, "name"));
    if (const Json* tag = jsonMember(entry, "tag")) {
        // IsInt refuses fractions and also whole numbers outside the range of an int, such as
        // 3000000000.
        if (tag->IsInt()) node->setTag(tag->GetInt());
        else log("TVBReader: %s: \"tag\" is not a whole number (left out)", where.c_str());
    }
    if (const Json* z = jsonMember(entry, "zOrder")) {
        if (z->IsInt()) node->setLocalZOrder(z->GetInt());
        else log("TVBReader: %s: \"zOrder\" is not a whole number (left out)", where.c_str());
    }
    if (const Json* ignore = jsonMember(entry, "ignoreAnchor")) {
        if (ignore->IsBool()) node->ignoreAnchorPointForPosition(ignore->GetBool());
        else log("TVBReader: %s: \"ignoreAnchor\" is not true or false (left out)", where.c_str());
    }
    for (TVBProperty kind : {TVBProperty::Size, TVBProperty::Anchor, TVBProperty::Position, TVBProperty::Scale,
                             TVBProperty::Rotation, TVBProperty::Skew, TVBProperty::Color, TVBProperty::Opacity,
                             TVBProperty::Visible}) {
        TVBValue value;
        // The member's name is the property's own name, the same one that animations use. A
        // property absent from the entry is not applied, so what the maker set up, such as a
        // sprite's size from its picture, stays.
        if (property(entry, propertyName(kind), kind, value, where)) applyValue(node, kind, value);
    }
}

// Every text of the document, in the order they stand in it (member names are not texts).
void collectTexts(const Json& value, std::vector<std::string>& texts) {
    // Texts of every sort are gathered, class and outlet names included, not just the words of
    // labels. readUTF8 depends on this order.
    if (value.IsString()) {
        texts.emplace_back(value.GetString(), value.GetStringLength());
    } else if (value.IsArray()) {
        for (const Json& item : value.GetArray()) collectTexts(item, texts);
    } else if (value.IsObject()) {
        for (const auto& member : value.GetObject()) collectTexts(member.value, texts);
    }
}

// The key frames of one animation entry, checked and in time order; empty when none is usable.
std::vector<TVBKeyframe> keyframesOf(const Json& list, TVBProperty kind, const std::string& where) {
    std::vector<TVBKeyframe> keys;
    if (!list.IsArray()) {
        log("TVBReader: %s: \"keyframes\" is not a list (left out)", where.c_str());
        return keys;
    }
    for (const Json& entry : list.GetArray()) {
        checkMembers(entry, {{"time", Form::Number}, {"value", Form::Property}, {"easing", Form::Number},
                             {"easingParams", Form::List}, {"tween", Form::Flag}},
                     "a key frame of " + where);
        TVBKeyframe key;
        // The default of -1 makes an absent or malformed time fail the test below, while 0 stays a
        // valid time. A bad key frame is dropped alone and the rest of the list is kept.
        key.time = number(entry, "time", -1);
        const Json* value = jsonMember(entry, "value");
        if (!(key.time >= 0) || !value || !readValue(kind, *value, key.value)) {
            log("TVBReader: %s: a key frame without a time from 0 or a value of the property's form (left out)",
                where.c_str());
            continue;
        }
        // Must match the scaling in property(). Otherwise a node placed at a scaled position would
        // jump to an unscaled one as soon as its sequence ran.
        if (propertyScales(kind)) {
            for (float& n : key.value.v) n *= s_resolutionScale;
        }
        key.tween = flag(entry, "tween", true);
        if (const Json* easing = jsonMember(entry, "easing")) {
            if (easing->IsInt() && isFileEaseCurve(easing->GetInt())) key.easing = easing->GetInt();
            else log("TVBReader: %s: the easing is no curve number from -1 to 30 (linear instead)", where.c_str());
        }
        if (const Json* params = jsonMember(entry, "easingParams")) {
            // A list of more than four is ignored as a whole. Elements that are not finite numbers
            // are skipped and the later ones move up: [1, "x", 3] gives 1 and 3.
            if (params->IsArray() && params->Size() <= 4) {
                for (const Json& p : params->GetArray()) {
                    if (p.IsNumber() && std::isfinite(static_cast<float>(p.GetDouble()))) key.easingParams.push_back(p.GetFloat());
                }
            }
        }
        keys.push_back(std::move(key));
    }
    // The file may list key frames in any order. The sort is stable, so key frames of equal time
    // keep their order in the file: times 2, 1, 1 become the two 1s as listed, then 2.
    std::stable_sort(keys.begin(), keys.end(), [](const TVBKeyframe& a, const TVBKeyframe& b) { return a.time < b.time; });
    return keys;
}

TVBSequence* sequenceOf(TVBAnimationManager* manager, const Json* reference) {
    if (!reference) return nullptr;
    // An animation may name its sequence by id or by name. The first match wins, so with
    // duplicates the earlier sequence in the file takes all the animations. The result is borrowed
    // from the manager.
    for (TVBSequence* sequence : manager->getSequences()) {
        if ((reference->IsInt() && sequence->sequenceId == reference->GetInt()) ||
            (reference->IsString() && sequence->name == reference->GetString()))
            return sequence;
    }
    return nullptr;
}

// A sequence entry: its name, id, duration, chained sequence, callback and sound key frames.
TVBSequence* readSequence(const Json& entry) {
    auto* sequence = new TVBSequence();
    // Balances the reference from new, so the caller must store the sequence to keep it;
    // readNodeGraphFromFile puts it in the manager's list.
    sequence->autorelease();
    sequence->name = text(entry, "name");
    const Json* id = jsonMember(entry, "id");
    // An absent id, or one that is no whole number, becomes -1. The chained sequence below follows
    // the same rule.
    sequence->sequenceId = id && id->IsInt() ? id->GetInt() : -1;
    sequence->duration = std::max(0.f, number(entry, "duration", 0));
    const Json* chained = jsonMember(entry, "chainedSequenceId");
    sequence->chainedSequenceId = chained && chained->IsInt() ? chained->GetInt() : -1;
    const std::string where = "the sequence \"" + sequence->name + "\"";
    checkMembers(entry, {{"name", Form::Text}, {"id", Form::Number}, {"duration", Form::Number},
                         {"chainedSequenceId", Form::Number}, {"callbacks", Form::List}, {"sounds", Form::List}},
                 where);
    // One loop for both event channels. The function passed as read fills in the key frame and
    // returns false when its required text is missing, and the entry is then left out. Since the
    // time is tested first, read does not run for an entry with a bad time.
    auto events = [&](const char* key, TVBSequenceProperty* channel, auto read) {
        const Json* list = jsonMember(entry, key);
        if (!list) return;
        if (!list->IsArray()) return log("TVBReader: %s: \"%s\" is not a list (left out)", where.c_str(), key);
        for (const Json& item : list->GetArray()) {
            TVBKeyframe key;
            key.time = number(item, "time", -1);
            if (!(key.time >= 0) || !read(item, key)) {
                log("TVBReader: %s: a %s key frame without a time from 0 or its %s (left out)", where.c_str(),
                    channel->name.c_str(), channel == sequence->getSoundChannel() ? "file" : "name");
                continue;
            }
            channel->keyframes.push_back(std::move(key));
        }
        // Sorted by time for the same reason as in keyframesOf; events at the same time stay in
        // the order of the file.
        std::stable_sort(channel->keyframes.begin(), channel->keyframes.end(),
                         [](const TVBKeyframe& a, const TVBKeyframe& b) { return a.time < b.time; });
    };
    events("callbacks", sequence->getCallbackChannel(), [&](const Json& item, TVBKeyframe& key) {
        checkMembers(item, {{"time", Form::Number}, {"name", Form::Text}}, "a callback of " + where);
        key.value.text = text(item, "name");
        return !key.value.text.empty();
    });
    events("sounds", sequence->getSoundChannel(), [&](const Json& item, TVBKeyframe& key) {
        checkMembers(item, {{"time", Form::Number}, {"file", Form::Text}, {"pitch", Form::Number}, {"pan", Form::Number},
                            {"gain", Form::Number}},
                     "a sound of " + where);
        key.value.text = text(item, "file");
        // The three numbers travel by position: pitch, pan, gain. Code that plays this channel
        // must take them in that order. Values out of range are pulled in, not refused: a pan of 3
        // becomes 1 and a gain of -2 becomes 0.
        key.value.v[0] = std::clamp(number(item, "pitch", 1), 0.01f, 100.f);
        key.value.v[1] = std::clamp(number(item, "pan", 0), -1.f, 1.f);
        key.value.v[2] = std::clamp(number(item, "gain", 1), 0.f, 100.f);
        return !key.value.text.empty();
    });
    return sequence;
}

} // namespace

void TVBReader::readAnimations(Reading& reading, Node* node, const void* source, const std::string& where) {
    // source must point to a JSON value. The manager's sequences must already be there, since each
    // animation is attached to one of them, and reading.entry must be the entry of this same node.
    const Json& list = *static_cast<const Json*>(source);
    if (!list.IsArray()) return log("TVBReader: %s: \"animations\" is not a list (left out)", where.c_str());
    const Json& entry = *static_cast<const Json*>(reading.entry);
    for (const Json& animation : list.GetArray()) {
        checkMembers(animation, {{"sequence", Form::Property}, {"property", Form::Text}, {"keyframes", Form::List}},
                     "an animation of " + where);
        TVBSequence* sequence = sequenceOf(reading.manager, jsonMember(animation, "sequence"));
        TVBProperty kind;
        const std::string name = text(animation, "property");
        if (!sequence) {
            log("TVBReader: %s: an animation of no sequence of the file (left out)", where.c_str());
            continue;
        }
        if (!propertyNamed(name, kind)) {
            log("TVBReader: %s: \"%s\" is no property key frames animate (left out)", where.c_str(), name.c_str());
            continue;
        }
        // The first track of a property within a sequence wins. The same property may still be
        // animated in other sequences, each with its own key frames.
        if (sequence->animates(node, kind)) {
            log("TVBReader: %s: \"%s\" is animated twice in \"%s\" (the second left out)", where.c_str(), name.c_str(),
                sequence->name.c_str());
            continue;
        }
        const Json* list = jsonMember(animation, "keyframes");
        auto* keys = new TVBSequenceProperty();
        keys->autorelease();
        keys->name = name;
        keys->type = static_cast<int>(kind);
        if (list) keys->keyframes = keyframesOf(*list, kind, where);
        // Also reached when "keyframes" is absent or all its entries were dropped. An empty track
        // is never registered, so the manager does not count the property as animated by this
        // sequence.
        if (keys->keyframes.empty()) {
            log("TVBReader: %s: \"%s\" has no key frames (left out)", where.c_str(), name.c_str());
            continue;
        }
        reading.manager->animate(sequence, node, keys);
        // What the file shows is what the property goes back to under sequences that do not
        // animate it.
        TVBValue base = currentValue(node, kind);
        // For the other kinds the node itself gives the value: applyCommon has already set it and
        // no sequence runs until the whole graph is read. For pictures the name is taken from the
        // entry, where the member is called the same as the property.
        if (kind == TVBProperty::Frame || kind == TVBProperty::Texture) base.text = text(entry, name.c_str());
        reading.manager->setBaseValue(node, kind, base);
    }
}

Node* TVBReader::readNode(Reading& reading, const void* source, int depth) {
    // Builds one node and everything under it: make it, set the common properties, record outlet
    // and callback, read animations, then read the children by recursion. The order matters, as
    // animations take their base values from the properties already set. A null result drops this
    // entry with its subtree, and the caller goes on with the next one.
    const Json& json = *static_cast<const Json*>(source);
    if (!json.IsObject()) {
        log("TVBReader: a node entry is not an object (left out)");
        return nullptr;
    }
    if (depth >= kMaxDepth) {
        if (!reading.cutDeep) log("TVBReader: nodes deeper than %d are left out", kMaxDepth);
        reading.cutDeep = true;
        return nullptr;
    }
    if (reading.nodes >= kMaxNodes) {
        if (!reading.cutMany) log("TVBReader: nodes beyond %d are left out", kMaxNodes);
        reading.cutMany = true;
        return nullptr;
    }
    // Without a "class" the entry is a plain Node. A class that is there but is not a string reads
    // as an empty name, finds no row in the table and drops the entry.
    const std::string kind = jsonMember(json, "class") ? text(json, "class") : "Node";
    auto made = classes().find(kind);
    if (made == classes().end()) {
        log("TVBReader: no loader for the class \"%s\"", kind.c_str());
        return nullptr;
    }
    // Counted only once the class is known, so entries dropped above do not use up the limit.
    ++reading.nodes;
    Node* node = made->second.make(json);
    const std::string where = "the " + kind + " \"" + text(json, "name") + "\"";
    checkMembers(json, made->second.members, where);
    applyCommon(node, json, where);

    const std::string outlet = text(json, "outlet");
    if (!outlet.empty()) {
        // With an owner, the assigner is offered the node first. If there is no assigner or it
        // declines, name and node go to the reader's lists, where the caller can pick them up.
        // Without an owner they go to the file's animation manager.
        const bool assigned = reading.owner && _assigner &&
                              _assigner->onAssignTVBMemberVariable(reading.owner, outlet.c_str(), node);
        if (reading.owner && !assigned) {
            addOwnerOutletName(outlet);
            addOwnerOutletNode(node);
        } else if (!reading.owner) {
            reading.manager->addDocumentOutletName(outlet);
            reading.manager->addDocumentOutletNode(node);
        }
    }
    const std::string callback = text(json, "callback");
    if (!callback.empty()) {
        const Json* given = jsonMember(json, "controlEvents");
        // 0 stands for no control events given. It is still recorded, because names, nodes and
        // events are three parallel lists: each callback must add one item to all of them or later
        // indexes no longer match.
        const int events = given && given->IsInt() ? given->GetInt() : 0;
        if (reading.owner) {
            _ownerCallbackNames.push_back(Value(callback));
            _ownerCallbackNodes.pushBack(node);
            addOwnerCallbackControlEvents(events);
        } else {
            reading.manager->addDocumentCallbackName(callback);
            reading.manager->addDocumentCallbackNode(node);
            reading.manager->addDocumentCallbackControlEvents(events);
        }
    }
    if (const Json* animations = jsonMember(json, "animations")) {
        // Set for the time of readAnimations only and put back before the children are read, so
        // that a child's base values are not looked up in its parent's entry.
        const void* previous = reading.entry;
        reading.entry = &json;
        readAnimations(reading, node, animations, where);
        reading.entry = previous;
    }
    if (const Json* children = jsonMember(json, "children")) {
        if (!children->IsArray()) {
            log("TVBReader: %s: \"children\" is not a list (left out)", where.c_str());
        } else {
            auto* toggle = dynamic_cast<MenuItemToggle*>(node);
            for (const Json& child : children->GetArray()) {
                Node* childNode = readNode(reading, &child, depth + 1);
                // Only the failed child is lost; its siblings are still read and added.
                if (!childNode) continue;
                // A toggle's items are what it cycles through, not children to show at once.
                if (auto* item = dynamic_cast<MenuItem*>(childNode); toggle && item) toggle->addSubItem(item);
                else node->addChild(childNode);
            }
            // Selecting has to wait until the items are added, because the index refers to them.
            // An absent, negative or fractional "selectedIndex" selects the first item.
            if (toggle && !toggle->getSubItems().empty()) {
                const Json* index = jsonMember(json, "selectedIndex");
                toggle->setSelectedIndex(index && index->IsUint() ? index->GetUint() : 0);
            }
        }
    }
    // Called after the children were read and added, so children are reported before their parent
    // and the root comes last. The node itself is not yet attached to its parent at this point.
    if (_listener) _listener->onNodeLoaded(node);
    return node;
}

Node* TVBReader::readNodeGraphFromFile(const char* fileName, Ref* owner) {
    // Uses the window's size as the size of the container around the root.
    return readNodeGraphFromFile(fileName, owner, tavik2d::Stage::get()->getWinSize());
}

Node* TVBReader::readNodeGraphFromFile(const char* fileName, Ref* owner, const Size& parentSize) {
    if (!fileName || !*fileName) return nullptr;
    tavik2d::FileUtils* files = tavik2d::FileUtils::getInstance();
    // The root path is joined to the name as it stands, with no separator put between them, so it
    // must end in one itself if it names a folder.
    const std::string path = files->fullPathForFilename(_rootPath + fileName);
    const std::string source = path.empty() ? std::string() : files->getStringFromFile(path);
    rapidjson::Document json;
    // The tests depend on their order: the document is parsed only when there is text, and its
    // members are looked up only when it is an object. A failure here returns before the reader's
    // manager and texts are replaced, so the results of an earlier file remain.
    if (source.empty() || tavik2d::parseJson(json, source).HasParseError() || !json.IsObject() ||
        !jsonMember(json, "root")) {
        log("TVBReader: cannot read the builder file \"%s\"", fileName);
        return nullptr;
    }
    _texts.clear();
    _nextText = 0;
    collectTexts(json, _texts);
    static const std::set<std::string> members = {"root", "sequences", "autoPlaySequenceId", "documentControllerName",
                                                  "spriteSheets"};
    for (const auto& member : json.GetObject()) {
        if (!members.count(member.name.GetString()))
            log("TVBReader: a builder file takes no \"%s\" (left out)", member.name.GetString());
    }
    // Loaded before any node is made, since the makers look for sprite frames by name in the
    // shared cache.
    if (const Json* sheets = jsonMember(json, "spriteSheets"); sheets && sheets->IsArray()) {
        for (const Json& sheet : sheets->GetArray()) {
            if (sheet.IsString()) SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet.GetString());
            else log("TVBReader: a sprite sheet that is no file name (left out)");
        }
    } else if (sheets) {
        log("TVBReader: \"spriteSheets\" is not a list (left out)");
    }
    // Each file gets its own manager. The reader lets go of the one before, but an earlier graph
    // keeps its own through its root.
    auto* manager = new TVBAnimationManager();
    manager->autorelease();
    setAnimationManager(manager);
    manager->setRootContainerSize(parentSize);
    manager->setDocumentControllerName(text(json, "documentControllerName"));
    // Read before the nodes: an animation naming a sequence that is not in this list yet would be
    // left out.
    if (const Json* sequences = jsonMember(json, "sequences"); sequences && sequences->IsArray()) {
        for (const Json& s : sequences->GetArray()) {
            if (s.IsObject()) manager->getSequences().pushBack(readSequence(s));
            else log("TVBReader: a sequence entry is not an object (left out)");
        }
    } else if (sequences) {
        log("TVBReader: \"sequences\" is not a list (left out)");
    }
    Reading reading{owner, manager};
    Node* root = readNode(reading, &json["root"], 0);
    // The reader already holds the new manager when the root fails, but nothing is added to the
    // lists of graphs.
    if (!root) return nullptr;
    // The graph keeps its manager: its sequences run as long as the graph is there.
    root->setUserObject(manager);
    manager->setRootNode(root);
    // Added to, not cleared, on each read: a reader used for several files lists all their graphs
    // in the order they were read.
    _nodesWithManagers.pushBack(root);
    _managersForNodes.pushBack(manager);
    // Comes last, when every node is in place and every base value has been recorded, so the
    // sequence cannot disturb what the file set up. A negative id is stored but starts nothing.
    // The tween duration of 0 means there is no blending from the resting pose into the first key
    // frames.
    if (const Json* autoPlay = jsonMember(json, "autoPlaySequenceId"); autoPlay && autoPlay->IsInt()) {
        manager->setAutoPlaySequenceId(autoPlay->GetInt());
        if (manager->getAutoPlaySequenceId() >= 0)
            manager->runAnimationsForSequenceIdTweenDuration(manager->getAutoPlaySequenceId(), 0);
    }
    return root;
}

} // namespace tavikbuilder
