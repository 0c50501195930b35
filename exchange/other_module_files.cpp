/*
 * Decides which ledgers the installed accounting modules can supply, and turns those modules'
 * files into plain values. One group of functions reads whole files (indexes, status files,
 * configurations) through the shared sequential slot, so one read must finish before the next
 * begins. The other group decodes raw record bytes the caller has already fetched, and never
 * touches a file. Counts that are out of range and records that are too short go to damaged_file
 * before the values are used. Nothing is kept between calls.
 */
#include "exchange/other_module_files.h"

#include <algorithm>
#include <cmath>

#include "common/company_password.h"
#include "common/memory_image.h"
#include "common/record_access.h"
#include "common/record_bytes.h"
#include "platform/numbers.h"

namespace exchange {

// The parts are joined with nothing between them, so the drive and the extension must bring their
// own punctuation.
std::string module_file(std::string_view drive, Module m, std::string_view company,
                        std::string_view extension) {
  std::string name(drive);
  name += module_prefix(m);
  name += company;
  name += extension;
  return name;
}

// Customers and vendors come from their own module if installed, else from G/A, else from I/C;
// employees have no I/C fallback. With I/C alone the result is the customer list, the item ledger
// and the vendor list, in that order.
std::vector<OfferedLedger> offered_ledgers(const InstalledModules& mods) {
  std::vector<OfferedLedger> out;
  const bool ga = installed(mods, Module::ga);
  const bool ic = installed(mods, Module::ic);
  auto add = [&](Module ledger, Module supplier, std::string shown) {
    // C99GRID spells the general and item ledgers without the hyphen.
    const bool native = ledger == Module::ga || ledger == Module::ic;
    // Copied from `shown` before the next line moves it away.
    std::string grid = native ? std::string(ledger_row(ledger).grid_name) : shown;
    out.push_back({ledger, supplier, std::move(shown), std::move(grid)});
  };
  if (ga) add(Module::ga, Module::ga, std::string(ledger_row(Module::ga).name));
  if (installed(mods, Module::ar))
    add(Module::ar, Module::ar, "A/R Customer Ledger");
  else if (ga)
    add(Module::ar, Module::ga, "G/A Customer Ledger");
  else if (ic)
    add(Module::ar, Module::ic, "I/C Customer List");
  if (ic) add(Module::ic, Module::ic, std::string(ledger_row(Module::ic).name));
  if (installed(mods, Module::pr))
    add(Module::pr, Module::pr, "P/R Employee Ledger");
  else if (ga)
    add(Module::pr, Module::ga, "G/A Employee Ledger");
  if (installed(mods, Module::ap))
    add(Module::ap, Module::ap, "A/P Vendor Ledger");
  else if (ga)
    add(Module::ap, Module::ga, "G/A Vendor Ledger");
  else if (ic)
    add(Module::ap, Module::ic, "I/C Vendor List");
  return out;
}

// Undoes the sign of a 16-bit word: -1 becomes 65535 and -32768 becomes 32768, while 0 to 32767
// stay as they are.
int index_key_value(int16_t key) { return key < 0 ? 65536 + key : key; }

// Three words are digits in base 32767, highest first: (0, 2, 5) is 2 * 32767 + 5 = 65539.
double triple_number(int16_t p1, int16_t p2, int16_t p3) {
  double v = 0;
  for (int16_t part : {p1, p2, p3}) {
    double p = part;
    // One negative part makes the whole number negative, whichever part carries the sign: (0, -2,
    // 5) and (0, 2, -5) both give -65539. Without this the parts would partly cancel.
    if (p < 0 || v < 0) {
      v = -std::fabs(v);
      p = -std::fabs(p);
    }
    v = v * 32767 + p;
  }
  return v;
}

// The first digit is a lead that is dropped: 15551234 gives 555-1234 and 12125551234 gives
// 212/555-1234. Zero means no phone and gives an empty text.
std::string phone_text(double stored) {
  if (stored == 0) return {};
  std::string t = plat::number_text_double(stored);
  // The platform's text with its blanks removed.
  std::string digits;
  for (char c : t)
    if (c != ' ') digits += c;
  // Shorter texts are returned as they are; from five digits on, the cuts below stay inside the
  // string.
  if (digits.size() < 5) return digits;
  const std::string last4 = digits.substr(digits.size() - 4);
  if (stored <= 19999999) return digits.substr(1, 3) + "-" + last4;
  return digits.substr(1, 3) + "/" + digits.substr(4, 3) + "-" + last4;
}

std::vector<IndexPair> read_index_image(plat::Runtime& rt, std::string_view name) {
  const std::vector<uint8_t> data = common::closing_on_error(rt, common::slot::sequential, [&] {
    return common::read_memory_image(rt, common::slot::sequential, name, 65535);
  });
  std::vector<IndexPair> out;
  // Each entry is two words, key then record number; one to three bytes left over at the end are
  // ignored.
  for (size_t i = 0; i + 3 < data.size(); i += 4) {
    const int16_t key = common::word_at(data, i);
    const int16_t record = common::word_at(data, i + 2);
    out.push_back({index_key_value(key), index_key_value(record)});
  }
  return out;
}

// The file holds a count, that many cells, then `starts` further numbers, so the caller must know
// how many to expect.
ModuleStatus read_module_status(plat::Runtime& rt, std::string_view name, int starts) {
  return common::closing_on_error(rt, common::slot::sequential, [&] {
    ModuleStatus s;
    rt.open(common::slot::sequential, name, plat::FileMode::input);
    const double n = rt.input_number(common::slot::sequential);
    if (n < 0 || n > 4000) common::damaged_file();
    // One extra element lets cells be addressed from 1, as in the file's order; element 0 stays 0.
    s.cells.assign(size_t(n) + 1, 0);
    for (int i = 1; i <= int(n); ++i) s.cells[size_t(i)] = rt.input_number(common::slot::sequential);
    for (int k = 0; k < starts; ++k) s.starts.push_back(int(rt.input_number(common::slot::sequential)));
    rt.close(common::slot::sequential);
    return s;
  });
}

// Two counted lists follow one another. The result is the second, again numbered from 1.
std::vector<double> read_ap_status_cells(plat::Runtime& rt, std::string_view name) {
  return common::closing_on_error(rt, common::slot::sequential, [&] {
    constexpr int f = common::slot::sequential;
    rt.open(f, name, plat::FileMode::input);
    const double amounts = rt.input_number(f);
    if (amounts < 0 || amounts > 4000) common::damaged_file();
    // The first list is read and dropped, since a sequential file reaches the second count no
    // other way.
    for (int i = 0; i < int(amounts); ++i) rt.input_number(f);
    const double n = rt.input_number(f);
    if (n < 0 || n > 4000) common::damaged_file();
    std::vector<double> cells(size_t(n) + 1, 0);
    for (int i = 1; i <= int(n); ++i) cells[size_t(i)] = rt.input_number(f);
    rt.close(f);
    return cells;
  });
}

namespace {

// Cuts blanks and zero bytes from the end only. The range is not checked here, so callers compare
// the record's size first.
std::string trimmed_text(std::span<const uint8_t> bytes, size_t offset, size_t width) {
  std::string t(bytes.begin() + std::ptrdiff_t(offset), bytes.begin() + std::ptrdiff_t(offset + width));
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

using common::word_at;

}  // namespace

ApVendorRecord decode_ap_vendor(std::span<const uint8_t> first, std::span<const uint8_t> second) {
  // The second record needs 48 bytes for six 8-byte amounts.
  if (first.size() < size_t(ap_vendor_record_length) || second.size() < 48) common::damaged_file();
  ApVendorRecord v;
  v.name = trimmed_text(first, 2, 22);
  for (size_t l = 0; l < 3; ++l) v.address[l] = trimmed_text(first, 24 + 22 * l, 22);
  v.phone = trimmed_text(first, 90, 12);
  for (size_t t = 0; t < 3; ++t) v.terms[t] = word_at(first, 104 + 2 * t);
  for (size_t d = 0; d < 6; ++d) v.amounts[d] = plat::mbf8_to_double(second.subspan(8 * d).first<8>());
  return v;
}

ArCustomerRecord decode_ar_customer(std::span<const uint8_t> first, std::span<const uint8_t> second) {
  if (first.size() < size_t(ar_customer_record_length) || second.size() < size_t(ar_customer_record_length))
    common::damaged_file();
  ArCustomerRecord c;
  c.name = trimmed_text(first, 6, 30);
  c.address[0] = trimmed_text(first, 36, 30);
  c.address[1] = trimmed_text(first, 66, 30);
  // Line 3 is split over the two records; it is trimmed after joining.
  std::string line3(first.begin() + 96, first.begin() + 108);
  // 12 bytes from the first record and 18 from the second make the 30 of the other lines. Trimming
  // the first part alone would lose a blank that falls on the seam.
  line3.append(second.begin(), second.begin() + 18);
  while (!line3.empty() && (line3.back() == ' ' || line3.back() == '\0')) line3.pop_back();
  c.address[2] = line3;
  // Each triple takes six bytes, so the ten amounts run from 38 to 97 and the counters start right
  // behind them at 98.
  auto triple = [&](size_t offset) {
    return triple_number(word_at(second, offset), word_at(second, offset + 2), word_at(second, offset + 4));
  };
  c.phone = triple(18);
  c.account_type = char(second[25]);
  c.payment_definition = triple(26);
  c.user_category = std::string(second.begin() + 32, second.begin() + 34);
  for (size_t i = 0; i < 10; ++i) c.amounts[i] = triple(38 + 6 * i);
  for (size_t i = 0; i < 5; ++i) c.counters[i] = word_at(second, 98 + 2 * i);
  return c;
}

// Works in place and is not repeatable: a second call would shift the periods and add a[9] again.
// Apart from a[9], amounts only move between a[0] and a[3], so their sum grows by exactly a[9].
void age_open_item(ArCustomerRecord& c, double finance_rate) {
  auto& a = c.amounts;
  if (c.account_type == 'F' || c.account_type == 'V') {
    // Oldest period first; in the other order a[1] would run through into a[3].
    a[3] += a[2];
    a[2] = a[1];
    a[1] = 0;
    const double definition = c.payment_definition;
    double due = std::min(a[0], definition);
    if (c.account_type == 'V') {
      // The rate is in ten-thousandths: rate 1000 on 50000 gives 5000. If that is below the
      // definition, the definition applies, capped at the balance: rate 500 on 10000 gives 500, so
      // a definition of 2500 makes 2500 due.
      due = std::floor(finance_rate * a[0] / 10000);
      if (due < definition) due = std::min(a[0], definition);
    }
    // a[1] is 0 here. If a[7] covers everything counted, nothing becomes due and the amount stays
    // in a[0].
    if (a[9] + due + a[1] + a[2] + a[3] - a[7] > 0) {
      a[1] = due;
      a[0] -= due;
    }
  }
  // A negative period is a credit and goes back to a[0]. This also returns a negative due: a[0] of
  // -500 moves to a[1] above and comes back here.
  for (size_t i = 1; i <= 3; ++i) {
    if (a[i] < 0) {
      a[0] += a[i];
      a[i] = 0;
    }
  }
  a[0] += a[9];
}

int read_pr_employee_count(plat::Runtime& rt, std::string_view name) {
  return common::closing_on_error(rt, common::slot::sequential, [&] {
    constexpr int f = common::slot::sequential;
    rt.open(f, name, plat::FileMode::input);
    double count = 0;
    for (int cell = 1; cell <= pr_status_cells; ++cell) {
      const double v = rt.input_number(f);
      if (cell == pr_employee_count_cell) count = v;
    }
    rt.close(f);
    // Three records an employee must stay within a record file's numbers.
    if (!(count >= 0 && count <= 32767 / pr_employee_records) || count != std::floor(count))
      common::damaged_file();
    return int(count);
  });
}

namespace {

// Fields of fixed widths in order; a width of 0 marks a field not kept.
std::vector<std::string> fixed_fields(std::span<const uint8_t> bytes, std::initializer_list<size_t> widths) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t w : widths) {
    if (bytes.size() < at + w) common::damaged_file();
    out.emplace_back(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + w));
    at += w;
  }
  return out;
}

}  // namespace

