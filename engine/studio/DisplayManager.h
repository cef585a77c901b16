// What a bone shows: its list of displays and the one on screen.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Vector.h"
#include "engine/studio/OwnerLink.h"

#include <string>

namespace tavikstudio {

class Bone;
class DisplayData;

// One entry of a display list: the node that shows it and the record it came from.
class DecorativeDisplay : public tavik2d::Ref {
public:
    static DecorativeDisplay* create(tavik2d::Node* display, DisplayData* displayData);
    ~DecorativeDisplay() override;

    tavik2d::Node* getDisplay() const { return _display; }
    DisplayData* getDisplayData() const { return _displayData; }

private:
    tavik2d::Node* _display = nullptr;     // retained
    DisplayData* _displayData = nullptr;   // retained
};

class DisplayManager : public tavik2d::Ref {
public:
    static DisplayManager* create(Bone* bone);
    DisplayManager() = default;
    ~DisplayManager() override;

    virtual bool init(Bone* bone);

    // Puts the display at the index, or appends it when the index lies outside the list. A
    // record gets a node of its kind (a sprite display a skin named after it); a node gets a
    // record of its kind. A null record or node adds nothing.
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(tavik2d::Node* display, int index);
    void removeDisplay(int index);
    // -1 shows nothing; other indices outside the list change nothing. A forced change holds:
    // the frames of movements no longer change the display until a change without force.
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);

    const tavik2d::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decoDisplayList; }
    tavik2d::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    // The kind of the display on screen; CS_DISPLAY_MAX when none is.
    int getDisplayRenderNodeType() const;
    int getCurrentDisplayIndex() const { return _displayIndex; }

    void setForceChangeDisplay(bool force) { _forceChangeDisplay = force; }
    bool isForceChangeDisplay() const { return _forceChangeDisplay; }
    void setVisible(bool visible);
    bool isVisible() const { return _visible; }

    // The geometry of the display on screen (zero without one).
    tavik2d::Size getContentSize() const;
    tavik2d::Rect getBoundingBox() const;
    tavik2d::Vec2 getAnchorPoint() const;
    tavik2d::Vec2 getAnchorPointInPoints() const;
    bool containPoint(const tavik2d::Vec2& point) const;
    bool containPoint(float x, float y) const;

protected:
    void insertDisplay(DecorativeDisplay* display, int index);
    void setDisplayRenderNode(tavik2d::Node* node);

    Bone* bone() const { return _bone.get(); }

    OwnerLink<Bone> _bone;                          // the owner
    tavik2d::Vector<DecorativeDisplay*> _decoDisplayList;
    tavik2d::Node* _displayRenderNode = nullptr;    // retained
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
};

} // namespace tavikstudio
