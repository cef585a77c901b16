// Scene files (".tsd"): the XML form of a node file, turned into the node file's JSON.
#include "engine/studio/SceneFileXml.h"

#include "engine/base/JsonText.h"

#include <expat.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tavikstudio {

namespace {

using Json = rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

// Elements nest at most this deep; deeper ones are left out with what they hold (the node
// reader takes 200 levels of entries anyway).
constexpr int kMaxDepth = 256;

// Properties whose values are texts even when they read as numbers (a label's text "42").
const char* const kTextKeys[] = {"classname", "name",     "text",      "title",        "placeholder",
                                 "startChar", "skin",     "skinGroup", "animation",    "movement",
                                 "armature",  "event",    "callbackName", "relativeTo", "animationName"};

// Elements that add an entry to a list of the enclosing element, by the list's key.
const std::pair<const char*, const char*> kListElements[] = {
    {"Node", "children"},   {"Component", "components"}, {"Element", "elements"},
    {"Track", "timelines"}, {"Frame", "frames"},         {"Animation", "animationList"},
};

bool isTextKey(const char* key) {
    for (const char* text : kTextKeys)
        if (std::strcmp(text, key) == 0) return true;
    return false;
}

const char* listKeyOf(const std::string& element) {
    for (const auto& [name, key] : kListElements)
        if (element == name) return key;
    return nullptr;
}

// An attribute's value: true or false, a number, blank-separated numbers (two or more), else text.
Json valueOf(const char* key, const char* text, Allocator& allocator) {
    if (!isTextKey(key)) {
        rapidjson::Document single;
        tavik2d::parseJson(single, text);
        if (!single.HasParseError() && (single.IsNumber() || single.IsBool())) return Json(single, allocator);
        Json list(rapidjson::kArrayType);
        const char* at = text;
        while (*at) {
            while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r') ++at;
            if (!*at) break;
            const char* end = at;
            while (*end && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r') ++end;
            rapidjson::Document piece;
            tavik2d::parseJson(piece, at, static_cast<size_t>(end - at));
            if (piece.HasParseError() || !piece.IsNumber()) {
                list.SetNull();
                break;
            }
            list.PushBack(Json(piece, allocator), allocator);
            at = end;
        }
        if (list.IsArray() && list.Size() >= 2) return list;
    }
    return Json(text, allocator);
}

// Sets the member, replacing one of the same name.
void setMember(Json& object, const char* key, Json value, Allocator& allocator) {
    auto found = object.FindMember(key);
    if (found != object.MemberEnd()) found->value = std::move(value);
    else object.AddMember(Json(key, allocator), std::move(value), allocator);
}

void appendTo(Json& object, const char* key, Json value, Allocator& allocator) {
    auto found = object.FindMember(key);
    if (found == object.MemberEnd() || !found->value.IsArray()) {
        setMember(object, key, Json(rapidjson::kArrayType), allocator);
        found = object.FindMember(key);
    }
    found->value.PushBack(std::move(value), allocator);
}

struct Open {
    std::string name;
    Json value;  // the element's object
};

struct Reading {
    XML_Parser parser = nullptr;
    rapidjson::Document file;  // what the file holds besides its root entry
    Json root;                 // the first Node of the document's root element
    bool hasRoot = false;
    bool hasTimeline = false;
    std::vector<Open> open;  // the open elements, the document's root first
    int skipped = 0;         // the depth of elements being left out
    std::string problem;

    void stop(const std::string& why) {
        if (problem.empty()) problem = why;
        XML_StopParser(parser, XML_FALSE);
    }
};

// A finished element joins its parent: a list element as an entry of its list, the document
// root's first Node as the root entry, its sprite sheets and timeline as the file's, and any
// other element as the member of its name.
void attach(Reading& reading, Open done) {
    Allocator& allocator = reading.file.GetAllocator();
    if (reading.open.empty()) return;  // the document's root element
    if (done.name == "PropertyGroup") return;
    const bool atTop = reading.open.size() == 1;
    if (atTop && done.name == "Node") {
        if (!reading.hasRoot) {
            reading.root = std::move(done.value);
            reading.hasRoot = true;
        }
        return;
    }
    Json& into = atTop ? static_cast<Json&>(reading.file) : reading.open.back().value;
    if (done.name == "SpriteSheet") {
        auto file = done.value.FindMember("file");
        if (file != done.value.MemberEnd()) appendTo(into, "spriteSheets", std::move(file->value), allocator);
        return;
    }
    if (atTop && done.name == "Timeline") {
        reading.hasTimeline = true;
        for (auto& member : done.value.GetObject())
            setMember(into, member.name.GetString(), std::move(member.value), allocator);
        return;
    }
    if (const char* list = listKeyOf(done.name)) appendTo(into, list, std::move(done.value), allocator);
    else setMember(into, done.name.c_str(), std::move(done.value), allocator);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& reading = *static_cast<Reading*>(data);
    if (reading.skipped > 0 || reading.open.size() >= static_cast<size_t>(kMaxDepth)) {
        ++reading.skipped;
        return;
    }
    Allocator& allocator = reading.file.GetAllocator();
    Open element{name, Json(rapidjson::kObjectType)};
    for (const XML_Char** at = attributes; at[0] && at[1]; at += 2)
        setMember(element.value, at[0], valueOf(at[0], at[1], allocator), allocator);
    reading.open.push_back(std::move(element));
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    auto& reading = *static_cast<Reading*>(data);
    if (reading.skipped > 0) {
        --reading.skipped;
        return;
    }
    if (reading.open.empty()) return;
    Open done = std::move(reading.open.back());
    reading.open.pop_back();
    attach(reading, std::move(done));
}

// Entities could make a small file expand without bound: a file that declares any is refused.
void XMLCALL onEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
    static_cast<Reading*>(data)->stop("it declares entities");
}

} // namespace

bool isSceneFileXmlName(const std::string& name) { return name.find(".tsd") != std::string::npos; }

SceneFileJson sceneFileToNodeJson(const std::string& xml) {
    SceneFileJson result;
    if (xml.size() > static_cast<size_t>(INT_MAX)) {
        result.problem = "it is too large";
        return result;
    }
    Reading reading;
    reading.file.SetObject();
    reading.parser = XML_ParserCreate("UTF-8");
    if (!reading.parser) {
        result.problem = "no memory to read it";
        return result;
    }
    XML_SetUserData(reading.parser, &reading);
    XML_SetElementHandler(reading.parser, onStart, onEnd);
    XML_SetEntityDeclHandler(reading.parser, onEntity);
    if (XML_Parse(reading.parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_ERROR &&
        reading.problem.empty()) {
        reading.problem = "line " + std::to_string(XML_GetCurrentLineNumber(reading.parser)) + ": " +
                          XML_ErrorString(XML_GetErrorCode(reading.parser));
    }
    XML_ParserFree(reading.parser);
    if (reading.problem.empty() && !reading.hasRoot) reading.problem = "its root element holds no Node";
    if (!reading.problem.empty()) {
        result.problem = reading.problem;
        return result;
    }
    // The root entry with the file's sprite sheets and timeline: a node file.
    Allocator& allocator = reading.file.GetAllocator();
    for (auto& member : reading.file.GetObject())
        setMember(reading.root, member.name.GetString(), std::move(member.value), allocator);
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    reading.root.Accept(writer);
    result.nodeFile.assign(text.GetString(), text.GetSize());
    result.hasTimeline = reading.hasTimeline;
    return result;
}

} // namespace tavikstudio
