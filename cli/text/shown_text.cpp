/*
 * Makes outside bytes printable by walking them one UTF-8 sequence at a time. NeedsEscapes and
 * Escaped both go by ShowableSequence, so they agree on which bytes are unsafe. The public
 * functions first ask whether anything needs escaping and only then choose between the text as it
 * is and its escaped form.
 */
#include "text/shown_text.h"

#include <algorithm>
#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at `at` that is safe to show as it
// is, or 0 when the byte there must be escaped.
std::size_t ShowableSequence(const std::string& text, std::size_t at) {
  const unsigned char lead = text[at];
  if (lead >= 0x20 && lead < 0x7F) return 1;
  // C0 and C1 could begin only overlong forms and F5 upwards only values past U+10FFFF, so they
  // get 0, as control bytes, DEL and stray continuation bytes do.
  std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  }
  // One-byte characters have returned above and the length check has passed, so a second byte
  // exists here.
  const unsigned char second = text[at + 1];
  if (lead == 0xC2 && second < 0xA0) return 0;   // C1 controls U+0080..U+009F
  if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
  if (lead == 0xED && second >= 0xA0) return 0;  // surrogates
  if (lead == 0xF0 && second < 0x90) return 0;   // overlong
  if (lead == 0xF4 && second >= 0x90) return 0;  // beyond U+10FFFF
  return length;
}

bool NeedsEscapes(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = ShowableSequence(text, at);
    if (length == 0) return true;
    at += length;
  }
  return false;
}

std::string Escaped(const std::string& text, bool quoteApostrophes) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = ShowableSequence(text, at);
    const char c = text[at];
    // A backslash or apostrophe that falls through is one byte long, so the single step after the
    // switch is right for it too.
    if (length > 0 && c != '\\' && !(quoteApostrophes && c == '\'')) {
      shown.append(text, at, length);
      at += length;
      continue;
    }
    switch (c) {
      case '\\': shown += "\\\\"; break;
      case '\'': shown += "\\'"; break;
      case '\n': shown += "\\n"; break;
      case '\t': shown += "\\t"; break;
      case '\r': shown += "\\r"; break;
      case '\x1b': shown += "\\e"; break;
      default: {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
        shown += hex;
      }
    }
    ++at;
  }
  return shown;
}

}  // namespace

std::string EscapeControls(const std::string& text) { return NeedsEscapes(text) ? Escaped(text, false) : text; }

std::string ShowName(const std::string& name) { return NeedsEscapes(name) ? "$'" + Escaped(name, true) + "'" : name; }

std::string ShowValue(const std::string& value) {
  std::size_t kept = 0;  // bytes shown: whole characters, or single bytes that are escaped
  while (kept < value.size()) {
    const std::size_t length = std::max<std::size_t>(1, ShowableSequence(value, kept));
    // The limit counts bytes before escaping. With 59 letters and then a two-byte character, 59 +
    // 2 exceeds 60, so 59 bytes are kept.
    if (kept + length > kShownValueBytes) break;
    kept += length;
  }
  const std::string shown = value.substr(0, kept);
  const bool plain = !NeedsEscapes(shown) && shown.find('\'') == std::string::npos;
  std::string quoted = plain ? "'" + shown + "'" : "$'" + Escaped(shown, true) + "'";
  if (kept < value.size()) quoted += "... (" + std::to_string(value.size()) + " bytes)";
  return quoted;
}
