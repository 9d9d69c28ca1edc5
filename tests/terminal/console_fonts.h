// The characters of the Linux console's fonts as Debian ships them
// (/usr/share/consolefonts), read from the fonts themselves with kbd's
// psfgettable.
#pragma once

#include <cstdio>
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
    std::string folder = std::filesystem::temp_directory_path() / "kolikkari-console-fonts";
    std::filesystem::create_directories(folder);
    std::string psf = folder + "/" + font + ".psf", table = folder + "/" + font + ".txt";
    std::string command = "zcat '" + file + "' > '" + psf + "' && psfgettable '" + psf + "' '" +
                          table + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return characters;
    FILE* in = std::fopen(table.c_str(), "r");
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
