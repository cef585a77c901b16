// The application object and the engine's headless loop.
#include "engine/platform/Application.h"

#include "engine/base/Director.h"
#include "engine/base/Log.h"

#include <cstdlib>
#include <cstring>

namespace tavik2d {

namespace {

Application* sharedApplication = nullptr;

struct LanguageEntry {
    const char* code;
    LanguageType type;
};

const LanguageEntry kLanguages[] = {
    {"en", LanguageType::ENGLISH},   {"zh", LanguageType::CHINESE},    {"fr", LanguageType::FRENCH},
    {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},
    {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},
    {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE},
    {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},
    {"tr", LanguageType::TURKISH},   {"uk", LanguageType::UKRAINIAN},  {"ro", LanguageType::ROMANIAN},
    {"bg", LanguageType::BULGARIAN},
};

// The two-letter language of the process locale, "en" when none is set.
std::string localeLanguage() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value || std::strcmp(value, "C") == 0 || std::strcmp(value, "POSIX") == 0) continue;
        std::string language(value, std::strcspn(value, "_.:@"));
        if (language.size() >= 2) return language.substr(0, 2);
    }
    return "en";
}

} // namespace

Application::Application() {
    sharedApplication = this;
}

Application::~Application() {
    if (sharedApplication == this) sharedApplication = nullptr;
}

Application* Application::getInstance() {
    return sharedApplication;
}

int Application::run() {
    initGLContextAttrs();
    if (!applicationDidFinishLaunching()) return 1;
    Director* director = Director::getInstance();
    while (!director->hasEnded()) director->mainLoop();
    return 0;
}

void Application::setAnimationInterval(float interval) {
    Director::getInstance()->setAnimationInterval(interval);
}

bool Application::openURL(const std::string& url) {
    log("Application::openURL: no browser to open \"%s\"", url.c_str());
    return false;
}

LanguageType Application::getCurrentLanguage() {
    std::string code = localeLanguage();
    for (const LanguageEntry& entry : kLanguages)
        if (code == entry.code) return entry.type;
    if (code == "no" || code == "nn") return LanguageType::NORWEGIAN;
    return LanguageType::ENGLISH;
}

const char* Application::getCurrentLanguageCode() {
    _languageCode = localeLanguage();
    return _languageCode.c_str();
}

} // namespace tavik2d
