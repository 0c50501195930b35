// Journal records of every kind written and read back byte for byte, the
// counters the writer advances, the full-disk form of the writer and the
// reader's checks of damaged entries.
#include "common/journal_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/record_access.h"
#include "common/status_file.h"
#include "company_files_fixture.h"

namespace {

using namespace testing_files;
using common::JournalEntryBuffer;
using common::JournalKind;
using common::JournalLine;
namespace cell = common::status_cell;

// MBF bytes worked out by hand from the format (mantissa low byte first,
// sign in the top bit of the last mantissa byte, exponent last).
const Bytes date_860105 = {0x90, 0xFC, 0x51, 0x94};
// 851201 is 0xCFD01, twenty bits long, hence exponent 0x94 (128 plus 20). Moved up to 24 bits it
// is 0xCFD010, and the sign bit takes the place of the leading one, leaving 0x4FD010.
const Bytes date_851201 = {0x10, 0xD0, 0x4F, 0x94};
const Bytes cents_12345 = {0, 0, 0, 0, 0, 0xE4, 0x40, 0x8E};
const Bytes cents_minus_12345 = {0, 0, 0, 0, 0, 0xE4, 0xC0, 0x8E};
const Bytes cents_500 = {0, 0, 0, 0, 0, 0, 0x7A, 0x89};
const Bytes cents_minus_500 = {0, 0, 0, 0, 0, 0, 0xFA, 0x89};
const Bytes cents_1250 = {0, 0, 0, 0, 0, 0x40, 0x1C, 0x8B};
const Bytes cents_minus_1250 = {0, 0, 0, 0, 0, 0x40, 0x9C, 0x8B};
const Bytes cents_minus_11845 = {0, 0, 0, 0, 0, 0x14, 0xB9, 0x8E};

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes word(int v) { return {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF)}; }
Bytes chars(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Builds a 17-byte head: kind, four date bytes, eight reference characters, then the counts. n is
// the index of the last line, so two lines give 1, while t is the plain number of text records
// that follow the lines.
Bytes head(int kind, const Bytes& date, std::string_view ref8, int n, int t) {
  return Bytes{uint8_t(kind)} + date + chars(ref8) + Bytes{uint8_t(n), 0, uint8_t(t), 0};
}
// The marker is 129 plus the line's index from 0, which lets a reader tell a line from a head or a
// text record and also check that it is in its place. The eight amount bytes start at byte 5 of
// the 17.
Bytes detail(int line, int account, int sub, const Bytes& amount) {
  return Bytes{uint8_t(129 + line)} + word(account) + word(sub) + amount + word(0) + word(0);
}
Bytes text_record(std::string_view part16) { return Bytes{0} + chars(part16); }

struct JournalFile : CompanyFiles {
  common::StatusFile status = common::new_company_status(860101);
  void SetUp() override {
    common::create_journal_file(rt, prefix);
    ASSERT_EQ(common::open_journal_file(rt, prefix), 0);
  }
  void TearDown() override { rt.close_all(); }
  // Closes the journal before reading the file's bytes, then opens it again for the writes that
  // follow. The check is an EXPECT because a fatal ASSERT cannot stand in a function that returns
  // a value.
  Bytes journal() {
    rt.close(common::slot::sequential);
    Bytes b = file(".J");
    EXPECT_EQ(common::open_journal_file(rt, prefix), 0);
    return b;
  }
  int used() const { return int(status.cell(cell::journal_records_used)); }
};

struct KindCase {
  const char* name;
  JournalEntryBuffer entry;
  Bytes expected;
};

std::vector<KindCase> kind_cases() {
  std::vector<KindCase> cases;
  {  // An invoice: receivable debited, sales and tax credited, customer 42.
    JournalEntryBuffer e{JournalKind::invoice_register, 860105, "1017", {}, ""};
    e.lines = {{1100, 42, 12345}, {4000, 42, -11845}, {2300, 42, -500}};
    cases.push_back({"invoice_register", e,
                     head(3, date_860105, "1017    ", 2, 0) + detail(0, 1100, 42, cents_12345) +
                         detail(1, 4000, 42, cents_minus_11845) + detail(2, 2300, 42, cents_minus_500)});
  }
  {  // The amount tendered of a named customer.
    JournalEntryBuffer e{JournalKind::cash_receipts, 860105, "1017", {{1000, 42, 500}, {1100, 42, -500}}, ""};
    cases.push_back({"cash_receipts", e,
                     head(2, date_860105, "1017    ", 1, 0) + detail(0, 1000, 42, cents_500) +
                         detail(1, 1100, 42, cents_minus_500)});
  }
  {  // Merchandise purchased from vendor 7, vendor invoice cut to 8.
    JournalEntryBuffer e{JournalKind::merchandise_purchased,
                         851201,
                         "INV-2024-XYZ",
                         {{1200, 7, 12345}, {2000, 7, -12345}},
                         ""};
    cases.push_back({"merchandise_purchased", e,
                     head(4, date_851201, "INV-2024", 1, 0) + detail(0, 1200, 7, cents_12345) +
                         detail(1, 2000, 7, cents_minus_12345)});
  }
  {  // A general journal entry with a two-record text.
    // The first sixteen characters of the text fill one record; the remaining eight, from the 0x14
    // on, go into a second one with eight blanks behind them. The escape ends before the s, which
    // is not a hexadecimal digit.
    JournalEntryBuffer e{JournalKind::general_journal,
                         860105,
                         "12",
                         {{5000, 0, 1250}, {1200, 0, -1250}},
                         "Count adjustment\x14shelf 4"};
    cases.push_back({"general_journal", e,
                     head(6, date_860105, "12      ", 1, 2) + detail(0, 5000, 0, cents_1250) +
                         detail(1, 1200, 0, cents_minus_1250) + text_record("Count adjustment") +
                         text_record("\x14shelf 4        ")});
  }
  return cases;
}

TEST_F(JournalFile, EveryKindIsWrittenAndReadBackByteForByte) {
  int start = 0;
  for (const KindCase& c : kind_cases()) {
    SCOPED_TRACE(c.name);
    const int before = used();
    ASSERT_TRUE(common::write_journal_entry(rt, c.entry, status));
    const Bytes all = journal();
    const int n = common::journal_entry_records(c.entry);
    ASSERT_EQ(used(), before + n);
    ASSERT_EQ(all.size(), size_t(17 * used()));
    // Only the records added by this entry are compared, as the journal grows from case to case.
    // Byte offsets count from 0 but record numbers from 1, hence before + 1 in the read below.
    const Bytes written(all.begin() + 17 * before, all.end());
    EXPECT_EQ(written, c.expected);

    int next = 0;
    const JournalEntryBuffer back = common::read_journal_entry(rt, before + 1, used(), &next);
    EXPECT_EQ(next, used() + 1);
    // What comes back is the stored form, so the expected entry is adjusted the same way: the
    // reference to eight characters, the text to whole records. A text of 24 characters becomes
    // (24 + 15) / 16 * 16 = 32; an empty one has no record and stays empty.
    JournalEntryBuffer want = c.entry;
    want.reference = (want.reference + "        ").substr(0, 8);
    if (!want.text.empty()) want.text.resize((want.text.size() + 15) / 16 * 16, ' ');
    EXPECT_EQ(back, want);
    // Encoding what was read gives the same records again.
    Bytes again;
    for (const auto& r : common::encode_journal_entry(back)) again.insert(again.end(), r.begin(), r.end());
    EXPECT_EQ(again, written);
    start = used();
  }
  // One head for each entry plus its lines and texts: 1 + 3, 1 + 2, 1 + 2 and 1 + 2 + 2.
  EXPECT_EQ(start, 4 + 3 + 3 + 5);
  EXPECT_EQ(status.cell(cell::journal_detail_count), 3 + 2 + 2 + 2);
  EXPECT_EQ(status.cell(cell::journal_entry_count), 4);
}

TEST_F(JournalFile, NegativeAmountsKeepTheSignBitOfTheFormat) {
  JournalEntryBuffer e{JournalKind::general_journal, 860105, "1", {{1000, 0, -12345}, {2000, 0, 12345}}, ""};
  common::write_journal_entry(rt, e, status);
  const Bytes all = journal();
  // The second record starts at byte 17, and its amount comes behind the marker and two words, at
  // bytes 5 to 12.
  EXPECT_EQ(Bytes(all.begin() + 17 + 5, all.begin() + 17 + 13), cents_minus_12345);
  EXPECT_EQ(Bytes(all.begin() + 34 + 5, all.begin() + 34 + 13), cents_12345);
}

TEST_F(JournalFile, RecordsAndCountersOfTheWorkedExamples) {
  // An entry takes one head, one record for each line and one for each begun sixteen characters of
  // text: 3 lines and 27 characters make 1 + 3 + 2 = 6, while 2 lines and 255 characters make 1 +
  // 2 + 16 = 19.
  struct Case {
    int lines;
    size_t text_length;
    int records;
  } cases[] = {{1, 0, 2}, {3, 27, 6}, {1, 16, 3}, {1, 17, 4}, {2, 255, 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    JournalEntryBuffer e{JournalKind::general_journal, 860105, "7", {}, std::string(c.text_length, 'a')};
    for (int i = 0; i < c.lines; ++i) e.lines.push_back(JournalLine{int16_t(1000 + i), 0, double(i + 1)});
    const float used0 = status.cell(cell::journal_records_used);
    const float details0 = status.cell(cell::journal_detail_count);
    const float entries0 = status.cell(cell::journal_entry_count);
    ASSERT_TRUE(common::write_journal_entry(rt, e, status));
    EXPECT_EQ(status.cell(cell::journal_records_used) - used0, c.records);
    EXPECT_EQ(status.cell(cell::journal_detail_count) - details0, c.lines);
    EXPECT_EQ(status.cell(cell::journal_entry_count) - entries0, 1);
  }
}

TEST_F(JournalFile, SeventeenCharactersOfTextMakeASecondRecordOfOneCharacter) {
  JournalEntryBuffer e{JournalKind::general_journal, 860105, "1", {{1000, 0, 1}}, "ABCDEFGHIJKLMNOPQ"};
  common::write_journal_entry(rt, e, status);
  const Bytes all = journal();
  ASSERT_EQ(all.size(), 4u * 17);
  EXPECT_EQ(Bytes(all.begin() + 34, all.begin() + 51), text_record("ABCDEFGHIJKLMNOP"));
  EXPECT_EQ(Bytes(all.begin() + 51, all.end()), text_record("Q               "));
  EXPECT_EQ(all[15], 2);  // T in the head
}

TEST_F(JournalFile, ReferencesAreCutOrPaddedToEightAndJanuaryKeepsItsZero) {
  // The date is turned round to year, month and day in one number, 86 * 10000 + 1 * 100 + 5, so
  // within a century later dates compare greater.
  EXPECT_EQ(common::journal_date("01/05/86"), 860105.0f);
  EXPECT_EQ(common::journal_date("12/31/99"), 991231.0f);
  for (auto [ref, stored] : {std::pair{"123456789", "12345678"}, {"42", "42      "}, {"", "        "}}) {
    const auto b = common::encode_journal_head({JournalKind::general_journal, 860105, ref, 0, 0, 0});
    EXPECT_EQ(std::string(b.begin() + 5, b.begin() + 13), stored);
    EXPECT_EQ(Bytes(b.begin() + 1, b.begin() + 5), date_860105);
  }
}

TEST_F(JournalFile, AnEntryWhoseAmountsAreAllZeroWritesNothing) {
  // A text alone does not make an entry. The writer returns false here without raising an error,
  // and neither the file nor the count of records in use moves.
  JournalEntryBuffer e{JournalKind::general_journal, 860105, "1", {{1000, 0, 0}, {2000, 0, 0}}, "text"};
  EXPECT_FALSE(common::write_journal_entry(rt, e, status));
  e.lines.clear();
  EXPECT_FALSE(common::write_journal_entry(rt, e, status));
  EXPECT_EQ(used(), 0);
  EXPECT_TRUE(journal().empty());
}

TEST_F(JournalFile, RecordTypesFollowTheFirstByte) {
  using T = common::JournalRecordType;
  EXPECT_EQ(common::journal_record_type(0), T::text);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(common::journal_record_type(uint8_t(k)), T::head);
  // 7 and 128 are the first and last values of the gap between the head kinds and the line
  // markers, which begin at 129.
  EXPECT_EQ(common::journal_record_type(7), T::invalid);
  EXPECT_EQ(common::journal_record_type(128), T::invalid);
  EXPECT_EQ(common::journal_record_type(129), T::detail);
  EXPECT_EQ(common::journal_kind_code(3), "IR");
  EXPECT_EQ(common::journal_kind_code(6), "GJ");
}

TEST_F(JournalFile, TheFullDiskFormLeavesTheCountersAndTheNextEntryOverwrites) {
  JournalEntryBuffer first{
      JournalKind::merchandise_purchased, 860105, "A", {{1200, 7, 500}, {2000, 7, -500}}, ""};
  ASSERT_EQ(common::write_journal_entry_trapping_full_disk(rt, first, status), 0);
  ASSERT_EQ(used(), 3);
  // Room for two more records only: the head and one line go out, then 61.
  hm.dos().drive('C')->faults.full_after = 34;
  JournalEntryBuffer big = first;
  big.lines.push_back({1300, 7, 1});
  // This form returns file_missing_flag where the plain writer raises 61. Two of the entry's four
  // records went out, but the counter still says 3, so they belong to no entry and the next one is
  // written over them from record 4.
  EXPECT_EQ(common::write_journal_entry_trapping_full_disk(rt, big, status), common::file_missing_flag);
  EXPECT_EQ(used(), 3);
  EXPECT_EQ(status.cell(cell::journal_entry_count), 1);
  hm.dos().drive('C')->faults.full_after.reset();
  ASSERT_EQ(common::write_journal_entry_trapping_full_disk(rt, first, status), 0);
  EXPECT_EQ(used(), 6);
  EXPECT_EQ(common::read_journal_entry(rt, 4, used()),
            (JournalEntryBuffer{first.kind, first.date, "A       ", first.lines, ""}));
  // Without the trap the same failure reaches the caller as 61.
  hm.dos().drive('C')->faults.full_after = 0;
  EXPECT_EQ(trap([&] { common::write_journal_entry(rt, first, status); }), 61);
  EXPECT_EQ(used(), 6);
}

TEST_F(JournalFile, CountersAndEntriesThatDoNotFitTheFileAreDamaged) {
  status.cell(cell::journal_records_used) = 5;  // the file is empty
  JournalEntryBuffer e{JournalKind::general_journal, 860105, "1", {{1000, 0, 1}}, ""};
  EXPECT_EQ(trap([&] { common::write_journal_entry(rt, e, status); }), common::damaged_file_error);
  status.cell(cell::journal_records_used) = 0;
  ASSERT_TRUE(common::write_journal_entry(rt, e, status));  // records 1, 2
  status.cell(cell::journal_entry_count) = 3;               // more entries than records
  EXPECT_EQ(trap([&] { common::checked_journal_counters(rt, status); }), common::damaged_file_error);

  // A head that claims more lines than the records in use.
  EXPECT_EQ(trap([&] { common::read_journal_entry(rt, 1, 1); }), common::damaged_file_error);
  // A record in the middle of an entry is no head.
  EXPECT_EQ(trap([&] { common::read_journal_entry(rt, 2, 2); }), common::damaged_file_error);
  EXPECT_EQ(trap([&] { common::read_journal_entry(rt, 3, 2); }), common::damaged_file_error);
  // A line marker out of its place.
  rt.put(common::slot::sequential, 2, common::encode_journal_detail({5, 1000, 0, 1, 0, 0}));
  // Record 2 now carries marker 129 + 5 = 134, while the first line of an entry must have 129.
  EXPECT_EQ(trap([&] { common::read_journal_entry(rt, 1, 2); }), common::damaged_file_error);
}

// The posting reads the journal in one pass and its entries from memory:
// the same entries, the same record behind each, and the same damaged
// entries refused, as read from the file record by record.
TEST_F(JournalFile, TheJournalReadInOnePassGivesTheSameEntriesAndChecks) {
  for (const KindCase& c : kind_cases()) ASSERT_TRUE(common::write_journal_entry(rt, c.entry, status));
  // An entry with a first text group, which readers pass over.
  const Bytes odd = Bytes{6} + date_860105 + chars("9       ") + Bytes{0, 1, 1, 0} +
                    detail(0, 1000, 0, cents_500) + text_record("first group     ") +
                    text_record("second group    ");
  // These records go into the file without the writer, so the count of records in use has to be
  // raised by hand below, or the readers would take them as lying beyond the journal's end.
  for (std::ptrdiff_t r = 0; r < std::ptrdiff_t(odd.size() / 17); ++r)
    rt.put(common::slot::sequential, used() + 1 + int(r),
           Bytes(odd.begin() + 17 * r, odd.begin() + 17 * (r + 1)));
  status.cell(cell::journal_records_used) = float(used() + 4);

  // Reads one entry both ways and returns the error met in the file, or 0, after checking that
  // memory gave the same error, entry and next record. The reader from memory is given no count of
  // records in use: the vector holds exactly records_used of them, so its size sets the end.
  const auto compare = [&](int head, int records_used) -> int {
    SCOPED_TRACE("head " + std::to_string(head) + " of " + std::to_string(records_used));
    std::vector<uint8_t> records;
    common::read_journal_records(rt, records_used, records);
    EXPECT_EQ(records.size(), size_t(17 * records_used));
    JournalEntryBuffer from_file, from_memory;
    int next_file = 0, next_memory = 0;
    const int file_error =
        trap([&] { common::read_journal_entry(rt, head, records_used, from_file, &next_file); });
    const int memory_error =
        trap([&] { common::read_journal_entry(records, head, from_memory, &next_memory); });
    EXPECT_EQ(memory_error, file_error);
    if (file_error != 0) return file_error;
    EXPECT_EQ(from_memory, from_file);
    EXPECT_EQ(next_memory, next_file);
    return 0;
  };
  int entries = 0;
  // The loop has no step of its own; the read at its end moves head to the record behind the
  // entry. A failed comparison leaves the test at once.
  for (int head = 1; head <= used();) {
    ASSERT_EQ(compare(head, used()), 0);
    JournalEntryBuffer e;
    common::read_journal_entry(rt, head, used(), e, &head);
    ++entries;
  }
  EXPECT_EQ(entries, 5);
  JournalEntryBuffer last;
  common::read_journal_entry(rt, used() - 3, used(), last);
  // The odd entry takes four records, so its head is at used() - 3. Its text holds the second
  // group alone.
  EXPECT_EQ(last.text, "second group    ");

  // Damaged: a head beyond the records in use, no head, an entry reaching
  // past them, a line marker out of its place, a text record that is none.
  for (auto [head, records_used] : {std::pair{0, used()}, {used() + 1, used()}, {2, used()}, {1, 3}})
    EXPECT_EQ(compare(head, records_used), common::damaged_file_error);
  // Record 3 is the second line of the first entry and needs marker 130, but detail(2, ...) gives
  // it 131. After that the journal's last record is turned from a text into a line, which damages
  // the odd entry in turn.
  rt.put(common::slot::sequential, 3, detail(2, 4000, 42, cents_500));
  EXPECT_EQ(compare(1, used()), common::damaged_file_error);
  rt.put(common::slot::sequential, used(), detail(0, 4000, 42, cents_500));
  EXPECT_EQ(compare(used() - 3, used()), common::damaged_file_error);
}

TEST_F(JournalFile, TooManyLinesOrTooLongATextIsRefused) {
  JournalEntryBuffer e{JournalKind::general_journal, 860105, "1", {{1000, 0, 1}}, std::string(256, 'x')};
  EXPECT_EQ(trap([&] { common::write_journal_entry(rt, e, status); }), 5);
  e.text.clear();
  // Line markers start at 129 and must fit in one byte, so index 126 with marker 255 is the last
  // possible and 128 lines are too many. The text was cleared first so that only the lines can
  // cause the refusal.
  e.lines.assign(128, JournalLine{1000, 0, 1});
  EXPECT_EQ(trap([&] { common::write_journal_entry(rt, e, status); }), 5);
  EXPECT_EQ(used(), 0);
}

TEST_F(JournalFile, AnEntryMayNotReachBeyondTheLastLinkableRecord) {
  JournalEntryBuffer e{JournalKind::general_journal, 860105, "1", {{1000, 0, 1}}, ""};
  // Pretend the file already holds 32766 records in use.
  rt.put(common::slot::sequential, 32766, common::encode_journal_text(""));
  // The record put above gives the file the length that this count claims; otherwise the entry
  // would be refused as damaged and not for the limit. The entry needs records 32767 and 32768,
  // and the second is beyond the largest signed word. It fails with 61, the same error as on a
  // full disk.
  status.cell(cell::journal_records_used) = 32766;
  EXPECT_EQ(trap([&] { common::write_journal_entry(rt, e, status); }), 61);
  EXPECT_EQ(used(), 32766);
}

TEST(JournalFileOpen, AMissingJournalIsReportedAndNotCreated) {
  // The test sets up a machine of its own, since the JournalFile fixture creates the journal in
  // SetUp and would leave no missing file to try.
  plat::ProgramTable programs;
  plat::HeadlessMachine hm{programs};
  plat::Runtime rt{hm.machine(), "TEST"};
  EXPECT_EQ(common::open_journal_file(rt, "C:I-NONE"), common::file_missing_flag);
  EXPECT_FALSE(hm.dos().exists("C:I-NONE.J"));
  // The round brackets matter: Bytes(34, 1) is 34 bytes of value 1, the length of two records,
  // where braces would make just two bytes.
  hm.dos().write_all("C:I-NONE.J", Bytes(34, 1));
  common::create_journal_file(rt, "C:I-NONE");  // an old journal is emptied
  EXPECT_TRUE(hm.dos().read_all("C:I-NONE.J").empty());
}

}  // namespace
