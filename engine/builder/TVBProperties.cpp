// The animated node properties of builder files: their values as files and scripts give them, and
// as nodes show them.
#include "engine/builder/TVBProperties.h"

#include "engine/2d/Label.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/Stage.h"
#include "engine/extension/ControlButton.h"
#include "engine/renderer/TextureCache.h"
#include "engine/ui/Scale9Sprite.h"

#include <algorithm>
#include <cmath>

namespace tavikbuilder {

using namespace tavik2d;

namespace {

// One row of the table below. The count of numbers picks how a value is read and how long a list
// must be; the two flags answer propertyHolds and propertyScales.
struct PropertyInfo {
    const char* name;
    int numbers;  // how many numbers a value holds (0: a text)
    bool holds;
    bool scales;
};

// Indexed by the TVBProperty value, so the rows must stand in the order of the enum: Color is 6
// and finds "color" in row 6. A property added to the enum needs its row at the same place, or the
// ones after it take the wrong names and forms.
const PropertyInfo kProperties[] = {
    {"position", 2, false, true}, {"size", 2, false, true},     {"anchor", 2, false, false},
    {"scale", 2, false, false},   {"rotation", 1, false, false}, {"skew", 2, false, false},
    {"color", 3, false, false},   {"opacity", 1, false, false}, {"visible", 1, true, false},
    {"frame", 0, true, false},    {"texture", 0, true, false},
};

// There is no range check: the property must be one of the enum's values, as propertyNamed gives
// them.
const PropertyInfo& infoOf(TVBProperty property) { return kProperties[static_cast<int>(property)]; }

// A number a float holds.
bool finiteFloat(double number, float& out) {
    // A finite double can still be too large for a float: 1e39 turns infinite here and is refused,
    // leaving out as it was.
    const float value = static_cast<float>(number);
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
}

// Colours and opacities are bytes: what lies beyond is clamped.
void clampBytes(TVBProperty property, TVBValue& value) {
    if (property != TVBProperty::Color && property != TVBProperty::Opacity) return;
    // Runs over all three numbers; an opacity uses only the first, and the unused zeros stay zero.
    // 300 becomes 255 and -5 becomes 0.
    for (float& v : value.v) v = std::clamp(v, 0.f, 255.f);
}

// The numbers of a value from a list of them: exactly as many as the property takes (a scale
// may give one for both sides).
template <class Numbers>
bool fromList(TVBProperty property, size_t count, Numbers numberAt, TVBValue& value) {
    const int wanted = infoOf(property).numbers;
    const bool oneScale = property == TVBProperty::Scale && count == 1;
    // This check also keeps the loop below within the three numbers of a TVBValue, as no property
    // takes more.
    if (static_cast<int>(count) != wanted && !oneScale) return false;
    // Collected in a local value, so that a bad number halfway, as in [1, "a"], leaves the
    // caller's value untouched.
    TVBValue read;
    for (size_t i = 0; i < count; ++i) {
        double number = 0;
        if (!numberAt(i, number) || !finiteFloat(number, read.v[i])) return false;
    }
    // A single scale of 2 becomes 2, 2.
    if (oneScale) read.v[1] = read.v[0];
    clampBytes(property, read);
    value = read;
    return true;
}

// Rounds to the nearest byte, so 127.6 gives 128 instead of being cut to 127. The clamp comes
// first because the cast would wrap numbers outside 0 to 255.
uint8_t byteOf(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 255.f))); }

} // namespace

bool propertyNamed(const std::string& name, TVBProperty& property) {
    // An exact, case-sensitive match; the row's index is the enum value. For an unknown name the
    // caller's property stays as it was.
    for (size_t i = 0; i < sizeof(kProperties) / sizeof(kProperties[0]); ++i) {
        if (name == kProperties[i].name) {
            property = static_cast<TVBProperty>(i);
            return true;
        }
    }
    return false;
}

const char* propertyName(TVBProperty property) { return infoOf(property).name; }
bool propertyHolds(TVBProperty property) { return infoOf(property).holds; }
bool propertyScales(TVBProperty property) { return infoOf(property).scales; }

