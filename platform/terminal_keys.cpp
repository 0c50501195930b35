// Escape sequences of terminal keys. The forms are those of the common
// terminals: CSI (ESC [) with a number and "~", CSI or SS3 (ESC O) with a
// letter, and the Linux console's ESC [ [ letter for F1-F5. Anything else
// that starts with ESC is read to its end and dropped, so that no part of
// it is ever typed into a field.
#include "platform/terminal_keys.h"

#include <array>

namespace plat {

namespace {

constexpr char esc = '\x1b';

struct LetterKey {
  char letter;
  uint8_t scan;
};

// ESC [ letter and ESC O letter (xterm, screen/tmux in either cursor mode).
constexpr std::array<LetterKey, 10> letter_keys = {{
    {'A', scan::up},
    {'B', scan::down},
    {'C', scan::right},
    {'D', scan::left},
    {'H', scan::home},
    {'F', scan::end},
    {'P', scan::f1},  // ESC O P .. ESC O S: xterm's F1-F4
    {'Q', scan::f1 + 1},
    {'R', scan::f1 + 2},
    {'S', scan::f1 + 3},
}};

struct NumberKey {
  int number;
  uint8_t scan;
};

// ESC [ number ~ (xterm, rxvt, the Linux console, screen/tmux).
constexpr std::array<NumberKey, 20> number_keys = {{
    {1, scan::home},
    {7, scan::home},  // Home: VT220 and rxvt
    {4, scan::end},
    {8, scan::end},  // End: VT220 and rxvt
    {2, scan::ins},
    {3, scan::del},
    {5, scan::pgup},
    {6, scan::pgdn},
    {11, scan::f1},
    {12, scan::f1 + 1},
    {13, scan::f1 + 2},
    {14, scan::f1 + 3},  // rxvt, old xterm
    {15, scan::f1 + 4},
    {17, scan::f1 + 5},
    {18, scan::f1 + 6},
    {19, scan::f1 + 7},
    {20, scan::f1 + 8},
    {21, scan::f10},
    {23, 0},
    {24, 0},  // F11 and F12: no PC key of the programs
}};

SequenceResult known(uint8_t scan_code) {
  if (scan_code == 0) return {SequenceState::unknown, std::nullopt};
  return {SequenceState::key, ext_key(scan_code)};
}

SequenceResult unknown() { return {SequenceState::unknown, std::nullopt}; }
SequenceResult incomplete() { return {SequenceState::incomplete, std::nullopt}; }

std::optional<uint8_t> letter_scan(char letter) {
  for (const LetterKey& k : letter_keys)
    if (k.letter == letter) return k.scan;
  return std::nullopt;
}

// The numeric keypad in application mode (ESC O p = "0" ... ESC O M = Enter):
// the characters its keys carry.
std::optional<char> keypad_character(char letter) {
  if (letter >= 'p' && letter <= 'y') return char('0' + (letter - 'p'));
  switch (letter) {
    case 'M':
      return '\r';
    case 'n':
      return '.';
    case 'k':
      return '+';
    case 'm':
      return '-';
    case 'j':
      return '*';
    case 'o':
      return '/';
    case 'l':
      return ',';
    default:
      return std::nullopt;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A CSI sequence ends at its final byte (40h-7Eh); rxvt ends shifted keys
// with "$" too. Parameter bytes are 30h-3Fh, intermediates 20h-2Fh.
SequenceResult decode_csi(std::string_view body) {
  // The Linux console's F1-F5: ESC [ [ A .. ESC [ [ E.
  if (!body.empty() && body[0] == '[') {
    if (body.size() < 2) return incomplete();
    if (body.size() > 2) return unknown();
    if (body[1] >= 'A' && body[1] <= 'E') return known(uint8_t(scan::f1 + (body[1] - 'A')));
    return unknown();
  }
  size_t i = 0;
  const auto continues = [](char c) {
    return (c >= 0x30 && c <= 0x3F) || (c >= 0x20 && c <= 0x2F && c != '$');
  };
  while (i < body.size() && continues(body[i])) ++i;
  if (i == body.size()) return incomplete();
  const char final_byte = body[i];
  if (i + 1 != body.size()) return unknown();  // bytes after the end
  const bool ends = (final_byte >= 0x40 && final_byte <= 0x7E) || final_byte == '$';
  if (!ends) return unknown();
  const std::string_view params = body.substr(0, i);
  // Keys with a modifier (";") or any other parameter form are none of ours.
  for (char c : params)
    if (!is_digit(c)) return unknown();
  if (final_byte == '~') {
    if (params.empty() || params.size() > 2) return unknown();
    const int number = params.size() == 1 ? params[0] - '0' : (params[0] - '0') * 10 + (params[1] - '0');
    for (const NumberKey& k : number_keys)
      if (k.number == number) return known(k.scan);
    return unknown();
  }
  if (!params.empty()) return unknown();
  if (const auto s = letter_scan(final_byte)) return known(*s);
  return unknown();
}

}  // namespace

SequenceResult decode_escape_sequence(std::string_view bytes) {
  if (bytes.empty() || bytes[0] != esc) return unknown();
  if (bytes.size() == 1) return incomplete();
  const char introducer = bytes[1];
  if (introducer == '[') return decode_csi(bytes.substr(2));
  if (introducer == 'O') {
    // SS3: a letter, after modifier digits when a key is held with Shift,
    // Ctrl or Alt (those are none of ours).
    size_t i = 2;
    while (i < bytes.size() && (is_digit(bytes[i]) || bytes[i] == ';')) ++i;
    if (i == bytes.size()) return incomplete();
    if (i + 1 != bytes.size() || i != 2) return unknown();
    if (const auto s = letter_scan(bytes[2])) return known(*s);
    if (const auto c = keypad_character(bytes[2])) return {SequenceState::key, char_key(uint8_t(*c))};
    return unknown();
  }
  // ESC and any other character (an Alt-key): no key of the programs.
  return unknown();
}

}  // namespace plat
