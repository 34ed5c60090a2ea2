/*
 * Text rules for the dialogs: trimming, strict 32-bit decimal parsing, the round trip between a
 * stored close-key byte and its edit's text, reading a ';'-terminated effect list, and vetting a
 * project's web address. OpenAddress hands a vetted address to the platform's URL opener and logs
 * refusals and failures through ZLOG.
 */
#include "dialogs/DialogText.h"

#include <cctype>
#include <limits>

#include "app/FileLog.h"
#include "platform/Services.h"
#include "transitions/EffectCatalogue.h"

// Every byte up to and including the space counts as blank, so tabs and newlines are cut too;
// bytes above 127 stay.
std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

std::optional<std::int32_t> ParseDecimal(const std::string& text) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) at = 1;
  if (at == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
    // The magnitude may reach 2^31 only so that "-2147483648" parses; the loop stops past that, so
    // long digit runs cannot overflow, and a positive 2^31 fails the check below.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The edits hold UTF-8; a stored key byte above 127 is shown as the character of that number,
// so that opening and confirming the dialog gives the same byte back.
std::string KeyText(std::int32_t closeKey) {
  const auto key = static_cast<unsigned char>(closeKey & 0xFF);
  if (key == 0) return {};
  if (key < 0x80) return std::string(1, static_cast<char>(key));
  return {static_cast<char>(0xC0 | (key >> 6)), static_cast<char>(0x80 | (key & 0x3F))};
}

std::int32_t KeyFromText(const std::string& text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  // Only the lead bytes 0xC2 and 0xC3 undo KeyText: 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9.
  if ((lead == 0xC2 || lead == 0xC3) && text.size() > 1) {
    return ((lead & 0x1F) << 6) | (static_cast<unsigned char>(text[1]) & 0x3F);
  }
  return lead;
}

std::vector<int> CheckedEffects(const std::string& effectList) {
  std::vector<int> indices;
  std::size_t start = 0;
  // A trailing piece without ';' is never read; empty or non-numeric pieces fail ParseDecimal and
  // are dropped.
  for (std::size_t end = effectList.find(';'); end != std::string::npos; end = effectList.find(';', start)) {
    const std::optional<std::int32_t> index = ParseDecimal(effectList.substr(start, end - start));
    if (index && *index >= 0 && *index < kEffectCount) indices.push_back(*index);
    start = end + 1;
  }
  return indices;
}

std::optional<std::string> WebAddress(const std::string& address) {
  const std::string text = Trim(address);
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7F || c == '\\') return std::nullopt;
  }
  std::size_t scheme = 0;
  while (scheme < text.size() && std::isalpha(static_cast<unsigned char>(text[scheme]))) ++scheme;
  // Letters followed by ':' are read as a scheme, so "localhost:8080" is refused just like
  // "file:".
  if (scheme < text.size() && text[scheme] == ':') {
    std::string name = text.substr(0, scheme);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((name == "http" || name == "https") && text.compare(scheme, 3, "://") == 0 &&
        text.size() > scheme + 3)
      return text;
    return std::nullopt;
  }
  // No scheme: a host name first, never a path or an option.
  if (!std::isalnum(static_cast<unsigned char>(text[0]))) return std::nullopt;
  return "http://" + text;
}

void OpenAddress(const std::string& address) {
  const std::optional<std::string> web = WebAddress(address);
  if (!web) {
    // Blank addresses are dropped without a log entry.
    if (!Trim(address).empty()) ZLOG("Not a web address, not opened: %s", address.c_str());
    return;
  }
  if (!platform::Current().system->OpenUrl(*web)) ZLOG("Failed to open %s", web->c_str());
}
