// The test-company builder: a company written with the system's own writers
// as its programs would leave it. A new company's files (as Create Company
// writes them) with the test's configuration, ledger accounts put in
// through the ledger index as the account maintenance puts them, items at
// records 1, 3, 5, ... with their entries in the item index, open purchase
// orders as purchase order entry writes them, and the session the queue
// runner hands an entry program (the item index in block 4). Each fixture
// keeps its own figures; this is how they get onto the disk.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/company_config.h"
#include "common/item_file.h"
#include "common/item_index.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/memory_image.h"
#include "common/purchase_order_files.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "maintenance/create_company.h"
#include "platform/runtime.h"
#include "platform/runtime_machine.h"

namespace test_support {

// The test company: code ACME01, its files on drive B:.
inline constexpr std::string_view company_code = "ACME01";
inline constexpr std::string_view company_prefix = "B:I-ACME01";

// ---- the company's files ----

// A configuration of release `release` named `name`; the fixture sets what
// its tests need beyond that.
inline common::CompanyConfig test_config(std::string_view release = "T-2024",
                                         std::string name = "Acme Supply") {
  common::CompanyConfig config = common::new_company_config(release);
  config.company_name = std::move(name);
  return config;
}

// Every file of a new company, as Create Company writes them, with `config`
// as its configuration; returns the new company's status.
inline common::StatusFile write_new_company(plat::Runtime& rt, std::string_view prefix,
                                            const common::CompanyConfig& config) {
  std::vector<std::string> created;
  maintenance::write_new_company_files(rt, prefix, "T", created);
  common::write_configuration_file(rt, prefix, config);
  return common::read_status_file(rt, prefix);
}

// ---- the ledger ----

// A ledger account of a test company: a G/L account, customer or vendor.
struct LedgerAccount {
  int section = 0;
  double number = 0;  // a number ending in .5 is a group heading
  std::string name;
  double balance_forward = 0;
  double period_amount = 0;
  int address = 0;  // a customer's or vendor's address record
};

// The records of a ledger file, by record number.
using LedgerRecords = std::vector<std::pair<int, common::LedgerRecord>>;

// The record a new account gets when the account maintenance puts it into
// `index` (and the section starts `starts`).
inline int insert_ledger_account(common::LedgerIndex& index, common::SectionStarts& starts, int section,
                                 double number) {
  EXPECT_EQ(common::make_room(index, starts), 0) << "no room for account " << number;
  const int p = common::insertion_position(index, starts, section, number);
  const int record = common::insert_entry(index, starts, p, section);
  index.entries[size_t(p)].key = common::ledger_key(number);
  return record;
}

// The ledger record of `a`: a G/L account's class follows from its number.
inline common::LedgerRecord ledger_record(const LedgerAccount& a) {
  common::LedgerRecord l;
  l.class_or_address =
      int16_t(a.section == common::ledger_section::gl_accounts ? common::account_class(a.number) : a.address);
  l.number = a.number;
  l.name = a.name;
  l.balance_forward = a.balance_forward;
  l.period_amount = a.period_amount;
  return l;
}

// The ledger of a new company with `accounts` put in, in their order, through
// `index` and the section starts of `status`: the initial records first, then
// one record an account.
inline LedgerRecords add_ledger_accounts(const std::vector<LedgerAccount>& accounts,
                                         common::StatusFile& status, common::LedgerIndex& index) {
  LedgerRecords records;
  int record = 1;
  for (const common::LedgerRecord& r : common::initial_ledger()) records.emplace_back(record++, r);
  for (const LedgerAccount& a : accounts)
    records.emplace_back(insert_ledger_account(index, status.section_start, a.section, a.number),
                         ledger_record(a));
  return records;
}

// Writes `records` into the ledger file of `prefix`.
inline void write_ledger_records(plat::Runtime& rt, std::string_view prefix, const LedgerRecords& records) {
  common::open_ledger_file(rt, prefix);
  for (const auto& [r, l] : records) common::write_ledger_record_at(rt, r, l);
  rt.close(common::slot::ledger);
}

// The ledger file and index of a new company with `accounts`; the section
// starts go into `status` (written by the caller). Returns the records.
inline LedgerRecords write_ledger(plat::Runtime& rt, std::string_view prefix,
                                  const std::vector<LedgerAccount>& accounts, common::StatusFile& status) {
  common::LedgerIndex index = common::new_company_ledger_index();
  const LedgerRecords records = add_ledger_accounts(accounts, status, index);
  write_ledger_records(rt, prefix, records);
  common::write_ledger_index(rt, prefix, index);
  return records;
}

// ---- the items ----

// Where an item's index entry goes: its place k (from 1), its number and
// its record A.
using PutIndexEntry = std::function<void(int k, int number, int record)>;

// The item index in block 4 where the queue runner leaves it: room for
// `capacity` entries and the spare one, all zero.
inline common::IndexBlockRef clear_item_index_block(plat::Runtime& rt, int capacity) {
  plat::Memory& m = plat::machine_of(rt).memory();
  const auto area = launcher::LauncherArea::find(m);
  launcher::SharedMemory shared(*area);
  const int32_t size = common::index_entry_size * (capacity + 1);
  shared.allocate_block(4, size);
  const common::IndexBlockRef block{area->segment(), shared.block_address(4), size};
  for (int32_t i = 0; i < size; ++i) rt.poke(block.segment, uint16_t(block.address + i), 0);
  return block;
}

// Entry k of the item index: the item number doubled and its record A.
inline void put_item_index_entry(plat::Runtime& rt, const common::IndexBlockRef& block, int k, int number,
                                 int record) {
  const uint32_t at = block.address + uint32_t(common::index_entry_size * k);
  const int words[] = {2 * number, record};
  for (uint32_t w = 0; w < 2; ++w) {
    rt.poke(block.segment, uint16_t(at + 2 * w), words[w] & 0xFF);
    rt.poke(block.segment, uint16_t(at + 2 * w + 1), (words[w] >> 8) & 0xFF);
  }
}

// The bytes of the item index image ".XX" as the queue runner saves it:
// entry 0 empty, then one entry an item.
class ItemIndexImage {
 public:
  PutIndexEntry put() {
    return [this](int, int number, int record) {
      for (int w : {2 * number, record}) bytes_.insert(bytes_.end(), {uint8_t(w & 0xFF), uint8_t(w >> 8)});
    };
  }
  void write(plat::Runtime& rt, std::string_view prefix) const {
    common::write_memory_image(rt, common::slot::sequential, std::string(prefix) + ".XX", bytes_);
  }