PrEmployeeRecord decode_pr_employee(std::span<const uint8_t> first, std::span<const uint8_t> second,
                                    std::span<const uint8_t> third) {
  PrEmployeeRecord e;
  const auto one = fixed_fields(first, {4, 1, 1, 15, 15, 1, 25, 25, 25, 11, 1, 1, 2, 1});
  e.number = one[0];
  e.last_name = one[3];
  e.first_name = one[4];
  e.middle_initial = one[5];
  e.address = {one[6], one[7], one[8]};
  e.social_security = one[9];
  e.fit_exempt = one[10];
  e.fit_status = one[11];
  e.fit_exemptions = one[12];
  e.sit_exempt = one[13];
  const auto two = fixed_fields(second, {1, 2, 1, 2, 9, 1, 9, 9, 9, 9, 9, 9, 9, 1});
  e.sit_status = two[0];
  e.sit_exemptions = two[1];
  e.pay_type = two[5];
  e.salary = two[6];
  for (size_t r = 0; r < 3; ++r) {
    // Rates and hours alternate: fields 7, 9 and 11 are rates, 8, 10 and 12 their standard hours.
    e.rate[r] = two[7 + 2 * r];
    e.standard_hours[r] = two[8 + 2 * r];
  }
  e.commission = two[13];
  const auto three = fixed_fields(third, {1, 9, 9, 9, 9, 9, 9, 8, 8, 2, 12});
  e.hire_date = three[7];
  e.termination_date = three[8];
  e.department = three[9];
  e.phone = three[10];
  return e;
}

