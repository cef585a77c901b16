// Reading and writing a ProjectConfig as a command line, and the quoting that carries it.
#include "lib/ProjectConfig.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// splitCommandLine and needsQuotes share this test: a character that splits an argument must also
// force quotes, or a written item would come back in pieces.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns the index just past leading white space and at most one sign. For "  -5" it returns 3
// with negative set; for "--5" it stops at the second minus, where the readers find no digit and
// give 0.
size_t skipSpaceAndSign(const std::string& text, bool& negative) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    return i;
}

// The leading decimal integer of the text, clamped to the int range; 0 when there is none.
int leadingInt(const std::string& text) {
    bool negative;
    size_t i = skipSpaceAndSign(text, negative);
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // The value is pinned one above the int maximum, so the next multiplication by ten stays
        // far inside long long however many digits follow. The extra one keeps the int minimum
        // reachable: "-2147483648" pins at 2147483648 and is negated to exactly that minimum,
        // while the positive text is clamped to 2147483647 below.
        if (value > std::numeric_limits<int>::max()) {
            value = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
        }
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The leading decimal number of the text, read the same in every locale; 0 when there is none
// or it is not finite.
float leadingFloat(const std::string& text) {
    bool negative;
    size_t i = skipSpaceAndSign(text, negative);
    // from_chars would itself accept a minus, "inf" or "nan", so the first character after the
    // sign must be a digit or a point. Without this test "+-2" would read as -2.
    if (i >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) return 0;
    double value = 0;
    auto result = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    // A number beyond the double range, such as "1e999", is reported through ec and gives 0.
    if (result.ec != std::errc() || !std::isfinite(value)) return 0;
    // The sign was skipped before the conversion and is put back here. The second finite test is
    // for the narrowing: 1e300 fits a double but not a float.
    float f = static_cast<float>(negative ? -value : value);
    return std::isfinite(f) ? f : 0;
}

// The two leading integers around the first separator, when it is present and not first.
bool readPair(const std::string& value, char separator, int& first, int& second) {
    // "960x640" gives 960 and 640, and "960x" gives 960 and 0, because leadingInt of an empty text
    // is 0. On false neither output is written, so callers may read them only after true.
    size_t at = value.find(separator);
    if (at == std::string::npos || at == 0) return false;
    first = leadingInt(value.substr(0, at));
    second = leadingInt(value.substr(at + 1));
    return true;
}

// The shortest text that reads back as the same float: a relaunch keeps the zoom exactly.
std::string scaleText(float scale) {
    char buffer[32];
    // to_chars writes no terminating null, so the string is built from the range up to result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, scale);
    return std::string(buffer, result.ptr);
}

// The text quoted for splitCommandLine: every run of backslashes before a quote (inner or the
// closing one) is doubled, and each inner quote gets one more backslash.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    // Backslashes are counted and held back, because how many to write depends on the character
    // that ends the run.
    size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // One held backslash before an inner quote becomes three: splitCommandLine halves the
            // run of 3 to one backslash and takes the odd one as the escape of the quote.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            // Before any other character the splitter takes backslashes literally, so they are
            // written undoubled.
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

bool needsQuotes(const std::string& item) {
    // An empty item written bare would leave only blanks, and the splitter would drop it; as "" it
    // survives.
    if (item.empty()) return true;
    for (char c : item)
        if (isBlank(c) || c == '"') return true;
    return false;
}

} // namespace

std::string quotePath(const std::string& path) { return quoted(path); }

