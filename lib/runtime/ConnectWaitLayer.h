// The waiting screen shown while the runtime waits for an IDE: background, pulsing play button,
// address and versions, and a status line naming the file being pushed (or, when a port does not
// listen, why; the address line then says that nothing listens).
#pragma once

#include "engine/2d/Layer.h"

#include <string>

namespace tavik2d {
class Image;
class Label;
class Sprite;
}

class ConnectWaitLayer : public tavik2d::Layer {
public:
    // Builds the whole screen (and sets the design resolution for it); the caller autoreleases it.
    ConnectWaitLayer();
    ~ConnectWaitLayer() override;

    // Shows the name of the file the file server is writing, when there is one, shortened to
    // the room the status line has.
    void update(float dt) override;

    tavik2d::Label* getIPLabel() const { return ipLabel; }
    tavik2d::Label* getVersionLabel() const { return versionLabel; }
    tavik2d::Label* getStatusLabel() const { return statusLabel; }
    tavik2d::Sprite* getPlayButton() const { return playButton; }

private:
    void addPlayListener();
    // The width the status line may take from where it starts.
    float statusRoom() const;
    void showStatus(const std::string& text);

    // The pictures the screen's sprites show, drawn by the program and owned by the layer.
    tavik2d::Image* backgroundImage = nullptr;
    tavik2d::Image* playImage = nullptr;
    tavik2d::Image* shineImage = nullptr;
    // Children of the layer, held by it.
    tavik2d::Sprite* playButton = nullptr;
    tavik2d::Label* ipLabel = nullptr;
    tavik2d::Label* versionLabel = nullptr;
    tavik2d::Label* statusLabel = nullptr;
    std::string statusFile;  // the file name the status line shows (perhaps shortened)
};

// The text as one line of valid UTF-8: every control character (line feeds among them) and every
// byte that begins no UTF-8 character becomes U+FFFD.
std::string oneLineText(const std::string& text);
// "IP: " followed by the machine's address, "0.0.0.0" when it has none.
std::string waitScreenIPText(const std::string& address);
// The runtime and engine versions on two lines.
std::string waitScreenVersionText();
