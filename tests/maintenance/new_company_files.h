// The files of a new company as the record layouts give them: the
// configuration, the 17 ledger records and their index, the status and
// prompt files, the empty files, the bookmarks, the index and list images,
// the bitmap and the cost accumulator file. Built from the layouts, never
// from the program's own output.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/company_config.h"
#include "common/company_password.h"

namespace maintenance_test {

using Bytes = std::vector<uint8_t>;

inline std::string lines(const std::vector<std::string>& ls) {
  std::string out;
  for (const std::string& l : ls) out += l + "\r\n";
  return out;
}
inline Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline void add_word(Bytes& b, int v) {
  b.push_back(uint8_t(v & 0xFF));
  b.push_back(uint8_t((v >> 8) & 0xFF));
}
inline Bytes image(const Bytes& data) {
  Bytes b{0xFD, 0x05, 0x06, 0x00, 0x00};
  add_word(b, int(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

struct GlAccount {
  int cls;
  int number_x2;
  std::string name;
};
inline const std::vector<GlAccount> initial_accounts = {
    {1, 2, "Assets"},
    {2, 4, "Liabilities"},
    {3, 6, "Capital"},
    {4, 8, "Income"},
    {5, 10, "Expense"},
    {1, 1999, "Current Assets"},
    {1, 2999, "Fixed Assets"},
    {1, 3599, "Other Assets"},
    {2, 3999, "Current Liabilities"},
    {2, 5199, "Long Term Liabilities"},
    {3, 5999, "Capital"},
    {4, 7999, "Income"},
    {5, 9999, "Cost of Sales"},
    {5, 11999, "Expenses"},
    {4, 15999, "Other Income"},
    {5, 16999, "Other Expenses"},
    {4, 19998, "Income Transfer"},
};

// Extension -> contents of every file of a new company but the address
// file, whose record 1 is checked on its own (bytes 4 to 89 of it have no
// meaning).
// The two values of a new configuration that are this system's own choice
// (the stored form of "XXXXXX" and the default price-label code word): they
// are taken from the program, but only once they have the shape the layout
// demands, so that an empty or malformed value cannot match itself.
inline std::string checked_stored_no_password() {
  const std::string stored = common::stored_no_password();
  const bool six = stored.size() == 6;
  const bool reads_back = common::plain_password(stored) == std::optional<std::string>("XXXXXX");
  return six && reads_back && stored != "XXXXXX" ? stored : std::string("<bad stored no-password>");
}
inline std::string checked_price_label_code() {
  const std::string code(common::default_price_label_code);
  bool ok = code.size() == 10;
  for (size_t i = 0; ok && i < code.size(); ++i)
    ok = code[i] >= 'A' && code[i] <= 'Z' && code.find(code[i], i + 1) == std::string::npos;
  return ok ? code : std::string("<bad price-label code>");
}

inline std::map<std::string, Bytes> new_company_files(std::string_view release_tag) {
  std::map<std::string, Bytes> f;
  // Configuration: name, stored "no password", tag; 42 numbers; 12 texts.
  std::vector<std::string> cnf = {"\x14" + checked_stored_no_password() + "\x14" + std::string(release_tag)};
  for (int i = 0; i < 42; ++i) cnf.push_back(i == 0 ? " 9999 " : i == 3 ? " 1 " : " 0 ");
  for (const char* t : {"", "", "", "", "", "", "000 000-0000", "", "0", " 2"}) cnf.push_back(t);
  cnf.push_back(checked_price_label_code());
  cnf.push_back("0");
  f[".CNF"] = bytes_of(lines(cnf));

  Bytes ledger, index(4, 0);
  int record = 1;
  for (const GlAccount& a : initial_accounts) {
    add_word(ledger, a.cls);
    add_word(ledger, a.number_x2);
    std::string name = a.name;
    name.resize(27, ' ');
    ledger.insert(ledger.end(), name.begin(), name.end());
    ledger.insert(ledger.end(), 4 + 16, 0x00);  // aux words, two amounts of 0
    add_word(index, a.number_x2);
    add_word(index, record++);
  }
  f[".L"] = ledger;
  f[".X"] = image(index);

  std::vector<std::string> status = {" 22 "};
  for (int c = 1; c <= 22; ++c) {
    std::string v = " 0 ";
    if (c == 5) v = " 770101 ";
    if (c == 11 || c == 12 || c == 15 || c == 16) v = " 1 ";
    if (c == 18) v = " 8000.01 ";
    status.push_back(v);
  }
  for (int s = 0; s < 8; ++s) status.push_back(s == 0 ? " 1 " : " 18 ");
  f[".S"] = bytes_of(lines(status));
  f[".P"] = bytes_of(lines(std::vector<std::string>(20, " 0 ")));
  f[".J"] = {};
  f[".INV"] = {};
  f[".PO"] = {};
  std::vector<std::string> fky = {" 6 "};
  for (int i = 0; i < 7; ++i) fky.push_back("-1 ");
  f[".FKY"] = bytes_of(lines(fky));
  f[".XX"] = image(Bytes(4, 0));
  f[".POX"] = image(Bytes(4, 0));
  f[".PBM"] = Bytes(512, 0xFF);
  Bytes cost(80, 0x00);
  cost.insert(cost.end(), {0, 0, 0, 0, 0, 0, 0x80, 0x81});
  f[".M"] = cost;
  return f;
}

}  // namespace maintenance_test
