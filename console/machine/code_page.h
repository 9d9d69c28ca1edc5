// Code page 437 and Unicode: for echoing text-mode output to the host, for
// reading the screen back as UTF-8, and for keys typed on a host keyboard.
#pragma once

#include <cstdint>
#include <string>

// The Unicode character that code page 437 byte b shows.
char32_t cp437_to_unicode(uint8_t b);
// The byte that shows character c, or -1 when code page 437 has none.
int unicode_to_cp437(char32_t c);

void append_utf8(std::string& out, char32_t c);
std::string cp437_to_utf8(const std::string& bytes);
// Decodes one UTF-8 character at s[*at], moving *at past it; -1 for a bad sequence.
long next_utf8(const std::string& s, size_t* at);
