// Arbitrary bytes as one record of a company file, decoded by the record's
// own decoder: the first byte picks the record kind, the rest is the record.
// Each decoder gives a value or the damaged-file error (a record shorter
// than its layout, a count outside its table), never a crash or another
// error; a decoded value encodes again and decodes to itself (or, for a
// record holding a single, encodes to the same bytes again). What the
// programs do next with a decoded value is driven a little way too: the
// cost layers of a decoded item, and the ledger index operations on a
// decoded index that passed its check. A drive's redo log is read the same
// way: its header and its records, whatever its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/address_file.h"
#include "common/cost_files.h"
#include "common/cost_layers.h"
#include "common/item_file.h"
#include "common/journal_file.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/purchase_order_files.h"
#include "common/record_access.h"
#include "common/record_bytes.h"
#include "platform/errors.h"
#include "platform/redo_record.h"

namespace {

using Bytes = std::span<const uint8_t>;

void check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

// The error number f raises, 0 when none.
template <class F>
int error_of(F&& f) {
  try {
    f();
    return 0;
  } catch (const plat::RuntimeError& e) {
    return e.code;
  }
}

// A decode: the damaged-file error exactly when the record is shorter than
// its layout, else a value.
template <class F>
bool decodes(Bytes b, size_t length, F&& f) {
  const int code = error_of(f);
  check(code == (b.size() < length ? common::damaged_file_error : 0));
  return code == 0;
}

// Records holding a single: a value below the smallest normal float is
// written as 0, so the check is that what was written once stays the same.
template <class Record, class F>
void stable(const Record& encoded, F&& again) {
  const Record twice = again(Bytes(encoded));
  check(twice == encoded);
}

int16_t word_or(Bytes b, size_t off, int16_t otherwise) {
  return b.size() >= off + 2 ? common::word_at(b, off) : otherwise;
}

void items(Bytes b) {
  common::ItemRecordA a;
  if (decodes(b, common::item_record_length, [&] { a = common::decode_item_a(b); })) {
    stable(common::encode_item_a(a), [](Bytes e) { return common::encode_item_a(common::decode_item_a(e)); });
    for (int o = 0; o < common::sort_order_count; ++o)
      check(common::sort_key(b, common::SortOrder(o)) == common::sort_key(a, common::SortOrder(o)));
  }
  common::ItemRecordB r;
  if (decodes(b, common::item_record_length, [&] { r = common::decode_item_b(b); }))
    check(common::decode_item_b(common::encode_item_b(r, common::item_branch_count)) == r);
}

// A decoded item (record A from the first 73 bytes, B from the next 73) put
// through one layer operation; what the operation accepts must fit the
// records again.
void item_layers(Bytes b) {
  const size_t n = size_t(common::item_record_length);
  if (b.size() < 2 * n + 8) return;
  common::Item item;
  item.a = common::decode_item_a(b.first(n));
  item.b = common::decode_item_b(b.subspan(n, n));
  const Bytes op = b.subspan(2 * n);
  const double q = common::word_at(op, 0);
  const double u = double(uint16_t(common::word_at(op, 2))) * 97.0;
  const auto method = common::CostingMethod(op[4] % 3);
  const int department = common::booking_department(item.a.department(), 10);
  check(department >= 1 && department <= 10);
  bool changed = false;
  switch (op[5] % 4) {
    case 0: {
      common::DepartmentCosts acc{};
      changed =
          common::sell_from_layers(item, q, department, method, acc).outcome == common::LayerOutcome::done;
      break;
    }
    case 1:
      changed = common::receive_into_layers(item, q, u) == common::LayerOutcome::done;
      break;
    case 2:
      changed = common::remove_from_layers(item, q, method).outcome == common::LayerOutcome::done;
      break;
    default: {
      common::AdjustmentLines lines{};
      const double actual = double(uint16_t(common::word_at(op, 6)));
      changed = common::adjust_layers(item, item.a.quantity_on_hand(), actual, u, department, method,
                                      lines) == common::LayerOutcome::done;
      break;
    }
  }
  if (!changed) return;
  check(common::layers_of(item).fits_item_record());
  // The layers always fit; the running totals beside them may only grow
  // past what the record holds (6), never reach undefined behaviour.
  const int code = error_of([&] {
    common::encode_item_a(item.a);
    common::encode_item_b(item.b, common::item_branch_count);
  });
  check(code == 0 || code == plat::err::overflow);
}

void ledger(Bytes b) {
  common::LedgerRecord r;
  if (decodes(b, common::ledger_record_length, [&] { r = common::decode_ledger_record(b); }))
    check(common::decode_ledger_record(common::encode_ledger_record(r)) == r);
  common::LedgerExtensionView v;
  if (decodes(b, common::ledger_record_length, [&] { v = common::decode_ledger_extension_view(b); }))
    check(v.head.number == r.number && v.head.name == r.name);
}

void address(Bytes b) {
  common::AddressRecord r;
  if (decodes(b, common::address_record_length, [&] { r = common::decode_address_record(b); })) {
    const auto again = common::encode_address_record(r);
    check(std::equal(again.begin(), again.end(), b.begin()));
  }
}

void journal(Bytes b) {
  const size_t n = size_t(common::journal_record_length);
  common::JournalHeadRecord h;
  if (decodes(b, n, [&] { h = common::decode_journal_head(b); }))
    stable(common::encode_journal_head(h),
           [](Bytes e) { return common::encode_journal_head(common::decode_journal_head(e)); });
  common::JournalDetailRecord d;
  if (decodes(b, n, [&] { d = common::decode_journal_detail(b); }))
    check(common::decode_journal_detail(common::encode_journal_detail(d)) == d);
  common::JournalTextRecord t;
  if (decodes(b, n, [&] { t = common::decode_journal_text(b); }))
    check(common::decode_journal_text(common::encode_journal_text(t.text_part)) == t);
  if (!b.empty()) {
    const auto type = common::journal_record_type(b[0]);
    check(type != common::JournalRecordType::head || (b[0] >= 1 && b[0] <= 6));
    check(common::journal_kind_code(b[0]).size() == 2);
  }
}

void orders(Bytes b) {
  const size_t n = size_t(common::po_record_length);
  common::PurchaseOrderHead h;
  if (decodes(b, n, [&] { h = common::decode_po_head(b); }))
    stable(common::encode_po_head(h),
           [](Bytes e) { return common::encode_po_head(common::decode_po_head(e)); });
  common::PurchaseOrderLine l;
  if (decodes(b, n, [&] { l = common::decode_po_line(b); }))
    check(common::decode_po_line(common::encode_po_line(l)) == l);
}

// The open order list: the count from the first word, the image behind it.
void open_orders(Bytes b) {
  const int count = word_or(b, 0, 1);
  const Bytes data = b.size() >= 2 ? b.subspan(2) : b;
  common::OpenPoList list;
  const int code = error_of([&] { list = common::open_po_list_from_bytes(data, count); });
  if (code != 0) {
    check(code == common::damaged_file_error);
    return;
  }
  check(list.count() == count);
  for (int i = 1; i < list.count(); ++i) {
    const int head = list.entries[size_t(i)].head_record;
    check(head >= 1 && head <= common::po_max_records);
  }
  check(common::open_po_list_from_bytes(common::open_po_list_bytes(list), count).entries == list.entries);
  const int slot = common::find_open_po_slot(list, word_or(b, 2, 0));
  check(slot >= 1 && slot <= list.count());
  if (list.has_room()) common::insert_open_po(list, slot, {0, 1});
}

void backorders(Bytes b) {
  const int count = word_or(b, 0, 0);
  const Bytes data = b.size() >= 2 ? b.subspan(2) : b;
  common::BackorderList list;
  const int code = error_of([&] { list = common::BackorderList::from_bytes(data, count); });
  if (code != 0) {
    check(code == common::damaged_file_error);
    return;
  }
  check(list.count() == count);
  const common::BackorderEntry e{word_or(b, 2, 0), word_or(b, 4, 0), 1};
  const int at = list.insert(e);
  check(at == 0 ? count == common::backorder_capacity : list.entry(at) == e);
  if (at != 0) check(list.find(e.customer_key, e.item_key) != 0);
  if (list.count() > 0) list.remove(1);
}

// A ledger index: the eight section starts from the first 16 bytes, the
// entries behind them. An index that passes its check takes a find, an
// insertion and a deletion in every section and still passes.
void ledger_index(Bytes b) {
  if (b.size() < 16) return;
  common::SectionStarts starts{};
  for (size_t k = 0; k < starts.size(); ++k) starts[k] = common::word_at(b, 2 * k);
  const Bytes data = b.subspan(16);
  common::LedgerIndex index;
  const size_t count = std::min(data.size() / 4, size_t(common::ledger_index_max_entries));
  for (size_t i = 0; i < count; ++i)
    index.entries.push_back({common::word_at(data, 4 * i), common::word_at(data, 4 * i + 2)});
  const int code = error_of([&] { common::check_ledger_index(index, starts); });
  if (code != 0) {
    check(code == common::damaged_file_error);
    return;
  }
  for (int k = 0; k <= 2; ++k) {
    const double number = 1000.0 + 7 * k;
    if (common::find_account(index, starts, k, number) != 0) continue;
    const int p = common::insertion_position(index, starts, k, number);
    if (common::make_room(index, starts) != 0) return;
    common::insert_entry(index, starts, p, k);
    index.entries[size_t(p)].key = common::ledger_key(number);
    common::check_ledger_index(index, starts);
    check(common::find_account(index, starts, k, number) == p);
    common::delete_entry(index, starts, p, k);
    common::check_ledger_index(index, starts);
    check(common::find_account(index, starts, k, number) == 0);
  }
}

// A redo log: a header read is the one written for what it says, and each
// record read is counted and written again as it reads back.
void redo_log(Bytes b) {
  uint64_t applied_end = 0;
  if (plat::read_redo_log_header(b, applied_end) == plat::LogStart::header) {
    const plat::RedoLogHeader again = plat::encode_redo_log_header(applied_end);
    check(std::equal(again.begin(), again.end(), b.begin()));
  }
  Bytes rest = b.subspan(std::min(b.size(), plat::redo_log_records_start(b)));
  size_t used = 0;
  while (const auto record = plat::decode_redo_record(rest, used)) {
    check(used > 0 && used <= rest.size());
    rest = rest.subspan(used);
    const std::vector<uint8_t> bytes = plat::encode_redo_record(*record);
    check(plat::redo_record_length(*record) == bytes.size());
    size_t again = 0;
    const auto back = plat::decode_redo_record(bytes, again);
    check(back.has_value() && again == bytes.size() && back->files.size() == record->files.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Bytes b(data + 1, size - 1);
  switch (data[0] % 10) {
    case 0:
      items(b);
      break;
    case 1:
      item_layers(b);
      break;
    case 2:
      ledger(b);
      break;
    case 3:
      address(b);
      break;
    case 4:
      journal(b);
      break;
    case 5:
      orders(b);
      break;
    case 6:
      open_orders(b);
      break;
    case 7:
      backorders(b);
      break;
    case 8:
      ledger_index(b);
      break;
    default:
      redo_log(b);
      break;
  }
  return 0;
}