 private:
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(4, 0);
};

// Writes `items` (number, records) in their order at records 1, 3, 5, ...,
// gives each index entry to `put_index` and counts the items in `status`
// (the numbers run upwards: see numbered_items).
inline void write_items(plat::Runtime& rt, std::string_view prefix,
                        const std::vector<std::pair<int, common::Item>>& items, int branch_count,
                        common::StatusFile& status, const PutIndexEntry& put_index) {
  common::open_item_file(rt, prefix);
  int k = 0;
  for (const auto& [number, item] : items) {
    ++k;
    const int record = 2 * k - 1;
    common::write_item_at(rt, record, item, branch_count);
    put_index(k, number, record);
  }
  rt.close(common::slot::item);
  namespace c = common::status_cell;
  status.cell(c::item_index_end) = float(k + 1);
  status.cell(c::item_records_allocated) = float(2 * k);
  status.cell(c::item_partition_count) = 1;
  status.cell(c::item_lowest_number) = items.empty() ? 0.0f : float(items.front().first);
  status.cell(c::item_highest_number) = items.empty() ? 0.0f : float(items.back().first);
  status.cell(c::item_count) = float(k);
}

// write_items with the index entries put into `block`.
inline void write_items(plat::Runtime& rt, std::string_view prefix,
                        const std::vector<std::pair<int, common::Item>>& items, int branch_count,
                        common::StatusFile& status, const common::IndexBlockRef& block) {
  write_items(rt, prefix, items, branch_count, status,
              [&](int k, int number, int record) { put_item_index_entry(rt, block, k, number, record); });
}

// The items made from the fixture's rows by `make_item`, with their
// numbers, in number order.
template <class Rows, class MakeItem>
std::vector<std::pair<int, common::Item>> numbered_items(const Rows& rows, MakeItem make_item) {
  std::vector<std::pair<int, common::Item>> out;
  for (const auto& t : rows) out.emplace_back(t.number, make_item(t));
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// ---- open purchase orders ----

struct TestOrderLine {
  int item = 0;
  int quantity = 0;
  double unit_cost = 0;  // cents
};

struct TestOrder {
  int vendor = 0;
  std::string po_number;
  float date = 0;  // YYMMDD
  std::vector<TestOrderLine> lines;
};

// The orders as purchase order entry writes them: for each, a head record
// and its lines in the order file, and the order in the open order list.
inline void write_open_orders(plat::Runtime& rt, std::string_view prefix,
                              const std::vector<TestOrder>& orders, common::StatusFile& status) {
  common::OpenPoList list;
  common::open_order_file(rt, prefix);
  for (const TestOrder& o : orders) {
    const int head = common::allocate_po_record(rt, prefix);
    std::vector<int> records;
    for (size_t i = 0; i < o.lines.size(); ++i) records.push_back(common::allocate_po_record(rt, prefix));
    for (size_t i = 0; i < o.lines.size(); ++i)
      common::write_order_line(
          rt, records[i],
          common::PurchaseOrderLine{int16_t(o.lines[i].item), int16_t(o.lines[i].quantity),
                                    o.lines[i].unit_cost,
                                    int16_t(i + 1 < records.size() ? records[i + 1] : 0)});
    common::write_order_header(
        rt, head,
        common::PurchaseOrderHead{o.po_number, o.date, int16_t(records.empty() ? 0 : records.front())});
    const int16_t key = int16_t(2 * o.vendor);
    common::insert_open_po(list, common::find_open_po_slot(list, key),
                           common::OpenPoEntry{key, int16_t(head)});
  }
  rt.close(common::slot::order);
  common::write_open_order_list(rt, prefix, list, status);
}

// ---- the session ----

// The session of company ACME01 on `today` as the queue runner hands it to
// an entry program: the item index of `capacity` entries loaded into block
// 4 (all zero; the caller puts the items in). Returns the index block.
inline common::IndexBlockRef set_up_entry_session(plat::Runtime& rt, std::string_view today, int capacity) {
  const common::IndexBlockRef block = clear_item_index_block(rt, capacity);
  plat::Memory& m = plat::machine_of(rt).memory();
  const auto area = launcher::LauncherArea::find(m);
  const launcher::SessionBlock session(m, area->segment(), area->block_address(3));
  session.set_company_code(company_code);
  session.set_today_date(today);
  session.set_index_capacity(uint16_t(capacity));
  session.set_index_loaded(1);
  return block;
}

// The session block of the launcher area.
inline launcher::SessionBlock session_block(plat::Runtime& rt) {
  plat::Memory& m = plat::machine_of(rt).memory();
  const auto area = launcher::LauncherArea::find(m);
  return launcher::SessionBlock(m, area->segment(), area->block_address(3));
}

}  // namespace test_support
