// The persistent key-value store.
#pragma once

#include <map>
#include <string>

namespace tavik2d {

// One store per process, kept in an XML file and written through on every change. Values keep
// the type they were set with; a getter of another type converts (numbers parse from text,
// "true" is the only true boolean text). destroyInstance writes the store and forgets its
// contents, but the object itself stays valid: pointers held by callers (scripts keep one) go
// on working and read the file again.
class UserDefault {
public:
    static UserDefault* getInstance();
    static void destroyInstance();
    // The file of the store: the one set with setXMLFilePath, else "UserDefault.xml" in
    // $XDG_DATA_HOME/tavik-simulator (or ~/.local/share/tavik-simulator).
    static std::string getXMLFilePath();
    static bool isXMLFileExist();
    // Moves the store to another file (read on next use); the shell points it at the project's
    // writable folder.
    static void setXMLFilePath(const std::string& path);

    // The one-argument getters default to false, 0 and "".
    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    float getFloatForKey(const char* key);
    float getFloatForKey(const char* key, float defaultValue);
    double getDoubleForKey(const char* key);
    double getDoubleForKey(const char* key, double defaultValue);
    std::string getStringForKey(const char* key);
    std::string getStringForKey(const char* key, const std::string& defaultValue);

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);
    void deleteValueForKey(const char* key);

    // Writes the store to its file; false (logged) when it cannot.
    bool flush();

private:
    UserDefault() = default;
    ~UserDefault() = default;
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    struct Entry {
        std::string type;  // "bool", "int", "float", "double", "string"
        std::string text;
    };

    void load();
    const Entry* find(const char* key);
    void set(const char* key, const char* type, const std::string& text);

    std::map<std::string, Entry> _entries;
    bool _loaded = false;
};

} // namespace tavik2d
