// The characters of the Linux console's fonts as Debian ships them
// (/usr/share/consolefonts), read from the fonts themselves with kbd's
// psfgettable.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

// The Unicode characters font (a name such as "Lat15-Fixed16") has; empty
// when the font or psfgettable is missing.
inline std::set<char32_t> console_font_characters(const std::string& font) {
    std::set<char32_t> characters;
    std::string file = "/usr/share/consolefonts/" + font + ".psf.gz";
    if (!std::filesystem::exists(file)) return characters;
    // A folder of this call's own: the tests beside this one read the same
    // fonts at the same time, and another user's folder may be in the way.
    std::string pattern = std::filesystem::temp_directory_path() / "kolikkari-fonts-XXXXXX";
    if (!mkdtemp(pattern.data())) return characters;
    std::string folder = pattern;
    std::string psf = folder + "/" + font + ".psf", table = folder + "/" + font + ".txt";
    std::string command = "zcat '" + file + "' > '" + psf + "' && psfgettable '" + psf + "' '" +
                          table + "' >/dev/null 2>&1";
    FILE* in = std::system(command.c_str()) == 0 ? std::fopen(table.c_str(), "r") : nullptr;
    std::filesystem::remove_all(folder);
    if (!in) return characters;
    char line[1024];
    static const std::regex code("U\\+([0-9a-fA-F]{4,6})");
    while (std::fgets(line, sizeof line, in)) {
        std::string s = line;
        for (std::sregex_iterator i(s.begin(), s.end(), code), end; i != end; ++i)
            characters.insert(static_cast<char32_t>(std::stoul((*i)[1].str(), nullptr, 16)));
    }
    std::fclose(in);
    return characters;
}

// The fonts console-setup picks for the common locales (Lat15 for the
// western European ones, Uni2 its wider kin), in the faces it offers.
inline const char* const console_default_fonts[] = {
    "Lat15-Fixed16", "Lat15-Fixed14", "Lat15-Terminus16", "Lat15-VGA16",
    "Lat15-VGA8",    "Uni2-Fixed16",  "Uni2-Terminus16",  "Uni2-VGA16"};
