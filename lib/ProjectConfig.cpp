// The launch configuration record: stored paths, their resolving, orientation and the dump.
#include "lib/ProjectConfig.h"

#include "engine/base/Log.h"
#include "lib/FileAccess.h"

#include <filesystem>

namespace {

// normalize reads both constants, and the ProjectConfig constructor runs it, so they must be
// initialized before the first configuration is built.
const std::string kMarker = kProjectDirMarker;
const std::string kSeparator(1, kPathSeparator);

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWithSeparator(const std::string& path) {
    return !path.empty() && path.back() == kPathSeparator;
}

// A relative project folder would later be read relative to itself (the shell makes it the
// current directory), so it is anchored to the directory it was given in.
std::string absoluteFolder(const std::string& folder) {
    std::string cwd = fileaccess::currentDirectory();
    // Without a known current directory the folder stays relative.
    if (cwd.empty()) return folder;
    // The dots are resolved in the text alone, without touching the disk: "../game" given in
    // /home/u becomes /home/game.
    std::string joined = std::filesystem::path(cwd + kSeparator + folder).lexically_normal().string();
    return convertPathSeparators(joined, kSeparator);
}

} // namespace

// A leading backslash does not count as a root, which is why normalize converts the separators
// before it asks.
bool isAbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return true;
    return path.size() >= 3 && path[1] == ':';
}

std::string convertPathSeparators(const std::string& path, const std::string& separator) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' || c == '\\')
            out += separator;
        else
            out += c;
    }
    return out;
}

std::vector<std::string> splitText(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // "a;;b;" gives "a", "" and "b": after the last separator start equals the size and the loop
    // ends.
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// ---------------------------------------------------------------------------------------------
// ProjectConfig

ProjectConfig::ProjectConfig() { normalize(); }

// Paths stored with the marker follow the new folder: an entry "$(PROJDIR)/main" resolves under
// whichever workdir is current.
void ProjectConfig::setWorkdir(const std::string& path) {
    workdir = path;
    normalize();
}

void ProjectConfig::setEntry(const std::string& path) {
    entry = path;
    normalize();
}

void ProjectConfig::setWritablePath(const std::string& path) {
    writablePath = path;
    normalize();
}

void ProjectConfig::addSearchPathText(const std::string& text) {
    if (text.empty()) return;
    if (!searchPathText.empty()) searchPathText += ';';
    searchPathText += text;
    normalize();
}

// setSearchPathText stores its text without normalizing, so empty pieces can still be present here
// and are filtered out.
std::vector<std::string> ProjectConfig::getSearchPathTextList() const {
    std::vector<std::string> list;
    for (auto& piece : splitText(searchPathText, ';'))
        if (!piece.empty()) list.push_back(piece);
    return list;
}

void ProjectConfig::setResolution(const FrameSize& size) {
    // A size with a zero or negative side leaves the former resolution in place.
    if (size.width > 0 && size.height > 0) resolution = size;
}

void ProjectConfig::changeToLandscape() {
    // A square frame counts as not landscape and is swapped, which changes nothing.
    if (!isLandscape()) swapResolution();
}

void ProjectConfig::changeToPortrait() {
    if (isLandscape()) swapResolution();
}

void ProjectConfig::swapResolution() { resolution = FrameSize(resolution.height, resolution.width); }

void ProjectConfig::setScale(float value) {
    // leadingFloat gives 0 for unreadable text, so "-scale abc" keeps the current scale.
    if (value > 0) scale = value;
}

std::string ProjectConfig::getResolvedDebugLogPath() const {
    // Plain joining works because normalize ends a non-empty workdir with a separator.
    return isAbsolutePath(debugLogFile) ? debugLogFile : workdir + debugLogFile;
}

bool ProjectConfig::isProjectValid() const {
    return fileaccess::isDirectoryExist(workdir) && fileaccess::isDirectoryExist(getResolvedWritablePath()) &&
           fileaccess::isFileExist(getResolvedEntryPath());
}

std::string ProjectConfig::resolveProjectPath(const std::string& path) const {
    if (isAbsolutePath(path)) return path;
    if (path.empty()) return workdir;
    if (!startsWith(path, kMarker)) return path; // a plain relative path stays relative
    std::string rest = path.substr(kMarker.size());
    // The workdir already ends with a separator, so the one after the marker is dropped:
    // "$(PROJDIR)/src/main" in "/proj/" gives "/proj/src/main".
    if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) rest.erase(0, 1);
    return workdir + rest;
}

