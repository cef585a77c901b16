// The attribute component: named values of a node.
#pragma once

#include "engine/2d/Component.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"

#include <rapidjson/document.h>

#include <string>

namespace tavikstudio {

// Named values of a node, set by scripts or read from a JSON object file.
class ComAttribute : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComAttribute)
    static tavik2d::Ref* createInstance() { return create(); }
    bool init() override;

    void setInt(const std::string& key, int value) { _dict[key] = tavik2d::Value(value); }
    void setFloat(const std::string& key, float value) { _dict[key] = tavik2d::Value(value); }
    void setBool(const std::string& key, bool value) { _dict[key] = tavik2d::Value(value); }
    void setString(const std::string& key, const std::string& value) { _dict[key] = tavik2d::Value(value); }
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    bool getBool(const std::string& key, bool def = false) const;
    std::string getString(const std::string& key, const std::string& def = "") const;
    // Takes the top-level pairs of a JSON object file; false when it cannot be read.
    bool parse(const std::string& jsonFile);
    // Takes the pairs of a JSON object: booleans, integers, other numbers and texts.
    void setValues(const rapidjson::Value& object);

private:
    tavik2d::ValueMap _dict;
};

} // namespace tavikstudio
