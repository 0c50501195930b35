// Ledger records, the ledger index with its sections and free area, and the
// address file's allocation and free list.
#include "common/ledger_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "common/address_file.h"
#include "common/ledger_index.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "company_files_fixture.h"

namespace {

using namespace testing_files;
using common::LedgerIndex;
using common::LedgerRecord;
using common::SectionStarts;

// Builds one 51-byte ledger record by hand: a class word, the doubled account number (07D0h = 2000
// for account 1000), 27 name bytes ("Cash" and 23 blanks), four zero bytes, then the period amount
// at bytes 35 to 42 and the balance forward at 43 to 50. Words are stored low byte first. Other
// tests patch bytes at these offsets, so a change of layout here has to be followed there.
Bytes cash_record_bytes() {
  Bytes b{0x01, 0x00, 0xD0, 0x07, 'C', 'a', 's', 'h'};
  b.insert(b.end(), 23, ' ');
  b.insert(b.end(), {0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x1A, 0x8B});
  b.insert(b.end(), 8, 0x00);
  return b;
}

// Decoding strips the blanks behind the name, and encoding has to put them back, so the round trip
// compares all 51 bytes and not just the decoded fields.
TEST(LedgerRecordLayout, ReadsAndWritesTheCashRecordByteForByte) {
  const Bytes bytes = cash_record_bytes();
  ASSERT_EQ(bytes.size(), 51u);
  const LedgerRecord r = common::decode_ledger_record(bytes);
  EXPECT_EQ(r.class_or_address, 1);
  EXPECT_EQ(r.number, 1000);
  EXPECT_EQ(r.name, "Cash");
  EXPECT_EQ(r.period_amount, 1234);
  EXPECT_EQ(r.balance_forward, 0);
  const auto back = common::encode_ledger_record(r);
  EXPECT_EQ(Bytes(back.begin(), back.end()), bytes);
}

TEST(LedgerRecordLayout, HeadingWordsBlankNamesAndNegativeAmounts) {
  Bytes b = cash_record_bytes();
  b[2] = 0xCF;  // 07CFh = 1999: heading 999.5
  // Bytes 4 to 30 are the name field; an all-blank name decodes to an empty string.
  std::fill(b.begin() + 4, b.begin() + 31, ' ');
  LedgerRecord r = common::decode_ledger_record(b);
  EXPECT_EQ(r.number, 999.5);
  EXPECT_EQ(r.name, "");
  r.balance_forward = -250075;
  r.aux_1 = 17;
  r.aux_2 = -1;
  // The name field holds 27 characters, so the encoder cuts the name after "twenty-s" and the
  // fields behind it keep their place, as the balance and aux_2 read back below show.
  r.name = "A name longer than twenty-seven characters";
  const auto enc = common::encode_ledger_record(r);
  const LedgerRecord back = common::decode_ledger_record(enc);
  EXPECT_EQ(back.name, "A name longer than twenty-s");
  EXPECT_EQ(back.balance_forward, -250075);
  EXPECT_EQ(back.aux_2, -1);
  // 999.5 has to double to exactly 1999 again; a number cut to whole units before doubling would
  // give 1998 (CEh) and turn the heading into account 999.
  EXPECT_EQ(enc[2], 0xCF);
}

TEST(LedgerRecordLayout, AccountClassTableAndInitialLedger) {
  // The pairs sit on both sides of each change of class. A half number follows the account above
  // it: 7999 is class 5, but 7999.5 is class 4 like 8000, and 8499.5 is class 5 like 8500.
  const std::pair<double, int> cases[] = {{999, 0},  {1000, 1}, {1499, 1},   {1500, 1},   {1999, 1},
                                          {2000, 2}, {2999, 2}, {3000, 3},   {4000, 4},   {5000, 5},
                                          {6500, 5}, {7999, 5}, {8000, 4},   {8499, 4},   {8500, 5},
                                          {9998, 5}, {9999, 0}, {1499.5, 1}, {7999.5, 4}, {8499.5, 5}};
  for (auto [number, cls] : cases) EXPECT_EQ(common::account_class(number), cls) << number;

  const auto ledger = common::initial_ledger();
  ASSERT_EQ(ledger.size(), 17u);
  EXPECT_EQ(ledger[5].number, 999.5);
  EXPECT_EQ(ledger[9].name, "Long Term Liabilities");
  EXPECT_EQ(ledger[16].number, 9999);
  // Account 9999 is stored with class 4 although account_class(9999) gives 0, which is why the
  // loop over the headings ends before entry 16.
  EXPECT_EQ(ledger[16].class_or_address, 4);
  // Headings take the class of the account half a number above them.
  for (size_t i = 5; i < 16; ++i)
    EXPECT_EQ(ledger[i].class_or_address, common::account_class(ledger[i].number + 0.5));
}

struct LedgerFiles : CompanyFiles {};

TEST_F(LedgerFiles, ExtensionRecordsOfAnotherModulesLedger) {
  common::open_ledger_file(rt, prefix);
  Bytes head = cash_record_bytes();
  const uint8_t words[] = {5, 0, 6, 0, 0, 0, 9, 0};  // records 5 and 6, then 0 ends the list
  // The four record numbers take bytes 35 to 42, where an ordinary record keeps its period amount.
  // Record 9 stands behind the terminating 0 and is filled as well, so reading past the 0 would
  // show up as extra entries.
  std::copy(std::begin(words), std::end(words), head.begin() + 35);
  rt.put(common::slot::ledger, 1, head);
  for (int ext : {5, 6, 9}) {
    common::LedgerRecord amounts;  // six amounts at 2, 10, ..., 42: reuse the amount encoder
    Bytes b(51, 0);
    for (int k = 0; k < 6; ++k) {
      amounts.period_amount = ext * 100 + k;
      const auto enc = common::encode_ledger_record(amounts);
      // Takes only the eight encoded bytes of the amount and places them at 2 + 8k, so the last
      // one (k = 5) fills bytes 42 to 49. A record thus yields two entries of three amounts:
      // record 5 gives 500 to 502 and 503 to 505.
      std::copy(enc.begin() + 35, enc.begin() + 43, b.begin() + 2 + 8 * k);
    }
    rt.put(common::slot::ledger, ext, b);
  }
  const common::LedgerExtensionView view = common::read_ledger_extension_view_at(rt, 1);
  EXPECT_EQ(view.head.name, "Cash");
  EXPECT_EQ(view.extension_records, (std::array<int16_t, 4>{5, 6, 0, 9}));
  std::vector<std::array<double, 3>> entries;
  common::read_ledger_extension_records(rt, view, entries, 10);
  ASSERT_EQ(entries.size(), 4u);  // stops at the 0
  EXPECT_EQ(entries[0], (std::array<double, 3>{500, 501, 502}));
  EXPECT_EQ(entries[3], (std::array<double, 3>{603, 604, 605}));
  entries.clear();
  // The limit counts entries, not records: 3 is reached after the first half of record 6, and its
  // second half must be left out.
  common::read_ledger_extension_records(rt, view, entries, 3);  // stops when full
  EXPECT_EQ(entries.size(), 3u);
  rt.close(common::slot::ledger);
}

TEST_F(LedgerFiles, NewCompanyLedgerAndIndexImage) {
  common::write_new_company_ledger(rt, prefix);
  const Bytes l = file(".L");
  ASSERT_EQ(l.size(), 17u * 51);
  EXPECT_EQ(Bytes(l.begin() + 51 * 6, l.begin() + 51 * 6 + 4),
            (Bytes{0x01, 0x00, 0xB7, 0x0B}));  // 1499.5: 2999
  const Bytes x = file(".X");
  // The data length is 72 = 18 entries of 4 bytes: the zero entry 0 and one entry for each of the
  // 17 records. The first real entry follows as key 2, record 1, and the seven header bytes bring
  // the file to 79.
  Bytes head{0xFD, 0x05, 0x06, 0x00, 0x00, 72, 0x00, 0, 0, 0, 0, 2, 0, 1, 0};
  EXPECT_EQ(Bytes(x.begin(), x.begin() + 15), head);
  EXPECT_EQ(x.size(), 7u + 72);

  // Section k covers positions starts[k] up to but not including starts[k + 1]. Here section 0
  // holds positions 1 to 17 and the others are empty; starts[7] equals the number of entries,
  // counting entry 0.
  SectionStarts starts{1, 18, 18, 18, 18, 18, 18, 18};
  LedgerIndex index = common::load_ledger_index(rt, prefix, starts);
  ASSERT_EQ(index.entries.size(), 18u);
  EXPECT_EQ(index.entries[17], (common::LedgerIndexEntry{19998, 17}));
  common::open_ledger_file(rt, prefix);
  EXPECT_EQ(common::read_ledger_record(rt, index, common::find_account(index, starts, 0, 9999)).name,
            "Income Transfer");
  EXPECT_EQ(common::find_account(index, starts, 0, 1499.5), 7);
  EXPECT_EQ(common::find_account(index, starts, 1, 1), 0);
  rt.close(common::slot::ledger);
}

// The loader checks the image against the section starts and against itself: the number of entries
// must equal the last start (18), and no record may belong to two entries, since a posting to one
// account would then change the other.
TEST_F(LedgerFiles, DamagedIndexImagesAreRefused) {
  SectionStarts starts{1, 18, 18, 18, 18, 18, 18, 18};
  LedgerIndex index = common::new_company_ledger_index();
  index.entries.pop_back();  // one entry short of the count
  common::write_ledger_index(rt, prefix, index);
  EXPECT_EQ(trap([&] { common::load_ledger_index(rt, prefix, starts); }), common::damaged_file_error);
  index = common::new_company_ledger_index();
  index.entries[5].record = 3;  // two entries sharing a record
  common::write_ledger_index(rt, prefix, index);
  EXPECT_EQ(trap([&] { common::load_ledger_index(rt, prefix, starts); }), common::damaged_file_error);
  // Undoing the one edit makes the same index load again, so the refusal above came from the
  // shared record and nothing else.
  index.entries[5].record = 5;
  common::write_ledger_index(rt, prefix, index);
  EXPECT_EQ(trap([&] { common::load_ledger_index(rt, prefix, starts); }), 0);
}

// Equal starts mean an empty section, which must answer 0 before any bounds check: position 5 does
// not exist in this table, yet that is no error.
TEST(LedgerIndexOps, FindInAnEmptySectionNeverLooksAtTheTable) {
  const LedgerIndex empty;
  const SectionStarts equal{5, 5, 5, 5, 5, 5, 5, 5};
  EXPECT_EQ(common::find_account(empty, equal, 1, 42), 0);
  // A section that is not empty but lies outside the table is a damaged file.
  const SectionStarts beyond{1, 3, 3, 3, 3, 3, 3, 3};
  EXPECT_THROW(common::find_account(empty, beyond, 0, 42), plat::RuntimeError);
}

TEST(LedgerIndexOps, FindComparesTheHalvedKeys) {
  const LedgerIndex index = common::new_company_ledger_index();
  const SectionStarts s{1, 18, 18, 18, 18, 18, 18, 18};
  EXPECT_EQ(common::find_account(index, s, 0, 999.5), 6);
  EXPECT_EQ(common::find_account(index, s, 0, 9999), 17);
  // Doubled and rounded these would land on the keys of 9999 and 2; a number
  // beyond every key is simply not there.
  for (double number : {9999.25, 2.25, 20000.0, -1.0}) {
    EXPECT_EQ(common::find_account(index, s, 0, number), 0) << number;
  }
  EXPECT_THROW(common::find_account(index, s, 6, 1), plat::RuntimeError);  // not a section of accounts
}

// Every account of a full section is found at its own position, and so is
// one of a section whose order a damaged file broke.
TEST(LedgerIndexOps, FindMeetsEveryAccountOfALargeSectionInOrderOrNot) {
  // Entry 0 is a placeholder that no section covers, so position 0 is free to mean "not found" and
  // account c lies at position c.
  LedgerIndex index;
  index.entries.push_back({0, 0});
  for (int c = 1; c <= 4000; ++c) index.entries.push_back({int16_t(2 * c), int16_t(c)});
  const SectionStarts s{1, 1, 4001, 4001, 4001, 4001, 4001, 4001};
  for (int c = 1; c <= 4000; ++c) ASSERT_EQ(common::find_account(index, s, 1, c), c) << c;
  EXPECT_EQ(common::find_account(index, s, 1, 0), 0);
  EXPECT_EQ(common::find_account(index, s, 1, 4001), 0);
  EXPECT_EQ(common::find_account(index, s, 1, 17.5), 0);
  // Now position 10 holds account 3000 and position 3000 holds account 10. A search that relies on
  // ascending keys can miss both, so a miss in the ordered search must not be taken as the final
  // answer.
  std::swap(index.entries[10], index.entries[3000]);
  EXPECT_EQ(common::find_account(index, s, 1, 3000), 10);
  EXPECT_EQ(common::find_account(index, s, 1, 10), 3000);
}

// The table of a section's positions answers what find_account answers for
// every number, in a section in order, with headings, with a number twice
// (the first entry counts), out of order (damaged), and in an empty section.
TEST(LedgerIndexOps, SectionPositionsAnswerAsFindAccountDoes) {
  struct Case {
    const char* what;
    std::vector<int16_t> keys;  // section 1, positions 1..
  };
  const std::vector<Case> cases = {
      {"in order", {2, 4, 8, 40, 9998}},    {"headings", {1997, 1998, 2000, 2999, 3000}},
      {"a number twice", {4, 6, 6, 6, 10}}, {"negative numbers", {-40, -2, 0, 2}},
      {"out of order", {10, 2, 8, 2, 4}},   {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LedgerIndex index;
    index.entries.push_back({0, 0});
    // This entry moves section 1 to start at position 2, so a table that counted from the
    // section's start instead of the index's would answer wrongly.
    index.entries.push_back({2000, 1});  // section 0
    // The size is taken before the entry is added, so each record number equals the entry's
    // position.
    for (int16_t key : c.keys) index.entries.push_back({key, int16_t(index.entries.size())});
    const auto end = int16_t(index.entries.size());
    const SectionStarts s{1, 2, end, end, end, end, end, end};
    const common::SectionPositions positions(index, s, 1);
    // Only whole numbers are asked for, from below the smallest key (-40, number -20) to above the
    // largest (9998, number 4999). Odd keys such as 1997 are headings that must not be returned
    // for a neighbouring account.
    for (int number = -30; number <= 5010; ++number)
      ASSERT_EQ(positions.find(number), common::find_account(index, s, 1, number)) << number;
  }
  EXPECT_THROW(common::SectionPositions(LedgerIndex{}, SectionStarts{1, 3, 3, 3, 3, 3, 3, 3}, 0),
               plat::RuntimeError);
}

// The position returned is that of the first entry with a higher key. Nothing is inserted by
// asking: 1000 (key 2000) and 1499 (key 2998) both answer 7, between the keys 1999 and 2999.
TEST(LedgerIndexOps, InsertionPositionsAndHeadings) {
  LedgerIndex index = common::new_company_ledger_index();
  SectionStarts s{1, 18, 18, 18, 18, 18, 18, 18};
  // Empty customer section: its start. A heading sorts before the account above it.
  EXPECT_EQ(common::insertion_position(index, s, 1, 5), 18);
  EXPECT_EQ(common::insertion_position(index, s, 0, 1000), 7);  // after 999.5
  EXPECT_EQ(common::insertion_position(index, s, 0, 1499), 7);  // before 1499.5
  EXPECT_EQ(common::insertion_position(index, s, 0, 1500), 8);
  EXPECT_THROW(common::insertion_position(index, s, 0, 2999.5), plat::RuntimeError);
}

// With entries 0 to 5016 the table is full, and make_room must report the status and leave the
// size alone. With one entry fewer it appends a free entry whose record number is the old size,
// 5016, and moves only the last start, so the free area becomes that single entry.
TEST(LedgerIndexOps, MakeRoomAtTheLimitGives102) {
  LedgerIndex index;
  index.entries.resize(5017);
  for (int i = 1; i < 5017; ++i) index.entries[size_t(i)] = {int16_t(2 * i), int16_t(i)};
  SectionStarts s{1, 5017, 5017, 5017, 5017, 5017, 5017, 5017};
  EXPECT_EQ(common::make_room(index, s), common::ledger_limit_status);
  EXPECT_EQ(index.entries.size(), 5017u);
  // One entry lower the free area may still grow to end at entry 5016.
  index.entries.resize(5016);
  s = {1, 5016, 5016, 5016, 5016, 5016, 5016, 5016};
  EXPECT_EQ(common::make_room(index, s), 0);
  EXPECT_EQ(index.entries.back(), (common::LedgerIndexEntry{0, 5016}));
  EXPECT_EQ(s[7], 5017);
  EXPECT_EQ(s[6], 5016);
}

// A reference model: numbers per section, the stack of freed records.
TEST(LedgerIndexOps, RandomAddChangeDeleteKeepsEveryInvariant) {
  std::mt19937 rng(7);
  LedgerIndex index = common::new_company_ledger_index();
  SectionStarts s{1, 18, 18, 18, 18, 18, 18, 18};
  // The map is sorted by key, so comparing it in order with a section also proves that the section
  // is ascending.
  std::array<std::map<int16_t, int16_t>, 3> model;  // key -> record
  for (size_t i = 1; i < index.entries.size(); ++i) model[0][index.entries[i].key] = int16_t(i);
  std::vector<int16_t> freed;  // most recent last

  auto check = [&](int step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(common::section_starts_valid(s));
    ASSERT_EQ(index.entries.size(), size_t(s[7]));
    ASSERT_EQ(index.entries[0], common::LedgerIndexEntry{});
    std::vector<int16_t> records;
    for (int k = 0; k < 3; ++k) {
      std::vector<std::pair<int16_t, int16_t>> got;
      for (int p = s[size_t(k)]; p < s[size_t(k) + 1]; ++p)
        got.emplace_back(index.entries[size_t(p)].key, index.entries[size_t(p)].record);
      const std::vector<std::pair<int16_t, int16_t>> want(model[size_t(k)].begin(), model[size_t(k)].end());
      ASSERT_EQ(got, want);
    }
    ASSERT_EQ(s[3], s[6]);  // sections 3 to 5 empty
    std::vector<int16_t> free_records;
    for (int p = s[6]; p < s[7]; ++p) {
      ASSERT_EQ(index.entries[size_t(p)].key, 0);
      free_records.push_back(index.entries[size_t(p)].record);
    }
    // The free area holds the freed records, the latest at its front.
    ASSERT_EQ(free_records, std::vector<int16_t>(freed.rbegin(), freed.rend()));
    for (size_t i = 1; i < index.entries.size(); ++i) records.push_back(index.entries[i].record);
    std::sort(records.begin(), records.end());
    // Sorted, the records must be exactly 1, 2, 3 and so on: no record is lost and none is shared
    // between accounts or with the free area.
    for (size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i], int16_t(i + 1));
  };

  auto add = [&](int k, int number) {
    const int16_t key = int16_t(2 * number);
    if (model[size_t(k)].count(key)) return;
    const int before = s[7];
    // make_room comes first because insert_entry takes its record from the free area. With nothing
    // freed the table grows by one, and the new record is the old end: the first add on the
    // 18-entry index gets record 18.
    ASSERT_EQ(common::make_room(index, s), 0);
    const int p = common::insertion_position(index, s, k, number);
    const int record = common::insert_entry(index, s, p, k);
    // The key is written here by the caller; the next search of the section depends on it.
    index.entries[size_t(p)].key = key;
    if (!freed.empty()) {
      // A deleted record comes back before the file grows.
      EXPECT_EQ(record, freed.back());
      EXPECT_EQ(s[7], before);
      freed.pop_back();
    } else {
      EXPECT_EQ(record, before);
    }
    model[size_t(k)][key] = int16_t(record);
  };
  auto remove = [&](int k, int number) {
    const int p = common::find_account(index, s, k, number);
    if (p == 0) return;
    // The record number has to be read before delete_entry, which moves the entry to the front of
    // the free area.
    freed.push_back(index.entries[size_t(p)].record);
    common::delete_entry(index, s, p, k);
    model[size_t(k)].erase(int16_t(2 * number));
  };

  for (int step = 0; step < 3000; ++step) {
    const int k = int(rng() % 3);
    const int number = k == 0 ? 1000 + int(rng() % 60) : 1 + int(rng() % 60);
    switch (rng() % 3) {
      case 0:
        add(k, number);
        break;
      case 1:
        remove(k, number);
        break;
      default:  // a change of number: delete and add again
        // The add takes back the record just freed, so a changed number keeps its record. If
        // number + 1 is already there, add does nothing and the step is a plain delete.
        if (common::find_account(index, s, k, number)) {
          remove(k, number);
          add(k, number + 1);
        }
    }
    check(step);
    // A failed ASSERT inside a lambda leaves only that lambda, so the loop must stop here itself
    // or it would go on with a model that no longer matches.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// ---- address file ----

struct Addresses : CompanyFiles {
  void SetUp() override {
    common::create_address_file(rt, prefix);
    common::open_address_file(rt, prefix);
  }
  void TearDown() override { rt.close_all(); }
};

TEST_F(Addresses, NewFileAllocatesSkippingSixAndSeven) {
  const Bytes header = file(".ADD");
  ASSERT_EQ(header.size(), 90u);
  // The header begins with two words: the highest record allocated, 1 for the header itself, and
  // the head of the free list, 0 for an empty list. Allocation counts up from the first and goes
  // from 5 straight to 8.
  EXPECT_EQ(Bytes(header.begin(), header.begin() + 4), (Bytes{1, 0, 0, 0}));
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) got.push_back(common::allocate_address_record(rt));
  EXPECT_EQ(got, (std::vector<int>{2, 3, 4, 5, 8, 9}));
  EXPECT_EQ(common::read_address_header(rt).last_allocated, 9);
}

TEST_F(Addresses, AFreedRecordComesBackAndRestoresTheListHead) {
  for (int i = 0; i < 4; ++i) common::allocate_address_record(rt);  // 2..5
  common::AddressRecord a;
  a.lines = {"12 Elm Street", "Dayton, OH", "45402"};
  common::write_address_record(rt, 3, a);
  common::free_address_record(rt, 5);
  // The list works as a stack: after 5 and then 3 are freed, the head is 3, record 3 links to 5,
  // and 5 links to 0, the end. Allocation therefore returns 3, then 5, and only then a new record,
  // 8.
  common::free_address_record(rt, 3);
  EXPECT_EQ(common::read_address_header(rt).free_head, 3);
  // The freed record keeps its old lines behind the link word.
  EXPECT_EQ(common::read_address_record(rt, 3).lines[1], "Dayton, OH                    ");
  // Linking 3 in again would make it point to itself, and the list would never end.
  common::free_address_record(rt, 3);  // twice: ignored, the list stays a list
  common::free_address_record(rt, 6);  // never allocated: ignored
  EXPECT_EQ(common::allocate_address_record(rt), 3);
  EXPECT_EQ(common::read_address_header(rt).free_head, 5);
  EXPECT_EQ(common::allocate_address_record(rt), 5);
  EXPECT_EQ(common::read_address_header(rt).free_head, 0);
  EXPECT_EQ(common::allocate_address_record(rt), 8);
}

TEST_F(Addresses, RecordsThatCannotBeReadGiveEmptyLines) {
  for (int record : {0, -3, 40}) {
    const common::AddressRecord r = common::read_address_record(rt, record);
    for (const auto& l : r.lines) EXPECT_EQ(l, "") << record;
  }
  // 0 marks the end of the list and can't be a member of it, so freeing it has to leave the header
  // as it was.
  common::free_address_record(rt, 0);
  EXPECT_EQ(common::read_address_header(rt).free_head, 0);
}

TEST_F(Addresses, ACircularFreeListIsRefused) {
  for (int i = 0; i < 3; ++i) common::allocate_address_record(rt);  // 2, 3, 4
  common::free_address_record(rt, 2);
  common::free_address_record(rt, 3);
  // Damage: record 2 points back at 3.
  rt.put(common::slot::address, 2, Bytes{3, 0});
  EXPECT_EQ(trap([&] { common::allocate_address_record(rt); }), common::damaged_file_error);
  // A head outside the allocated records.
  rt.put(common::slot::address, 1, Bytes{4, 0, 40, 0});
  EXPECT_EQ(trap([&] { common::allocate_address_record(rt); }), common::damaged_file_error);
}

// Allocation steps from 5 to 8, so a header naming 6 or 7 as the highest record can't come from
// normal use. A highest record of 5 is valid and leads to 8.
TEST_F(Addresses, AHighestRecordOfSixOrSevenIsRefused) {
  for (const uint8_t last : {uint8_t{6}, uint8_t{7}}) {
    rt.put(common::slot::address, 1, Bytes{last, 0, 0, 0});
    EXPECT_EQ(trap([&] { common::allocate_address_record(rt); }), common::damaged_file_error) << int(last);
  }
  rt.put(common::slot::address, 1, Bytes{5, 0, 0, 0});
  EXPECT_EQ(common::allocate_address_record(rt), 8);
}

TEST_F(Addresses, RandomAllocateAndFreeFollowsTheModel) {
  std::mt19937 rng(11);
  std::set<int> used;
  std::vector<int> free_stack;  // latest freed last
  int last = 1;
  for (int step = 0; step < 400; ++step) {
    // With nothing in use a record must be allocated; this also keeps the remainder by used.size()
    // below from dividing by zero. Otherwise about two steps in three allocate, so the file grows
    // while the free list keeps filling and emptying.
    if (used.empty() || rng() % 3 != 0) {
      const int r = common::allocate_address_record(rt);
      int expect = 0;
      if (!free_stack.empty()) {
        expect = free_stack.back();
        free_stack.pop_back();
      } else {
        expect = last + 1 == 6 ? 8 : last + 1;
        last = expect;
      }
      ASSERT_EQ(r, expect) << step;
      ASSERT_NE(r, 6);
      ASSERT_NE(r, 7);
      used.insert(r);
    } else {
      auto it = used.begin();
      std::advance(it, rng() % used.size());
      common::free_address_record(rt, *it);
      free_stack.push_back(*it);
      used.erase(it);
    }
    // Walk the list: it matches the model and ends.
    std::vector<int> walk;
    // The next record number comes from the first two bytes of each freed record. At most 400
    // records can be freed, so the cap of 1000 is reached only by a circular list, which then
    // fails the comparison instead of looping for ever.
    for (int r = common::read_address_header(rt).free_head; r != 0 && walk.size() <= 1000;) {
      walk.push_back(r);
      const Bytes b = rt.get(common::slot::address, r);
      r = b[0] | (b[1] << 8);
    }
    ASSERT_EQ(walk, std::vector<int>(free_stack.rbegin(), free_stack.rend())) << step;
  }
}

}  // namespace