// A single pass with two flags. inQuotes makes blanks ordinary characters, and quotes may open in
// mid-word, so a"b c"d is the one argument ab cd. inArgument tells an empty quoted argument from a
// mere gap between arguments. A quote left open runs to the end of the text.
std::vector<std::string> splitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool inQuotes = false;
    const size_t n = commandLine.size();
    for (size_t i = 0; i < n; ++i) {
        char c = commandLine[i];
        if (c == '\\') {
            size_t run = 0;
            while (i + run < n && commandLine[i + run] == '\\') ++run;
            // i now stands on the character after the run, but the loop will still add one. The
            // branches that have not consumed that character therefore step back; an escaped quote
            // is consumed here and needs no step.
            i += run;
            if (i < n && commandLine[i] == '"') {
                current.append(run / 2, '\\');
                // Three backslashes and a quote give one backslash and a literal quote; two give
                // one backslash and leave the quote to act as a delimiter.
                if (run % 2) {
                    current += '"';
                } else {
                    --i; // the quote opens or closes on the next turn
                }
            } else {
                current.append(run, '\\');
                --i;
            }
            inArgument = true;
        } else if (c == '"') {
            inQuotes = !inQuotes;
            inArgument = true;
        } else if (!inQuotes && isBlank(c)) {
            if (inArgument) args.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) args.push_back(current);
    return args;
}

// Arguments are compared whole with the option names, and those that match none are skipped.
// Repeated options are applied in turn, so the last accepted value wins.
void ProjectConfig::parseCommandLine(const std::vector<std::string>& args) {
    using Apply = std::function<void(ProjectConfig&, const std::string& value)>;
    struct Option {
        const char* name;
        bool takesValue;
        Apply apply;
    };
    // The table is built once and shared by all calls, so each entry receives the configuration as
    // a parameter instead of capturing this.
    static const Option options[] = {
        {"-workdir", true, [](ProjectConfig& c, const std::string& v) { c.setWorkdir(v); }},
        {"-writable-path", true, [](ProjectConfig& c, const std::string& v) { c.setWritablePath(v); }},
        {"-entry", true, [](ProjectConfig& c, const std::string& v) { c.setEntry(v); }},
        {"-landscape", false, [](ProjectConfig& c, const std::string&) { c.setResolution(FrameSize(960, 640)); }},
        {"-portrait", false, [](ProjectConfig& c, const std::string&) { c.setResolution(FrameSize(640, 960)); }},
        {"-resolution", true,
         [](ProjectConfig& c, const std::string& v) {
             // Left unset because they are read only when readPair succeeds. A half-given pair
             // such as "960x" reaches setResolution with height 0 and is refused there.
             int w, h;
             if (readPair(v, 'x', w, h)) c.setResolution(FrameSize(static_cast<float>(w), static_cast<float>(h)));
         }},
        {"-scale", true, [](ProjectConfig& c, const std::string& v) { c.setScale(leadingFloat(v)); }},
        {"-write-debug-log", true,
         [](ProjectConfig& c, const std::string& v) {
             c.setDebugLogFile(v);
             c.setWriteDebugLog(true);
         }},
        {"-console", true, [](ProjectConfig& c, const std::string& v) { c.setConsoleEnabled(v == "enable"); }},
        {"-position", true,
         [](ProjectConfig& c, const std::string& v) {
             int x, y;
             if (readPair(v, ',', x, y)) c.setPosition(FramePoint(static_cast<float>(x), static_cast<float>(y)));
         }},
        {"-debugger", true,
         [](ProjectConfig& c, const std::string& v) {
             // An unknown name keeps the kind set before.
             if (v == "codeide") c.setDebuggerKind(kDebuggerCodeIde);
             else if (v == "studio") c.setDebuggerKind(kDebuggerStudio);
         }},
        {"-app-menu", false, [](ProjectConfig& c, const std::string&) { c.appMenu = true; }},
        {"-resize-window", false, [](ProjectConfig& c, const std::string&) { c.resizeWindow = true; }},
        {"-retina-display", false, [](ProjectConfig& c, const std::string&) { c.retinaDisplay = true; }},
        // The shell reads its arguments more than once: what "-port" means is told by dump.
        {"-port", false, [](ProjectConfig& c, const std::string&) { c.portOptionGiven = true; }},
        {"-listen", true, [](ProjectConfig& c, const std::string& v) { c.setListenAddress(v); }},
        {"-search-path", true, [](ProjectConfig& c, const std::string& v) { c.setSearchPathList(splitText(v, ';')); }},
    };

    for (size_t i = 0; i < args.size(); ++i) {
        for (const Option& option : options) {
            if (args[i] != option.name) continue;
            if (!option.takesValue) {
                option.apply(*this, std::string());
            } else if (i + 1 < args.size()) {
                // Stepping i consumes the value, so it is never matched as an option, even when it
                // looks like one: "-workdir -entry" sets the workdir to "-entry".
                option.apply(*this, args[++i]);
            } else {
                return; // an option without its value ends the reading
            }
            break;
        }
    }
}

