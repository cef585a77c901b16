// The reader of scene-editor UI files: builds widget trees from them.
#pragma once

#include "engine/base/Ref.h"

#include <rapidjson/document.h>

#include <string>
#include <unordered_map>

namespace tavik2d {
class Node;
namespace ui {
class Widget;
}
} // namespace tavik2d

namespace tavikstudio {

// A parse operation for the custom properties of one widget class: (class name, widget, options).
using SEL_ParseEvent = void (tavik2d::Ref::*)(const std::string&, tavik2d::Ref*, const rapidjson::Value&);

class GUIReader : public tavik2d::Ref {
public:
    static GUIReader* getInstance();
    static void destroyInstance();
    // Whether the singleton exists (getInstance would make one).
    static bool hasInstance();
    ~GUIReader() override;

    // Reads a UI file ({"version", "widgetTree": {"classname", "options", "children"}}): a widget
    // per entry; a class registered with a parse operation is made by the object factory and
    // its "customProperty" text (JSON) is handed to that operation. Null when the file cannot be
    // read or parsed.
    tavik2d::ui::Widget* widgetFromJsonFile(const char* fileName);
    // Binary UI files are not read by this engine: null.
    tavik2d::ui::Widget* widgetFromBinaryFile(const char* fileName);

    // "1.2.3.4" -> 1234; 0 for an empty or malformed text.
    int getVersionInteger(const char* str);
    void setFilePath(const std::string& path) { _filePath = path; }
    const std::string& getFilePath() const { return _filePath; }

    // The class name's reader object and parse operation, replacing earlier ones. The reader keeps
    // a reference to the object until it is replaced or the reader is destroyed.
    void registerTypeAndCallBack(const std::string& classType, tavik2d::Ref* object, SEL_ParseEvent callBack);
    tavik2d::Ref* getParseObject(const std::string& classType) const;
    SEL_ParseEvent getParseCallBack(const std::string& classType) const;

private:
    GUIReader() = default;
    tavik2d::Node* widgetFromTree(const rapidjson::Value& tree);

    std::string _filePath;
    std::unordered_map<std::string, tavik2d::Ref*> _mapObject;  // retained
    std::unordered_map<std::string, SEL_ParseEvent> _mapParseSelector;
};

} // namespace tavikstudio