bool readValue(TVBProperty property, const rapidjson::Value& json, TVBValue& value) {
    const int numbers = infoOf(property).numbers;
    if (numbers == 0) {
        if (!json.IsString()) return false;
        // The length is passed along, so a text with a zero character inside is not cut short
        // there.
        value.text.assign(json.GetString(), json.GetStringLength());
        return true;
    }
    // Must come before the number branch: the table gives visible one number, so a plain 1 would
    // otherwise be taken for a flag.
    if (property == TVBProperty::Visible) {
        if (!json.IsBool()) return false;
        value.v[0] = json.GetBool() ? 1.f : 0.f;
        return true;
    }
    if (json.IsNumber()) {
        // A bare number counts as a list of one. That suits rotation, opacity and scale; for a
        // position or a colour fromList refuses it.
        return fromList(property, 1, [&](size_t, double& n) { n = json.GetDouble(); return true; }, value);
    }
    if (!json.IsArray()) return false;
    return fromList(property, json.Size(),
                    [&](size_t i, double& n) {
                        if (!json[static_cast<rapidjson::SizeType>(i)].IsNumber()) return false;
                        n = json[static_cast<rapidjson::SizeType>(i)].GetDouble();
                        return true;
                    },
                    value);
}

bool readValue(TVBProperty property, const Value& given, TVBValue& value) {
    const int numbers = infoOf(property).numbers;
    // Texts and flags are not converted to numbers: "5" is refused where 5 is wanted.
    auto isNumber = [](const Value& v) {
        switch (v.getType()) {
        case Value::Type::BYTE: case Value::Type::INTEGER: case Value::Type::UNSIGNED:
        case Value::Type::FLOAT: case Value::Type::DOUBLE: return true;
        default: return false;
        }
    };
    if (numbers == 0) {
        if (given.getType() != Value::Type::STRING) return false;
        value.text = given.asString();
        return true;
    }
    if (property == TVBProperty::Visible) {
        if (given.getType() != Value::Type::BOOLEAN) return false;
        value.v[0] = given.asBool() ? 1.f : 0.f;
        return true;
    }
    if (isNumber(given)) {
        return fromList(property, 1, [&](size_t, double& n) { n = given.asDouble(); return true; }, value);
    }
    if (given.getType() == Value::Type::VECTOR) {
        const ValueVector& list = given.asValueVector();
        return fromList(property, list.size(),
                        [&](size_t i, double& n) {
                            if (!isNumber(list[i])) return false;
                            n = list[i].asDouble();
                            return true;
                        },
                        value);
    }
    if (given.getType() != Value::Type::MAP) return false;
    const ValueMap& fields = given.asValueMap();
    // The sets are tried in this order and the first one complete with numbers decides. The names
    // are not matched to the property, only their count is: width and height will do for a
    // position, while r, g and b fail there because it takes two numbers.
    static const char* const kFieldNames[][3] = {{"x", "y", nullptr}, {"width", "height", nullptr}, {"r", "g", "b"}};
    for (const auto& names : kFieldNames) {
        const size_t count = names[2] ? 3 : 2;
        bool all = true;
        for (size_t i = 0; i < count; ++i) {
            auto it = fields.find(names[i]);
            all = all && it != fields.end() && isNumber(it->second);
        }
        if (!all) continue;
        // The lookup with at cannot throw here, since the loop above found each of these fields.
        return fromList(property, count, [&](size_t i, double& n) { n = fields.at(names[i]).asDouble(); return true; },
                        value);
    }
    return false;
}

