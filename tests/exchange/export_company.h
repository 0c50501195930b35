// A small company on C: for the export programs: the I/C files (one
// customer with an address, one vendor, two items) written with the
// common writers, and optionally a general-accounting ledger. The programs
// start from a stand-in C03SET that fills the session and chains C99TAB.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/address_file.h"
#include "common/company_config.h"
#include "common/company_password.h"
#include "common/item_file.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/memory_image.h"
#include "common/program_fixture.h"
#include "common/status_file.h"
#include "exchange/programs.h"
#include "launcher/system_block.h"
#include "platform/numbers.h"

namespace exchange_test {

// The first-quarter of each file prefix is a module letter and the rest is this code, as in
// C:I-ACME01. The short A/R configuration in start() spells the name out, so a change here must be
// made there too.
inline constexpr std::string_view company = "ACME01";

struct AtQueueRunner {
  bool reached = false;
  int visits = 0;
};

// A test sets the option fields below, calls start() once, and then looks at the result through
// file(), text(), exists(), screen_has() and at_qrn. The fields are read while the programs run,
// so a change made after start() has no effect on the company.
class ExportTest : public common_test::ProgramTest {
 protected:
  // Runs the session from boot to its end. The company is written inside C03SET, when the emulated
  // machine and its runtime exist, and not before boot().
  void start(std::string_view keys) {
    setup.current = {2, 59, 0};
    setup.data_drive = 'C';
    exchange::register_programs(table);
    add("C03SET", [this](common_test::TestProgram& p) {
      p.session().set_company_code(company);
      p.session().set_entered_password(session_password);
      p.system_block().set_drive_type('C', launcher::DriveType::fixed);
      p.system_block().set_drive_type('B', launcher::DriveType::removable);
      // The I/C files are written in every run; the other modules depend on their flags. The order
      // matters only where two writers share a name, as the next A/R lines do.
      write_ic_company(p.rt());
      if (with_ga) write_ga_company(p.rt());
      if (with_ap) write_ap_company(p.rt());
      if (with_ar) write_ar_company(p.rt());
      // This is the file name write_ar_company uses for its configuration. With both flags set,
      // this one-line text is written last.
      if (with_ar_config) write_text(p.rt(), "C:A-ACME01.CNF", "R\x14XXXXXX\x14R1");
      if (with_pr) write_pr_company();
      if (before_export) before_export();
      p.rt().chain("C:C99TAB");
    });
    add("C03QRN", [this](common_test::TestProgram& p) {
      at_qrn.reached = true;
      // The count goes up before the comparison. With command_runs 1 the first visit gives 1 < 1
      // and ends the session; with 2 the first visit starts C99TAB again and the second ends it.
      // The chain goes to C99TAB and not to C03SET, so the company is not rewritten between runs
      // and a second run meets the files the first one left.
      if (++at_qrn.visits < command_runs)
        p.rt().chain("C:C99TAB");
      else
        p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    // Comes after boot(), which has to supply hm, and before run(), so that the export finds its
    // target drive. The test keeps boot() from being given a second drive B.
    if (!hm->dos().drive('B')) hm->add_drive('B', plat::DriveKind::removable);
    run();
  }

  // Takes file number 1 for the length of the call, so the caller must not have it open. A text
  // with CR LF inside makes several lines of the file from the one write.
  static void write_text(plat::Runtime& rt, std::string_view name, std::string_view line) {
    rt.open(1, name, plat::FileMode::output);
    rt.write_line(1, line);
    rt.close(1);
  }

  // Writes the configuration, ledger, addresses, index, status and items in that order. The record
  // numbers put in the index and status must agree with the places the records are written to, so
  // moving a record means changing all of them.
  void write_ic_company(plat::Runtime& rt) const {
    const std::string prefix = "C:I-" + std::string(company);
    common::CompanyConfig config = common::new_company_config("R1");
    config.company_name = "ACME";
    // Two branches, in step with the two quantities filled in branch_qty of item 42.
    config.texts[common::config_text::branch_count] = "2";
    // An empty ic_password leaves the password field as new_company_config made it.
    if (!ic_password.empty()) config.password_stored = *common::stored_password(ic_password);
    common::write_configuration_file(rt, prefix, config);

    // Ledger: the 17 accounts of a new company, customer 101 and vendor 7.
    common::write_new_company_ledger(rt, prefix);
    common::create_address_file(rt, prefix);
    common::open_address_file(rt, prefix);
    // The number allocated here goes into the customer's ledger record as its link to the address.
    // The vendor's record carries 0 in that place.
    const int address = common::allocate_address_record(rt);
    common::AddressRecord ad;
    ad.lines = {common::fixed_width("1 Main St", 30), common::fixed_width("Springfield", 30),
                common::fixed_width("", 30)};
    common::write_address_record(rt, address, ad);
    common::close_address_file(rt);
    common::open_ledger_file(rt, prefix);
    common::LedgerRecord customer{int16_t(address), 101, "Best Buyer", 0, 0, 2500, 10000};
    common::LedgerRecord vendor{0, 7, "Parts Co", 0, 0, -300, -1200};
    // Records 1 to 17 hold the accounts, so the customer and the vendor follow at 18 and 19.
    common::write_ledger_record_at(rt, 18, customer);
    common::write_ledger_record_at(rt, 19, vendor);
    rt.close(2);
    common::StatusFile status = common::new_company_status(261201);
    common::LedgerIndex index = common::new_company_ledger_index();
    // Index keys are twice the ledger number: customer 101 gives 202 and vendor 7 gives 14. The
    // second value is the record.
    index.entries.push_back({202, 18});
    index.entries.push_back({14, 19});
    // Each section ends where the next one starts: accounts 1 to 17, the customer at 18, the
    // vendor at 19. The repeated 20 is one past the last record and leaves the remaining sections
    // empty.
    status.section_start = {1, 18, 19, 20, 20, 20, 20, 20};
    common::write_ledger_index(rt, prefix, index);

    // Items 42 and 100 at records 1 and 3.
    status.cell(common::status_cell::item_index_end) = 3;
    // Written only now because both the section starts and the item cell above belong to this one
    // file.
    common::write_status_file(rt, prefix, status);
    // Pairs of 16-bit words, low byte first, after an empty first pair: key and record. As in the
    // ledger index the key is doubled, so 84 is item 42 at record 1 and 200 is item 100 at record
    // 3.
    const std::vector<uint8_t> xx = {0, 0, 0, 0, 84, 0, 1, 0, 200, 0, 3, 0};
    common::write_memory_image(rt, 1, prefix + ".XX", xx);
    common::open_item_file(rt, prefix);
    common::Item a;
    a.a.primary_vendor = 7;
    a.a.reorder_point = 3;
    a.a.department_tax = 3;
    a.a.reorder_qty = 12;
    a.a.units_sold_ptd = 2;
    a.a.units_sold_ytd = 5;
    a.a.list_price = widget_list_price;
    // Runs parallel to layer_cost below: 10 units at 500, 4 at 450, and an empty third layer.
    a.a.layer_qty = {10, 4, 0};
    a.a.item_key = common::make_item_key(42, "AB");
    a.a.vendor_ref = common::fixed_width("W-1", 12);
    a.a.description = common::fixed_width("WIDGET", 15);
    a.b.layer_cost = {500, 450, 0};
    a.b.stocking_unit = "EA";
    a.b.branch_qty = {3, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    // The four sales figures follow from the units sold: 2 and 5 units at cost 500 give 1000 and
    // 2500, and at price 1250 give 2500 and 6250. They are fixed numbers and do not follow a
    // changed widget_list_price.
    a.b.cost_of_sales_ptd = 1000;
    a.b.cost_of_sales_ytd = 2500;
    a.b.sales_ptd = 2500;
    a.b.sales_ytd = 6250;
    a.b.qty_on_order = 6;
    a.b.qty_on_backorder = 1;
    common::write_item_at(rt, 1, a, 2);
    // Only the key, description and department_tax are set; the other fields keep the defaults of
    // Item, which gives the export a nearly empty row.
    common::Item b;
    b.a.item_key = common::make_item_key(100, "ZZ");
    b.a.description = common::fixed_width("BOLT", 15);
    b.a.department_tax = 1;
    common::write_item_at(rt, 3, b, 2);
    rt.close(3);
  }

  // G/A: accounts 1000 (class 1), heading 1999.5, class title 500, 4010;
  // one customer 5, no vendors.
  void write_ga_company(plat::Runtime& rt) const {
    const std::string prefix = "C:G-" + std::string(company);
    std::string cnf = "GA CO\x14" + *common::stored_password("XXXXXX") + "\x14R1";
    // Number 10: three expense accounts per employee.
    for (int i = 0; i <= 18; ++i) cnf += i == 10 ? "\r\n 3 " : "\r\n 0 ";
    cnf += "\r\nWages\r\nTravel\r\nA Very Long Account Name";
    write_text(rt, prefix + ".CNF", cnf);
    rt.open(2, prefix + ".L", plat::FileMode::random, common::ledger_record_length);
    // Encodes one ledger record and writes it to file 2, which must still be open. The employee
    // and its extension bypass this helper because their bytes differ from a plain ledger record.
    auto put = [&](int r, const common::LedgerRecord& l) {
      const auto bytes = common::encode_ledger_record(l);
      rt.put(2, r, bytes);
    };
    put(1, {0, 500, "ASSETS", 0, 0, 0, 0});
    put(2, {1, 1000, "Cash", 0, 0, 150, 1000});
    put(3, {1, 1999.5, "Total", 0, 0, 0, 0});
    put(4, {4, 4010, "Sales", 0, 0, -2000, -5000});
    put(5, {0, 5, "Cust Five", 0, 0, 0, 700});
    // Employee 9 (record 6) with one extension record (7): accounts 1 and 2.
    {
      // Starts from blanks and keeps only the first 35 bytes of an encoded record, which carry the
      // number and name. Bytes 35 and 36 then hold the extension's record number, 7, low byte
      // first.
      std::vector<uint8_t> emp(common::ledger_record_length, ' ');
      const auto head = common::encode_ledger_record({0, 9, "Pat Lee", 0, 0, 0, 0});
      std::copy(head.begin(), head.begin() + 35, emp.begin());
      emp[35] = 7;
      emp[36] = 0;
      for (size_t i = 37; i < 43; ++i) emp[i] = 0;
      rt.put(2, 6, emp);
      std::vector<uint8_t> ext(common::ledger_record_length, 0);
      // Six 8-byte numbers in Microsoft binary format, starting at byte 2 of the extension. The
      // third, 1200, thus begins at byte 2 + 8 x 2 = 18.
      const double amounts[6] = {100, 300, 1200, 50, 0, 400};
      for (size_t k = 0; k < 6; ++k) {
        const auto b = plat::double_to_mbf8(amounts[k]);
        std::copy(b.begin(), b.end(), ext.begin() + 2 + 8 * std::ptrdiff_t(k));
      }
      rt.put(2, 7, ext);
    }
    rt.close(2);
    // Key and record pairs with doubled keys, which lets a half number be stored whole: 159 + 15 x
    // 256 = 3999 stands for heading 1999.5. The employee's extension, record 7, has no entry.
    const std::vector<uint8_t> x = {0, 0, 0,  0,  232, 3, 1,  0, 208, 7, 2,  0, 159, 15,
                                    3, 0, 84, 31, 4,   0, 10, 0, 5,   0, 18, 0, 6,   0};
    common::write_memory_image(rt, 1, prefix + ".X", x);
    rt.open(1, prefix + ".S", plat::FileMode::output);
    rt.write_single(1, 2);
    rt.write_single(1, 0);
    rt.write_single(1, 0);
    // Section starts: accounts at 1 to 4, the customer at 5, the employee at 6. The two equal
    // starts of 6 make the vendor section between them empty.
    for (int s : {1, 5, 6, 6, 7, 7, 7, 7}) rt.write_single(1, float(s));
    rt.close(1);
  }

  // A/P: vendors 12 and 30 (entries 1 and 2), the password on line 6.
  void write_ap_company(plat::Runtime& rt) const {
    // The A/P prefix has no hyphen, unlike those of the other modules.
    const std::string prefix = "C:AP" + std::string(company);
    write_text(rt, prefix + ".CNF", "AP CO\r\nL2\r\nL3\r\nL4\r\nL5\r\n" + *common::stored_password("XXXXXX"));
    rt.open(1, prefix + ".S", plat::FileMode::output);
    rt.write_single(1, 1);
    rt.write_double(1, 99);
    rt.write_single(1, 15);
    // Of the 15 counters only the last two are set. Their values agree with the two vendors and
    // the four records these fill.
    for (int c = 1; c <= 15; ++c) rt.write_single(1, c == 14 ? 2 : c == 15 ? 4 : 0);
    rt.close(1);
    // Doubled keys again: 24 is vendor 12 and 60 is vendor 30. The second vendor is at record 3
    // because each takes two records.
    const std::vector<uint8_t> x = {0, 0, 0, 0, 24, 0, 1, 0, 60, 0, 3, 0};
    common::write_memory_image(rt, 1, prefix + ".X", x);
    rt.open(2, prefix + ".10", plat::FileMode::random, 120);
    // Writes a vendor as a text record and an amounts record right after it. The vendor's number
    // is in neither; only the index gives it. A name longer than 22 characters would run into the
    // address at byte 24.
    auto vendor = [&](int record, std::string_view name, std::array<int16_t, 3> terms,
                      std::array<double, 6> d) {
      std::vector<uint8_t> first(120, ' ');
      first[0] = first[1] = 0;
      std::copy(name.begin(), name.end(), first.begin() + 2);
      const std::string addr = "9 Elm";
      std::copy(addr.begin(), addr.end(), first.begin() + 24);
      const std::string phone = "555-0100";
      std::copy(phone.begin(), phone.end(), first.begin() + 90);
      for (size_t t = 0; t < 6; ++t) {
        // Six words are stored from byte 104, but only the first three come from terms. For vendor
        // 12 the 250 lands in bytes 108 and 109.
        const int16_t v = t < 3 ? terms[t] : 0;
        first[104 + 2 * t] = uint8_t(v & 0xFF);
        first[105 + 2 * t] = uint8_t((v >> 8) & 0xFF);
      }
      std::vector<uint8_t> second(120, 0);
      for (size_t i = 0; i < 6; ++i) {
        const auto b = plat::double_to_mbf8(d[i]);
        std::copy(b.begin(), b.end(), second.begin() + std::ptrdiff_t(8 * i));
      }
      rt.put(2, record, first);
      rt.put(2, record + 1, second);
    };
    vendor(1, "Steel Inc", {30, 10, 250}, {-10000, 4000, -50000, 30000, 0, -80000});
    vendor(3, "Nuts Ltd", {0, 0, 0}, {0, 0, 0, 0, 0, 0});
    rt.close(2);
  }

  // Stores the low byte first, with negative values in two's complement: -300 becomes D4 FE.
  static void put_word(std::vector<uint8_t>& r, size_t at, int v) {
    r[at] = uint8_t(v & 0xFF);
    r[at + 1] = uint8_t((v >> 8) & 0xFF);
  }
  // Three-part numbers of non-negative values (or a small negative p3).
  static void put_triple(std::vector<uint8_t>& r, size_t at, long long v) {
    const long long b = 32767;
    // Splits v in base 32767, so that each part fits a signed word: 15551234 gives 0, 474 and
    // 19676, as 474 x 32767 + 19676. A negative v goes whole into the last part and therefore must
    // not be below -32768.
    const long long p1 = v >= 0 ? v / (b * b) : 0, p2 = v >= 0 ? (v / b) % b : 0, p3 = v >= 0 ? v % b : v;
    put_word(r, at, int(p1));
    put_word(r, at + 2, int(p2));
    put_word(r, at + 4, int(p3));
  }

  // A/R, open item, 18 per cent, aging 30/60/90: customer 100 of type P on
  // payment definition 3 (25.00), customer 200 of type V.
  void write_ar_company(plat::Runtime& rt) const {
    const std::string prefix = "C:A-" + std::string(company);
    std::string cnf = "AR CO\x14" + *common::stored_password("XXXXXX") + "\x14R1\r\nL2\r\nL3\r\nL4\r\nL5";
    for (int i = 0; i <= 18; ++i) {
      // Number 1 is the balance method the test chose, number 10 the 18 per cent in hundredths,
      // and 11 to 13 the aging days.
      const int v = i == 1    ? ar_balance_method
                    : i == 10 ? 1800
                    : i == 11 ? 30
                    : i == 12 ? 60
                    : i == 13 ? 90
                              : 0;
      cnf += "\r\n " + std::to_string(v) + " ";
    }
    cnf += "\r\n 0 \r\n 0 \r\n 0 ";
    write_text(rt, prefix + ".CNF", cnf);
    rt.open(1, prefix + ".S", plat::FileMode::output);
    rt.write_single(1, 1);
    rt.write_single(1, 0);
    for (int s : {1, 1, 1, 2, 2, 4, 4}) rt.write_single(1, float(s));
    for (int i = 0; i < 5; ++i) rt.write_double(1, 0);
    rt.close(1);
    // Keys are not doubled here. Key 3 is the payment definition, at record 1 of the .RL file; 100
    // and 200 are the customers, at records 1 and 3 of the .CL file.
    const std::vector<uint8_t> x = {0, 0, 0, 0, 3, 0, 1, 0, 100, 0, 1, 0, 200, 0, 3, 0};
    common::write_memory_image(rt, 1, prefix + ".X", x);
    rt.open(4, prefix + ".RL", plat::FileMode::random, 34);
    std::vector<uint8_t> def(34, ' ');
    const auto amount = plat::double_to_mbf8(2500);
    std::copy(amount.begin(), amount.end(), def.begin() + 4);
    rt.put(4, 1, def);
    rt.close(4);
    rt.open(2, prefix + ".CL", plat::FileMode::random, 108);
    auto customer = [&](int record, std::string_view name, std::string_view line3, long long phone, char type,
                        long long definition, std::array<long long, 10> a) {
      std::vector<uint8_t> first(108, ' '), second(108, ' ');
      std::copy(name.begin(), name.end(), first.begin() + 6);
      // An empty line3 leaves the whole address blank, not just its third line.
      if (!line3.empty()) {
        const std::string l1 = "1 Road", l2 = "Town";
        std::copy(l1.begin(), l1.end(), first.begin() + 36);
        std::copy(l2.begin(), l2.end(), first.begin() + 66);
        const std::string l3 = common::fixed_width(line3, 30);
        // The third address line crosses the record boundary: 12 characters end the first record
        // and 18 begin the second. "Far Away Place" is split into "Far Away Pla" and "ce".
        std::copy(l3.begin(), l3.begin() + 12, first.begin() + 96);
        std::copy(l3.begin() + 12, l3.end(), second.begin());
      }
      put_triple(second, 18, phone);
      second[25] = uint8_t(type);
      put_triple(second, 26, definition);
      second[32] = 'R';
      second[33] = '1';
      // Ten amounts of 6 bytes fill bytes 38 to 97, and the five words after them end exactly at
      // byte 107, the last of the record.
      for (size_t i = 0; i < 10; ++i) put_triple(second, 38 + 6 * i, a[i]);
      for (size_t i = 0; i < 5; ++i) put_word(second, 98 + 2 * i, i == 2 ? 1 : i == 3 ? 4 : 0);
      rt.put(2, record, first);
      rt.put(2, record + 1, second);
    };
    customer(1, "Best Co", "Far Away Place", 15551234, 'P', 3,
             {10000, 2000, -500, 0, 100, 5000, 12000, -300, 700, 50});
    customer(3, "Vee Inc", "", 0, 'V', 1000, {50000, 3000, 2000, 1000, 0, 0, 0, 0, 0, 0});
    rt.close(2);
  }

  // P/R: `pr_employees` copies of employee 17 (Jane Q Smith) with her
  // month, quarter (x 3) and year (x 12) to date; `pr_password` on line 1
  // of the configuration.
  void write_pr_company() const {
    // Whole files are built in memory and written through the emulated DOS, so no runtime file
    // number is needed. Record positions come purely from the order of appending.
    auto& dos = hm->dos();
    const std::string prefix = "C:P-" + std::string(company);
    auto put = [&](const std::string& name, const std::string& text) {
      dos.write_all(name, std::vector<uint8_t>(text.begin(), text.end()));
    };
    std::string cnf = "PAY CO\x14" + *common::stored_password(pr_password) + "\x14R1\r\n";
    for (int line = 2; line <= 46; ++line) cnf += "L" + std::to_string(line) + "\r\n";
    put(prefix + ".CNF", cnf);
    std::string status;
    for (int cell = 1; cell <= 30; ++cell)
      status += cell == 6 ? " " + std::to_string(pr_employees) + " \r\n" : " 0 \r\n";
    if (!pr_status_missing) put(prefix + ".S", status);
    // The blanks are part of the record layout: the Q is the middle initial and the street address
    // starts directly after it. Changing a text means keeping its width.
    const std::string one =
        "0017  SMITH          JANE           Q12 ELM ST                APT 3                    "
        "SPRINGFIELD IL           123-45-6789NM 2N";
    const std::string two =
        "S 1XXXXXXXXXXXXH  1234.56   12.345       40   18.500        5        0        03";
    const std::string three = std::string(55, '.') + "01/15/20         4555-123-4567";
    std::string emp;
    for (int k = 0; k < pr_employees; ++k)
      for (const std::string& r : {one, two, three}) emp += r + std::string(128 - r.size(), ' ');
    put(prefix + ".EMP", emp);
    const double mtd[24] = {150000, 2000, 0, 0,      500,  11475, 20000, 5000, 1000, 500, 0,   0,
                            0,      0,    0, 114525, 4000, 500,   0,     2000, 100,  0,   777, 777};
    const std::pair<const char*, double> periods[] = {{".MTD", 1}, {".QTD", 3}, {".YTD", 12}};
    for (const auto& [extension, times] : periods) {
      std::vector<uint8_t> bytes;
      for (int k = 0; k < pr_employees; ++k)
        for (int r = 0; r < 2; ++r) {
          std::vector<uint8_t> record(100, 0);
          for (size_t i = 0; i < 12; ++i) {
            // Two records of 12 numbers per employee, 96 bytes used out of 100. In record 1,
            // number 3 is mtd[15] = 114525, which the quarter file holds as 343575.
            const auto b = plat::double_to_mbf8(mtd[12 * r + int(i)] * times);
            std::copy(b.begin(), b.end(), record.begin() + std::ptrdiff_t(8 * i));
          }
          bytes.insert(bytes.end(), record.begin(), record.end());
        }
      dos.write_all(prefix + extension, bytes);
    }
  }

  std::vector<uint8_t> file(std::string_view name) const { return hm->dos().read_all(std::string(name)); }
  std::string text(std::string_view name) const {
    const auto b = file(name);
    return std::string(b.begin(), b.end());
  }
  bool exists(std::string_view name) const { return hm->dos().exists(std::string(name)); }
  // Searches the rows of all stored screens, not only the last one. A text that runs over from one
  // row to the next is not found.
  bool screen_has(std::string_view text) const {
    for (const auto& s : shots)
      for (const auto& r : s.rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
  }

  bool with_ga = false;
  bool with_ar_config = false;
  bool with_ap = false;
  bool with_ar = false;
  bool with_pr = false;
  // Runs once the company is written, before C99TAB starts (to set faults).
  std::function<void()> before_export;
  int pr_employees = 1;
  bool pr_status_missing = false;
  std::string pr_password = "XXXXXX";
  int ar_balance_method = 0;
  double widget_list_price = 1250;  // cents
  // How many times command 59 runs (C99TAB starts again from the queue
  // runner) before the session ends.
  int command_runs = 1;
  std::string ic_password;
  // Matches the password put into the G/A, A/P and A/R configurations, and by default the P/R one.
  // The I/C configuration gets its own through ic_password.
  std::string session_password = "XXXXXX";
  AtQueueRunner at_qrn;
};

}  // namespace exchange_test
