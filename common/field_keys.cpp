/*
 * Builds the tables that give each function-key kind its codes and legend labels. Every call
 * returns a fresh table, so a program can alter its own copy. The kinds numbered 1 and 4 come from
 * shared helpers, so a change there reaches all three tables.
 */
#include "common/field_keys.h"

namespace common {

namespace {

// Keys not listed keep code 0, unused. Key numbers must lie in 1..10, as nothing checks them here:
// {3, 6} puts code 6 in codes[2].
KeyKind kind_of(std::initializer_list<std::pair<int, uint8_t>> keys, std::vector<KeyLabel> labels) {
  KeyKind kind;
  for (const auto& [n, code] : keys) kind.codes[size_t(n - 1)] = code;
  kind.labels = std::move(labels);
  return kind;
}

KeyKind end_flush_kind() { return kind_of({{1, 1}, {2, 2}}, {{23, "1: END "}, {46, "2: FLUSH "}}); }
KeyKind f1_only_kind() { return kind_of({{1, 1}}, {}); }

}  // namespace

KeyKindTable standard_key_kinds() {
  return {
      {1, end_flush_kind()},
      {2, KeyKind{}},
      {3, kind_of({{1, key_code_end}, {2, key_code_flush}, {3, key_code_stop}, {4, key_code_go}},
                  {{6, "1: END "}, {26, "2: FLUSH "}, {46, "3: STOP "}, {66, "4: GO "}})},
      {4, f1_only_kind()},
  };
}

KeyKindTable account_editor_key_kinds() {
  return {
      {1, end_flush_kind()},
      {3, kind_of({{1, key_code_end}, {3, key_code_stop}, {4, key_code_go}},
                  {{6, "1: END "}, {34, "3: STOP "}, {64, "4: GO "}})},
      {4, f1_only_kind()},
      {5, kind_of({{1, 1}, {5, 5}}, {})},
  };
}

KeyKindTable order_entry_key_kinds() {
  return {
      {0, KeyKind{}},
      {1, end_flush_kind()},
      {3, kind_of({{1, 1}, {2, 2}, {3, 6}}, {{6, "1: END "}, {34, "2: FLUSH "}, {64, "3: REVIEW "}})},
      {4, f1_only_kind()},
  };
}

}  // namespace common