TVBValue currentValue(Node* node, TVBProperty property) {
    TVBValue value;
    if (!node) return value;
    auto pair = [&value](float a, float b) {
        value.v[0] = a;
        value.v[1] = b;
    };
    switch (property) {
    case TVBProperty::Position: pair(node->getPositionX(), node->getPositionY()); break;
    case TVBProperty::Size: {
        // Nine-patch sprites and buttons are read by their preferred size because applyValue sets
        // that one; a tween starting from this value then continues from what was set.
        Size size = node->getContentSize();
        if (auto* nine = dynamic_cast<ui::Scale9Sprite*>(node)) size = nine->getPreferredSize();
        else if (auto* button = dynamic_cast<extension::ControlButton*>(node)) size = button->getPreferredSize();
        pair(size.width, size.height);
        break;
    }
    case TVBProperty::Anchor: pair(node->getAnchorPoint().x, node->getAnchorPoint().y); break;
    case TVBProperty::Scale: pair(node->getScaleX(), node->getScaleY()); break;
    case TVBProperty::Rotation: value.v[0] = node->getRotation(); break;
    case TVBProperty::Skew: pair(node->getSkewX(), node->getSkewY()); break;
    case TVBProperty::Color:
        value.v[0] = node->getColor().r;
        value.v[1] = node->getColor().g;
        value.v[2] = node->getColor().b;
        break;
    case TVBProperty::Opacity: value.v[0] = node->getOpacity(); break;
    case TVBProperty::Visible: value.v[0] = node->isVisible() ? 1.f : 0.f; break;
    case TVBProperty::Frame:
    // The text stays empty, and applyValue ignores an empty text, so applying this value again
    // leaves the picture alone.
    case TVBProperty::Texture: break;  // shown as it is until a key frame names another
    }
    return value;
}

void applyValue(Node* node, TVBProperty property, const TVBValue& value) {
    if (!node) return;
    const float* v = value.v;
    switch (property) {
    case TVBProperty::Position: node->setPosition(v[0], v[1]); break;
    case TVBProperty::Size: {
        // A negative side, from a file or from a mix that runs past its end, is shown as 0.
        const Size size(std::max(0.f, v[0]), std::max(0.f, v[1]));
        if (auto* nine = dynamic_cast<ui::Scale9Sprite*>(node)) nine->setPreferredSize(size);
        else if (auto* button = dynamic_cast<extension::ControlButton*>(node)) button->setPreferredSize(size);
        else if (auto* label = dynamic_cast<Label*>(node)) label->setDimensions(size.width, size.height);
        else node->setContentSize(size);
        break;
    }
    case TVBProperty::Anchor: node->setAnchorPoint(Vec2(v[0], v[1])); break;
    case TVBProperty::Scale:
        node->setScaleX(v[0]);
        node->setScaleY(v[1]);
        break;
    case TVBProperty::Rotation: node->setRotation(v[0]); break;
    case TVBProperty::Skew:
        node->setSkewX(v[0]);
        node->setSkewY(v[1]);
        break;
    // Mixed values are fractions and may leave the byte range, so they are rounded and clamped
    // here as well as when read.
    case TVBProperty::Color: node->setColor(Color3B(byteOf(v[0]), byteOf(v[1]), byteOf(v[2]))); break;
    case TVBProperty::Opacity: node->setOpacity(byteOf(v[0])); break;
    case TVBProperty::Visible: node->setVisible(v[0] != 0); break;
    case TVBProperty::Frame: {
        if (value.text.empty()) break;
        // Only frames already in the cache are found by name; for others the node keeps its
        // present frame.
        SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(value.text);
        if (!frame) break;
        if (auto* sprite = dynamic_cast<Sprite*>(node)) sprite->setSpriteFrame(frame);
        else if (auto* nine = dynamic_cast<ui::Scale9Sprite*>(node)) nine->setSpriteFrame(frame);
        break;
    }
    case TVBProperty::Texture: {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite || value.text.empty()) break;
        // The image is loaded first and the texture set only if that worked, so a missing file
        // leaves the sprite's old texture in place.
        if (Stage::get()->getTextureCache()->addImage(value.text)) sprite->setTexture(value.text);
        break;
    }
    }
}

TVBValue mixValues(TVBProperty property, const TVBValue& from, const TVBValue& to, float share) {
    // Texts and flags have nothing in between: at a share of 0.99 the first value still stands.
    if (propertyHolds(property)) return share >= 1 ? to : from;
    TVBValue mixed;
    // The share is not clamped: from 10 to 20, a share of 0.25 gives 12.5 and one of 1.2 gives 22.
    // An easing curve may thus overshoot, and applyValue limits what has bounds.
    for (int i = 0; i < 3; ++i) mixed.v[i] = from.v[i] + (to.v[i] - from.v[i]) * share;
    return mixed;
}

} // namespace tavikbuilder
