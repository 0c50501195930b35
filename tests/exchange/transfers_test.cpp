// C03TRN on the headless machine: commands 51 and 52 hand the posted I/C
// journal to a general-accounting and a receivables company on D:, the
// refusals, the caution screen, the account check, free-space and full-disk
// stops, and command 72's way back to C03EDA.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "exchange/transfer_records.h"
#include "transfer_company.h"

namespace {

using transfer_test::ar_prefix;
using transfer_test::ga_prefix;
using transfer_test::ic_prefix;
using transfer_test::TransferTest;

// Drive, company code and a Y, each closed by Enter. The code must match the end of ga_prefix, or
// the run would look for a company the fixture did not write.
constexpr std::string_view ga_keys = "D<Enter>GACO01<Enter>Y<Enter>";
constexpr std::string_view ar_keys = "D<Enter>ARCO01<Enter>Y<Enter>";

// Joins the fixed-length records without anything between them, so the result can be compared byte
// for byte with a journal file.
std::vector<uint8_t> bytes_of(const std::vector<common::JournalRecordBytes>& records) {
  std::vector<uint8_t> out;
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

std::vector<uint8_t> bytes_of(const std::vector<exchange::ReceivablesRecordBytes>& records) {
  std::vector<uint8_t> out;
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// What G/A's journal holds after a transfer of the posted journal: the three
// records it held before, then the transferred entries.
std::vector<uint8_t> expected_ga_journal(bool skip_receivables) {
  std::vector<uint8_t> out(3 * 17, 0xEE);
  auto entries = transfer_test::posted_journal();
  bool first_ir = true;
  bool first_cr = true;
  // The last entry number in cell 2 of the G/A status that write_ga_company writes. It is raised
  // before use, so the reference ADJ is replaced by 41.
  float number = 40;
  for (auto& e : entries) {
    using K = common::JournalKind;
    // When A/R keeps the customers, invoices and receipts are left to it, and only the
    // general-journal and the purchase entry remain.
    if (skip_receivables && (e.kind == K::invoice_register || e.kind == K::cash_receipts)) continue;
    if (e.kind == K::general_journal) e.reference = std::to_string(int(++number));
    // The first invoice and the first receipt of a transfer carry a negative date, each kind with
    // its own flag. INV2 is the second invoice and keeps 261215; the other kinds are not marked.
    if (e.kind == K::invoice_register && first_ir) {
      first_ir = false;
      e.date = -e.date;
    }
    if (e.kind == K::cash_receipts && first_cr) {
      first_cr = false;
      e.date = -e.date;
    }
    // Text fills whole blocks of 16: the 9 characters of MOVE CASH become (9 + 15) / 16 * 16 = 16,
    // while an empty text stays empty and adds no record.
    e.text.resize((e.text.size() + 15) / 16 * 16, ' ');
    const auto b = bytes_of(common::encode_journal_entry(e));
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// The value a transfer mark must reach: one head per entry, one record per line and one for the
// text, here 4 + 4 + 3 + 4 + 3 = 18.
int ic_records_used() {
  auto entries = transfer_test::posted_journal();
  int n = 0;
  for (const auto& e : entries) n += common::journal_entry_records(e);
  return n;
}

// Follows one complete transfer on both sides: the bytes added to the G/A journal, the G/A
// counters, the I/C mark, and then the first screen.
TEST_F(TransferTest, GeneralAccountingReceivesEveryEntryOnce) {
  start(51, ga_keys);
  EXPECT_TRUE(at_qrn.reached);
  EXPECT_EQ(road.back(), "C03QRN");
  const auto journal = file(std::string(ga_prefix) + ".J");
  EXPECT_EQ(journal, expected_ga_journal(false));
  // The general-journal entry carries G/A's next entry number.
  ASSERT_GT(journal.size(), 51U + 13);
  // The first new record starts at byte 51, behind the three old ones. Its reference takes bytes 5
  // to 12 and is filled with blanks to eight characters.
  EXPECT_EQ(std::string(journal.begin() + 51 + 5, journal.begin() + 51 + 13), "41      ");
  // n = 9, cells 1..9, the 8 starts: entry number 41, state 1, records
  // 3 + 18, details 1 + 12, entries 1 + 5.
  const auto ga = numbers(std::string(ga_prefix) + ".S");
  // One count, nine cells and eight section starts make 18 numbers.
  ASSERT_EQ(ga.size(), 18U);
  // Position equals cell number because the count comes first. Cell 6 drops from 2 to 1, the value
  // that stands for unposted data in the I/C status, now that new entries have been added.
  EXPECT_EQ(std::vector<double>(ga.begin(), ga.begin() + 10),
            (std::vector<double>{9, 0, 41, 0, 0, 0, 1, 21, 13, 6}));
  EXPECT_EQ(ga[10], 1);
  const auto ic = numbers(std::string(ic_prefix) + ".S");
  EXPECT_EQ(ic.at(3), ic_records_used());  // the G/A transfer mark
  EXPECT_EQ(ic.at(1), 0);                  // the A/R mark stays
  // Neither drive may keep a status file under its $ name once the run is over.
  EXPECT_FALSE(exists("D:$GGACO01.S"));
  EXPECT_FALSE(exists("C:$IACME01.S"));
  ASSERT_FALSE(shots.empty());
  EXPECT_NE(shots.front().row(0).find("2.51"), std::string::npos);
  EXPECT_NE(shots.front().row(1).find("I/C - Transfer to G/A: (C) ACME01"), std::string::npos);
  EXPECT_NE(shots.front().row(12).find("G/A Data  Drive:"), std::string::npos);
}

TEST_F(TransferTest, CompanyKeepingReceivablesSendsOnlyOtherEntriesToGeneralAccounting) {
  // 12 is 8 and 4 together, so this company transfers to both G/A and A/R. Clearing the
  // receivables link then shows that the account check no longer asks for it, as the
  // missing-account text must not appear.
  option_bits = 12;
  ga_ar_link = 0;  // not needed: A/R holds the customers
  start(51, ga_keys);
  EXPECT_EQ(file(std::string(ga_prefix) + ".J"), expected_ga_journal(true));
  EXPECT_FALSE(screen_has("Missing"));
}

// Builds the expected A/R journal record by record. The general-journal and purchase entries must
// not show up in it at all, although the I/C mark still moves past them.
TEST_F(TransferTest, ReceivablesGetsInvoicesAndReceipts) {
  option_bits = 4;
  start(52, ar_keys);
  EXPECT_TRUE(at_qrn.reached);
  using namespace exchange;
  std::vector<ReceivablesRecordBytes> r;
  // The first argument is 2 for an invoice and 3 for a receipt, and the last is the number of
  // detail records that follow. The date is negative because this is the first invoice of the
  // transfer.
  r.push_back(encode_receivables_head(2, -261215, 3));
  // The posted invoice has no reference, so one is made from I/C and the customer number.
  r.push_back(encode_receivables_reference(123, "I/C 123"));
  r.push_back(encode_receivables_detail(1100, 1080));
  r.push_back(encode_receivables_detail(4000, -1000));
  r.push_back(encode_receivables_detail(2100, -80));
  r.push_back(encode_receivables_text());
  r.push_back(encode_receivables_head(3, -261215, 2));
  r.push_back(encode_receivables_reference(123, "R1"));
  // Both details of the receipt stand under 1010, first -1080 and then 1080, whereas the posted
  // entry has its -1080 on 1100.
  r.push_back(encode_receivables_detail(1010, -1080));
  r.push_back(encode_receivables_detail(1010, 1080));
  r.push_back(encode_receivables_text());
  // The second invoice keeps the positive date, since only the first of its kind is marked.
  r.push_back(encode_receivables_head(2, 261215, 3));
  r.push_back(encode_receivables_reference(123, "INV2"));
  r.push_back(encode_receivables_detail(1100, 540));
  r.push_back(encode_receivables_detail(4000, -500));
  r.push_back(encode_receivables_detail(2100, -40));
  r.push_back(encode_receivables_text());
  // The two 10-byte records from write_ar_company, which must come through unchanged.
  std::vector<uint8_t> expected(20, 0xEE);
  const auto b = bytes_of(r);
  expected.insert(expected.end(), b.begin(), b.end());
  const auto journal = file(std::string(ar_prefix) + ".J");
  EXPECT_EQ(journal, expected);
  // The layout itself: kind, the date as a 4-byte real, detail count, one
  // text record; the made-up reference; blanks for the text.
  ASSERT_EQ(journal.size(), 20U + 170U);
  // Byte 20 starts the first new head. The date fills bytes 21 to 24, which are compared below
  // with its 4-byte form.
  EXPECT_EQ(journal[20], 2);
  EXPECT_EQ(journal[28], 3);
  EXPECT_EQ(journal[29], 1);
  const auto date = plat::float_to_mbf4(-261215.0F);
  EXPECT_TRUE(std::equal(date.begin(), date.end(), journal.begin() + 21));
  // The reference record starts at byte 30 and holds the eight-character reference from its third
  // byte.
  EXPECT_EQ(std::string(journal.begin() + 32, journal.begin() + 40), "I/C 123 ");
  // The text is the sixth record of the entry: 20 + 5 * 10 = 70.
  EXPECT_EQ(std::string(journal.begin() + 70, journal.begin() + 80), std::string(10, ' '));
  // Invoice index: records 2 and 3 behind the one it held.
  const auto ci = file(std::string(ar_prefix) + ".CI");
  // Three records of 10 bytes. The fixture counts one invoice in cell 15 but writes no index file,
  // so only the two records from byte 10 on are compared.
  ASSERT_EQ(ci.size(), 30U);
  // The index uses the made-up reference, the same one as in the journal. The receipt R1 gets no
  // entry.
  const auto i1 = encode_receivables_invoice_index("I/C 123", 123);
  const auto i2 = encode_receivables_invoice_index("INV2", 123);
  EXPECT_TRUE(std::equal(i1.begin(), i1.end(), ci.begin() + 10));
  EXPECT_TRUE(std::equal(i2.begin(), i2.end(), ci.begin() + 20));
  // Cells 9, 10 = 3; 11, 12 = 2 + 17; 13 = 1; 15 = 1 + 2; totals.
  const auto ar = numbers(std::string(ar_prefix) + ".S");
  ASSERT_EQ(ar.size(), 1U + 15 + 7 + 5);
  // Element 9 is cell 9. The 17 new records are 6 for each invoice and 5 for the receipt, so cells
  // 11 and 12 go from 2 to 19.
  EXPECT_EQ(std::vector<double>(ar.begin() + 9, ar.begin() + 16),
            (std::vector<double>{3, 3, 19, 19, 1, 0, 3}));
  // The totals start at 1 + 15 + 7 = 23 and are the figures from write_ar_company, so a transfer
  // leaves them alone.
  EXPECT_EQ(std::vector<double>(ar.begin() + 23, ar.end()), (std::vector<double>{100, 200, 300, 0, 0}));
  // The mark covers all 18 used records, including the entries A/R does not take.
  EXPECT_EQ(numbers(std::string(ic_prefix) + ".S").at(1), ic_records_used());
}

TEST_F(TransferTest, ReceivablesWithoutInvoiceIndexWritesNoIndexFile) {
  option_bits = 4;
  // Without the index the journal must still grow by the same 170 bytes, while cell 15 keeps its
  // old count of 1.
  ar_keeps_invoice_index = 0;
  start(52, ar_keys);
  EXPECT_FALSE(exists(std::string(ar_prefix) + ".CI"));
  EXPECT_EQ(file(std::string(ar_prefix) + ".J").size(), 20U + 170U);
  EXPECT_EQ(numbers(std::string(ar_prefix) + ".S").at(15), 1);
}

// One reason to refuse a transfer: the fixture settings that cause it, then the explanation and
// the short message expected on the screens.
struct Refusal {
  int bits;
  bool journal;
  int state;
  std::string_view screen_text;
  std::string_view message;
};

class TransferRefusalTest : public TransferTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TransferRefusalTest, LeavesBothSidesAlone) {
  const Refusal& c = GetParam();
  option_bits = c.bits;
  with_journal = c.journal;
  journal_state = c.state;
  // The single Enter answers the message. No target is typed, since the refusal comes before the
  // program asks for one.
  start(51, "<Enter>");
  EXPECT_TRUE(at_qrn.reached);
  EXPECT_TRUE(screen_has(c.screen_text));
  EXPECT_TRUE(screen_has(std::string(c.message)));
  EXPECT_EQ(file(std::string(ga_prefix) + ".J"), std::vector<uint8_t>(51, 0xEE));
  EXPECT_EQ(numbers(std::string(ic_prefix) + ".S").at(3), 0);
}

// Each row breaks one condition: no transfer configured although the journal is posted, a
// configured company with no entries, and entries that are there but in state 1.
INSTANTIATE_TEST_SUITE_P(
    Refusals, TransferRefusalTest,
    ::testing::Values(
        Refusal{0, true, 2, "to transfer  to the  G/A  system.", "Not Configured for Transfer"},
        Refusal{8, false, 0, "There  are no  journal entries to be transferred.", "No I/C Journal Data"},
        Refusal{8, true, 1, "Data must be posted before it can be transferred.", "Data Not Posted"}));

// After GO the whole journal goes out again, not just what lies beyond the mark. G/A starts with
// its filler records alone, so the result equals that of a first transfer.
TEST_F(TransferTest, SecondTransferAsksForGoAndThenSendsEverythingAgain) {
  already_transferred = true;
  start(51, std::string("GO<Enter>") + std::string(ga_keys));
  EXPECT_TRUE(screen_has("CAUTION"));
  EXPECT_TRUE(screen_has("have already been transferred"));
  EXPECT_EQ(file(std::string(ga_prefix) + ".J"), expected_ga_journal(false));
}

TEST_F(TransferTest, SecondTransferWithoutGoChangesNothing) {
  already_transferred = true;
  // NO is not the word asked for, and F1 then leaves. As the drive question must not appear on any
  // screen, the run has to stop before a target is chosen.
  start(51, "NO<Enter><F1>");
  EXPECT_TRUE(at_qrn.reached);
  EXPECT_EQ(file(std::string(ga_prefix) + ".J"), std::vector<uint8_t>(51, 0xEE));
  EXPECT_FALSE(screen_has("G/A Data  Drive:"));
}

TEST_F(TransferTest, MissingAccountsStopTheTransfer) {
  // Two separate causes, so the scan must count 2: account 4000 is absent from the G/A index,
  // while 2000 is in the index but its control link is zero.
  ga_missing_account = 4000;
  ga_ap_link = 0;
  // The extra Enter keys answer the messages of the scan.
  start(51, std::string(ga_keys) + "<Enter><Enter><Enter>");
  EXPECT_TRUE(at_qrn.reached);
  EXPECT_TRUE(screen_has("  4000  Sales"));
  EXPECT_TRUE(screen_has("  2000  Accounts Payable Control Account"));
  EXPECT_TRUE(screen_has("Error: Missing G/A Account"));
  EXPECT_TRUE(screen_has("The scan identified a total of  2"));
  EXPECT_TRUE(screen_has("Missing G/A Accounts"));
  EXPECT_EQ(file(std::string(ga_prefix) + ".J"), std::vector<uint8_t>(51, 0xEE));
  EXPECT_EQ(numbers(std::string(ic_prefix) + ".S").at(3), 0);
}

// A stopped run records nothing on either side: the target's counters and
// the I/C transfer mark stay, so the next run starts again where this one did.
class TransferStopTest : public TransferTest {
 protected:
  // Shared by the stopped runs. It does not compare the journal, because a run stopped halfway may
  // leave records behind the end that the G/A status gives. Fill ga_status_before after prepare
  // and before go, or the comparison means nothing.
  void expect_nothing_recorded() {
    EXPECT_TRUE(at_qrn.reached);
    EXPECT_TRUE(screen_has("Disk Capacity Exceeded"));
    EXPECT_EQ(file(std::string(ga_prefix) + ".S"), ga_status_before);
    EXPECT_EQ(numbers(std::string(ic_prefix) + ".S").at(3), 0);
    EXPECT_FALSE(exists("D:$GGACO01.S"));
    EXPECT_FALSE(exists("C:$IACME01.S"));
  }
  std::vector<uint8_t> ga_status_before;
};

TEST_F(TransferStopTest, TooLittleFreeSpaceOnTheTarget) {
  // prepare and go are called separately so that the status can be saved and the fault set after
  // the D: files exist but before the program runs.
  prepare(51, std::string(ga_keys) + "<Enter>");
  ga_status_before = file(std::string(ga_prefix) + ".S");
  // The drive reports too little room from the outset, so the transfer stops before its first
  // record and even the journal keeps its 51 bytes.
  hm->dos().drive('D')->free_override = plat::FreeSpace{1, 0, 512, 100};
  go();
  expect_nothing_recorded();
  EXPECT_EQ(file(std::string(ga_prefix) + ".J"), std::vector<uint8_t>(51, 0xEE));
}

TEST_F(TransferStopTest, FullDiskInTheMiddleOfAnEntry) {
  prepare(51, std::string(ga_keys) + "<Enter>");
  ga_status_before = file(std::string(ga_prefix) + ".S");
  // The general-journal entry (4 records) and one record of the invoice.
  hm->dos().drive('D')->faults.full_after = 5 * 17;
  go();
  expect_nothing_recorded();
  // What was written lies beyond G/A's journal end (cell 7 is still 3).
  EXPECT_EQ(numbers(std::string(ga_prefix) + ".S").at(7), 3);
}

TEST_F(TransferStopTest, StatusFilesThatCannotBeWrittenKeepBothSidesAsTheyWere) {
  prepare(51, std::string(ga_keys) + "<Enter>");
  ga_status_before = file(std::string(ga_prefix) + ".S");
  // The fault concerns files created from now on. The status under its real name must therefore
  // survive byte for byte, and no $ file may be left.
  hm->dos().drive('D')->faults.full_for_new_files = true;
  go();
  expect_nothing_recorded();
}

TEST_F(TransferTest, EditAccountsOptionsOneToSixGoBackToTheAccountEditor) {
  // A stand-in account editor shows what it was handed.
  int option_seen = -1;
  add("C03EDA", [&](common_test::TestProgram& p) {
    option_seen = p.session().option_byte();
    p.hand_over_to_launcher(0, "", "", 0);
  });
  // An option set beforehand makes the menu unnecessary, so the run needs no keys.
  option_byte = 3;
  start(72, "");
  // The full path is compared, which also shows that C03TRN passes on to the editor directly, with
  // no program in between.
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03TRN", "C03EDA"}));
  EXPECT_EQ(option_seen, 3);
}

TEST_F(TransferTest, MenuChoiceGoesToTheAccountEditorByName) {
  // Without C03EDA on the disk the chain ends in the terminal error for a
  // missing file, and the queue goes on.
  start(72, "6<Enter><Enter>");
  EXPECT_TRUE(screen_has("Terminal error  53"));
  EXPECT_TRUE(at_qrn.reached);
}

TEST_F(TransferTest, EditAccountsMenu) {
  // 2 contains neither the 8 used for G/A nor the 4 used for A/R, so option 7 has no module to
  // copy from.
  option_bits = 2;
  // 9 is no option; 7 without a module to copy from; then F1.
  start(72, "9<Enter><Enter>7<Enter><Enter><F1>");
  EXPECT_TRUE(at_qrn.reached);
  EXPECT_TRUE(screen_has("I/C - Edit Accounts: (C) ACME01"));
  EXPECT_TRUE(screen_has("  7   Copy Customers/Vendors"));
  EXPECT_TRUE(screen_has("Invalid Option"));
  EXPECT_TRUE(screen_has("Not Configured To Copy"));
}

// A/R customer records (".CL"): customer 123 (already in the I/C ledger
// under another name) at record 1, customer 456 at record 3.
void write_ar_customers(plat::HeadlessMachine& hm) {
  // Records are 108 bytes long, so record 3 starts at 216. The name begins at byte 6 and the
  // address lines at 36, 66 and 96.
  std::vector<uint8_t> cl(4 * 108, ' ');
  auto put = [&](size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), cl.begin() + long(at));
  };
  put(6, "Other Name For 123");
  put(216 + 6, "New Customer With A Long Name Here");
  put(216 + 36, "7 Oak St");
  put(216 + 66, "Springfield");
  // This line begins 12 bytes before the end of record 3, at 216 + 96 = 312, and runs on at 324,
  // the start of record 4. A copy has to read both records to get it whole.
  put(216 + 96, "Attn: Accoun");
  put(324, "ts Payable");
  hm.dos().write_all(std::string(ar_prefix) + ".CL", cl);
  // Replaces the index that prepare wrote, so this function must be called after prepare; called
  // earlier, its work would be overwritten.
  hm.dos().write_all(std::string(ar_prefix) + ".X",
                     transfer_test::index_image({{1010, 1}, {2100, 2}, {4000, 3}, {123, 1}, {456, 3}}));
  std::string s = transfer_test::numbers_text({15});
  for (int c = 1; c <= 15; ++c) s += transfer_test::numbers_text({0});
  // The customer section runs from entry 4 up to but not including 6, which covers 123 and 456.
  for (int st : {1, 4, 4, 4, 4, 6, 6}) s += transfer_test::numbers_text({double(st)});
  for (int t = 0; t < 5; ++t) s += transfer_test::numbers_text({0});
  hm.dos().write_all(std::string(ar_prefix) + ".S", std::vector<uint8_t>(s.begin(), s.end()));
}

TEST_F(TransferTest, CopyCustomersFromReceivablesWithAddresses) {
  option_bits = 4;
  option_byte = 7;
  // The Y agrees to copying the addresses, and F1 leaves the program after the copy.
  prepare(72, std::string(ar_keys) + "Y<Enter><F1>");
  write_ar_customers(*hm);
  go();
  EXPECT_TRUE(at_qrn.reached);
  EXPECT_TRUE(screen_has("I/C - Copy Customers/Vendors: (C) ACME01"));
  EXPECT_TRUE(screen_has("Do you wish to copy addresses"));
  // The I/C index gained one customer: section 1 ends one entry later.
  const auto ic = numbers(std::string(ic_prefix) + ".S");
  // The status begins with its cell count n, so the section starts lie behind it at 1 + n. The
  // customers run from the second start to the third.
  const size_t starts = 1 + size_t(ic.at(0));
  EXPECT_EQ(ic.at(starts + 2) - ic.at(starts + 1), 2);
  // The new ledger record: its address, number, the name cut to 27.
  const auto ledger = file(std::string(ic_prefix) + ".L");
  const std::string text(ledger.begin(), ledger.end());
  const auto at = text.find("New Customer With A Long Na");
  ASSERT_NE(at, std::string::npos);
  // The name begins four bytes into a ledger record, so stepping back four gives its start. The
  // check that follows fails if the text was found anywhere else.
  const size_t record_start = at - 4;
  ASSERT_EQ(record_start % common::ledger_record_length, 0U);
  const auto rec = common::decode_ledger_record(
      std::span<const uint8_t>(ledger).subspan(record_start, size_t(common::ledger_record_length)));
  EXPECT_EQ(rec.number, 456);
  EXPECT_EQ(rec.name, "New Customer With A Long Na");
  // A number other than zero points to the address record made for this customer.
  EXPECT_NE(rec.class_or_address, 0);
  // Customer 123 is already in I/C as Best Buyer, so the A/R name must not replace it.
  EXPECT_EQ(text.find("Other Name For 123"), std::string::npos);
  const auto addresses = file(std::string(ic_prefix) + ".ADD");
  const std::string a(addresses.begin(), addresses.end());
  // Address lines are 30 characters wide: 8 for the street and 22 blanks before the town.
  EXPECT_NE(a.find("7 Oak St" + std::string(22, ' ') + "Springfield"), std::string::npos);
  EXPECT_NE(a.find("Attn: Accounts Payable"), std::string::npos);
}

TEST_F(TransferTest, CopyFromGeneralAccountingAsksOnlyAboutVendors) {
  option_bits = 8;
  option_byte = 7;
  // The last Y and N answer for vendors 88 and 99. Customer 55 is copied without a question and
  // vendor 7 is already in I/C, so further prompts would throw the keys out of step.
  prepare(72, "D<Enter>GACO01<Enter>Y<Enter>Y<Enter>N<Enter><F1>");
  // G/A: G/L accounts, customers 55 and 123, vendors 7, 88 and 99.
  auto entries = gl_entries(true);
  // Taken while the list holds accounts only. The two customers then occupy the next two entries
  // and the three vendors the three after those, which gives the offsets 2 and 5 in the starts.
  const int accounts_end = int(entries.size()) + 1;
  for (auto [number, record] : std::vector<std::pair<int, int>>{{55, 1}, {123, 2}, {7, 3}, {88, 4}, {99, 5}})
    entries.emplace_back(number * 2, record);
  hm->dos().write_all(std::string(ga_prefix) + ".X", transfer_test::index_image(entries));
  std::vector<double> st = {9, 0, 40, 0, 0, 0, 2, 3, 1, 1};
  for (int v : {1, accounts_end, accounts_end + 2, accounts_end + 5, accounts_end + 5, accounts_end + 5,
                accounts_end + 5, accounts_end + 5})
    st.push_back(v);
  const std::string status = transfer_test::numbers_text(st);
  hm->dos().write_all(std::string(ga_prefix) + ".S", std::vector<uint8_t>(status.begin(), status.end()));
  std::vector<uint8_t> ledger;
  // The order fixes the record numbers: these become records 1 to 5, which the index entries above
  // refer to.
  for (auto [number, name] : std::vector<std::pair<int, std::string>>{{55, "Cust Fifty-Five"},
                                                                      {123, "Other 123"},
                                                                      {7, "Other 7"},
                                                                      {88, "Vendor 88"},
                                                                      {99, "Vendor 99"}}) {
    const auto b = common::encode_ledger_record({0, double(number), name, 0, 0, 0, 0});
    ledger.insert(ledger.end(), b.begin(), b.end());
  }
  hm->dos().write_all(std::string(ga_prefix) + ".L", ledger);
  go();
  EXPECT_TRUE(at_qrn.reached);
  EXPECT_FALSE(screen_has("Do you wish to copy addresses"));
  EXPECT_TRUE(screen_has("Copy this account to I/C?"));
  EXPECT_TRUE(screen_has("88 Vendor 88"));
  const auto ic = numbers(std::string(ic_prefix) + ".S");
  const size_t starts = 1 + size_t(ic.at(0));
  EXPECT_EQ(ic.at(starts + 2) - ic.at(starts + 1), 2);  // customers 55 and 123
  // Vendor 7 was there before and 88 was accepted; 99 was declined and must not be counted.
  EXPECT_EQ(ic.at(starts + 3) - ic.at(starts + 2), 2);  // vendors 7 and 88
  const auto l = file(std::string(ic_prefix) + ".L");
  const std::string text(l.begin(), l.end());
  EXPECT_NE(text.find("Cust Fifty-Five"), std::string::npos);
  EXPECT_NE(text.find("Vendor 88"), std::string::npos);
  EXPECT_EQ(text.find("Vendor 99"), std::string::npos);
  const size_t at = text.find("Vendor 88");
  ASSERT_NE(at, std::string::npos);
  const auto rec = common::decode_ledger_record(
      std::span<const uint8_t>(l).subspan(at - 4, size_t(common::ledger_record_length)));
  EXPECT_EQ(rec.number, 88);
  EXPECT_EQ(rec.class_or_address, 0);  // G/A gives no addresses
  // Accounts that I/C already holds keep their own names, for the customer here and the vendor
  // below.
  EXPECT_EQ(text.find("Other 123"), std::string::npos);
  EXPECT_EQ(text.find("Other 7"), std::string::npos);
}

}  // namespace

namespace {

// A/R customers for the copy: 456 (record 3) and 20000 (record 5), a number
// the I/C ledger cannot hold, and 789 (record 7) after it in the index.
void write_ar_customers_with_a_large_number(plat::HeadlessMachine& hm) {
  std::vector<uint8_t> cl(8 * 108, ' ');
  auto put = [&](size_t record, std::string_view name) {
    // Records count from 1: record 5 has its name at 4 * 108 + 6 = 438.
    std::copy(name.begin(), name.end(), cl.begin() + long((record - 1) * 108 + 6));
  };
  // The customers stand two records apart, as a customer's address can run on into the record
  // after its own.
  put(3, "Four Five Six");
  put(5, "Twenty Thousand");
  put(7, "Seven Eight Nine");
  hm.dos().write_all(std::string(ar_prefix) + ".CL", cl);
  // The A/R index keeps customer numbers as they are, sorted as unsigned.
  hm.dos().write_all(
      std::string(ar_prefix) + ".X",
      transfer_test::index_image({{1010, 1}, {2100, 2}, {4000, 3}, {456, 3}, {789, 7}, {20000, 5}}));
  std::string s = transfer_test::numbers_text({15});
  for (int c = 1; c <= 15; ++c) s += transfer_test::numbers_text({0});
  // Section 4 runs from entry 4 up to but not including 7 and so holds three customers.
  for (int st : {1, 4, 4, 4, 4, 7, 7}) s += transfer_test::numbers_text({double(st)});
  for (int t = 0; t < 5; ++t) s += transfer_test::numbers_text({0});
  hm.dos().write_all(std::string(ar_prefix) + ".S", std::vector<uint8_t>(s.begin(), s.end()));
}

// The I/C customers as the index and status name them: number -> the name
// of the ledger record the index entry points at.
std::map<int, std::string> ic_customers(const TransferTest& t, const std::vector<double>& status,
                                        const std::vector<uint8_t>& index,
                                        const std::vector<uint8_t>& ledger) {
  const size_t starts = 1 + size_t(status.at(0));
  std::map<int, std::string> out;
  for (int p = int(status.at(starts + 1)); p < int(status.at(starts + 2)); ++p) {
    // The file puts 7 bytes before the data and an entry takes 4. Entry 0 is a placeholder, so
    // entry 1 is at byte 11.
    const size_t at = 7 + 4 * size_t(p);
    // Keys hold the number doubled, so customer 456 is stored as 912 and halved again here.
    const int key = int16_t(index.at(at) | index.at(at + 1) << 8);
    const int record = int16_t(index.at(at + 2) | index.at(at + 3) << 8);
    const size_t from = size_t(record - 1) * size_t(common::ledger_record_length);
    // An entry that points past the end of the ledger is reported as a failure and skipped, so the
    // test can go on to the other customers instead of reading outside the file.
    if (from + size_t(common::ledger_record_length) > ledger.size()) {
      ADD_FAILURE() << "customer " << key / 2 << " names record " << record << " beyond the ledger file";
      continue;
    }
    const auto rec = common::decode_ledger_record(
        std::span<const uint8_t>(ledger).subspan(from, size_t(common::ledger_record_length)));
    // The record must carry the number that the index claims for it, so each call also checks that
    // index and ledger agree.
    EXPECT_EQ(rec.number, key / 2) << "index entry " << p;
    out[key / 2] = rec.name;
  }
  (void)t;
  return out;
}

TEST_F(TransferTest, CopySkipsACustomerNumberTheLedgerCannotHoldAndGoesOn) {
  option_bits = 4;
  option_byte = 7;
  // N declines the addresses, and the Enter after it answers the message about customer 20000.
  prepare(72, std::string(ar_keys) + "N<Enter><Enter><F1>");
  write_ar_customers_with_a_large_number(*hm);
  go();
  EXPECT_TRUE(at_qrn.reached);
  EXPECT_FALSE(screen_has("Terminal error"));
  EXPECT_TRUE(screen_has("Customer 20000 Not Copied: Number Above 9999"));
  const auto customers =
      ic_customers(*this, numbers(std::string(ic_prefix) + ".S"), file(std::string(ic_prefix) + ".X"),
                   file(std::string(ic_prefix) + ".L"));
  // The whole map is compared, so a stray entry for 20000 would fail the test just as a lost 789
  // would.
  EXPECT_EQ(customers,
            (std::map<int, std::string>{
                {transfer_test::customer, "Best Buyer"}, {456, "Four Five Six"}, {789, "Seven Eight Nine"}}));
}

// A write that fails anywhere in a copy leaves every copied customer named
// by the index, every index entry naming its record, and the address
// records either used or free.
class CopyFaultTest : public TransferTest, public ::testing::WithParamInterface<int> {};

TEST_P(CopyFaultTest, EveryCustomerTheIndexNamesHasItsRecord) {
  option_bits = 4;
  option_byte = 7;
  // The spare Enter keys are for the messages of a failed write, which come at different points
  // depending on which write fails.
  prepare(72, std::string(ar_keys) + "Y<Enter><Enter><Enter><Enter><F1>");
  write_ar_customers_with_a_large_number(*hm);
  // The Nth write of the copy itself, counted once the company is written.
  before_program = [this] {
    plat::DriveFaults& f = hm->dos().drive('C')->faults;
    f.fail_nth_write = GetParam();
    f.fail_nth_write_code = 61;
    // The hook runs after the I/C company has been written to C:, and setting the count back to
    // zero keeps those writes out of it. Write 1 is therefore the first one C03TRN makes.
    f.writes_seen = 0;
  };
  go();

  const auto customers =
      ic_customers(*this, numbers(std::string(ic_prefix) + ".S"), file(std::string(ic_prefix) + ".X"),
                   file(std::string(ic_prefix) + ".L"));
  // The customers copied before the failure, in the order of the source.
  std::vector<int> numbers_kept;
  for (const auto& entry : customers) numbers_kept.push_back(entry.first);
  // A failure may cut the copy short but not leave a hole: 789 without 456 would mean that a
  // customer was lost on the way. Customer 123 was there before the copy and must remain in each
  // case.
  const std::vector<std::vector<int>> allowed = {{123}, {123, 456}, {123, 456, 789}};
  EXPECT_NE(std::find(allowed.begin(), allowed.end(), numbers_kept), allowed.end());
  // ic_customers has already matched numbers with records; this adds that a copied record has its
  // proper name and is not half written.
  for (const auto& [number, name] : customers) {
    SCOPED_TRACE(number);
    if (number == 456) {
      EXPECT_EQ(name, "Four Five Six");
    } else if (number == 789) {
      EXPECT_EQ(name, "Seven Eight Nine");
    }
  }
}

// Range leaves out its upper end, so writes 1 to 15 fail in turn, one for each run.
INSTANTIATE_TEST_SUITE_P(EveryWrite, CopyFaultTest, ::testing::Range(1, 16));

TEST_F(TransferTest, ATargetCompanyCodeIsCheckedWhenTyped) {
  // "AB$CDE" breaks the company-code rule; F1 then skips the target.
  start(51, "D<Enter>AB$CDE<Enter><Enter><F1><F1>");
  EXPECT_TRUE(screen_has("Invalid Company Code"));
  // The code must be turned down by its form as soon as it is typed, so this other message may not
  // appear on any screen.
  EXPECT_FALSE(screen_has("Incorrect"));
}

}  // namespace
