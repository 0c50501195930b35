// The invariants of a company's files, checked on copies of the files a
// session left on a machine folder's data drive. The files are loaded as the
// programs load them (the status file, the item index image into block 4,
// the bookmarks, the ledger index, the open order and backorder lists) and
// walked with the programs' own readers; each failure names the invariant.
//
//   - the item store: support/item_structure.h on the loaded index, status
//     cells, bookmarks and item file; every indexed item's key is its number;
//   - the ledger index: the programs' own check, the customer and vendor
//     sections sorted, every section entry pointing at a record of the
//     ledger file that holds its number, no record used twice, the
//     extension sections empty; the G/L balances adding up to zero; G/L
//     accounts of their class, customers and vendors at address records in
//     use (or none);
//   - the journal: as long as status cell 7 says, its entries read whole to
//     the end, as many entries and detail lines as cells 9 and 8 count, each
//     general-journal entry balanced, every line on a G/L account of the
//     ledger, its customer or vendor (if any) in the ledger;
//   - the open orders: the list as long as cell 12 says, sorted by vendor,
//     each order of a vendor of the ledger, its records in use in the
//     bitmap and belonging to that order alone (and no other record in
//     use), its lines on items of the index; each item's quantity on order
//     the sum of its open lines;
//   - the backorders: the list as long as cell 13 says, sorted by customer,
//     on customers of the ledger and items of the index; each item's
//     quantity on backorder the sum of its entries;
//   - the daily invoices: as many records in ".VO" as cell 14 counts.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/address_file.h"
#include "common/cost_files.h"
#include "common/item_file.h"
#include "common/item_index.h"
#include "common/journal_file.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/memory_image.h"
#include "common/purchase_order_files.h"
#include "common/record_access.h"
#include "common/sort_bookmarks.h"
#include "common/status_file.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "support/item_structure.h"

namespace test_support {

class CompanyInvariants {
 public:
  // Copies the files of company `code` ("I-<code>.*") from `drive_folder`
  // (the host folder of the data drive) onto a drive C of its own, so that
  // nothing the checks open can change the session's files.
  CompanyInvariants(const std::filesystem::path& drive_folder, std::string_view code)
      : prefix_("C:I-" + std::string(code)) {
    const std::string stem = "I-" + std::string(code) + ".";
    for (const auto& e : std::filesystem::directory_iterator(drive_folder)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(stem, 0) != 0) continue;
      std::ifstream in(e.path(), std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      hm_.dos().write_all("C:" + name, bytes);
    }
  }
  ~CompanyInvariants() { rt_.close_all(); }

  // What check() read: the G/L accounts in the order of the ledger index,
  // and the journal's entries in the order of the file.
  const std::vector<common::LedgerRecord>& gl_records() const { return gl_records_; }
  const std::vector<common::JournalEntryBuffer>& journal_entries() const { return journal_entries_; }

  // Every check above; failures go to the running test.
  void check() {
    load_status();
    if (::testing::Test::HasFatalFailure()) return;
    check_items();
    check_ledger();
    check_journal();
    check_open_orders();
    check_backorders();
    check_daily_invoices();
  }

 private:
  std::string file(std::string_view ext) const { return common::company_file(prefix_, ext); }
  // Runs `f` under the program's trap; a platform error fails `what`.
  template <class F>
  bool loads(const std::string& what, F&& f) {
    const int err = rt_.trap(std::forward<F>(f));
    EXPECT_EQ(err, 0) << what << " (error " << err << ")";
    return err == 0;
  }

  void load_status() {
    ASSERT_TRUE(loads("the status file reads", [&] { status_ = common::read_status_file(rt_, prefix_); }));
    customers_.clear();
    vendors_.clear();
    gl_records_.clear();
    journal_entries_.clear();
  }

