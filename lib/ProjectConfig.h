// The configuration of one simulator launch and its command-line form.
#pragma once

#include "lib/FrameGeometry.h"

#include <string>
#include <vector>

// The marker that stands for the project directory in a stored path.
inline constexpr const char* kProjectDirMarker = "$(PROJDIR)";

// The separator of stored and resolved paths.
constexpr char kPathSeparator = '/';

// True for "/..." and for a drive path ("D:..." of at least 3 characters).
bool isAbsolutePath(const std::string& path);

// Every '/' and '\' replaced by the separator text.
std::string convertPathSeparators(const std::string& path, const std::string& separator = "/");

// The text in double quotes, escaped so that splitCommandLine gives the text back: backslashes
// that precede a quote or the closing quote are doubled and inner quotes are escaped.
std::string quotePath(const std::string& path);

// The pieces between separators; inner empty pieces remain, a separator at the very end yields no
// empty last piece and an empty text yields no piece.
std::vector<std::string> splitText(const std::string& text, char separator);

// Splits a command line the way a process start-up does: blanks separate arguments outside
// double quotes, quotes are removed, and backslashes escape a quote (2n backslashes before a quote
// give n, 2n+1 give n and a literal quote; elsewhere backslashes are literal). It inverts
// ProjectConfig::makeCommandLine, so the shell relaunches with its result as the argument list.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

enum DebuggerKind {
    kDebuggerNone = 0,
    kDebuggerLdt = 1,
    kDebuggerCodeIde = 2,
    kDebuggerStudio = 3,
};

// Bits of the mask given to makeCommandLine / makeCommandLineArgs; 4 and 128 select nothing.
enum CommandLineOption {
    kOptionWorkdir = 1,
    kOptionEntry = 2,
    kOptionWritablePath = 8,
    kOptionResolution = 16,
    kOptionScale = 32,
    kOptionConsole = 64,
    kOptionDebugLog = 256,
    kOptionPosition = 512,
    kOptionDebugger = 1024,
    kOptionListen = 2048,
    kOptionSearchPath = 4096,
    kOptionAll = 8191,
};

class ProjectConfig {
public:
    ProjectConfig();

    std::string getWorkdir() const { return workdir; }
    // A relative folder is taken from the current directory, so the stored workdir is absolute.
    void setWorkdir(const std::string& path);

    std::string getEntry() const { return entry; }
    void setEntry(const std::string& path);
    std::string getResolvedEntryPath() const { return resolveProjectPath(entry); }

    std::string getWritablePath() const { return writablePath; }
    void setWritablePath(const std::string& path);
    std::string getResolvedWritablePath() const { return resolveProjectPath(writablePath); }

    std::string getSearchPathText() const { return searchPathText; }
    void setSearchPathText(const std::string& text) { searchPathText = text; }
    void addSearchPathText(const std::string& text);
    std::vector<std::string> getSearchPathTextList() const;

    const std::vector<std::string>& getSearchPathList() const { return searchPaths; }
    void setSearchPathList(const std::vector<std::string>& paths) { searchPaths = paths; }

    FrameSize getResolution() const { return resolution; }
    void setResolution(const FrameSize& size);
    bool isLandscape() const { return resolution.width > resolution.height; }
    bool isPortrait() const { return resolution.height > resolution.width; }
    void changeToLandscape();
    void changeToPortrait();
    void swapResolution();

    float getScale() const { return scale; }
    void setScale(float value);

    bool isConsoleEnabled() const { return console; }
    void setConsoleEnabled(bool enabled) { console = enabled; }

    bool isWriteDebugLog() const { return writeDebugLog; }
    void setWriteDebugLog(bool enabled) { writeDebugLog = enabled; }
    void setDebugLogFile(const std::string& file) { debugLogFile = file; }
    std::string getResolvedDebugLogPath() const;

    FramePoint getPosition() const { return position; }
    void setPosition(const FramePoint& point) { position = point; }

    int getDebuggerKind() const { return debuggerKind; }
    void setDebuggerKind(int kind) { debuggerKind = kind; }

    bool isAppMenu() const { return appMenu; }
    bool isResizeWindow() const { return resizeWindow; }
    bool isRetinaDisplay() const { return retinaDisplay; }

    int getConsolePort() const { return consolePort; }
    void setConsolePort(int port) { consolePort = port; }
    int getUploadPort() const { return uploadPort; }
    void setUploadPort(int port) { uploadPort = port; }

    const std::string& getListenAddress() const { return listen; }
    void setListenAddress(const std::string& address) { listen = address; }

    // The workdir and resolved writable path are directories and the resolved entry a file.
    bool isProjectValid() const;

    // Writes the configuration to the log, one line per call.
    void dump() const;

    // Applies the arguments in order; the program path (first argument) matches no option.
    void parseCommandLine(const std::vector<std::string>& args);
    // The options the mask selects, in the fixed writing order, unquoted.
    std::vector<std::string> makeCommandLineArgs(int mask = kOptionAll) const;
    // The options joined by single spaces; an item holding a blank or a quote is quoted so that
    // splitCommandLine gives it back whole.
    std::string makeCommandLine(int mask = kOptionAll) const;

private:
    std::string resolveProjectPath(const std::string& path) const;
    std::string toProjectRelativePath(const std::string& path) const;
    void normalize();

    std::string workdir;
    std::string entry;
    std::string searchPathText;
    std::string writablePath;
    FrameSize resolution{960, 640};
    float scale = 1.0f;
    bool console = true;
    bool writeDebugLog = false;
    FramePoint position{0, 0};
    int debuggerKind = kDebuggerNone;
    bool appMenu = true;
    bool resizeWindow = false;
    bool retinaDisplay = false;
    std::string debugLogFile = "debug.log";
    int consolePort = 6010;
    int uploadPort = 6020;
    std::string listen;
    std::vector<std::string> searchPaths;
    bool portOptionGiven = false;  // "-port", which changes nothing: dump says so once
};
