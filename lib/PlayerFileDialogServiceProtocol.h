// The file dialog service: open one or several files, save a file, choose a folder.
#pragma once

#include "lib/PlayerProtocol.h"

#include <string>
#include <vector>

namespace player {

class PlayerFileDialogServiceProtocol : public PlayerServiceProtocol {
public:
    ~PlayerFileDialogServiceProtocol() override = default;

    // Every operation returns an empty result when the user cancels or the dialog fails. An empty
    // directory opens the dialog at the current directory. The filter is written as groups
    // separated by ";", each a description, "|" and patterns separated by ","
    // ("Images|*.png,*.jpg;Texts|*.txt"); a group without "|" is its own description.
    virtual std::string chooseFile(const std::string& title, const std::string& directory,
                                   const std::string& filter) = 0;
    virtual std::vector<std::string> chooseFiles(const std::string& title,
                                                 const std::string& directory,
                                                 const std::string& filter) = 0;
    // path is the initial file name (and folder) offered.
    virtual std::string saveFile(const std::string& title, const std::string& path) = 0;
    virtual std::string chooseFolder(const std::string& title, const std::string& directory) = 0;
};

// One entry of a dialog's filter list.
struct FileDialogFilter {
    std::string description;
    // Patterns separated by ";".
    std::string patterns;

    // The text the list shows: the description followed by " (", the patterns and ")".
    std::string label() const { return description + " (" + patterns + ")"; }
    bool operator==(const FileDialogFilter& other) const {
        return description == other.description && patterns == other.patterns;
    }
};

// Turns the compact filter text into the dialog's list. An empty text gives "All Files (*.*)";
// every ";" ends a group, so a trailing ";" adds one empty group; in each group the description
// keeps its commas while the patterns have them turned into ";".
std::vector<FileDialogFilter> parseFileDialogFilter(const std::string& filter);

} // namespace player