  void check_items() {
    common::SortBookmarks marks;
    const bool loaded = loads("the item index, bookmarks and item file load", [&] {
      common::load_memory_image(rt_, common::slot::sequential, file(".XX"),
                                common::MemoryTarget{block_.segment, block_.address, block_.size_bytes});
      marks = common::read_sort_bookmarks(rt_, prefix_);
    });
    if (!loaded || !loads("the item file opens", [&] { common::open_item_file(rt_, prefix_); })) return;
    const int allocated = int(status_.cell(common::status_cell::item_records_allocated));
    EXPECT_GE(common::item_file_records(rt_), allocated) << "the item file holds every allocated record";
    ItemChains chains;
    check_item_structure(rt_, block_, status_, marks, prefix_, chains);
    items_.clear();
    const int end = int(status_.cell(common::status_cell::item_index_end));
    for (int p = 1; p < end; ++p) {
      const common::IndexEntry e = common::read_index_entry(rt_, block_, p);
      common::Item it;
      if (!loads("item index entry " + std::to_string(p) + ": its records read",
                 [&] { it = common::read_item_at(rt_, e.record); }))
        break;
      EXPECT_EQ(std::stoi(it.a.item_key.substr(0, 4)) * 2, e.key)
          << "item index entry " << p << ": record " << e.record << " holds the item of its key";
      items_[e.key / 2] = it;
    }
    rt_.close_all();
  }

  void check_ledger() {
    common::LedgerIndex index;
    if (!loads("the ledger index loads and checks", [&] {
          index = common::load_ledger_index(rt_, prefix_, status_.section_start);
          common::check_ledger_index(index, status_.section_start);
        }))
      return;
    const auto& starts = status_.section_start;
    std::set<int> records;
    double gl_balance = 0;                                           // cents, debit +
    std::vector<std::pair<int, common::LedgerRecord>> subsidiaries;  // section, record
    if (!loads("the ledger file opens", [&] { common::open_ledger_file(rt_, prefix_); })) return;
    const int file_records = int(hm_.dos().read_all(file(".L")).size()) / common::ledger_record_length;
    for (int k = common::ledger_section::gl_accounts; k < common::ledger_section::free_area; ++k) {
      const std::string section = k == 0   ? "G/L section"
                                  : k == 1 ? "customer section"
                                  : k == 2 ? "vendor section"
                                           : "section " + std::to_string(k);
      if (k >= common::ledger_section::extension) {
        EXPECT_EQ(starts[size_t(k)], starts[size_t(k) + 1]) << "ledger index " << section << " is empty";
        continue;
      }
      for (int p = starts[size_t(k)]; p < starts[size_t(k) + 1]; ++p) {
        const common::LedgerIndexEntry e = index.entries.at(size_t(p));
        if (p > starts[size_t(k)]) {
          EXPECT_LT(index.entries.at(size_t(p) - 1).key, e.key)
              << "ledger index " << section << ": keys ascend without repeats at entry " << p;
        }
        EXPECT_TRUE(records.insert(e.record).second)
            << "ledger index entry " << p << ": record " << e.record << " belongs to one entry only";
        if (e.record < 1 || e.record > file_records) {
          ADD_FAILURE() << "ledger index entry " << p << ": record " << e.record
                        << " lies in the ledger file";
          continue;
        }
        common::LedgerRecord r;
        if (!loads("ledger record " + std::to_string(e.record) + " reads",
                   [&] { r = common::read_ledger_record_at(rt_, e.record); }))
          break;
        EXPECT_EQ(common::ledger_key(r.number), e.key)
            << "ledger index entry " << p << ": record " << e.record << " holds the number of its key";
        if (k == common::ledger_section::gl_accounts) {
          gl_records_.push_back(r);
          gl_accounts_.insert(int(std::floor(r.number)));
          gl_balance += r.balance();
          EXPECT_TRUE(r.class_or_address >= 1 && r.class_or_address <= 5)
              << "G/L record " << r.number << ": class " << r.class_or_address << " is one of 1 to 5";
          // Headings and the class records stand outside the range table.
          if (r.number != std::floor(r.number) || common::account_class(r.number) == 0) continue;
          EXPECT_EQ(r.class_or_address, common::account_class(r.number))
              << "G/L account " << r.number << ": its class is the class of its number";
        } else {
          (k == common::ledger_section::customers ? customers_ : vendors_).insert(int(r.number));
          subsidiaries.emplace_back(k, r);
        }
      }
    }
    for (int p = starts[common::ledger_section::free_area]; p < starts[common::ledger_section::end]; ++p)
      EXPECT_TRUE(records.insert(index.entries.at(size_t(p)).record).second)
          << "ledger index free entry " << p << ": record " << index.entries.at(size_t(p)).record
          << " is not in use";
    rt_.close_all();
    EXPECT_EQ(gl_balance, 0) << "the G/L accounts' balances add up to zero";
    check_addresses(subsidiaries);
  }

