// Property files: nested namespaces of named values, as material files are written.
#pragma once

#include "engine/base/Mat4.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vec.h"

#include <string>
#include <vector>

namespace tavik2d {

// A namespace of a property file and everything nested in it. The text form:
//
//     material box                  // a namespace: its name, then an optional id
//     {
//         $base = 0.5               // a variable of this namespace and the ones inside it
//         technique normal {
//             pass {
//                 shader { vertexShader = box.vert  color = 1, 0, 0, 1 }
//                 renderState { blend = true }
//             }
//         }
//         technique bright : normal { }   // ": id" copies what it lacks from that namespace
//     }
//
// A property is "name = value" or "name value" on one line; a value in double quotes loses the
// quotes; a value "${name}" stands for that variable. "//" after a blank and /* */ start
// comments. A namespace is a line without "=" that is followed by "{" (on the same line or the
// next); "}" closes it.
//
// Getters that take a name use the property of that name; with a null name they use the
// property that getNextProperty() last returned. Getters never fail loudly: a missing or
// malformed value gives the default (false, 0, null) and the out-parameter forms return false.
// Out-parameters may be null, in which case only the result is given.
class Properties {
public:
    enum class Type { NONE, STRING, NUMBER, VECTOR2, VECTOR3, VECTOR4, MATRIX };

    // Reads "file" or "file#id/id..." (the namespace reached by ids or names from the top of the
    // file). Without a namespace path, a file holding one top-level namespace and no property
    // gives that namespace. The caller deletes the result; null when the file cannot be read or
    // the path does not exist (logged).
    static Properties* createNonRefCounted(const std::string& url);
    // The same from text; path is where relative file properties are looked up (getPath).
    static Properties* createFromString(const std::string& text, const std::string& path = "");

    Properties();
    ~Properties();
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    // Iterates the properties of this namespace in file order: the next name, null after the
    // last. Iterates the namespaces directly inside this one likewise.
    const char* getNextProperty();
    Properties* getNextNamespace();
    // Starts both iterations over.
    void rewind();

    // The namespace with that id (or name, when searchNames) among those inside this one, and
    // with recurse also deeper (depth first); null when none.
    Properties* getNamespace(const char* id, bool searchNames = false, bool recurse = true) const;
    // This namespace's name ("material", "technique", ...) and id ("" when it has none).
    const char* getNamespace() const { return _namespace.c_str(); }
    const char* getId() const { return _id.c_str(); }
    // The namespace this one is nested in, which owns it; null for the top of a tree.
    Properties* getParent() const { return _parent; }

    bool exists(const char* name) const;
    Type getType(const char* name = nullptr) const;
    // The value's text, variables resolved; defaultValue when there is no such property.
    const char* getString(const char* name = nullptr, const char* defaultValue = nullptr) const;
    // Changes an existing property, or adds it when a name is given; with a null name changes
    // the current property (false when there is none).
    bool setString(const char* name, const char* value);
    // True only for the text "true".
    bool getBool(const char* name = nullptr, bool defaultValue = false) const;
    int getInt(const char* name = nullptr) const;
    float getFloat(const char* name = nullptr) const;
    long getLong(const char* name = nullptr) const;
    // 16 comma-separated numbers in memory (column) order.
    bool getMat4(const char* name, Mat4* out) const;
    bool getVec2(const char* name, Vec2* out) const;
    bool getVec3(const char* name, Vec3* out) const;
    bool getVec4(const char* name, Vec4* out) const;
    // "x, y, z, degrees": the rotation about that axis.
    bool getQuaternionFromAxisAngle(const char* name, Quaternion* out) const;
    // "#rrggbb" (Vec3) or "#rrggbbaa" (Vec4) as 0..1 components, or comma-separated numbers.
    bool getColor(const char* name, Vec3* out) const;
    bool getColor(const char* name, Vec4* out) const;
    // The full path of the file the value names: found through the file utilities' search
    // paths, or next to the property file (or in one of the folders above it). False when no
    // such file exists.
    bool getPath(const char* name, std::string* path) const;

    // Variables are looked up here, then in the enclosing namespaces.
    const char* getVariable(const char* name, const char* defaultValue = nullptr) const;
    void setVariable(const char* name, const char* value);

    static bool parseVec2(const char* str, Vec2* out);
    static bool parseVec3(const char* str, Vec3* out);
    static bool parseVec4(const char* str, Vec4* out);
    static bool parseAxisAngle(const char* str, Quaternion* out);
    static bool parseColor(const char* str, Vec3* out);
    static bool parseColor(const char* str, Vec4* out);

private:
    struct Property {
        std::string name;
        std::string value;
    };

    class Parser;

    const Property* findProperty(const char* name) const;
    // The stored value with a "${name}" reference resolved.
    const char* resolved(const std::string& value) const;
    void inheritFrom(const Properties& parent, int depth);
    void resolveInheritance(Properties& root, int depth);
    Properties* deepCopy(Properties* parent) const;
    // The namespaces inside this one, at every depth.
    size_t countNamespaces() const;

    std::string _namespace;
    std::string _id;
    std::string _parentID;
    std::string _path;  // the file it was read from
    std::vector<Property> _properties;
    std::vector<Property> _variables;
    std::vector<Properties*> _namespaces;  // owned
    Properties* _parent = nullptr;
    size_t _nextProperty = 0;   // the index getNextProperty returns next
    size_t _nextNamespace = 0;
    size_t _current = 0;        // one more than the index of the current property; 0: none
};

} // namespace tavik2d
