// The cost accumulator file, the daily invoice file and the backorder list.
#include "common/cost_files.h"

#include <algorithm>

#include "common/memory_image.h"
#include "common/record_access.h"
#include "common/record_bytes.h"
#include "platform/numbers.h"

namespace common {
namespace {

// The end mark is recognised by its stored bytes, not by its numeric value. As an 8-byte Microsoft
// binary number, -1 is six zero bytes, then 80 81 hex, which no order number of printable
// characters can equal.
constexpr double list_end_value = -1;

std::vector<uint8_t> amount_bytes(double amount) {
  const auto b = plat::double_to_mbf8(amount);
  return std::vector<uint8_t>(b.begin(), b.end());
}

// Needs the file open in slot::address. The division drops an incomplete record at the end: 100
// bytes count as 12 records.
int cost_file_records(plat::Runtime& rt) { return int(rt.lof(slot::address) / cost_record_length); }

// A number as the daily invoice file holds it: " 12" or "-12".
std::string vo_number(double v) {
  std::string t = plat::number_text_double(v);
  // At most one trailing blank goes; the leading blank or minus sign stays as part of the stored
  // form.
  if (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::string padded(std::string_view text, size_t width) {
  // Longer text loses its tail, shorter text is filled with blanks: "AB" at width 8 gets six of
  // them. The result always fits a fixed-width field exactly.
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

}  // namespace

// ---- cost accumulator ----

void open_cost_file(plat::Runtime& rt, std::string_view prefix) {
  rt.open(slot::address, company_file(prefix, ".M"), plat::FileMode::random, cost_record_length);
}

// The size is 8 x (10 + orders + 1) bytes: 88 for an empty accumulator, 104 with two orders. The
// sequence must agree with the record numbers used by the read and write routines below.
std::vector<uint8_t> cost_accumulator_bytes(const CostAccumulator& content) {
  std::vector<uint8_t> out;
  for (double d : content.departments) {
    const auto b = amount_bytes(d);
    out.insert(out.end(), b.begin(), b.end());
  }
  for (const std::string& n : content.completed_orders) {
    const std::string text = padded(n, size_t(po_number_width));
    out.insert(out.end(), text.begin(), text.end());
  }
  const auto end = amount_bytes(list_end_value);
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

void create_cost_file(plat::Runtime& rt, std::string_view prefix) {
  // Opening for output empties an existing file, which a random open does not do. Without this
  // step, old order records would remain behind the new end mark.
  rt.open(slot::address, company_file(prefix, ".M"), plat::FileMode::output);
  rt.close(slot::address);
  open_cost_file(rt, prefix);
  closing_on_error(rt, slot::address, [&] {
    for (int r = 1; r <= cost_department_count; ++r) write_cost_record(rt, r, 0);
    // With the ten sums in records 1 to 10, the mark lands in record 11, so the order list starts
    // out empty.
    write_cost_record(rt, completed_orders_first_record, list_end_value);
    rt.close(slot::address);
  });
}

CostAccumulator read_cost_accumulator(plat::Runtime& rt) {
  return CostAccumulator{read_department_costs(rt), read_completed_orders(rt)};
}

double read_cost_record(plat::Runtime& rt, int record) {
  const std::vector<uint8_t> b = rt.get(slot::address, record);
  // A record cut short by the end of the file is refused here, before eight bytes are decoded as
  // an amount.
  if (b.size() < size_t(cost_record_length)) damaged_file();
  return amount_at(b, 0);
}

void write_cost_record(plat::Runtime& rt, int record, double amount) {
  rt.put(slot::address, record, amount_bytes(amount));
}

DepartmentCosts read_department_costs(plat::Runtime& rt) {
  DepartmentCosts c{};
  // The array counts from 0 and the records from 1: department 1 is c[0] and record 1.
  for (int d = 0; d < cost_department_count; ++d) c[size_t(d)] = read_cost_record(rt, d + 1);
  return c;
}

void write_department_costs(plat::Runtime& rt, const DepartmentCosts& costs) {
  for (int d = 0; d < cost_department_count; ++d) write_cost_record(rt, d + 1, costs[size_t(d)]);
}

bool is_cost_list_end(std::span<const uint8_t> record) {
  const auto end = plat::double_to_mbf8(list_end_value);
  // Comparing bytes avoids decoding order text as a number. A record shorter than eight bytes is
  // never the mark, because the size is tested first.
  return record.size() >= end.size() && std::equal(end.begin(), end.end(), record.begin());
}

int completed_orders_end(plat::Runtime& rt) {
  const int last = cost_file_records(rt);
  // The first mark ends the search, so anything stored behind it is ignored. A file of ten records
  // or fewer never enters the loop and counts as damaged.
  for (int r = completed_orders_first_record; r <= last; ++r)
    if (is_cost_list_end(rt.get(slot::address, r))) return r;
  damaged_file();
}

std::vector<std::string> read_completed_orders(plat::Runtime& rt) {
  // One pass: each record is read once, up to the end marker.
  std::vector<std::string> out;
  const int last = cost_file_records(rt);
  // One buffer serves every record; the text is copied out of it before the next read overwrites
  // it.
  std::array<uint8_t, cost_record_length> b;
  for (int r = completed_orders_first_record; r <= last; ++r) {
    rt.get(slot::address, r, b);
    // The mark is tested before the record is stored, so it never appears among the order numbers.
    if (is_cost_list_end(b)) return out;
    out.emplace_back(b.begin(), b.begin() + po_number_width);
  }
  damaged_file();
}

void append_completed_order(plat::Runtime& rt, std::string_view po_number) {
  const int end = completed_orders_end(rt);
  // With two orders in records 11 and 12 the mark is in 13: the new mark goes to 14, then the text
  // replaces 13. Until that second write, readers still stop at 13.
  write_cost_record(rt, end + 1, list_end_value);
  const std::string text = padded(po_number, size_t(po_number_width));
  rt.put(slot::address, end, std::vector<uint8_t>(text.begin(), text.end()));
}

// ---- daily invoice file ----

std::string daily_invoice_text(const DailyInvoiceRecord& r) {
  std::string out;
  auto line = [&](std::string_view t) {
    out += t;
    out += "\r\n";
  };
  line(r.invoice_number);
  line(r.date);
  line(vo_number(r.customer_number));
  line(padded(r.customer_po, size_t(customer_po_width)));
  // The count precedes the lines because read_invoice_fields relies on it to know where they stop.
  // An invoice with two lines takes 8 + 4 x 2 = 16 text lines. Any change of sequence here must be
  // made there too.
  line(vo_number(double(r.lines.size())));
  for (const DailyInvoiceLine& l : r.lines) {
    line(vo_number(l.item_number));
    line(vo_number(l.quantity_ordered));
    line(vo_number(l.quantity_sold));
    line(vo_number(l.unit_list_price));
  }
  line(vo_number(r.sales_tax));
  line(vo_number(r.amount_tendered));
  line(vo_number(r.discount));
  return out;
}

void append_daily_invoice(plat::Runtime& rt, std::string_view prefix, const DailyInvoiceRecord& record,
                          int daily_invoice_count, int file_number) {
  // Tested before the open, since opening for output would already have emptied the file. The
  // reader refuses a count above the same limit.
  if (int(record.lines.size()) > daily_invoice_max_lines) plat::raise(plat::err::illegal_function_call);
  rt.open(file_number, company_file(prefix, ".VO"),
          daily_invoice_count == 0 ? plat::FileMode::output : plat::FileMode::append);
  closing_on_error(rt, file_number, [&] {
    rt.write_text(file_number, daily_invoice_text(record));
    rt.close(file_number);
  });
}

void open_daily_invoices(plat::Runtime& rt, std::string_view prefix, int file_number) {
  rt.open(file_number, company_file(prefix, ".VO"), plat::FileMode::input);
}

namespace {

// Customer and item numbers are whole numbers of the ledger and the item
// index, which the forms program takes as integers.
double record_number(plat::Runtime& rt, int file_number) {
  const double v = rt.input_number(file_number);
  // Written as a negated range test so that a value that is not a number fails as well.
  if (!(v >= -32768 && v <= 32767)) damaged_file();
  return v;
}

DailyInvoiceRecord read_invoice_fields(plat::Runtime& rt, int file_number) {
  DailyInvoiceRecord r;
  r.invoice_number = rt.line_input(file_number);
  r.date = rt.line_input(file_number);
  r.customer_number = record_number(rt, file_number);
  r.customer_po = rt.line_input(file_number);
  const double n = rt.input_number(file_number);
  // The range is tested first, so the conversion to int only sees 0 to 50. The second test refuses
  // fractions such as 2.5.
  if (!(n >= 0 && n <= daily_invoice_max_lines) || n != double(int(n))) damaged_file();
  for (int i = 0; i < int(n); ++i) {
    DailyInvoiceLine l;
    l.item_number = record_number(rt, file_number);
    l.quantity_ordered = rt.input_number(file_number);
    l.quantity_sold = rt.input_number(file_number);
    l.unit_list_price = rt.input_number(file_number);
    r.lines.push_back(l);
  }
  r.sales_tax = rt.input_number(file_number);
  r.amount_tendered = rt.input_number(file_number);
  r.discount = rt.input_number(file_number);
  return r;
}

}  // namespace

DailyInvoiceRecord read_daily_invoice(plat::Runtime& rt, int file_number) {
  // Successive calls on the open file return successive invoices, as each read starts where the
  // last one stopped.
  return reading_text_file([&] { return read_invoice_fields(rt, file_number); });
}

std::pair<std::string, std::string> read_first_daily_invoice_date(plat::Runtime& rt, std::string_view prefix,
                                                                  int file_number) {
  open_daily_invoices(rt, prefix, file_number);
  return closing_on_error(rt, file_number, [&] {
    std::pair<std::string, std::string> p;
    // Relies on the invoice number and the date being the first two text lines of a record.
    p.first = rt.line_input(file_number);
    p.second = rt.line_input(file_number);
    rt.close(file_number);
    return p;
  });
}

// ---- backorder list ----

int BackorderList::find(int16_t customer_key, int16_t item_key) const {
  // Positions start at 1, which leaves 0 free to mean "not found". Should a pair occur twice, the
  // earlier entry is returned.
  for (int i = 1; i <= count_; ++i)
    if (entries_[size_t(i)].customer_key == customer_key && entries_[size_t(i)].item_key == item_key)
      return i;
  return 0;
}

int BackorderList::insertion_position(int16_t customer_key) const {
  // The strict comparison puts equal keys behind one another. With keys 4, 6, 6, 10, a new 6 goes
  // to position 4 and a new 12 to position 5.
  for (int i = 1; i <= count_; ++i)
    if (entries_[size_t(i)].customer_key > customer_key) return i;
  return count_ + 1;
}

int BackorderList::insert(const BackorderEntry& e) {
  // Has to come before the shift: at 200 entries the move would write to index 201, past the end
  // of the array.
  if (count_ >= backorder_capacity) return 0;
  const int p = insertion_position(e.customer_key);
  // Runs from the top down so that each entry is copied before its place is overwritten. For a
  // position behind the last entry the loop does nothing.
  for (int i = count_; i >= p; --i) entries_[size_t(i + 1)] = entries_[size_t(i)];
  entries_[size_t(p)] = e;
  ++count_;
  return p;
}

void BackorderList::remove(int i) {
  // Position 0 is refused too, so a result of find() meaning "none" cannot remove the placeholder.
  if (i < 1 || i > count_) plat::raise(plat::err::illegal_function_call);
  // Closes the gap from the bottom up: removing 2 of 4 moves 3 to 2 and 4 to 3. The old last entry
  // stays in the array beyond count_, where the searches and bytes() do not look.
  for (int k = i; k < count_; ++k) entries_[size_t(k)] = entries_[size_t(k + 1)];
  --count_;
}

std::vector<uint8_t> BackorderList::bytes() const {
  std::vector<uint8_t> out;
  out.reserve(size_t(backorder_entry_size * (count_ + 1)));
  // Starts at 0 because the placeholder is part of the image: three entries give 6 x 4 = 24 bytes.
  // The three words of an entry follow the offsets 0, 2 and 4 that from_bytes reads.
  for (int i = 0; i <= count_; ++i) {
    for (int16_t w : {entries_[size_t(i)].customer_key, entries_[size_t(i)].item_key,
                      entries_[size_t(i)].backorder_quantity})
      append_word(out, w);
  }
  return out;
}

BackorderList BackorderList::from_bytes(std::span<const uint8_t> data, int count) {
  // The count is checked before it enters the size calculation. Longer data is accepted, and only
  // the first count + 1 entries are used.
  if (count < 0 || count > backorder_capacity || data.size() < size_t(backorder_entry_size * (count + 1)))
    damaged_file();
  BackorderList list;
  auto word = [&](size_t off) { return word_at(data, off); };
  // Entry 0 is taken from the data as well, so a loaded list writes it back unchanged.
  for (int i = 0; i <= count; ++i) {
    const size_t at = size_t(backorder_entry_size * i);
    list.entries_[size_t(i)] = BackorderEntry{word(at), word(at + 2), word(at + 4)};
  }
  list.count_ = count;
  return list;
}

BackorderList load_backorder_list(plat::Runtime& rt, std::string_view prefix, int count) {
  // Checked here as well as in from_bytes, so that an impossible count is refused before the file
  // is read.
  if (count < 0 || count > backorder_capacity) damaged_file();
  const std::vector<uint8_t> data = read_memory_image(rt, slot::sequential, company_file(prefix, ".BO"),
                                                      backorder_entry_size * (backorder_capacity + 1));
  return BackorderList::from_bytes(data, count);
}

void write_backorder_list(plat::Runtime& rt, std::string_view prefix, const BackorderList& list) {
  // The bytes carry no count field, so the caller must keep list.count() to pass to the next load.
  write_memory_image(rt, slot::sequential, company_file(prefix, ".BO"), list.bytes());
}

}  // namespace common
