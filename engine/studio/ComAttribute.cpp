// Attribute components: values set by scripts or read from a JSON object file.
#include "engine/studio/ComAttribute.h"

#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace tavikstudio {

// Keeps named values in one map, _dict, which the typed getters read with a fallback. A JSON file
// reaches the map through parse, which loads and checks the text and hands the object to
// setValues, where the JSON type picks the setter. Nothing here clears the map, so loaded pairs
// merge into what is there and replace values under the same key.
bool ComAttribute::init() {
    setName("ComAttribute");
    return true;
}

int ComAttribute::getInt(const std::string& key, int def) const {
    auto it = _dict.find(key);
    // The default answers only for a missing key; a value stored as another kind goes through
    // Value's conversion instead.
    return it == _dict.end() ? def : it->second.asInt();
}

float ComAttribute::getFloat(const std::string& key, float def) const {
    auto it = _dict.find(key);
    return it == _dict.end() ? def : it->second.asFloat();
}

bool ComAttribute::getBool(const std::string& key, bool def) const {
    auto it = _dict.find(key);
    return it == _dict.end() ? def : it->second.asBool();
}

std::string ComAttribute::getString(const std::string& key, const std::string& def) const {
    auto it = _dict.find(key);
    return it == _dict.end() ? def : it->second.asString();
}

bool ComAttribute::parse(const std::string& jsonFile) {
    const std::string content = tavik2d::FileUtils::getInstance()->getStringFromFile(jsonFile);
    rapidjson::Document json;
    tavik2d::parseJson(json, content.c_str());
    if (content.empty() || json.HasParseError() || !json.IsObject()) {
        tavik2d::log("ComAttribute: cannot read %s", jsonFile.c_str());
        return false;
    }
    setValues(json);
    return true;
}

void ComAttribute::setValues(const rapidjson::Value& object) {
    if (!object.IsObject()) return;
    for (const auto& member : object.GetObject()) {
        const std::string key = member.name.GetString();
        const auto& value = member.value;
        // IsInt is tested before IsNumber because integers pass both.
        if (value.IsBool()) {
            setBool(key, value.GetBool());
        } else if (value.IsInt()) {
            setInt(key, value.GetInt());
        } else if (value.IsNumber()) {
            setFloat(key, static_cast<float>(value.GetDouble()));
        } else if (value.IsString()) {
            setString(key, value.GetString());
        }
    }
}

} // namespace tavikstudio
