// C03FRM, the forms program: prints purchase orders (command 61), price
// labels (62) and daily invoices (63) from the queue, and the document that
// C03POE (11), C03RCV (12) or C03SLE (13) hands in through block 5, after
// which it goes back to that program.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/company_config.h"
#include "common/field_editor.h"
#include "common/item_index.h"
#include "common/ledger_index.h"
#include "common/module_program.h"
#include "common/purchase_order_files.h"
#include "common/report_engine.h"
#include "common/status_file.h"
#include "entry/document_forms.h"
#include "entry/price_labels.h"

namespace entry {

class FormsProgram : public common::ModuleProgram {
 public:
  FormsProgram();

 protected:
  void main() override;

 private:
  // How a step of the program ended.
  enum class Flow { go_on, back, next_document, end_program };

  void set_up();
  void show_title();
  [[noreturn]] void end_program();

  // ---- documents ----
  void run_documents();
  Flow choose_purchase_order();
  Flow choose_daily_invoice();
  void document_from_hand_in();
  Flow header_dialogue();
  void read_header_names();
  void show_header_values();
  std::vector<std::function<Flow()>> header_steps(size_t& terms_step);
  Flow walk_header_steps(const std::vector<std::function<Flow()>>& steps, size_t terms_step);
  Flow print_document();
  Flow print_copies();
  Flow alignment_test(int row, bool labels);
  Flow edit_text(int row, int column, int length, std::string& value);
  Flow edit_delivery_date();
  Flow edit_copies();
  Flow stopped_by_operator();
  void show_header_screen();
  std::string ledger_name(int section, int number, int* address_record);
  void read_address(int address_record, std::array<std::string, 3>& lines);
  std::optional<FormItem> form_item(int item_number);
  int item_position(int item_number);

  // ---- price labels ----
  void run_price_labels();
  Flow labels_from_receiving();
  Flow label_options();
  Flow labels_for_all_items();
  Flow labels_for_selected_items();
  Flow print_labels(const std::vector<std::pair<int, int>>& items, bool received);
  bool enter_label_date();

  // A Y/N answer on `row`: 'Y', 'N', or the field exit of a function key.
  int ask_yes_no(int row, const std::string& prompt, const std::string& default_answer = "");

  std::optional<common::FieldEditor> editor_;
  std::optional<common::ReportEngine> engine_;
  int command_ = 0;  // 11, 12, 13 or 51, 52, 53
  std::string prefix_;
  std::string suffix_;
  common::CompanyConfig config_;
  common::StatusFile status_;
  common::LedgerIndex ledger_index_;
  common::IndexBlockRef item_block_;
  common::OpenPoList open_list_;
  int list_position_ = 0;  // the last open order shown, 0 none
  int invoices_left_ = 0;
  FormDocument doc_;
  FormCompany company_;
  std::string label_date_ = "MM/DD/YY";
  std::vector<std::pair<int, int>> received_;  // item, labels; with their costs below
  std::vector<double> received_cost_;
  int copies_ = 1;
  bool last_key_f2_ = false;
  bool flushed_ = false;
  bool first_document_ = true;
};

}  // namespace entry
