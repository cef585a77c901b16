// Reading armature files (the JSON form) into armature, animation and texture data records.
//
// An armature file is one JSON object; every member is optional, and a member of the wrong kind
// reads as absent:
//   "version"           number: the armatures' data version.
//   "frame_rate"        number: frames a second of the movements at speed scale 1 (default 60).
//   "armature_data"     array of armatures: "name", "bone_data" (array of bones).
//     bone:             "name", "parent" (the parent bone's name; none or "" for a top bone),
//                       "x", "y", "cX", "cY" (scales, default 1), "kX", "kY" (skews: the turn of
//                       the bone's x and y axes, clockwise in degrees; equal skews are a rotation),
//                       "z" (drawing order among its siblings), "color" ({"r", "g", "b", "a"},
//                       0 to 255), "display_data" (array of displays). The place is the bone's
//                       rest place relative to its parent bone.
//     display:          "displayType" (0 a picture: a sprite frame of that name, else an image
//                       file; 1 an armature of that name; 2 a particle system, which shows
//                       nothing), "name", and for a picture "skin" ({"x", "y", "cX", "cY", "kX",
//                       "kY"}: its place on the bone).
//   "animation_data"    array of animations (an armature plays the animation of its own name):
//                       "name", "mov_data" (array of movements).
//     movement:         "name", "dr" (frames it lasts), "lp" (loops; default true), "to"
//                       (frames over which the bones go from where they are to the movement),
//                       "drTW" (frames of tweening, kept in the record), "twE" (easing of the
//                       whole movement), "sc" (speed multiple, default 1), "mov_bone_data" (array
//                       of the bones' frame lists).
//     bone frame list:  "name" (the bone's), "dl" (frames by which its frames start late),
//                       "frame_data" (array of frames in the order they play).
//     frame:            "fi" (the frame it starts at; it lasts until the next frame's, the last
//                       one until the movement ends), "dI" (the display it shows, -1 none),
//                       "x", "y", "cX", "cY", "kX", "kY", "z" (added to the rest place; the scales
//                       multiply), "twE" (easing towards the next frame: -1 holds the values, 0
//                       linear, 1-3 sine in/out/in-out, 4-6 quadratic, 7-9 cubic), "tweenFrame"
//                       (false holds the values; default true), "twR" (whole turns added on the
//                       way to the next frame), "color" (as for bones), "evt" (a frame event sent
//                       when it is reached), "mov" (a movement its bone's child armature plays),
//                       "sd" (a sound name, kept in the record).
//   "texture_data"      array of pictures: "name" (the display name without its extension),
//                       "width", "height", "pX", "pY" (the pivot, 0 to 1, default 0.5),
//                       "contour_data" (array of {"vertex": [{"x", "y"}, ...]}).
//   "config_file_path"  array of sprite-sheet property lists, relative to the armature file;
//   "config_png_path"   array of their images in the same order (a missing one: the image the
//                       sheet names).
#pragma once

#include "engine/base/Vector.h"

#include <string>
#include <utility>
#include <vector>

namespace tavikstudio {

class AnimationData;
class ArmatureData;
class TextureData;

struct ArmatureFileContent {
    tavik2d::Vector<ArmatureData*> armatures;
    tavik2d::Vector<AnimationData*> animations;
    tavik2d::Vector<TextureData*> textures;
    // Sprite sheets and their images (empty: the sheet's own), as paths the file system finds.
    std::vector<std::pair<std::string, std::string>> spriteSheets;
};

// Whether the name is one of a JSON armature file (".ExportJson" or ".json", in any case).
bool isJsonArmatureFileName(const std::string& path);

// Reads the text of the armature file at `path` (which the log names and sheet paths are relative
// to). Whatever the text says that cannot be sound is logged and left out; false (logged) when the
// text is not an armature file at all.
bool readArmatureFile(const std::string& path, const std::string& text, ArmatureFileContent* content);

} // namespace tavikstudio
