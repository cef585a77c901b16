// The application object and the engine's headless loop.
#include "engine/platform/Application.h"

#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/platform/GLView.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/UrlOpener.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tavik2d {

namespace {

// Runs the engine's frame loop, with or without a Qt application, and tells the language of the
// process. With Qt, run() launches once, then on each pass handles window events, steps the stage
// by the measured time and spends the rest of the interval on events. The language queries read
// the environment afresh at each call. The pointer here holds the application constructed last and
// is cleared when that one is destroyed.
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
        // Cuts at the first separator: "pt_BR.UTF-8" gives "pt", and the list "de:en" gives "de".
        // "C.UTF-8" passes the test above but leaves one letter, so the next variable is tried.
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
    // An older application that goes away must not clear the pointer to a newer one.
    if (sharedApplication == this) sharedApplication = nullptr;
}

Application* Application::getInstance() {
    return sharedApplication;
}

namespace {

using Clock = std::chrono::steady_clock;

// Handles the window system's events until the deadline; returns at once when it has passed.
void processEventsUntil(Clock::time_point deadline) {
    for (;;) {
        // The cast drops fractions, so with less than a millisecond left the count is 0 and the
        // wait ends slightly early.
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0) return;
        // The timer wakes the wait when no event arrives before the deadline.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(static_cast<int>(remaining.count()));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

// A window's GL context comes with its first showing; frames draw with GL, so they wait for it.
bool waitForContext(GLView* view, std::chrono::seconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    // Waits in slices of 10 ms at most, so that readiness and closing are checked again even when
    // no event arrives.
    while (!view->isOpenGLReady() && !view->windowShouldClose() && Clock::now() < deadline)
        processEventsUntil(std::min(deadline, Clock::now() + std::chrono::milliseconds(10)));
    return view->isOpenGLReady();
}

bool viewClosed(Stage* stage) {
    GLView* view = stage->getOpenGLView();
    return view && view->windowShouldClose();
}

} // namespace

int Application::run() {
    setupGLContextAttributes();
    Stage* stage = Stage::get();
    // Without a Qt application there are no events to handle; this loop adds no wait between
    // frames.
    if (!QCoreApplication::instance()) {
        if (!onLaunchFinished()) return 1;
        while (!stage->hasEnded()) stage->mainLoop();
        return 0;
    }

    // Scripts may make GL objects while they launch.
    if (GLView* view = stage->getOpenGLView()) {
        auto* window = dynamic_cast<GLViewImpl*>(view);
        // A timeout or a window closed early is only logged; the launch still goes ahead.
        if (window && window->getWindow() && !waitForContext(view, std::chrono::seconds(30)))
            log("Application: the view's window has no GL context");
        view->makeContextCurrent();
    }
    if (!onLaunchFinished()) return 1;

    Clock::time_point previous = Clock::now();
    bool first = true;
    while (!stage->hasEnded()) {
        const Clock::time_point start = Clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (viewClosed(stage) && !stage->isEndRequested()) {
            // A closed window ends the director like File > Exit does.
            stage->end();
        }
        // The first frame has no earlier one to measure from, so it takes the nominal interval.
        // Later ones get the time from start to start, waiting included.
        float dt = first ? stage->getAnimationInterval()
                         : std::chrono::duration<float>(start - previous).count();
        first = false;
        previous = start;
        // A requested end still gets its step while the animation is stopped, so a paused stage
        // can finish.
        if (stage->isAnimationRunning() || stage->isEndRequested()) {
            if (GLView* view = stage->getOpenGLView()) view->makeContextCurrent();
            stage->stepFrame(dt);
        }
        if (stage->hasEnded()) break;
        const float interval = std::max(0.f, stage->getAnimationInterval());
        // The deadline counts from the frame's start: with an interval of 16 ms, a frame that took
        // 5 leaves about 11 to wait, and one that took 20 leaves none.
        processEventsUntil(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(interval)));
    }
    return 0;
}

void Application::setAnimationInterval(float interval) {
    Stage::get()->setAnimationInterval(interval);
}

bool Application::openURL(const std::string& url) { return openUrlWithDesktop(url); }

LanguageType Application::getCurrentLanguage() {
    std::string code = localeLanguage();
    for (const LanguageEntry& entry : kLanguages)
        if (code == entry.code) return entry.type;
    // The table knows Norwegian as "nb" alone. Any other code missing from it counts as English,
    // so "sv" gives ENGLISH here while getCurrentLanguageCode() still returns "sv".
    if (code == "no" || code == "nn") return LanguageType::NORWEGIAN;
    return LanguageType::ENGLISH;
}

const char* Application::getCurrentLanguageCode() {
    // Kept in a member because the caller gets a bare pointer into it, good until the next call or
    // the application's end.
    _languageCode = localeLanguage();
    return _languageCode.c_str();
}

} // namespace tavik2d
