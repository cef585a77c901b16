// The references scripts take with tv.Ref:retain and give back with tv.Ref:release.
#pragma once

namespace tavik2d {

class Ref;

// Retains the object for a script and counts the reference as the script's own.
void retainForScript(Ref* object);

// Counts a reference the object already carries as the script's own: one a binding hands over
// to the script (an array that lets go of an element without releasing it).
void adoptForScript(Ref* object);

// Releases one reference for a script when the script can account for it: one it took with
// retainForScript, or one of the autorelease pool entries that alone hold the object (a script
// may let go of what it just made, which then ends). Any other release would take away a
// reference that a parent, an action, the dispatcher or the director counts on, and free the
// object under it: it is refused with a log line naming the object's Lua class, and the object
// stays as it is. Returns whether the release was made.
bool releaseForScript(Ref* object);

// Forgets the references counted for an object that ends.
void forgetScriptRetains(Ref* object);

} // namespace tavik2d
