// The language table: language name -> { English text -> translation }.
#include "lib/LanguageTable.h"

#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "lib/FileAccess.h"

// Serves translations from a JSON document that is filled when the table is constructed and
// queried by language, then by text. load finds and reads the file and hands its content to parse.
// getText returns its input wherever a lookup step fails, so a missing file leaves the English
// texts in use.
LanguageTable* LanguageTable::getInstance() {
    static LanguageTable* instance = new LanguageTable("lang");
    return instance;
}

LanguageTable::LanguageTable(const std::string& name) : fileName(name) { load(); }

void LanguageTable::load() {
    if (loaded) return;
    loaded = true; // a failed load is not retried

    std::string path = fileaccess::fullPathForFilename(fileName);
    if (!fileaccess::isFileExist(path)) {
        tavik2d::log("[WARNING]:not find %s", fileName.c_str());
        return;
    }
    parse(fileaccess::getStringFromFile(path));
}

void LanguageTable::parse(const std::string& content) {
    if (content.empty()) return;
    tavik2d::parseJson(document, content);
    if (document.HasParseError())
        tavik2d::log("[WARNING]:read json file %s failed because of %d", fileName.c_str(),
                     static_cast<int>(document.GetParseError()));
}

std::string LanguageTable::getText(const std::string& language, const std::string& text) const {
    // The document is Null until something is parsed, and FindMember may only be called on an
    // object.
    if (!document.IsObject()) return text;
    auto table = document.FindMember(language.c_str());
    if (table == document.MemberEnd() || !table->value.IsObject()) return text;
    auto translation = table->value.FindMember(text.c_str());
    if (translation == table->value.MemberEnd() || !translation->value.IsString()) return text;
    return std::string(translation->value.GetString(), translation->value.GetStringLength());
}
