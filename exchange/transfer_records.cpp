/*
 * Turns the target modules' status, configuration and index data into plain structures, and builds
 * the 10-byte receivables records. The status and configuration functions open the given slot, go
 * through the values strictly in file order and close it again, so the slot must be free
 * beforehand. The index reader instead expects a slot that is already open. The encoders touch no
 * file: each returns a record for the caller to write.
 */
#include "exchange/transfer_records.h"

#include <cmath>

#include "common/amount.h"
#include "common/record_bytes.h"
#include "exchange/other_module_files.h"
#include "platform/numbers.h"

namespace exchange {

namespace {
// Exactly `width` bytes change: longer text is cut and shorter text is filled with blanks, so "AB"
// in a field of 8 becomes AB and six blanks. off + width must lie within b.
void put_text(std::span<uint8_t> b, size_t off, std::string_view text, size_t width) {
  for (size_t i = 0; i < width; ++i) b[off + i] = uint8_t(i < text.size() ? text[i] : ' ');
}
}  // namespace

int target_start_count(TargetModule m) { return m == TargetModule::general_accounting ? 8 : 7; }

TargetStatus read_target_status(plat::Runtime& rt, int slot, std::string_view name, TargetModule m) {
  TargetStatus s;
  rt.open(slot, name, plat::FileMode::input);
  const int n = int(rt.input_number(slot));
  // The least count equals the highest cell number named in target_cell for the module, 9 or 15,
  // so those cells exist once the file is accepted.
  const int least = m == TargetModule::general_accounting ? 9 : 15;
  if (n < least || n > 400) plat::raise(plat::err::bad_file_mode);
  s.cells.assign(size_t(n) + 1, 0.0F);
  for (int i = 1; i <= n; ++i) s.cells[size_t(i)] = float(rt.input_number(slot));
  // The number of starts also fixes where the A/R totals begin; one start too many or too few
  // would shift them.
  for (int k = 0; k < target_start_count(m); ++k) s.starts.push_back(int(rt.input_number(slot)));
  if (m == TargetModule::receivables)
    for (double& t : s.ar_total) t = rt.input_number(slot);
  rt.close(slot);
  return s;
}

void write_target_status(plat::Runtime& rt, int slot, std::string_view name, const TargetStatus& s,
                         TargetModule m) {
  rt.open(slot, name, plat::FileMode::output);
  rt.write_single(slot, float(s.cells.size() - 1));
  // Cell 0 is a placeholder and is not written, which is why the count above is size() - 1: a
  // vector of 16 writes 15 cells. The order must stay that of read_target_status().
  for (size_t i = 1; i < s.cells.size(); ++i) rt.write_single(slot, s.cells[i]);
  for (int k = 0; k < target_start_count(m); ++k) rt.write_single(slot, float(s.start(k)));
  if (m == TargetModule::receivables)
    for (double t : s.ar_total) rt.write_double(slot, t);
  rt.close(slot);
}

TargetConfig read_target_config(plat::Runtime& rt, int slot, std::string_view name, TargetModule m) {
  TargetConfig c;
  rt.open(slot, name, plat::FileMode::input);
  if (m == TargetModule::general_accounting) {
    // Line 1, numbers 0 and 1, number 2 read as text; then numbers 3 and 4.
    for (int i = 0; i < 3; ++i) rt.line_input(slot);
    const std::string n2 = rt.line_input(slot);
    // A line that holds no number gives 0 here, the same as an unset link.
    c.ga_ar_link = int(std::lround(std::strtod(n2.c_str(), nullptr)));
    rt.input_number(slot);
    c.ga_ap_link = int(std::lround(rt.input_number(slot)));
  } else {
    // Line 1, four text lines, number 0; then numbers 1 to 4.
    for (int i = 0; i < 6; ++i) rt.line_input(slot);
    for (int i = 1; i <= 3; ++i) rt.input_number(slot);
    c.ar_keeps_invoice_index = int(std::lround(rt.input_number(slot)));
  }
  rt.close(slot);
  return c;
}

TargetIndexEntry read_index_entry_bytes(plat::Runtime& rt, int slot, int n) {
  std::array<uint8_t, 4> b{};
  // Records count from 1 and seven bytes precede the entries, so entry 0 starts at byte 8 and
  // entry 2 takes bytes 16 to 19.
  for (int i = 0; i < 4; ++i) b[size_t(i)] = rt.get(slot, 4 * n + 8 + i).at(0);
  TargetIndexEntry e;
  e.key = index_key_value(common::word_at(b, 0));
  // The mask undoes the sign extension: a stored word of -1 becomes record 65535.
  e.record = common::word_at(b, 2) & 0xFFFF;
  return e;
}

ReceivablesRecordBytes encode_receivables_head(int kind, float date, int detail_count) {
  ReceivablesRecordBytes r{};
  r[receivables_offset::kind] = uint8_t(kind);
  const auto d = plat::float_to_mbf4(date);
  std::copy(d.begin(), d.end(), r.begin() + receivables_offset::entry_date);
  common::put_word(r, receivables_offset::head_word, 0);
  r[receivables_offset::head_byte] = 0;
  // The count has one byte, so an entry can declare at most 255 details; 256 would be stored as 0.
  r[receivables_offset::detail_count] = uint8_t(detail_count);
  r[receivables_offset::text_count] = 1;
  return r;
}

ReceivablesRecordBytes encode_receivables_reference(int customer, std::string_view reference) {
  ReceivablesRecordBytes r{};
  common::put_word(r, receivables_offset::customer_number, int16_t(customer));
  put_text(r, receivables_offset::reference, reference, 8);
  return r;
}

ReceivablesRecordBytes encode_receivables_detail(int account, double amount) {
  ReceivablesRecordBytes r{};
  common::put_word(r, receivables_offset::account_number, int16_t(account));
  // The 8-byte Microsoft Binary Format value fills bytes 2 to 9, right after the account word.
  const auto a = plat::double_to_mbf8(amount);
  std::copy(a.begin(), a.end(), r.begin() + receivables_offset::amount);
  return r;
}

ReceivablesRecordBytes encode_receivables_text() {
  ReceivablesRecordBytes r{};
  r.fill(' ');
  return r;
}

ReceivablesRecordBytes encode_receivables_invoice_index(std::string_view reference, int customer) {
  ReceivablesRecordBytes r{};
  put_text(r, receivables_offset::index_reference, reference, 8);
  common::put_word(r, receivables_offset::index_customer, int16_t(customer));
  return r;
}

// A reference with any non-blank character is returned unchanged; put_text() later fits it to its
// field. Customer 57 without a reference gives "I/C 57", while a negative number brings its own
// minus sign in place of the blank.
std::string receivables_reference(std::string_view ic_reference, int customer) {
  const auto last = ic_reference.find_last_not_of(' ');
  if (last != std::string_view::npos) return std::string(ic_reference);
  std::string number = common::plain_number_text(customer);
  if (customer >= 0) number = " " + number;
  return "I/C" + number;
}

}  // namespace exchange