  // Customers and vendors point at address records in use, each their own.
  void check_addresses(const std::vector<std::pair<int, common::LedgerRecord>>& subsidiaries) {
    common::AddressHeader header;
    std::set<int> free;
    const bool loaded = loads("the address file's header and free list read", [&] {
      common::open_address_file(rt_, prefix_);
      header = common::read_address_header(rt_);
      // A free record's first two bytes hold the next free record.
      for (int r = header.free_head; r != 0 && r <= header.last_allocated && free.insert(r).second;) {
        const common::AddressRecord record = common::read_address_record(rt_, r);
        r = int(uint8_t(record.lines[0].at(0))) | int(uint8_t(record.lines[0].at(1))) << 8;
      }
    });
    rt_.close_all();
    if (!loaded) return;
    std::set<int> used;
    for (const auto& [k, r] : subsidiaries) {
      const std::string who = std::string(k == common::ledger_section::customers ? "customer " : "vendor ") +
                              std::to_string(int(r.number));
      const int a = r.class_or_address;
      if (a == 0) continue;
      EXPECT_TRUE(a >= 2 && a <= header.last_allocated && a != 6 && a != 7)
          << who << ": address record " << a << " is allocated";
      EXPECT_FALSE(free.count(a)) << who << ": address record " << a << " is not on the free list";
      EXPECT_TRUE(used.insert(a).second) << who << ": address record " << a << " is its own";
    }
  }

  void check_journal() {
    const int used = int(status_.cell(common::status_cell::journal_records_used));
    const int details = int(status_.cell(common::status_cell::journal_detail_count));
    const int entries = int(status_.cell(common::status_cell::journal_entry_count));
    EXPECT_EQ(hm_.dos().read_all(file(".J")).size(), size_t(used) * common::journal_record_length)
        << "the journal holds the records status cell 7 counts";
    int seen_entries = 0, seen_details = 0;
    loads("the journal's entries read whole, one behind the other", [&] {
      common::open_journal_file(rt_, prefix_);
      for (int head = 1; head <= used;) {
        int next = 0;
        const common::JournalEntryBuffer e = common::read_journal_entry(rt_, head, used, &next);
        journal_entries_.push_back(e);
        ++seen_entries;
        seen_details += int(e.lines.size());
        const std::string what = "journal entry at record " + std::to_string(head) + " (" + e.reference + ")";
        double sum = 0;
        for (const common::JournalLine& l : e.lines) {
          sum += l.amount;
          EXPECT_TRUE(gl_accounts_.count(l.account_number))
              << what << ": account " << l.account_number << " is a G/L account of the ledger";
          if (l.subsidiary_number == 0) continue;
          const bool customer = customers_.count(l.subsidiary_number) != 0;
          const bool vendor = vendors_.count(l.subsidiary_number) != 0;
          if (e.kind == common::JournalKind::invoice_register) {
            EXPECT_TRUE(customer) << what << ": customer " << l.subsidiary_number << " is in the ledger";
          } else if (e.kind == common::JournalKind::merchandise_purchased) {
            EXPECT_TRUE(vendor) << what << ": vendor " << l.subsidiary_number << " is in the ledger";
          } else {
            EXPECT_TRUE(customer || vendor)
                << what << ": customer or vendor " << l.subsidiary_number << " is in the ledger";
          }
        }
        // The other kinds are one-sided: the posting adds their offset.
        if (e.kind == common::JournalKind::general_journal) {
          EXPECT_EQ(sum, 0) << what << " balances";
        }
        head = next;
      }
    });
    rt_.close_all();
    EXPECT_EQ(seen_entries, entries) << "the journal holds the entries status cell 9 counts";
    EXPECT_EQ(seen_details, details) << "the journal holds the detail lines status cell 8 counts";
  }

