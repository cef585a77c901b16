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
    virtual bool onLaunchFinished() { return true; }
    // The application lost or regained the foreground.
    virtual void onEnterBackground() {}
    virtual void onEnterForeground() {}
    // Called by run() before the launch hook, to set the GL context attributes.
    virtual void setupGLContextAttributes() {}

    // The engine's loop: the launch hook, then frames until the director has ended or the view's
    // window was closed. Returns the process exit code: 1 when the launch hook failed, else 0.
    //
    // With a Qt application object in the process, frames follow the clock: each turn processes
    // the window system's events, steps the director by the measured time since the previous
    // frame (with the view's GL context current) and waits, still handling events, until the
    // animation interval has passed. Without one the loop is headless: every frame is exactly
    // one animation interval and nothing waits.
    virtual int run();

    // Passes the interval on to the director.
    virtual void setAnimationInterval(float interval);
    // Opens an http, https or file address in the desktop's handler for it (see UrlOpener.h);
    // false when the address is refused or the handler failed.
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
