// The shell's application event and the JSON data of a menu click.
#include "lib/AppEvent.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

// The name goes both to the engine event and to the event's own copy, while the data string stays
// empty until setDataString is called.
AppEvent::AppEvent(const std::string& name, int type)
    : tavik2d::EventCustom(name), eventName(name), eventType(type) {}

AppEvent::~AppEvent() = default;

std::string menuClickedData(const std::string& menuId) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("data");
    // The writer escapes the id, so a"b is written as "a\"b", and the explicit length keeps an id
    // with an embedded zero byte whole.
    writer.String(menuId.data(), static_cast<rapidjson::SizeType>(menuId.size()));
    writer.Key("name");
    writer.String("menuClicked");
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}
