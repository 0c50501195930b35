// The password transform: at each position an affine map over the indices of
// a 61-character alphabet of safe stored characters. 61 is prime, so every
// multiplier below gives a bijection; the password alphabet (26 or 37
// characters) maps one to one onto part of it.
#include "common/company_password.h"

#include <array>

namespace common {
namespace {

// Codes 33..96 without the double quote, the comma and "X".
constexpr std::string_view stored_alphabet = "!#$%&'()*+-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWYZ[\\]^_`";
constexpr int stored_size = 61;
static_assert(stored_alphabet.size() == stored_size);

constexpr std::string_view plain_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-";
constexpr int letters = 26;

// Multiplier, its inverse modulo 61, and offset for positions 1..6.
struct PositionMap {
  int multiplier;
  int inverse;
  int offset;
};
constexpr std::array<PositionMap, password_length> position_maps{{
    {7, 35, 19},   // 7 * 35 = 245 = 4 * 61 + 1
    {23, 8, 5},    // 23 * 8 = 184 = 3 * 61 + 1
    {41, 3, 44},   // 41 * 3 = 123 = 2 * 61 + 1
    {13, 47, 31},  // 13 * 47 = 611 = 10 * 61 + 1
    {53, 38, 11},  // 53 * 38 = 2014 = 33 * 61 + 1
    {29, 40, 57},  // 29 * 40 = 1160 = 19 * 61 + 1
}};

constexpr int alphabet_size(int position) { return position == 1 ? letters : int(plain_alphabet.size()); }

int plain_index(char c, int position) {
  auto i = plain_alphabet.find(c);
  if (i == std::string_view::npos || int(i) >= alphabet_size(position)) return -1;
  return int(i);
}

char stored_at(int index, int position) {
  const PositionMap& m = position_maps[size_t(position - 1)];
  return stored_alphabet[size_t((m.multiplier * index + m.offset) % stored_size)];
}

bool position_ok(int position) { return position >= 1 && position <= password_length; }

}  // namespace

bool password_char_allowed(char plain, int position) {
  return position_ok(position) && plain_index(plain, position) >= 0;
}

bool password_valid(std::string_view plain) {
  if (plain.size() != size_t(password_length)) return false;
  for (int p = 1; p <= password_length; ++p)
    if (!password_char_allowed(plain[size_t(p - 1)], p)) return false;
  return true;
}

char stored_password_char(char plain, int position) {
  if (!position_ok(position)) position = 1;
  int i = plain_index(plain, position);
  // The first index past the alphabet is outside the image of every
  // allowed character at this position.
  return stored_at(i >= 0 ? i : alphabet_size(position), position);
}

std::optional<char> plain_password_char(char stored, int position) {
  if (!position_ok(position)) return std::nullopt;
  auto j = stored_alphabet.find(stored);
  if (j == std::string_view::npos) return std::nullopt;
  const PositionMap& m = position_maps[size_t(position - 1)];
  int i = ((int(j) - m.offset + stored_size) % stored_size) * m.inverse % stored_size;
  if (i >= alphabet_size(position)) return std::nullopt;
  return plain_alphabet[size_t(i)];
}

std::optional<std::string> stored_password(std::string_view plain) {
  if (!password_valid(plain)) return std::nullopt;
  std::string out(size_t(password_length), ' ');
  for (int p = 1; p <= password_length; ++p)
    out[size_t(p - 1)] = stored_password_char(plain[size_t(p - 1)], p);
  return out;
}

std::optional<std::string> plain_password(std::string_view stored) {
  if (stored.size() != size_t(password_length)) return std::nullopt;
  std::string out(size_t(password_length), ' ');
  for (int p = 1; p <= password_length; ++p) {
    auto c = plain_password_char(stored[size_t(p - 1)], p);
    if (!c) return std::nullopt;
    out[size_t(p - 1)] = *c;
  }
  return out;
}

std::string stored_no_password() { return *stored_password(no_password); }

}  // namespace common
