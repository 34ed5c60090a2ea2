#pragma once
// Small text rules shared by the dialogs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// `text` without the blanks and control characters at either end.
std::string Trim(const std::string& text);

// The value of a decimal integer (an optional sign, then digits only) that fits 32 bits;
// nullopt for anything else.
std::optional<std::int32_t> ParseDecimal(const std::string& text);

// The close key as the one-character text of its edit; empty for no key. Bytes above 127
// become the characters U+0080 to U+00FF.
std::string KeyText(std::int32_t closeKey);
// The close key of an edit's text: its first character, where U+0080 to U+00FF give their
// byte and any other character its first byte; 0 for an empty text.
std::int32_t KeyFromText(const std::string& text);

// The effect indices an effect list names, in its order: every piece that a ";" ends, read as
// a decimal number. Pieces that name no effect (not a number, outside 0..160) are left out,
// and so is the text after the last ";".
std::vector<int> CheckedEffects(const std::string& effectList);

// The address to hand to the desktop's opener for a publisher's web address from the project:
// http and https addresses as they are, an address without a scheme ("www.example.org") as
// http. Anything else (a local path, a file: or other scheme, an option-like text, blanks or
// control characters inside) gives nullopt: the opener would run or open it as a local thing.
std::optional<std::string> WebAddress(const std::string& address);

// Hands a web address to the desktop's opener; an empty or refused one is not opened.
void OpenAddress(const std::string& address);