std::vector<std::string> ProjectConfig::makeCommandLineArgs(int mask) const {
    std::vector<std::string> args;
    auto add = [&args](const std::string& option, const std::string& value) {
        args.push_back(option);
        args.push_back(value);
    };

    if ((mask & kOptionWorkdir) && !workdir.empty()) add("-workdir", workdir);
    if (mask & kOptionEntry) {
        // Paths are written resolved, without the project marker. With a workdir set and no entry
        // given this is the workdir itself, which setEntry turns back into the bare marker path.
        std::string path = getResolvedEntryPath();
        if (!path.empty()) add("-entry", path);
    }
    if (mask & kOptionWritablePath) {
        std::string path = getResolvedWritablePath();
        if (!path.empty()) add("-writable-path", path);
    }
    if (mask & kOptionResolution)
        add("-resolution",
            std::to_string(truncateToInt(resolution.width)) + "x" + std::to_string(truncateToInt(resolution.height)));
    // Every scale, 100% and more too: a new player given none fits its frame to the screen anew.
    if (mask & kOptionScale) add("-scale", scaleText(scale));
    if ((mask & kOptionDebugLog) && writeDebugLog) add("-write-debug-log", getResolvedDebugLogPath());
    if (mask & kOptionConsole) add("-console", console ? "enable" : "disable");
    if ((mask & kOptionPosition) && position.x != 0 && position.y != 0)
        add("-position", std::to_string(truncateToInt(position.x)) + "," + std::to_string(truncateToInt(position.y)));
    if ((mask & kOptionDebugger) && (debuggerKind == kDebuggerCodeIde || debuggerKind == kDebuggerStudio))
        add("-debugger", debuggerKind == kDebuggerCodeIde ? "codeide" : "studio");
    if ((mask & kOptionListen) && !listen.empty()) add("-listen", listen);
    // This block must stay the last one: makeCommandLine takes the final item for the search-path
    // value whenever this same condition holds.
    if ((mask & kOptionSearchPath) && !searchPaths.empty()) {
        std::string value;
        for (size_t i = 0; i < searchPaths.size(); ++i) {
            // Paths "/a b" and "/c" become "/a b";"/c" with the quotes in the text.
            // splitCommandLine removes them and joins the pieces to /a b;/c, which the
            // -search-path handler splits at the semicolon.
            if (i) value += ';';
            value += quotePath(searchPaths[i]);
        }
        add("-search-path", value);
    }
    return args;
}

std::string ProjectConfig::makeCommandLine(int mask) const {
    std::vector<std::string> args = makeCommandLineArgs(mask);
    // The search-path value, always last, arrives quoted piece by piece already.
    size_t preQuoted = ((mask & kOptionSearchPath) && !searchPaths.empty()) ? args.size() - 1 : args.size();
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) line += ' ';
        // Quoting the search-path value again would escape its inner quotes, and they would come
        // back as part of the paths. Without such a value preQuoted equals args.size(), an index
        // the loop never reaches.
        line += (i == preQuoted || !needsQuotes(args[i])) ? args[i] : quoted(args[i]);
    }
    return line;
}
