// The UI file reader and the object factory it creates unknown classes with.
#include "engine/studio/GUIReader.h"

#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/ActionManagerEx.h"
#include "engine/studio/NodeReader.h"
#include "engine/studio/ObjectFactory.h"
#include "engine/ui/Widget.h"

#include <new>

namespace tavikstudio {

namespace {
// Both objects are made by the first getInstance call and kept until destroyInstance. The factory
// is deleted outright, while the reader is reference counted, so whoever has retained it keeps it
// alive beyond destroyInstance.
ObjectFactory* sharedFactory = nullptr;
GUIReader* sharedReader = nullptr;
} // namespace

// ---------------------------------------------------------------------------------------------
// Object factory

ObjectFactory* ObjectFactory::getInstance() {
    if (!sharedFactory) sharedFactory = new (std::nothrow) ObjectFactory();
    return sharedFactory;
}

void ObjectFactory::destroyInstance() {
    delete sharedFactory;
    sharedFactory = nullptr;
}

void ObjectFactory::registerType(const TInfo& t) {
    // A type without a class name is dropped; registering a name again replaces the earlier entry.
    if (t._class.empty()) return;
    _typeMap[t._class] = t;
}

tavik2d::Ref* ObjectFactory::createObject(const std::string& name) {
    auto it = _typeMap.find(name);
    if (it == _typeMap.end() || !it->second._fun) return nullptr;
    Instance instance = it->second._fun;  // the creation function may register again
    return instance();
}

// ---------------------------------------------------------------------------------------------
// GUI reader

GUIReader* GUIReader::getInstance() {
    if (!sharedReader) sharedReader = new (std::nothrow) GUIReader();
    return sharedReader;
}

void GUIReader::destroyInstance() {
    GUIReader* reader = sharedReader;
    // Cleared before the release, so code that runs while the reader is destroyed finds
    // hasInstance() false instead of a pointer to a dying object.
    sharedReader = nullptr;
    tavik2d::safeRelease(reader);
}

bool GUIReader::hasInstance() { return sharedReader != nullptr; }

GUIReader::~GUIReader() {
    // Covers a reader whose last reference goes without destroyInstance. The comparison leaves the
    // pointer alone when a newer reader has already taken its place.
    if (sharedReader == this) sharedReader = nullptr;
    // The objects may look at the reader's maps while they go.
    std::unordered_map<std::string, tavik2d::Ref*> objects;
    objects.swap(_mapObject);
    _mapParseSelector.clear();
    for (auto& entry : objects) tavik2d::safeRelease(entry.second);
}

int GUIReader::getVersionInteger(const char* str) {
    if (!str || !*str) return 0;
    int parts[4] = {0, 0, 0, 0};
    int count = 0;
    int value = 0;
    bool digits = false;
    for (const char* c = str;; ++c) {
        if (*c >= '0' && *c <= '9') {
            // Tested before the next digit is added, so a part is at most 1000009 and the weighted
            // sum, at most 1111009999, fits an int.
            if (value > 100000) return 0;
            value = value * 10 + (*c - '0');
            digits = true;
        } else if (*c == '.' || *c == '\0') {
            // Refuses an empty part, as in "1..2" or after a trailing dot, and a fifth part, which
            // would be written past the array.
            if (!digits || count == 4) return 0;
            parts[count++] = value;
            value = 0;
            digits = false;
            if (*c == '\0') break;
        } else {
            return 0;
        }
    }
    if (count != 4) return 0;
    return parts[0] * 1000 + parts[1] * 100 + parts[2] * 10 + parts[3];
}

void GUIReader::registerTypeAndCallBack(const std::string& classType, tavik2d::Ref* object,
                                        SEL_ParseEvent callBack) {
    // The new object is retained before the old one is released, so registering the same object
    // again cannot free it. The release comes last, when both maps already hold the new entry.
    tavik2d::safeRetain(object);
    tavik2d::Ref*& slot = _mapObject[classType];
    tavik2d::Ref* old = slot;
    slot = object;
    _mapParseSelector[classType] = callBack;
    tavik2d::safeRelease(old);
}

tavik2d::Ref* GUIReader::getParseObject(const std::string& classType) const {
    auto it = _mapObject.find(classType);
    return it == _mapObject.end() ? nullptr : it->second;
}

SEL_ParseEvent GUIReader::getParseCallBack(const std::string& classType) const {
    auto it = _mapParseSelector.find(classType);
    return it == _mapParseSelector.end() ? nullptr : it->second;
}

std::vector<tavik2d::Ref*> GUIReader::getParseObjects() const {
    std::vector<tavik2d::Ref*> objects;
    // An object registered for several classes appears once for each of them.
    for (const auto& entry : _mapObject) {
        if (entry.second) objects.push_back(entry.second);
    }
    return objects;
}

tavik2d::ui::Widget* GUIReader::widgetFromJsonFile(const char* fileName) {
    if (!fileName) return nullptr;
    const std::string text = tavik2d::FileUtils::getInstance()->getStringFromFile(fileName);
    if (text.empty()) {
        tavik2d::log("GUIReader: cannot read %s", fileName);
        return nullptr;
    }
    rapidjson::Document document;
    tavik2d::parseJsonCutDeep(document, text);
    if (document.HasParseError() || !document.IsObject()) {
        tavik2d::log("GUIReader: %s is not a UI file", fileName);
        return nullptr;
    }
    const std::string path = fileName;
    const size_t slash = path.find_last_of('/');
    // Keeps the slash: "ui/main.json" gives "ui/", and "main.json" gives an empty path. It is set
    // before the tree is read, so getFilePath() already names this file's folder during reading.
    _filePath = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const auto tree = document.FindMember("widgetTree");
    if (tree == document.MemberEnd()) return nullptr;
    NodeReader::loadSpriteSheets(document);
    retain();  // script code runs while the tree is read
    NodeReader reader;
    tavik2d::Node* root = reader.readEntry(tree->value);
    auto* widget = dynamic_cast<tavik2d::ui::Widget*>(root);
    if (root && !widget) tavik2d::log("GUIReader: the root of %s is no widget", fileName);
    // Must follow the reading of the tree, because the actions look up their widgets by action tag
    // below this root.
    if (widget) ActionManagerEx::getInstance()->readActions(document, path, widget);
    // This can be the last reference if script code destroyed the singleton meanwhile, so no
    // member may be touched after it.
    release();
    return widget;
}

tavik2d::ui::Widget* GUIReader::widgetFromBinaryFile(const char* fileName) {
    if (fileName) tavik2d::log("GUIReader: binary UI files are not read (%s)", fileName);
    return nullptr;
}

} // namespace tavikstudio
