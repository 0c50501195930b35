// A company's data of the older version, built byte by byte from its
// layouts (the 94-byte item records, the partitioned item index, the status
// file and the configuration without separators), and the item records the
// converter must write for it, built from the current layouts. Nothing here
// calls the program's own encoders.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "new_company_files.h"
#include "platform/numbers.h"

namespace convert_test {

using Bytes = std::vector<uint8_t>;
using maintenance_test::add_word;
using maintenance_test::bytes_of;
using maintenance_test::image;
using maintenance_test::lines;

// Most significant byte first, `width` bytes.
inline void add_packed(Bytes& b, uint32_t v, int width) {
  for (int i = width - 1; i >= 0; --i) b.push_back(uint8_t((v >> (8 * i)) & 0xFF));
}
inline void add_text(Bytes& b, const std::string& s, size_t width) {
  for (size_t i = 0; i < width; ++i) b.push_back(i < s.size() ? uint8_t(s[i]) : uint8_t(' '));
}

struct OldItem {
  int number = 1;
  int old_record = 1;  // its record in the old item file
  int vendor = 0;
  uint32_t reorder_point = 0;
  uint8_t department_tax = 1;
  uint32_t reorder_qty = 0;
  uint32_t sold_ptd = 0;  // packed 2
  uint32_t sold_ytd = 0;  // packed 3
  uint32_t list_price = 0;
  std::array<uint32_t, 3> qty{};
  std::array<uint32_t, 3> cost{};
  uint32_t on_order = 0;
  uint32_t backorder = 0;
  std::string vendor_ref;
  std::string description;
  std::string unit = "EA";
  std::array<uint16_t, 10> branch{};
};

inline Bytes old_item_record(const OldItem& i) {
  Bytes b;
  add_word(b, i.vendor);
  add_packed(b, i.reorder_point, 3);
  b.push_back(i.department_tax);
  add_packed(b, i.reorder_qty, 3);
  add_packed(b, i.sold_ptd, 2);
  add_packed(b, i.sold_ytd, 3);
  add_packed(b, i.list_price, 4);
  for (uint32_t q : i.qty) add_packed(b, q, 3);
  for (uint32_t c : i.cost) add_packed(b, c, 4);
  add_packed(b, i.on_order, 3);
  add_packed(b, i.backorder, 3);
  add_text(b, i.vendor_ref, 12);
  add_text(b, i.description, 15);
  add_text(b, i.unit, 2);
  for (uint16_t q : i.branch) add_packed(b, q, 2);
  return b;  // 94 bytes
}

// Record A with the six links in the order next/prev by vendor, by
// description, by category.
inline Bytes new_record_a(const OldItem& i, const std::array<int, 6>& links) {
  Bytes b;
  add_word(b, i.vendor);
  add_packed(b, i.reorder_point, 3);
  b.push_back(i.department_tax);
  add_packed(b, i.reorder_qty, 3);
  add_word(b, i.sold_ptd > 32767 ? 0 : int(i.sold_ptd));
  const auto ytd = plat::float_to_mbf4(float(i.sold_ytd));
  b.insert(b.end(), ytd.begin(), ytd.end());
  add_packed(b, i.list_price, 4);
  for (uint32_t q : i.qty) add_packed(b, q, 3);
  std::string key = std::to_string(i.number);
  key = std::string(4 - key.size(), '0') + key + "  ";
  add_text(b, key, 6);
  add_text(b, i.vendor_ref, 12);
  add_text(b, i.description, 15);
  for (int l : links) add_word(b, l);
  return b;  // 73 bytes
}

inline Bytes new_record_b(const OldItem& i) {
  Bytes b;
  add_packed(b, i.cost[0], 4);
  add_packed(b, i.cost[1], 4);
  add_text(b, i.unit, 2);
  for (uint16_t q : i.branch) add_packed(b, q, 2);
  b.insert(b.end(), 32, 0x00);  // four amounts of 0
  add_packed(b, i.on_order, 3);
  add_packed(b, i.backorder, 3);
  add_packed(b, i.cost[2], 4);
  b.push_back(0x00);
  return b;  // 73 bytes
}

// An index image: entry 0, then (key, record) pairs, then (0, 0) up to
// `entries` entries in all (0: no padding).
inline Bytes index_image(const std::vector<std::pair<int, int>>& live, size_t entries = 0) {
  Bytes data(4, 0);
  for (const auto& [key, record] : live) {
    add_word(data, key);
    add_word(data, record);
  }
  if (data.size() < 4 * entries) data.resize(4 * entries, 0);
  return image(data);
}

// A status file: the count, the cells as given, then the section starts.
inline Bytes status_file(const std::vector<std::string>& cells, const std::array<int, 8>& starts) {
  std::vector<std::string> ls = {" " + std::to_string(cells.size()) + " "};
  for (const std::string& c : cells) ls.push_back(" " + c + " ");
  for (int s : starts) ls.push_back(" " + std::to_string(s) + " ");
  return bytes_of(lines(ls));
}

inline const std::array<int, 8> old_starts = {1, 30, 42, 50, 50, 50, 50, 52};
// Cells 1 to 14 of the old company: journal marks, numbers and counts.
inline const std::vector<std::string> old_cells_1_14 = {"7",  "12", "5", "1043", "870615", "2", "40",
                                                        "30", "6",  "0", "1",    "3",      "2", "4"};

// The old configuration: a first line without separators, 42 numbers and
// 12 texts; and the texts of numbers and texts as every rewrite gives them.
inline std::vector<std::string> config_body() {
  std::vector<std::string> ls;
  for (int i = 0; i < 42; ++i) ls.push_back(" " + std::to_string(i == 0 ? 9999 : 1000 + 10 * i) + " ");
  for (const char* t : {"12 Main St, Suite 4", "Springfield, \"IL\"", "62701", "", "", "", "217 555-0100",
                        "TX-123", "6.25", " 66", "QWERTYUIOP", "3"})
    ls.push_back(t);
  return ls;
}
inline constexpr const char* company_name = "ACME TRADING COMPANY";
inline Bytes old_configuration() {
  std::vector<std::string> ls = {company_name};
  for (const std::string& l : config_body()) ls.push_back(l);
  return bytes_of(lines(ls));
}
inline Bytes converted_configuration() {
  std::vector<std::string> ls = {std::string(company_name) + "\x14" +
                                 maintenance_test::checked_stored_no_password() + "\x14" + "MM/DD/YY"};
  for (const std::string& l : config_body()) ls.push_back(l);
  return bytes_of(lines(ls));
}

// The files of an old company by extension. `items` are in index order;
// the index has `per_partition` entries per partition file, the status
// file's cell 18 is `capacity`.
inline std::map<std::string, Bytes> old_company_files(const std::vector<OldItem>& items, int per_partition,
                                                      const std::string& capacity) {
  std::map<std::string, Bytes> f;
  f[".CNF"] = old_configuration();
  std::vector<std::string> cells = old_cells_1_14;
  for (const std::string& c : {std::string("1"), std::to_string(items.size() + 1), std::string("0"), capacity,
                               std::string("0"), std::string("0"), std::string("0"), std::string("0")})
    cells.push_back(c);
  f[".S"] = status_file(cells, old_starts);

  Bytes inv;
  for (const OldItem& i : items) {
    const size_t at = size_t(i.old_record - 1) * 94;
    if (inv.size() < at + 94) inv.resize(at + 94, 0);
    const Bytes r = old_item_record(i);
    std::copy(r.begin(), r.end(), inv.begin() + std::ptrdiff_t(at));
  }
  f[".INV"] = inv;
  const size_t partitions =
      items.empty() ? 1 : (items.size() + size_t(per_partition) - 1) / size_t(per_partition);
  for (size_t p = 0; p < partitions; ++p) {
    std::vector<std::pair<int, int>> live;
    for (size_t k = p * size_t(per_partition); k < std::min(items.size(), (p + 1) * size_t(per_partition));
         ++k)
      live.emplace_back(2 * items[k].number, items[k].old_record);
    f[".I" + std::to_string(p + 1)] = index_image(live);
  }
  // A file of the company that the conversion leaves alone.
  f[".L"] = Bytes(51 * 3, 0x41);
  return f;
}

}  // namespace convert_test