// The first record fills the lower half of the items and the second the upper half, so item
// `per_record` is the first value of the second record.
std::array<double, pr_period_items> decode_pr_period(std::span<const uint8_t> first,
                                                     std::span<const uint8_t> second) {
  constexpr size_t per_record = pr_period_items / pr_period_records;
  if (first.size() < 8 * per_record || second.size() < 8 * per_record) common::damaged_file();
  std::array<double, pr_period_items> items{};
  for (size_t i = 0; i < per_record; ++i) {
    items[i] = plat::mbf8_to_double(first.subspan(8 * i).first<8>());
    items[per_record + i] = plat::mbf8_to_double(second.subspan(8 * i).first<8>());
  }
  return items;
}

// Takes the six characters after the first \x14 and fills a shorter rest with blanks; without that
// mark the stored form of no password is returned.
std::string stored_password_of_line1(std::string_view line) {
  const size_t first = line.find('\x14');
  if (first == std::string_view::npos) return common::stored_no_password();
  std::string stored(line.substr(first + 1, 6));
  if (stored.size() < 6) stored.resize(6, ' ');
  return stored;
}

ModuleConfig read_module_config(plat::Runtime& rt, std::string_view name, Module m) {
  return common::closing_on_error(rt, common::slot::sequential, [&] {
    ModuleConfig c;
    constexpr int f = common::slot::sequential;
    rt.open(f, name, plat::FileMode::input);
    const std::string line1 = rt.line_input(f);
    c.password_stored = stored_password_of_line1(line1);
    if (m == Module::ap) {
      for (int l = 2; l <= 5; ++l) rt.line_input(f);
      std::string stored = rt.line_input(f);
      stored.resize(6, ' ');
      c.password_stored = stored;
    } else if (m == Module::ar) {
      for (int l = 2; l <= 5; ++l) rt.line_input(f);
      for (int i = 0; i <= 18; ++i) c.numbers.push_back(rt.input_number(f));
    } else if (m == Module::ga) {
      for (int i = 0; i <= 18; ++i) c.numbers.push_back(rt.input_number(f));
      // The names follow the numbers, so the count is known by now. A count of zero or less reads
      // none, and names beyond the maximum are left unread.
      const int count = int(c.numbers[ga_employee_account_count_number]);
      for (int i = 0; i < count && i < ga_max_exported_accounts; ++i)
        c.employee_accounts.push_back(rt.line_input(f));
    }
    rt.close(f);
    return c;
  });
}

}  // namespace exchange
