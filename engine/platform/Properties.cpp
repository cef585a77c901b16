// Property files: the text parser, namespace lookup and typed getters.
#include "engine/platform/Properties.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavik2d {

namespace {

// Nesting deeper than this is refused, so a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 64;
// Inheritance copies namespaces, and copies inherit in turn: a few lines can ask for billions.
// More than this many namespaces in one file, inherited ones included, are not made.
constexpr size_t kMaxNamespaces = 4096;

// Drops blanks at both ends; text of blanks alone gives an empty string. The casts to unsigned
// char matter: isspace is undefined for negative values, which bytes of UTF-8 text can be where
// char is signed.
std::string trim(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    size_t last = text.size();
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

// Reads exactly count comma-separated floats; nothing may follow but blanks.
bool parseFloats(const char* str, float* out, int count) {
    if (!str) return false;
    const char* at = str;
    // strtof skips blanks before a number and the inner loop skips those after it, so "1 , 2"
    // reads as two floats. "1,2,3" read for two fails at the final test, which finds a comma. A
    // failure can leave out partly written, so callers must not use it then.
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const float value = std::strtof(at, &end);
        if (end == at) return false;
        out[i] = value;
        at = end;
        while (std::isspace(static_cast<unsigned char>(*at))) ++at;
        if (i + 1 < count) {
            if (*at != ',') return false;
            ++at;
        }
    }
    return *at == '\0';
}

// "#rrggbb" or "#rrggbbaa" into count (3 or 4) components of 0..1.
bool parseHexColor(const char* str, float* out, int count) {
    // The length is tied to count: three components need exactly 7 characters and four need 9, so
    // "#ff8000" fails when four are asked for. With count 3 it gives 1, 128 / 255 (about 0.502)
    // and 0.
    if (!str || str[0] != '#' || std::strlen(str) != size_t(1 + 2 * count)) return false;
    for (int i = 0; i < count; ++i) {
        const char digits[3] = {str[1 + 2 * i], str[2 + 2 * i], '\0'};
        // strtol alone would also take a sign or a blank, as in "+1" or " f", so both characters
        // are checked first.
        if (!std::isxdigit(static_cast<unsigned char>(digits[0])) ||
            !std::isxdigit(static_cast<unsigned char>(digits[1])))
            return false;
        out[i] = float(std::strtol(digits, nullptr, 16)) / 255.0f;
    }
    return true;
}

int countCommas(const std::string& text) {
    int commas = 0;
    for (char c : text) commas += c == ',';
    return commas;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Parsing

class Properties::Parser {
public:
    Parser(const std::string& text) : _text(text) {}

    // Fills ns with what stands up to its closing "}" (or the end, for the top level).
    bool parseBody(Properties* ns, int depth) {
        if (depth > kMaxDepth) {
            log("Properties: namespaces nested deeper than %d", kMaxDepth);
            return false;
        }
        for (;;) {
            skipBlanks();
            if (_pos >= _text.size()) {
                if (depth > 0) log("Properties: a namespace is not closed at the end of the text");
                return true;
            }
            if (_text[_pos] == '}') {
                ++_pos;
                if (depth == 0) log("Properties: a '}' closes no namespace");
                else return true;
                continue;
            }
            // The statement stops before a newline, a brace or the end of the text. A '{' is
            // consumed below, while a '}' is left for the next turn of the loop, so "a = 1 }"
            // first stores the property and then closes the namespace.
            const std::string statement = trim(readStatement());
            const char end = _pos < _text.size() ? _text[_pos] : '\0';
            bool opens = end == '{';
            if (opens) {
                ++_pos;
            } else if (statement.find('=') == std::string::npos && !statement.empty()) {
                // The '{' may stand on a later line than its header, so the parser looks past
                // blanks and comments for it. If something else is there, the position goes back
                // and the statement is a property written without '='. A statement that has '='
                // does not get this look ahead.
                const size_t saved = _pos;
                skipBlanks();
                if (_pos < _text.size() && _text[_pos] == '{') {
                    ++_pos;
                    opens = true;
                } else {
                    _pos = saved;
                }
            }
            if (opens) {
                auto* child = new Properties();
                child->_parent = ns;
                child->_path = ns->_path;
                parseHeader(statement, child);
                // The child joins the tree before its body is parsed. If the body is refused, the
                // child is already owned by ns, and deleting the root frees it with the rest.
                ns->_namespaces.push_back(child);
                if (!parseBody(child, depth + 1)) return false;
            } else if (!statement.empty()) {
                addProperty(statement, ns);
            }
        }
    }

private:
    void skipBlanks() {
        while (_pos < _text.size()) {
            const char c = _text[_pos];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++_pos;
            } else if (startsComment(_pos)) {
                skipComment();
            } else {
                return;
            }
        }
    }

    // A block comment starts anywhere, even right after other text, while "//" needs a blank or
    // the start of the text before it. A true result also means that the character at + 1 exists,
    // which skipComment relies on.
    bool startsComment(size_t at) const {
        if (at + 1 >= _text.size() || _text[at] != '/') return false;
        if (_text[at + 1] == '*') return true;
        // "//" inside a value ("a//b") is text; after a blank or at a line start it is a comment.
        return _text[at + 1] == '/' &&
               (at == 0 || std::isspace(static_cast<unsigned char>(_text[at - 1])));
    }

    // Call only where startsComment(_pos) holds, since the next character is read unchecked. A
    // block comment without an end runs to the end of the text. A line comment leaves its newline
    // unread, so the newline still separates statements.
    void skipComment() {
        if (_text[_pos + 1] == '*') {
            const size_t end = _text.find("*/", _pos + 2);
            _pos = end == std::string::npos ? _text.size() : end + 2;
        } else {
            const size_t end = _text.find('\n', _pos);
            _pos = end == std::string::npos ? _text.size() : end;
        }
    }

    // The text up to the end of the line, a '{' or a '}' (left unread), comments removed.
    std::string readStatement() {
        std::string statement;
        bool quoted = false;
        while (_pos < _text.size()) {
            const char c = _text[_pos];
            // Between quotes, newlines, braces and comment marks are plain text, so a quoted value
            // may span lines. The quotes stay in the statement, and addProperty strips them later.
            if (c == '"') quoted = !quoted;
            if (!quoted && c == '$' && _pos + 1 < _text.size() && _text[_pos + 1] == '{') {
                // A variable reference: its braces open and close nothing.
                const size_t close = _text.find_first_of("}\n", _pos);
                // With the closing brace on the same line the whole reference is copied: "${a}" at
                // position 10 has close 13 and end 14, so 4 characters. If a newline or the end of
                // the text comes first, only the "${" is copied and normal scanning resumes after
                // it.
                const size_t end = close == std::string::npos || _text[close] == '\n' ? _pos + 2 : close + 1;
                statement.append(_text, _pos, end - _pos);
                _pos = end;
                continue;
            }
            if (!quoted && (c == '\n' || c == '{' || c == '}')) break;
            if (!quoted && startsComment(_pos)) {
                if (_text[_pos + 1] == '/') {
                    skipComment();
                    break;
                }
                skipComment();
                statement += ' ';
                continue;
            }
            statement += c;
            ++_pos;
        }
        return statement;
    }

    // Splits "name id : parent". For "material red : base" the namespace is "material", the id
    // "red" and the parent id "base". Without a blank in the names the id stays empty. The parent
    // is only recorded here; resolveInheritance looks it up once the whole text is parsed.
    static void parseHeader(const std::string& header, Properties* ns) {
        std::string names = header;
        const size_t colon = header.find(':');
        if (colon != std::string::npos) {
            ns->_parentID = trim(header.substr(colon + 1));
            names = header.substr(0, colon);
        }
        names = trim(names);
        const size_t blank = names.find_first_of(" \t");
        if (blank == std::string::npos) {
            ns->_namespace = names;
        } else {
            ns->_namespace = names.substr(0, blank);
            ns->_id = trim(names.substr(blank));
        }
    }

    // Expects a trimmed, non-empty statement. The first '=' splits it, so "a = b = c" gives "a"
    // the value "b = c". Without '=' the first blank splits it: "color red" gives "color" the
    // value "red", and a lone "flag" gets an empty value.
    static void addProperty(const std::string& statement, Properties* ns) {
        std::string name;
        std::string value;
        const size_t equals = statement.find('=');
        if (equals != std::string::npos) {
            name = trim(statement.substr(0, equals));
            value = trim(statement.substr(equals + 1));
        } else {
            const size_t blank = statement.find_first_of(" \t");
            name = statement.substr(0, blank);
            if (blank != std::string::npos) value = trim(statement.substr(blank));
        }
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // A statement such as "= 5" has no name and is dropped.
        if (name.empty()) return;
        // Repeated names differ by kind: setVariable overwrites, so the last variable wins, while
        // properties are appended as they come and lookup by name finds the first.
        if (name[0] == '$') ns->setVariable(name.c_str() + 1, value.c_str());
        else ns->_properties.push_back({name, value});
    }

    // Held by reference, so the text must outlive the parser.
    const std::string& _text;
    size_t _pos = 0;
};

Properties::Properties() = default;

// Each namespace owns its children, so deleting a root frees the whole tree. _parent is only a
// link back and is not deleted.
Properties::~Properties() {
    for (Properties* child : _namespaces) delete child;
}

// Inheritance waits until the whole text is parsed, so a namespace may name a parent written
// further down. The path is handed to every namespace for getPath to search from. The caller owns
// the result, which is null when the nesting is too deep.
Properties* Properties::createFromString(const std::string& text, const std::string& path) {
    auto* root = new Properties();
    root->_path = path;
    Parser parser(text);
    if (!parser.parseBody(root, 0)) {
        delete root;
        return nullptr;
    }
    root->resolveInheritance(*root, 0);
    return root;
}

Properties* Properties::createNonRefCounted(const std::string& url) {
    if (url.empty()) {
        log("Properties: no file named");
        return nullptr;
    }
    // The part after '#' is a path of namespaces: "a.txt#x/y" opens a.txt, then x, then y inside
    // x. Without '#', substr takes the whole url as the file.
    const size_t hash = url.find('#');
    const std::string file = url.substr(0, hash);
    FileUtils* files = FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(file);
    if (full.empty() || !files->isFileExist(full)) {
        log("Properties: cannot read \"%s\"", file.c_str());
        return nullptr;
    }
    Properties* root = createFromString(files->getStringFromFile(full), full);
    if (!root) return nullptr;

    Properties* result = root;
    if (hash != std::string::npos) {
        std::string rest = url.substr(hash + 1);
        while (!rest.empty()) {
            const size_t slash = rest.find('/');
            const std::string step = rest.substr(0, slash);
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
            // Empty steps are skipped, so "x//y" leads where "x/y" does, and a url ending in '#'
            // gives the root itself.
            if (step.empty()) continue;
            Properties* next = nullptr;
            for (Properties* child : result->_namespaces) {
                if (child->_id == step || child->_namespace == step) {
                    next = child;
                    break;
                }
            }
            if (!next) {
                log("Properties: \"%s\" has no namespace \"%s\"", file.c_str(), step.c_str());
                delete root;
                return nullptr;
            }
            result = next;
        }
    } else if (root->_properties.empty() && root->_namespaces.size() == 1) {
        // Without '#', a file that holds just one namespace and no properties of its own stands
        // for that namespace. Variables at the top level do not prevent this.
        result = root->_namespaces.front();
    }
    if (result == root) return root;
    // The chosen namespace belongs to root, which is deleted below, so the caller gets a separate
    // tree without a parent. The copy and the variables must both be taken before that delete. The
    // variables are gathered from the inside out and names already present are kept, so an inner
    // value still hides an outer one.
    Properties* copy = result->deepCopy(nullptr);
    // Variables of the namespaces around it stay visible to the copy.
    for (Properties* outer = result->_parent; outer; outer = outer->_parent)
        for (const Property& variable : outer->_variables)
            if (!copy->getVariable(variable.name.c_str())) copy->setVariable(variable.name.c_str(), variable.value.c_str());
    delete root;
    return copy;
}

// Counts the namespaces at every level below this one, but not this one itself.
size_t Properties::countNamespaces() const {
    size_t count = _namespaces.size();
    for (const Properties* child : _namespaces) count += child->countNamespaces();
    return count;
}

// Copies the whole subtree and links each copy to its new parent. _parentID goes along, so a
// copied namespace that has not inherited yet can still do so in its new place. The iteration
// position is not copied.
Properties* Properties::deepCopy(Properties* parent) const {
    auto* copy = new Properties();
    copy->_namespace = _namespace;
    copy->_id = _id;
    copy->_parentID = _parentID;
    copy->_path = _path;
    copy->_properties = _properties;
    copy->_variables = _variables;
    copy->_parent = parent;
    for (const Properties* child : _namespaces) copy->_namespaces.push_back(child->deepCopy(copy));
    return copy;
}

// Copies what this namespace lacks from parent: its properties and namespaces.
void Properties::inheritFrom(const Properties& parent, int depth) {
    if (depth > kMaxDepth) return;
    // What this namespace already has wins. Since each copied property is found by the next
    // search, a name repeated in the parent is copied once, with its first value. The parent's own
    // variables are not inherited.
    for (const Property& property : parent._properties)
        if (!findProperty(property.name.c_str())) _properties.push_back(property);
    for (const Properties* inherited : parent._namespaces) {
        Properties* mine = nullptr;
        for (Properties* child : _namespaces) {
            // Both the name and the id must match for two namespaces to be merged. Otherwise the
            // inherited one is added whole, as a copy.
            if (child->_namespace == inherited->_namespace && child->_id == inherited->_id) {
                mine = child;
                break;
            }
        }
        if (mine) mine->inheritFrom(*inherited, depth + 1);
        else _namespaces.push_back(inherited->deepCopy(this));
    }
}

void Properties::resolveInheritance(Properties& root, int depth) {
    if (depth > kMaxDepth) return;
    if (!_parentID.empty()) {
        // Parents are searched by id, not by name, through the whole tree, and the first match is
        // taken.
        const Properties* parent = root.getNamespace(_parentID.c_str(), false, true);
        // A namespace that names itself or one inside it would copy itself forever; one that
        // names a namespace around it would copy itself into itself, the copy inheriting again.
        bool inside = false;
        // Climbs from the parent to the root: meeting this namespace on the way means that the
        // parent is this one or lies within it.
        for (const Properties* at = parent; at; at = at->_parent) inside = inside || at == this;
        bool around = false;
        for (const Properties* at = _parent; at && parent; at = at->_parent) around = around || at == parent;
        // The sum is an upper estimate, because inherited namespaces that merge with existing ones
        // add nothing. With 3000 in the tree and 1200 below the parent, 4200 exceeds 4096 and the
        // inheritance is skipped; the rest of the file still loads.
        if (parent && !inside && !around && root.countNamespaces() + parent->countNamespaces() > kMaxNamespaces)
            log("Properties: inheriting \"%s\" would make more than %zu namespaces", _parentID.c_str(), kMaxNamespaces);
        else if (parent && !inside && !around) inheritFrom(*parent, 0);
        else if (!parent) log("Properties: no namespace \"%s\" to inherit from", _parentID.c_str());
        else if (around) log("Properties: \"%s\" cannot inherit from a namespace around it", _id.c_str());
        // Cleared whether or not the inheritance succeeded, so copies taken of this namespace
        // later do not inherit a second time.
        _parentID.clear();
    }
    // The children come after the namespace's own inheritance, so those just copied in are
    // resolved too. A child adds only to its own subtree, so the list walked here does not change
    // meanwhile.
    for (Properties* child : _namespaces) child->resolveInheritance(root, depth + 1);
}

// ---------------------------------------------------------------------------------------------
// Iteration and lookup

const char* Properties::getNextProperty() {
    // _current is the position plus one, with 0 for no current property. The first call returns
    // _properties[0] and sets _current to 1. Past the end it goes back to 0, and further calls
    // keep giving null until rewind, unless properties are added.
    if (_nextProperty >= _properties.size()) {
        _current = 0;
        return nullptr;
    }
    _current = ++_nextProperty;
    return _properties[_current - 1].name.c_str();
}

Properties* Properties::getNextNamespace() {
    if (_nextNamespace >= _namespaces.size()) return nullptr;
    Properties* ns = _namespaces[_nextNamespace++];
    // The namespace handed out starts from its first property and namespace, even if it was walked
    // before. This one's own position moves on and needs rewind for another round.
    ns->rewind();
    return ns;
}

void Properties::rewind() {
    _nextProperty = 0;
    _nextNamespace = 0;
    _current = 0;
}

// Depth first: a child is compared before its own children, and its whole subtree before the next
// child. A deep match under the first child is therefore found ahead of a direct second child.
Properties* Properties::getNamespace(const char* id, bool searchNames, bool recurse) const {
    if (!id) return nullptr;
    for (Properties* child : _namespaces) {
        if ((searchNames ? child->_namespace : child->_id) == id) return child;
        if (recurse) {
            if (Properties* found = child->getNamespace(id, searchNames, true)) return found;
        }
    }
    return nullptr;
}

const Properties::Property* Properties::findProperty(const char* name) const {
    // A null name means the property getNextProperty returned last, which lets the getters be used
    // in a loop without naming it. Before the first call, or after the end, there is none.
    if (!name) return _current > 0 && _current <= _properties.size() ? &_properties[_current - 1] : nullptr;
    for (const Property& property : _properties)
        if (property.name == name) return &property;
    return nullptr;
}

const char* Properties::resolved(const std::string& value) const {
    // Only a value that is a reference as a whole is replaced, not one inside longer text. "${a}"
    // has 4 characters and names the 1 in the middle; "${}" has 3 and stays text. An unknown
    // variable leaves the value as written, and the value found is not resolved again.
    if (value.size() > 3 && value.compare(0, 2, "${") == 0 && value.back() == '}') {
        const std::string variable = value.substr(2, value.size() - 3);
        if (const char* found = getVariable(variable.c_str())) return found;
    }
    return value.c_str();
}

// Unlike in the getters, a null name does not stand for the current property here.
bool Properties::exists(const char* name) const { return name && findProperty(name) != nullptr; }

Properties::Type Properties::getType(const char* name) const {
    const char* value = getString(name);
    if (!value) return Type::NONE;
    const std::string text = value;
    // The comma count alone picks the vector and matrix types: 2 commas give VECTOR3 whatever
    // stands between them. Only a value without commas is tried as a number, and "12px" is a
    // STRING because text follows the digits.
    switch (countCommas(text)) {
    case 0: {
        char* end = nullptr;
        std::strtod(value, &end);
        return end != value && trim(end).empty() ? Type::NUMBER : Type::STRING;
    }
    case 1: return Type::VECTOR2;
    case 2: return Type::VECTOR3;
    case 3: return Type::VECTOR4;
    case 15: return Type::MATRIX;
    default: return Type::STRING;
    }
}

// The pointer leads into the stored text of a property or variable, so changing or adding
// properties or variables can make it invalid. Copy the text to keep it.
const char* Properties::getString(const char* name, const char* defaultValue) const {
    const Property* property = findProperty(name);
    return property ? resolved(property->value) : defaultValue;
}

bool Properties::setString(const char* name, const char* value) {
    const std::string text = value ? value : "";
    // A null name changes the current property and fails when there is none. A given name changes
    // the first property so called, or adds one at the end. The text is stored as it is, so "${a}"
    // still acts as a reference when read.
    if (!name) {
        if (_current == 0 || _current > _properties.size()) return false;
        _properties[_current - 1].value = text;
        return true;
    }
    for (Property& property : _properties) {
        if (property.name == name) {
            property.value = text;
            return true;
        }
    }
    _properties.push_back({name, text});
    return true;
}

bool Properties::getBool(const char* name, bool defaultValue) const {
    const char* value = getString(name);
    // Exactly "true" counts: "True" and "1" give false, not the default, which serves only for a
    // missing property.
    return value ? std::strcmp(value, "true") == 0 : defaultValue;
}

int Properties::getInt(const char* name) const {
    const char* value = getString(name);
    // Digits are read up to the first character that does not fit, so "12px" gives 12 and "abc"
    // gives 0, the same as a missing property.
    return value ? int(std::strtol(value, nullptr, 10)) : 0;
}

float Properties::getFloat(const char* name) const {
    const char* value = getString(name);
    return value ? std::strtof(value, nullptr) : 0.0f;
}

long Properties::getLong(const char* name) const {
    const char* value = getString(name);
    return value ? std::strtol(value, nullptr, 10) : 0L;
}

bool Properties::getMat4(const char* name, Mat4* out) const {
    float m[16];
    // All 16 numbers are needed. A missing or malformed value sets out to the identity, so it is
    // usable even when false is returned. The numbers go to the matrix in the order written.
    if (!parseFloats(getString(name), m, 16)) {
        if (out) out->setIdentity();
        return false;
    }
    if (out) out->set(m);
    return true;
}

// A missing property reaches the parser as null, which it treats like malformed text: false, with
// out reset rather than left as it was. References are resolved before parsing.
bool Properties::getVec2(const char* name, Vec2* out) const { return parseVec2(getString(name), out); }
bool Properties::getVec3(const char* name, Vec3* out) const { return parseVec3(getString(name), out); }
bool Properties::getVec4(const char* name, Vec4* out) const { return parseVec4(getString(name), out); }

bool Properties::getQuaternionFromAxisAngle(const char* name, Quaternion* out) const {
    return parseAxisAngle(getString(name), out);
}

bool Properties::getColor(const char* name, Vec3* out) const { return parseColor(getString(name), out); }
bool Properties::getColor(const char* name, Vec4* out) const { return parseColor(getString(name), out); }

bool Properties::getPath(const char* name, std::string* path) const {
    const char* value = getString(name);
    if (!value || !*value) return false;
    FileUtils* files = FileUtils::getInstance();
    // The file utilities get the first try with the value as written, so a file they find is
    // preferred over one beside the property file.
    if (files->isFileExist(value)) {
        if (path) *path = files->isAbsolutePath(value) ? std::string(value) : files->fullPathForFilename(value);
        return true;
    }
    // Next to the property file, then in each folder above it.
    std::string folder = _path.substr(0, _path.rfind('/') + 1);
    while (!folder.empty()) {
        const std::string candidate = folder + value;
        if (files->isFileExist(candidate)) {
            if (path) *path = candidate;
            return true;
        }
        // The search starts at size - 2 to step over the folder's own last slash. "/data/ui/"
        // becomes "/data/", then "/", then empty, which ends the loop; "res/" becomes empty at
        // once.
        const size_t slash = folder.rfind('/', folder.size() - 2);
        folder = slash == std::string::npos || folder.size() < 2 ? "" : folder.substr(0, slash + 1);
    }
    return false;
}

const char* Properties::getVariable(const char* name, const char* defaultValue) const {
    if (!name) return defaultValue;
    // Goes from this namespace outward, so a variable set further in hides one of the same name
    // around it.
    for (const Properties* ns = this; ns; ns = ns->_parent)
        for (const Property& variable : ns->_variables)
            if (variable.name == name) return variable.value.c_str();
    return defaultValue;
}

void Properties::setVariable(const char* name, const char* value) {
    if (!name) return;
    const std::string text = value ? value : "";
    // Only this namespace's own variables are touched. Setting a name that an outer namespace also
    // has hides the outer value and leaves it unchanged.
    for (Property& variable : _variables) {
        if (variable.name == name) {
            variable.value = text;
            return;
        }
    }
    _variables.push_back({name, text});
}

// ---------------------------------------------------------------------------------------------
// Value parsers

bool Properties::parseVec2(const char* str, Vec2* out) {
    float v[2] = {0, 0};
    // All parsers here work alike: the numbers go into a local array, and out is written from it
    // only if the whole text parsed. Otherwise out gets its default value. A null out just tests
    // the text.
    const bool parsed = parseFloats(str, v, 2);
    if (out) *out = parsed ? Vec2(v[0], v[1]) : Vec2();
    return parsed;
}

bool Properties::parseVec3(const char* str, Vec3* out) {
    float v[3] = {0, 0, 0};
    const bool parsed = parseFloats(str, v, 3);
    if (out) *out = parsed ? Vec3(v[0], v[1], v[2]) : Vec3();
    return parsed;
}

bool Properties::parseVec4(const char* str, Vec4* out) {
    float v[4] = {0, 0, 0, 0};
    const bool parsed = parseFloats(str, v, 4);
    if (out) *out = parsed ? Vec4(v[0], v[1], v[2], v[3]) : Vec4();
    return parsed;
}

bool Properties::parseAxisAngle(const char* str, Quaternion* out) {
    float v[4] = {0, 0, 0, 0};
    const bool parsed = parseFloats(str, v, 4);
    if (out) {
        // The text holds the axis and then the angle in degrees: "0,1,0,90" turns about y by 90 *
        // pi / 180, about 1.571 radians. On failure out becomes the identity, which is no
        // rotation.
        if (parsed) *out = Quaternion(Vec3(v[0], v[1], v[2]), v[3] * float(M_PI) / 180.0f);
        else out->setIdentity();
    }
    return parsed;
}

bool Properties::parseColor(const char* str, Vec3* out) {
    float v[3] = {0, 0, 0};
    // Text starting with '#' that fails as a hex colour fails as floats too, so components left
    // from a half-read hex colour are not used. Plain floats are taken as written, without scaling
    // from 0..255.
    const bool parsed = parseHexColor(str, v, 3) || parseFloats(str, v, 3);
    if (out) *out = parsed ? Vec3(v[0], v[1], v[2]) : Vec3();
    return parsed;
}

bool Properties::parseColor(const char* str, Vec4* out) {
    float v[4] = {0, 0, 0, 0};
    // Alpha must be given in both forms: "#ff000080" gives 1, 0, 0 and 128 / 255, about 0.502,
    // while "#ff0000" is refused here.
    const bool parsed = parseHexColor(str, v, 4) || parseFloats(str, v, 4);
    if (out) *out = parsed ? Vec4(v[0], v[1], v[2], v[3]) : Vec4();
    return parsed;
}

} // namespace tavik2d
