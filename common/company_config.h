// The company configuration file ".CNF": company name, stored password and
// release tag on line 1, then 42 numbers and 12 texts, one per line.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/runtime.h"

namespace common {

// Numbers 0..41 of the configuration.
namespace config_number {
inline constexpr int count = 42;
inline constexpr int income_transfer_account = 0;  // 9999 in every company
inline constexpr int capital_income_account = 1;
inline constexpr int receivable_account = 2;
inline constexpr int invoice_numbering_method = 3;  // 1 automatic, 2 manual, 3 optional
inline constexpr int payable_account = 4;
inline constexpr int checks_summary_account = 5;
inline constexpr int cash_account = 6;
inline constexpr int reserved_number_7 = 7;
inline constexpr int inventory_account = 8;
inline constexpr int sales_tax_account = 9;
inline constexpr int reserved_number_10 = 10;
inline constexpr int department_count = 11;
// Department d = 1..10.
constexpr int department_cost_of_sales_account(int d) { return 11 + d; }
constexpr int department_shrink_account(int d) { return 21 + d; }
constexpr int department_overage_account(int d) { return 31 + d; }
}  // namespace config_number

// Texts 0..11 of the configuration.
namespace config_text {
inline constexpr int count = 12;
inline constexpr int mailing_address = 0;
inline constexpr int mailing_city_state = 1;
inline constexpr int mailing_zip = 2;
inline constexpr int shipping_address = 3;
inline constexpr int shipping_city_state = 4;
inline constexpr int shipping_zip = 5;
inline constexpr int phone = 6;
inline constexpr int tax_exempt_number = 7;
inline constexpr int sales_tax_percent = 8;
inline constexpr int option_bits = 9;
inline constexpr int price_label_code = 10;
inline constexpr int branch_count = 11;
}  // namespace config_text

// Bits of the option text (its decimal value).
namespace option_bit {
inline constexpr int costing_lifo = 2;
inline constexpr int transfer_to_ar = 4;
inline constexpr int transfer_to_ga = 8;
inline constexpr int print_name_on_forms = 16;
inline constexpr int transfer_to_ap = 32;
inline constexpr int costing_fifo = 64;
inline constexpr int costing_average = 128;
}  // namespace option_bit

enum class CostingMethod { fifo, lifo, average };

inline constexpr char config_separator = '\x14';
inline constexpr int company_name_width = 70;
inline constexpr std::string_view default_price_label_code = "BLACKHORSE";

struct CompanyConfig {
  std::string company_name;
  std::string password_stored;  // 6 characters, the stored form
  std::string release_tag;
  std::array<float, config_number::count> numbers{};
  std::array<std::string, config_text::count> texts{};
  // Line 1 held the separator: false marks data of the older version.
  bool line1_has_separator = true;
  // 0, or 101 when the file was missing or ended early: the values read
  // before the failure stay, the rest keep their defaults. A configuration
  // read with the flag set must not be saved back as if it were whole.
  int read_flag = 0;

  float number(int i) const { return numbers[size_t(i)]; }
  const std::string& text(int i) const { return texts[size_t(i)]; }
  bool read_whole() const { return read_flag == 0; }
};

// The configuration of a new company: name empty, no password, the given
// release tag, number 0 = 9999, number 3 = 1, phone "000 000-0000", sales tax
// "0", option bits " 2" (LIFO), branch count "0", the default price-label word.
CompanyConfig new_company_config(std::string_view release_tag);

// Line 1 as written: name, separator, stored password, separator, tag.
std::string config_line1(const CompanyConfig& config);
// Splits line 1 into name, stored password and release tag; a line without
// separator is a name alone (no password, empty tag), one separator gives an
// empty tag.
void split_config_line1(std::string_view line, CompanyConfig& config);

// The option bits (the decimal value of text 9) and the costing method they
// give: 128 average, else 2 LIFO, else FIFO.
int option_bits(const CompanyConfig& config);
CostingMethod costing_method(int bits);
// Branch count of text 11, 0 to 10 (an empty or odd text reads as 0, a
// larger value as 10).
int branch_count(const CompanyConfig& config);

// Reads prefix + ".CNF" in slot 1. Never raises: a missing or short file
// sets read_flag to 101 and keeps the values read so far. Returns read_flag.
int read_configuration_file(plat::Runtime& rt, std::string_view prefix, CompanyConfig& config);
// Writes prefix + ".CNF" whole (replacing it).
void write_configuration_file(plat::Runtime& rt, std::string_view prefix, const CompanyConfig& config);

}  // namespace common
