// Arbitrary bytes as one whole company file, read by the routines every
// program reads it with: the first byte picks the file, the next bytes give
// the counts its reader takes from elsewhere (status cells, a head record),
// the rest is the file. Each reader gives a value inside its tables or the
// damaged-file error (the tables kept as memory images also the image
// reader's own errors), never a crash, another error or a walk without end,
// and leaves its slot free; the configuration reader never raises at all.
//
// The machine folder lies in memory (/dev/shm when there is one) and the
// file is written there directly, so a run costs no disk flush.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "common/address_file.h"
#include "common/company_config.h"
#include "common/cost_files.h"
#include "common/item_file.h"
#include "common/journal_file.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/memory_image.h"
#include "common/prompt_accounts.h"
#include "common/purchase_order_files.h"
#include "common/record_access.h"
#include "common/record_bytes.h"
#include "common/sort_bookmarks.h"
#include "common/status_file.h"
#include "platform/headless.h"
#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::span<const uint8_t>;

constexpr std::string_view prefix = "C:I-FZ";

void check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

fs::path scratch_folder() {
  const fs::path shm = "/dev/shm";
  std::error_code ec;
  const fs::path base = fs::is_directory(shm, ec) ? shm : fs::temp_directory_path();
  return base / ("company_file_fuzz_" + std::to_string(::getpid()));
}

