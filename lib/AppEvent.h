// The engine custom event that carries the shell's events ("APP.EVENT", "APP.EVENT.DROP") with
// their data as JSON text.
#pragma once

#include "engine/events/Event.h"

#include <string>

// Menu clicks, type kAppEventMenuClicked.
inline constexpr const char* kAppEventName = "APP.EVENT";
// A dropped project folder; its data is the folder's path.
inline constexpr const char* kAppEventDropName = "APP.EVENT.DROP";
inline constexpr int kAppEventMenuClicked = 1;

class AppEvent : public tavik2d::EventCustom {
public:
    AppEvent(const std::string& eventName, int type);

    std::string getDataString() const { return dataString; }
    void setDataString(const std::string& data) { dataString = data; }
    int getEventType() const { return eventType; }
    void setEventType(int type) { eventType = type; }

protected:
    ~AppEvent() override;

private:
    std::string eventName;
    std::string dataString;
    int eventType;
};

// The data of a menu click: {"data":"<menu id>","name":"menuClicked"}, without blanks, the id
// written as a JSON string.
std::string menuClickedData(const std::string& menuId);
