// What a skeleton file and its atlas hold, read once and shared by the nodes made from them:
// bones, slots, skins of attachments, events, animations made of keyed timelines, and the atlas
// pages and regions the attachments are cut from. Nothing here changes after it is read.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavik2d {
class Texture2D;
}

namespace spine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
};

// ---------------------------------------------------------------------------------------------
// Atlas

struct AtlasPage {
    std::string name;    // the image file, relative to the atlas
    int width = 0;       // as the atlas says (0: the image's own size)
    int height = 0;
    unsigned int minFilter = 0, magFilter = 0;  // GL filters; 0 leaves the texture's own
    bool mipmaps = false;
    bool repeatX = false, repeatY = false;
    bool premultipliedAlpha = false;
    tavik2d::Texture2D* texture = nullptr;  // retained by the atlas; null: the image did not load
};

struct AtlasRegion {
    std::string name;
    int page = 0;
    int x = 0, y = 0;              // top-left pixel in the page, y down
    int width = 0, height = 0;     // packed size, in the image's own orientation
    int originalWidth = 0, originalHeight = 0;
    float offsetX = 0, offsetY = 0;  // trimmed from the left and the bottom
    int index = -1;
    int degrees = 0;               // 0, 90, 180 or 270: stored turned counter-clockwise
    // Page texture coordinates of the image's corners bottom-left, top-left, top-right,
    // bottom-right (u, v pairs; v grows downward); set once the page's size is known.
    float uvs[8] = {};
    bool hasUVs = false;
};

class Atlas {
public:
    // Reads the text of an atlas file; pages are not loaded. A line it cannot use is logged and
    // skipped; `source` names the file in the log.
    static std::shared_ptr<Atlas> read(const std::string& text, const std::string& source);
    // Reads the file and loads the page images beside it: a page whose image is missing is
    // logged and its regions are not drawn. Null (logged) when the file cannot be read.
    static std::shared_ptr<Atlas> load(const std::string& file);
    Atlas() = default;
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;
    ~Atlas();

    const AtlasRegion* findRegion(const std::string& name) const;
    const std::vector<AtlasPage>& getPages() const { return _pages; }
    const std::vector<AtlasRegion>& getRegions() const { return _regions; }
    // Gives each region its texture coordinates from its page's size (the atlas's, else the
    // image's); a region of a page of unknown size gets none.
    void computeUVs();

private:
    std::vector<AtlasPage> _pages;
    std::vector<AtlasRegion> _regions;
    std::unordered_map<std::string, size_t> _regionByName;  // the first region of each name
};

// ---------------------------------------------------------------------------------------------
// Skeleton data

enum class TransformMode { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };
enum class BlendMode { Normal, Additive, Multiply, Screen };

struct BoneData {
    std::string name;
    int parent = -1;  // the index of a bone before this one; -1 for a root
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    TransformMode transform = TransformMode::Normal;
};

struct SlotData {
    std::string name;
    int bone = 0;
    Color color;
    std::string attachment;  // the key of the setup attachment; empty: none
    BlendMode blend = BlendMode::Normal;
};

enum class AttachmentType { Region, Mesh, BoundingBox };

struct Attachment {
    AttachmentType type = AttachmentType::Region;
    std::string name;
    std::string path;  // the atlas region's name
    Color color;
    const AtlasRegion* region = nullptr;  // null: nothing to draw (bounding boxes; missing regions)
    // Region: placement on the bone and the image's original size.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    // Mesh and bounding box. Unweighted: `vertices` holds x, y per vertex in the bone's space.
    // Weighted: `bones` holds per vertex its count of bones then their indexes, and `vertices`
    // x, y, weight per bone.
    int vertexCount = 0;
    std::vector<int> bones;
    std::vector<float> vertices;
    // Mesh: u, v per vertex within the region (0..1, v down), and index triples.
    std::vector<float> regionUVs;
    std::vector<unsigned short> triangles;
    int hullLength = 0;
};

struct Skin {
    std::string name;
    std::map<std::pair<int, std::string>, Attachment> attachments;  // (slot index, key)
    const Attachment* find(int slot, const std::string& key) const;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// A key event of an animation, as a listener receives it.
struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    const char* stringValue = nullptr;
};

// How a value goes from one key to the next: straight, held until the next key, or along a
// bezier from (0, 0) to (1, 1) through (cx1, cy1) and (cx2, cy2), x the fraction of the time
// between the keys and y the fraction of the change.
struct Curve {
    enum Kind : unsigned char { Linear, Stepped, Bezier };
    Kind kind = Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    // The fraction of the change at the fraction p of the time.
    float at(float p) const;
};

// One number of a bone or a slot over time (a translation is two timelines, x and y; a colour
// four).
struct ValueTimeline {
    enum Property { Rotate, TranslateX, TranslateY, ScaleX, ScaleY, ShearX, ShearY, ColorR, ColorG, ColorB, ColorA };
    Property property = Rotate;
    int target = 0;          // bone index, or slot index for the colour channels
    bool wrapKeys = false;   // a turn between two keys takes the short way round
    std::vector<float> times, values;
    std::vector<Curve> curves;  // for the way from each key to the next
    // False before the first key; else the value at time t.
    bool valueAt(float t, float* value) const;
};

struct AttachmentTimeline {
    int slot = 0;
    std::vector<float> times;
    std::vector<std::string> names;  // empty: no attachment
};

struct DrawOrderTimeline {
    std::vector<float> times;
    std::vector<std::vector<int>> orders;  // slot indexes in drawing order; empty: the setup order
};

struct EventKey {
    float time = 0;
    const EventData* data = nullptr;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct Animation {
    std::string name;
    float duration = 0;  // the time of its last key
    std::vector<ValueTimeline> values;
    std::vector<AttachmentTimeline> attachments;
    DrawOrderTimeline drawOrder;
    std::vector<EventKey> events;  // by time
};

struct SkeletonData {
    std::string version;  // the exporter's version, "3.7.94"
    float x = 0, y = 0, width = 0, height = 0;
    std::vector<BoneData> bones;  // parents before their children
    std::vector<SlotData> slots;  // in setup drawing order
    std::vector<Skin> skins;
    std::vector<EventData> events;
    std::vector<Animation> animations;
    std::shared_ptr<const Atlas> atlas;

    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    const Skin* findSkin(const std::string& name) const;
    const Animation* findAnimation(const std::string& name) const;
    const EventData* findEvent(const std::string& name) const;
};

// Reads the JSON text of a skeleton file with the attachments' regions from the atlas (which may
// be null: then nothing is drawn). Null when the text is no JSON object (logged). Faults within
// the file are logged and the rest is read: a bone whose parent is unknown or part of a loop is
// left out with its children, as are slots on bones left out and entries naming things the file
// does not have; a number that is not finite reads as absent. `source` names the file in the log.
std::shared_ptr<SkeletonData> readSkeletonData(const std::string& text, std::shared_ptr<const Atlas> atlas,
                                               const std::string& source);

} // namespace spine