struct Bench {
  fs::path folder = scratch_folder();
  plat::ProgramTable programs;
  plat::HeadlessMachine hm{programs, {}, {}, folder};
  plat::Runtime rt{hm.machine(), "FUZZ"};
  ~Bench() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  void put(std::string_view extension, Bytes bytes) {
    std::ofstream out(hm.drive_folder('C') / ("I-FZ" + std::string(extension)),
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
};

// Runs a reader: 0 when it gave a value, else the damaged-file error (any
// other error stops the run). The reader's files are closed either way;
// with `dos` given, the reader must have closed its slot itself.
template <class F>
int read(plat::Runtime& rt, F&& f, const plat::Dos* dos = nullptr, int line = __builtin_LINE()) {
  const int code = rt.trap(f);
  check(code == 0 || code == common::damaged_file_error, line);
  if (dos != nullptr) check(!dos->is_open(common::slot::sequential), line);
  rt.trap([&] { rt.close_all(); });
  return code;
}

// The same for a table kept as a memory image, whose reader has its own
// errors for a file that is no image, too long or cut short.
template <class F>
void read_image(plat::Runtime& rt, F&& f, int line = __builtin_LINE()) {
  const int code = rt.trap(f);
  check(code == 0 || code == common::damaged_file_error || code == common::image_error_not_an_image ||
            code == common::image_error_too_long || code == common::image_error_cut_short,
        line);
  rt.trap([&] { rt.close_all(); });
}

int word(Bytes& b) {
  if (b.size() < 2) return 0;
  const int w = common::word_at(b, 0);
  b = b.subspan(2);
  return w;
}

void status(Bench& bench, Bytes b) {
  bench.put(".S", b);
  common::StatusFile s;
  if (read(
          bench.rt, [&] { s = common::read_status_file(bench.rt, prefix); }, &bench.hm.dos()) != 0)
    return;
  check(s.count() >= common::status_min_cells && s.count() <= common::status_max_cells);
  check(common::section_starts_valid(s.section_start));
}

void configuration(Bench& bench, Bytes b) {
  bench.put(".CNF", b);
  common::CompanyConfig c;
  const int flag = common::read_configuration_file(bench.rt, prefix, c);
  check((flag == 0 || flag == common::file_missing_flag) && flag == c.read_flag);
  check(!bench.hm.dos().is_open(common::slot::sequential));
  const int bits = common::option_bits(c);
  check(bits >= 0 && bits <= 32767);
  const int branches = common::branch_count(c);
  check(branches >= 0 && branches <= 10);
}

void prompts(Bench& bench, Bytes b) {
  bench.put(".P", b);
  read(
      bench.rt, [&] { common::read_prompt_accounts_file(bench.rt, prefix); }, &bench.hm.dos());
}

void bookmarks(Bench& bench, Bytes b) {
  bench.put(".FKY", b);
  common::SortBookmarks m;
  if (read(
          bench.rt, [&] { m = common::read_sort_bookmarks(bench.rt, prefix); }, &bench.hm.dos()) != 0)
    return;
  check(m.last_row() >= -1 && m.last_row() < common::bookmark_max_rows);
}

void daily_invoices(Bench& bench, Bytes b) {
  bench.put(".VO", b);
  plat::Runtime& rt = bench.rt;
  read(rt, [&] {
    common::open_daily_invoices(rt, prefix);
    for (int k = 0; k < 3; ++k) {
      const common::DailyInvoiceRecord r = common::read_daily_invoice(rt);
      check(r.lines.size() <= size_t(common::daily_invoice_max_lines));
      check(r.customer_number >= -32768 && r.customer_number <= 32767);
      for (const auto& l : r.lines) check(l.item_number >= -32768 && l.item_number <= 32767);
    }
  });
}

// The journal: status cells 7 to 9 from the first six bytes, then every
// entry from record 1 on as the posting sort walks them.
void journal(Bench& bench, Bytes b) {
  common::StatusFile s;
  s.cell(common::status_cell::journal_records_used) = float(word(b));
  s.cell(common::status_cell::journal_detail_count) = float(word(b));
  s.cell(common::status_cell::journal_entry_count) = float(word(b));
  bench.put(".J", b);
  plat::Runtime& rt = bench.rt;
  read(rt, [&] {
    check(common::open_journal_file(rt, prefix) == 0);
    const common::JournalCounters c = common::checked_journal_counters(rt, s);
    check(c.records_used <= common::journal_file_records(rt));
    int r = 1;
    while (r <= c.records_used) {
      int next = 0;
      const common::JournalEntryBuffer e = common::read_journal_entry(rt, r, c.records_used, &next);
      check(next > r && next <= c.records_used + 1);
      check(!e.lines.empty() && e.lines.size() <= size_t(common::journal_max_lines));
      check(e.text.size() <= size_t(common::journal_text_max));
      r = next;
    }
  });
}

// Purchase orders: the head record from the first word; the open order
// list and the usage bitmap from the same bytes.
void orders(Bench& bench, Bytes b) {
  const int head = word(b);
  const int count = word(b);
  bench.put(".PO", b);
  bench.put(".POX", b);
  bench.put(".PBM", b);
  plat::Runtime& rt = bench.rt;
  read(rt, [&] {
    common::open_order_file(rt, prefix);
    const common::PurchaseOrder o = common::read_purchase_order(rt, head);
    check(o.lines.size() < size_t(common::po_max_records));
    for (const auto& l : o.lines) check(l.record >= 1 && l.record <= common::po_max_records);
  });
  common::StatusFile s;
  s.cell(common::status_cell::open_po_list_length) = float(count);
  read_image(rt, [&] {
    const common::OpenPoList list = common::load_open_order_list(rt, prefix, s);
    check(list.count() == count);
    common::open_order_file(rt, prefix);
    check(common::open_order_numbers(rt, list).size() == size_t(count - 1));
  });
  read(rt, [&] {
    const int free = common::free_po_records(rt, prefix);
    check(free >= 0 && free <= common::po_max_records);
    const int n = common::allocate_po_record(rt, prefix);
    check(n == 0 ? free == 0 : n >= 1 && n <= common::po_max_records);
  });
}

void backorders(Bench& bench, Bytes b) {
  const int count = word(b);
  bench.put(".BO", b);
  read_image(bench.rt, [&] { check(common::load_backorder_list(bench.rt, prefix, count).count() == count); });
}

void ledger_index(Bench& bench, Bytes b) {
  common::SectionStarts starts{};
  for (int16_t& start : starts) start = int16_t(word(b));
  bench.put(".X", b);
  read_image(bench.rt, [&] {
    const common::LedgerIndex index = common::load_ledger_index(bench.rt, prefix, starts);
    check(index.entries.size() == size_t(starts[common::ledger_section::end]));
  });
}

// The cost accumulator: its sums and completed orders, and one order added.
void costs(Bench& bench, Bytes b) {
  bench.put(".M", b);
  plat::Runtime& rt = bench.rt;
  read(rt, [&] {
    common::open_cost_file(rt, prefix);
    const common::CostAccumulator before = common::read_cost_accumulator(rt);
    common::append_completed_order(rt, "01028701");
    const common::CostAccumulator after = common::read_cost_accumulator(rt);
    check(after.completed_orders.size() == before.completed_orders.size() + 1);
    check(after.completed_orders.back() == "01028701");
  });
}

// The address file: the records the first words name, read, freed and
// allocated again.
void addresses(Bench& bench, Bytes b) {
  const int r1 = word(b);
  const int r2 = word(b);
  bench.put(".ADD", b);
  plat::Runtime& rt = bench.rt;
  read(rt, [&] {
    common::open_address_file(rt, prefix);
    for (const int r : {r1, r2}) {
      const common::AddressRecord a = common::read_address_record(rt, r);
      for (const std::string& line : a.lines)
        check(line.empty() || line.size() == common::address_line_width);
    }
    common::free_address_record(rt, r1);
    const int n = common::allocate_address_record(rt);
    check(n >= 2 && n != 6 && n != 7);
    check(n <= common::read_address_header(rt).last_allocated);
  });
}

// The item file: the item slots the first words name.
void items(Bench& bench, Bytes b) {
  const int r1 = word(b);
  const int r2 = word(b);
  bench.put(".INV", b);
  plat::Runtime& rt = bench.rt;
  for (const int r : {r1, r2, 1}) {
    read(rt, [&] {
      common::open_item_file(rt, prefix);
      common::read_item_at(rt, r);
    });
  }
}

// The ledger file: the records the first words name, in both layouts.
void ledger(Bench& bench, Bytes b) {
  const int r1 = word(b);
  const int r2 = word(b);
  bench.put(".L", b);
  plat::Runtime& rt = bench.rt;
  for (const int r : {r1, r2}) {
    read(rt, [&] {
      common::open_ledger_file(rt, prefix);
      common::read_ledger_record_at(rt, r);
    });
    read(rt, [&] {
      common::open_ledger_file(rt, prefix);
      std::vector<std::array<double, 3>> entries;
      common::read_ledger_extension_records(rt, common::read_ledger_extension_view_at(rt, r), entries, 40);
      check(entries.size() <= 40);
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bench bench;
  if (size == 0) return 0;
  const Bytes b(data + 1, size - 1);
  switch (data[0] % 13) {
    case 0:
      status(bench, b);
      break;
    case 1:
      configuration(bench, b);
      break;
    case 2:
      prompts(bench, b);
      break;
    case 3:
      bookmarks(bench, b);
      break;
    case 4:
      daily_invoices(bench, b);
      break;
    case 5:
      journal(bench, b);
      break;
    case 6:
      orders(bench, b);
      break;
    case 7:
      backorders(bench, b);
      break;
    case 8:
      ledger_index(bench, b);
      break;
    case 9:
      costs(bench, b);
      break;
    case 10:
      addresses(bench, b);
      break;
    case 11:
      items(bench, b);
      break;
    default:
      ledger(bench, b);
      break;
  }
  return 0;
}
