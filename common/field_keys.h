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

// The kinds by number, as the programs pick them. A number means the same
// keys in every table that lists it, but for 3, which is each table's own.
namespace key_kind {
inline constexpr int cleared = 0;           // no keys; the order-entry table clears the legend row
inline constexpr int end_flush = 1;         // F1 END (code 1), F2 FLUSH (code 2)
inline constexpr int none = 2;              // no keys, an empty legend
inline constexpr int operators = 3;         // operator keys END, FLUSH, STOP, GO (account editor: no FLUSH)
inline constexpr int end_flush_review = 3;  // the order-entry table's 3: F3 REVIEW (code 6) besides
inline constexpr int f1_only = 4;           // F1 alone (code 1), no legend
inline constexpr int f1_f5 = 5;             // the account editor's F1 and F5 (codes 1 and 5)
}  // namespace key_kind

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
