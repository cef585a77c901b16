// Translations of the shell's English menu and dialog texts, read from the JSON file "lang".
#pragma once

#include <rapidjson/document.h>

#include <string>

class LanguageTable {
public:
    // Created on first use, when it loads "lang" from the file search.
    static LanguageTable* getInstance();

    // A table loaded at once from the given file (the singleton uses "lang").
    explicit LanguageTable(const std::string& fileName);
    LanguageTable(const LanguageTable&) = delete;
    LanguageTable& operator=(const LanguageTable&) = delete;

    // The translation of the text for the language, or the text itself when there is none.
    std::string getText(const std::string& language, const std::string& text) const;

    // Takes the table from the JSON text of a "lang" file; an empty text leaves it as it is.
    void parse(const std::string& content);

private:
    void load();

    bool loaded = false;
    std::string fileName;
    rapidjson::Document document;
};
