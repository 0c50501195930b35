// The machine folder of the end-to-end tests that work on a company with
// data: installed as invctl installs one, with the company of the
// receiving tests (inventory, payables, vendors 10 and 30, three items, an
// open order of vendor 10) written from the file layouts onto drive C, and
// the item index image the queue runner saves.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/install.h"
#include "app/program_table.h"
#include "entry/merchandise_received_fixture.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "support/test_company.h"

namespace e2e_test {

inline constexpr std::string_view company = "C:I-ACME01";

// The module menu's keys that choose company `code` on drive C with both
// dates `date`.
inline std::string company_and_dates(const std::string& date = "12/17/26", std::string_view code = "ACME01") {
  return "4<Enter><Enter>" + std::string(code) + "<Enter><Enter>" + date + "<Enter>" + date + "<Enter>";
}

// Installs `machine` with the company; `also` changes the company further.
inline void install_receiving_machine(const std::filesystem::path& machine,
                                      const plat::ProgramTable& programs,
                                      const std::function<void(plat::Runtime&)>& also = {}) {
  std::string error;
  ASSERT_TRUE(app::install_machine(machine, programs, error)) << error;
  plat::HeadlessMachine hm(programs, {}, {}, machine);
  plat::Runtime rt(hm.machine(), "TEST");
  test_support::ItemIndexImage index;
  rcv_test::write_rcv_company(rt, company, rcv_test::RcvCompany{}, index.put());
  index.write(rt, company);
  if (also) also(rt);
  rt.close_all();
}

}  // namespace e2e_test