  void check_open_orders() {
    common::OpenPoList list;
    if (!loads("the open order list loads",
               [&] { list = common::load_open_order_list(rt_, prefix_, status_); }))
      return;
    std::map<int, double> on_order;  // item number: quantity still to come
    std::set<int> records;
    loads("the open orders read whole", [&] {
      common::open_order_file(rt_, prefix_);
      for (int i = 1; i < list.count(); ++i) {
        const common::OpenPoEntry& e = list.entries[size_t(i)];
        if (i > 1) {
          EXPECT_LE(list.entries[size_t(i) - 1].vendor_key, e.vendor_key)
              << "open order list entry " << i << ": sorted by vendor";
        }
        EXPECT_TRUE(vendors_.count(e.vendor_key / 2))
            << "open order list entry " << i << ": vendor " << e.vendor_key / 2 << " is in the ledger";
        const common::PurchaseOrder po = common::read_purchase_order(rt_, e.head_record);
        std::vector<int> own = {e.head_record};
        for (const common::OrderLineAt& l : po.lines) {
          own.push_back(l.record);
          on_order[l.line.item_number] += l.line.line_qty;
          EXPECT_TRUE(items_.count(l.line.item_number))
              << "order " << po.head.po_number << ": item " << l.line.item_number << " is in the item index";
        }
        for (int r : own) {
          EXPECT_TRUE(records.insert(r).second)
              << "order " << po.head.po_number << ": record " << r << " belongs to one order only";
          const common::PoBitPosition at = common::po_bit_position(r);
          const common::PoBitmap bits = common::read_bitmap_record(rt_, prefix_, at.record);
          EXPECT_EQ((bits[size_t(at.byte)] >> at.bit) & 1, 0)
              << "order " << po.head.po_number << ": record " << r << " is in use in the bitmap";
        }
      }
    });
    rt_.close_all();
    int free = 0;
    if (loads("the order bitmap reads", [&] { free = common::free_po_records(rt_, prefix_); })) {
      EXPECT_EQ(common::po_max_records - free, int(records.size()))
          << "the order bitmap holds in use only the records of the open orders";
    }
    rt_.close_all();
    for (const auto& [n, it] : items_)
      EXPECT_EQ(it.b.qty_on_order, on_order.count(n) ? on_order.at(n) : 0)
          << "item " << n << ": on order is the sum of its open order lines";
  }

  void check_backorders() {
    common::BackorderList list;
    const int count = int(status_.cell(common::status_cell::backorder_count));
    // The programs read the list only when cell 13 counts entries.
    if (count != 0 &&
        !loads("the backorder list loads", [&] { list = common::load_backorder_list(rt_, prefix_, count); }))
      return;
    std::map<int, double> owed;
    for (int i = 1; i <= list.count(); ++i) {
      const common::BackorderEntry& e = list.entry(i);
      if (i > 1) {
        EXPECT_LE(list.entry(i - 1).customer_key, e.customer_key)
            << "backorder " << i << ": sorted by customer";
      }
      EXPECT_TRUE(customers_.count(e.customer_key / 2))
          << "backorder " << i << ": customer " << e.customer_key / 2 << " is in the ledger";
      EXPECT_TRUE(items_.count(e.item_key / 2))
          << "backorder " << i << ": item " << e.item_key / 2 << " is in the item index";
      EXPECT_GT(e.backorder_quantity, 0) << "backorder " << i << ": a quantity owed";
      owed[e.item_key / 2] += e.backorder_quantity;
    }
    for (const auto& [n, it] : items_)
      EXPECT_EQ(it.b.qty_on_backorder, owed.count(n) ? owed.at(n) : 0)
          << "item " << n << ": on backorder is the sum of its backorders";
  }

  void check_daily_invoices() {
    const int count = int(status_.cell(common::status_cell::daily_invoice_count));
    if (count == 0) return;
    loads("the daily invoice file holds the invoices status cell 14 counts", [&] {
      common::open_daily_invoices(rt_, prefix_);
      for (int i = 0; i < count; ++i) common::read_daily_invoice(rt_);
      EXPECT_TRUE(rt_.eof(common::slot::sequential)) << "no daily invoice beyond the count of status cell 14";
    });
    rt_.close_all();
  }

  plat::ProgramTable programs_;
  plat::HeadlessMachine hm_{programs_};
  plat::Runtime rt_{hm_.machine(), "CHECK"};
  std::string prefix_;
  common::IndexBlockRef block_{0x2000, 0x0000, 4 * 8001};
  common::StatusFile status_;
  std::map<int, common::Item> items_;  // by number
  std::set<int> gl_accounts_, customers_, vendors_;
  std::vector<common::LedgerRecord> gl_records_;
  std::vector<common::JournalEntryBuffer> journal_entries_;
};

}  // namespace test_support
