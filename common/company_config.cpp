// Reading and writing the company configuration file.
#include "common/company_config.h"

#include <algorithm>

#include "common/company_password.h"
#include "common/record_access.h"
#include "platform/numbers.h"

namespace common {

// Whatever is not set here keeps the zero or empty text of CompanyConfig, so the company name
// stays empty.
CompanyConfig new_company_config(std::string_view release_tag) {
  CompanyConfig c;
  c.password_stored = stored_no_password();
  c.release_tag = std::string(release_tag);
  c.numbers[config_number::income_transfer_account] = 9999.0f;
  c.numbers[config_number::invoice_numbering_method] = 1.0f;
  c.texts[config_text::phone] = "000 000-0000";
  c.texts[config_text::sales_tax_percent] = "0";
  c.texts[config_text::option_bits] = " 2";
  c.texts[config_text::price_label_code] = std::string(default_price_label_code);
  c.texts[config_text::branch_count] = "0";
  return c;
}

std::string config_line1(const CompanyConfig& config) {
  std::string line = config.company_name;
  line += config_separator;
  line += config.password_stored;
  line += config_separator;
  line += config.release_tag;
  return line;
}

void split_config_line1(std::string_view line, CompanyConfig& config) {
  auto first = line.find(config_separator);
  config.line1_has_separator = first != std::string_view::npos;
  if (!config.line1_has_separator) {
    config.company_name = std::string(line);
    config.password_stored = stored_no_password();
    config.release_tag.clear();
    return;
  }
  config.company_name = std::string(line.substr(0, first));
  std::string_view rest = line.substr(first + 1);
  auto second = rest.find(config_separator);
  // With a single separator the whole remainder is the stored password. It is taken over
  // unchecked, whatever its length.
  if (second == std::string_view::npos) {
    config.password_stored = std::string(rest);
    config.release_tag.clear();
  } else {
    config.password_stored = std::string(rest.substr(0, second));
    config.release_tag = std::string(rest.substr(second + 1));
  }
}

int option_bits(const CompanyConfig& config) {
  double v = plat::val(config.text(config_text::option_bits));
  // The negated test also turns away a value that is not a number, and the upper limit is applied
  // before the conversion to int. Out-of-range text therefore gives no bits at all rather than a
  // cut value.
  if (!(v >= 0) || v > 32767) return 0;
  return int(v);
}

CostingMethod costing_method(int bits) {
  // The order decides when several bits are set: 130 (128 + 2) is average and 66 (64 + 2) is LIFO.
  // The FIFO bit is not tested, since FIFO is what remains.
  if (bits & option_bit::costing_average) return CostingMethod::average;
  if (bits & option_bit::costing_lifo) return CostingMethod::lifo;
  return CostingMethod::fifo;
}

int branch_count(const CompanyConfig& config) {
  double v = plat::val(config.text(config_text::branch_count));
  if (!(v >= 0)) return 0;
  // The cap comes before the conversion, so a huge number cannot overflow the int. A fraction is
  // dropped: 2.7 counts as 2.
  return int(std::min(v, 10.0));
}

int read_configuration_file(plat::Runtime& rt, std::string_view prefix, CompanyConfig& config) {
  config.read_flag = 0;
  // The values go straight into `config`, which is why those read before an error stay. Pass a
  // configuration that already holds its defaults, or the rest keeps whatever the caller had
  // there.
  int code = rt.trap([&] {
    rt.open(slot::sequential, company_file(prefix, ".CNF"), plat::FileMode::input);
    std::string line1 = rt.line_input(slot::sequential);
    split_config_line1(line1, config);
    for (float& x : config.numbers) x = float(rt.input_number(slot::sequential));
    for (std::string& t : config.texts) t = rt.line_input(slot::sequential);
    rt.close(slot::sequential);
  });
  // Any error code leads to the same flag, not just that of a missing file.
  if (code != 0) {
    config.read_flag = file_missing_flag;
    // The failure may have left the slot open. This close has a trap of its own, because an error
    // in it must not reach the caller.
    rt.trap([&] { rt.close(slot::sequential); });
  }
  return config.read_flag;
}

void write_configuration_file(plat::Runtime& rt, std::string_view prefix, const CompanyConfig& config) {
  rt.open(slot::sequential, company_file(prefix, ".CNF"), plat::FileMode::output);
  rt.write_line(slot::sequential, config_line1(config));
  for (float x : config.numbers) rt.write_single(slot::sequential, x);
  for (const std::string& t : config.texts) rt.write_line(slot::sequential, t);
  rt.close(slot::sequential);
}

}  // namespace common
