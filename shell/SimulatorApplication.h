// The Qt application object of the simulator, made the way its GL window needs it.
#pragma once

#include <QApplication>

#include <memory>
#include <string>

// Sets up before the object exists what Qt reads only then -- its own DPI scaling off (the
// shell scales the frame itself), GLX for the GL context (GLEW needs it), the default surface
// format (compatibility profile 2.1 with the window's context attributes), and with no session
// bus to be found an address that ends Qt's bus probes at once (until
// restoreSessionBusAddress()) -- and makes it. Qt gets no command-line arguments: none of the
// player's arguments can become a Qt option.
std::unique_ptr<QApplication> createSimulatorApplication();

// Takes the stand-in bus address createSimulatorApplication() set out of the environment again,
// so that processes the player starts get the environment it was started with; call once the
// window is shown (Qt has asked for the bus by then).
void restoreSessionBusAddress();

// Whether the platform can give the window an OpenGL context (it cannot under Qt's offscreen
// platform or with QT_XCB_GL_INTEGRATION=none); ask after the application object exists. The
// context made to answer is kept for the window (GLViewImpl::prepareContext).
bool openGLAvailable();

// Whether the window's display can be reached; without one Qt would abort the process. False
// with the reason in `why` ("cannot open display ..."). Ask before the application object exists.
// The connection that answers stays open until closeDisplayCheck(): an X server left without
// clients resets itself (Xvfb does unless told not to), and a reset between this check and Qt's
// own connection held that connection up for as long as the reset took (half a second and more).
bool displayAvailable(std::string* why);

// Closes the connection displayAvailable() kept; call it once the application object exists.
void closeDisplayCheck();

// Asks the X server to send a key held down as one press, its repeats as presses alone and one
// release at the end; by default each repeat comes as a release and a press, which Qt tells from
// a real release and a real press only when both have arrived together. False when the server
// cannot (the repeats then come as Qt reads them).
typedef struct _XDisplay Display;
bool sendHeldKeysAsOnePress(Display* display);
