// C03EDA option 2: the company configuration editor. Four pages: the
// transfer accounts page and the departments page (only while no journal
// entry exists since the last end of period, status cell 6 = 0), the company
// data page, and the second page with password, costing method, transfers,
// price-label code and branch count. Nothing is written until "All OK?" is
// answered "Y"; then the prompt account file and the configuration file are
// rewritten whole and the session's entered password is brought up to date.
//
// The company password is never shown: its field shows "******" when one is
// set and "None" when not, typing is echoed hidden, and only its stored form
// is kept in memory once typed.
#pragma once

#include <string>

#include "common/company_config.h"
#include "common/field_editor.h"
#include "common/ledger_index.h"
#include "common/module_program.h"
#include "common/status_file.h"

namespace maintenance {

// What the editor is given by the Edit Accounts frame, as loaded when its
// menu was shown (the ledger file is open).
struct ConfigurationEditorInput {
  std::string label;   // "(B) ACME01"
  std::string prefix;  // "B:I-ACME01"
  const common::CompanyConfig& config;
  const common::StatusFile& status;
  const common::LedgerIndex& ledger;
};

// Runs the editor; true when the files were written, false when the user
// left it before "All OK" (nothing written).
bool edit_company_configuration(common::ModuleProgram& program, common::FieldEditor& editor,
                                const ConfigurationEditorInput& input);

}  // namespace maintenance
