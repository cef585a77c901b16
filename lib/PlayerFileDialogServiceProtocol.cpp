// The compact filter syntax of the file dialogs.
#include "lib/PlayerFileDialogServiceProtocol.h"

#include <algorithm>

namespace player {

namespace {

// Every separator ends a piece, so "a;" gives "a" and "".
std::vector<std::string> split(const std::string& text, char separator) {
    // The result has at least one piece, even for an empty text, so callers may read pieces[0]
    // unchecked.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

// For "Images|*.png,*.jpg;*.lua" the list is "Images" with "*.png;*.jpg", then "*.lua" with
// "*.lua".
std::vector<FileDialogFilter> parseFileDialogFilter(const std::string& filter) {
    if (filter.empty()) return {{"All Files", "*.*"}};

    std::vector<FileDialogFilter> result;
    for (const std::string& group : split(filter, ';')) {
        std::vector<std::string> pieces = split(group, '|');
        const std::string& description = pieces[0];
        std::string patterns = pieces.size() >= 2 ? pieces[1] : pieces[0];
        // This must follow the split at ';', or each pattern after a comma would become a group of
        // its own.
        std::replace(patterns.begin(), patterns.end(), ',', ';');
        result.push_back({description, patterns});
    }
    return result;
}

} // namespace player
