// The application: the process-wide object whose hooks the engine's loop calls.
#pragma once

#include <string>

namespace tavik2d {

// The numbering of both enumerations is part of the script interface.
enum class LanguageType {
    ENGLISH = 0,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN,
};

// The last one constructed is the instance; it is not reference-counted. A program derives its
// delegate from it and overrides the hooks.
class Application {
public:
    enum class Platform {
        OS_WINDOWS = 0,
        OS_LINUX,
        OS_MAC,
        OS_ANDROID,
        OS_IPHONE,
        OS_IPAD,
    };

    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Null when none exists.
    static Application* getInstance();

    // The launch hook: set up the view and the first scene. False ends run() at once.
    virtual bool applicationDidFinishLaunching() { return true; }
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    // Called by run() before the launch hook, to set the GL context attributes.
    virtual void initGLContextAttrs() {}

    // The engine's loop: the launch hook, then frames of the animation interval until the
    // director has ended. Window systems override it with their own event loop. Returns the
    // process exit code.
    virtual int run();

    // Passes the interval on to the director.
    virtual void setAnimationInterval(float interval);
    // Not opened by the stand-in: false. A window system may override it.
    virtual bool openURL(const std::string& url);
    virtual Platform getTargetPlatform() { return Platform::OS_LINUX; }
    // From the process locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), English when unknown.
    virtual LanguageType getCurrentLanguage();
    // The two-letter code of the current language ("en", "zh", ...).
    virtual const char* getCurrentLanguageCode();

    // Where resources are looked up first (used by file utilities).
    void setResourceRootPath(const std::string& rootResDir) { _resourceRootPath = rootResDir; }
    const std::string& getResourceRootPath() const { return _resourceRootPath; }

protected:
    std::string _resourceRootPath;
    std::string _languageCode;
};

} // namespace tavik2d
