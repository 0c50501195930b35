// Function-key kinds of the field editor: for each kind, the key code that
// function keys 1 to 10 give (0 = not in use) and the legend drawn on the
// bottom row. Each program builds its table of kinds once; a screen picks a
// kind with set_function_keys.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace common {

inline constexpr int function_key_count = 10;

// One label of a legend: drawn at `column` as the key-name prefix + text.
struct KeyLabel {
  int column = 0;
  std::string text;
};

struct KeyKind {
  std::array<uint8_t, function_key_count> codes{};  // function key n at [n - 1]
  std::vector<KeyLabel> labels;
};

using KeyKindTable = std::map<int, KeyKind>;

// Codes the operator keys of the reports give: end, flush, stop, go.
inline constexpr uint8_t key_code_end = 'Q';
inline constexpr uint8_t key_code_flush = 'F';
inline constexpr uint8_t key_code_stop = 'S';
inline constexpr uint8_t key_code_go = 'G';

// The kinds every program knows: 1 END/FLUSH, 2 none, 3 the four operator
// keys, 4 F1 alone.
KeyKindTable standard_key_kinds();
// The account editor's kinds (C03EDA): 1 as standard; 3 F1, F3, F4 as the
// operator keys END, STOP, GO; 4 F1; 5 F1 and F5.
KeyKindTable account_editor_key_kinds();
// The purchase-order and receiving kinds (C03POE, C03RCV): 0 none (the
// bottom row cleared); 1 END/FLUSH; 3 END/FLUSH/REVIEW with F3 giving 6;
// 4 F1.
KeyKindTable order_entry_key_kinds();

}  // namespace common