std::string ProjectConfig::toProjectRelativePath(const std::string& path) const {
    if (isAbsolutePath(path)) {
        // The separator at the end of workdir keeps the prefix test on whole folder names:
        // "/proj/" does not match "/project2/x", but "/proj/src" becomes "$(PROJDIR)/src".
        if (!workdir.empty() && startsWith(path, workdir)) return kMarker + kSeparator + path.substr(workdir.size());
        return path;
    }
    if (startsWith(path, kMarker)) return path;
    return kMarker + kSeparator + path;
}

// Runs after each path setter, over values it has mostly processed before, so a step must leave
// its own result unchanged: marker paths pass through, and a workdir that is already absolute is
// not anchored again.
void ProjectConfig::normalize() {
    workdir = convertPathSeparators(workdir, kSeparator);
    entry = convertPathSeparators(entry, kSeparator);
    writablePath = convertPathSeparators(writablePath, kSeparator);
    searchPathText = convertPathSeparators(searchPathText, kSeparator);

    // The workdir has to be final, absolute and ending with a separator, before the other paths
    // are compared with it below.
    if (!workdir.empty()) {
        if (!isAbsolutePath(workdir)) workdir = absoluteFolder(workdir);
        if (!endsWithSeparator(workdir)) workdir += kSeparator;
        if (writablePath.empty()) writablePath = workdir;
    }
    // Added before the conversion so that a writable path "/proj" matches the workdir "/proj/" and
    // is stored as "$(PROJDIR)/". An empty one ends up as that same text, with or without a
    // workdir.
    if (!writablePath.empty() && !endsWithSeparator(writablePath)) writablePath += kSeparator;

    writablePath = toProjectRelativePath(writablePath);
    entry = toProjectRelativePath(entry);

    // Empty pieces vanish and relative ones gain the marker: "a;;/x" becomes "$(PROJDIR)/a;/x"
    // when /x lies outside the workdir.
    std::string rebuilt;
    for (auto& piece : splitText(searchPathText, ';')) {
        if (piece.empty()) continue;
        if (!rebuilt.empty()) rebuilt += ';';
        rebuilt += toProjectRelativePath(piece);
    }
    searchPathText = rebuilt;
}

void ProjectConfig::dump() const {
    using tavik2d::log;
    log("Project Config:");
    log("    project dir: %s", workdir.c_str());
    log("    writable path: %s", writablePath.empty() ? "-" : writablePath.c_str());
    log("    script file: %s", entry.c_str());
    log("    frame size: %0.0f x %0.0f", resolution.width, resolution.height);
    log("    frame scale: %0.2f", scale);
    log("    show console: %s", console ? "YES" : "NO");
    if (writeDebugLog)
        log("    write debug log: %s (%s)", "YES", getResolvedDebugLogPath().c_str());
    else
        log("    write debug log: %s (%s)", "NO", "");
    log("    listen: %s", listen.c_str());
    if (portOptionGiven)
        log("    -port: ignored (it takes no value; the runtime's ports are \"consolePort\" and \"uploadPort\" "
            "of config.json)");
    // setDebuggerKind accepts any int, so the default also covers values outside the enumeration.
    switch (debuggerKind) {
    case kDebuggerLdt: log("    debugger: Eclipse LDT"); break;
    case kDebuggerCodeIde: log("    debugger: Tavik Code IDE"); break;
    case kDebuggerStudio: log("    debugger: Tavik Studio"); break;
    default: log("    debugger: none"); break;
    }
    log("    add searching path:");
    // This is the list from setSearchPathList, kept as given; searchPathText is a separate setting
    // and is not printed.
    for (auto& path : searchPaths) log("        %s", path.c_str());
    log("\n\n");
}
