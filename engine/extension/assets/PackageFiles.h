// Storing what the assets managers fetch: a package unpacked into the storage folder whole or not
// at all, and files kept inside that folder.
#pragma once

#include <string>
#include <vector>

namespace tavik2d {
namespace extension {

// Writes the bytes to the file (its folders made), replacing it; false when it cannot.
bool writeFile(const std::string& path, const std::vector<char>& data);

// The asset's path inside the storage folder (which ends in '/'), or "" for a path that is
// absolute or climbs out.
std::string pathInside(const std::string& storage, const std::string& relative);

// What unpacking a package came to: whether every file could be written, the library's error
// code (UNZ_OK when every entry was read whole), and the entries left out. Either failure leaves
// the storage folder as it was.
struct Unpacked {
    bool written = false;
    int error = 0;
    std::vector<std::string> notes;  // for the log, on the main thread
};

// Stores the package under `fileName` in `storage` (which ends in '/') and unpacks every entry
// there, whole or not at all: the package and its entries are first written into a staging
// folder inside the storage folder, and only once every entry was read whole and written are
// they moved into place (the files they replace moved aside, and back should a move fail). Runs
// on a worker: it only touches its own arguments.
Unpacked storeAndUnpack(const std::vector<char>& package, const std::string& fileName, const std::string& storage);

// Removes the staging folders that unpacks left in the storage folder, when none is under way in
// this process or another (a player closed in the middle of one); says so in the notes.
void removeLeftStaging(const std::string& storage, std::vector<std::string>& notes);

} // namespace extension
} // namespace tavik2d
