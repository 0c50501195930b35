// The start-up step the entry programs share.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/context.h"
#include "common/date_text.h"
#include "common/field_editor.h"
#include "common/item_index.h"
#include "common/screen.h"
#include "launcher/session_block.h"

namespace entry {

// The session bytes that F2 clears: the current command and the start of
// the queue, so the queue runner runs nothing more.
inline constexpr int flush_first_byte = launcher::session_field::current_command;
inline constexpr int flush_last_byte = 76;

// The checks of a typed MM/DD/YY date, part by part, with their messages.
struct DateRule {
  int low;
  int high;
  std::string_view message;
};
inline constexpr std::array<DateRule, 3> date_rules = {{
    {1, 12, "Invalid Month"},
    {1, 31, "Invalid Day"},
    {0, 99, "Invalid Year"},  // every two-digit year: 77-99 are 19xx, 00-76 20xx
}};

using common::two_digits;

// The company an entry program works on, from the session: the prefix of
// its files ("A:I-ABC") and the tag its headings end with ("(A) ABC").
struct EntryCompany {
  std::string prefix;
  std::string tag;
};
EntryCompany entry_company(const common::SharedContext& ctx, const launcher::SessionBlock& session);

// The session's date "MM/DD/YY" as its three two-digit texts into `fields`;
// false (and `fields` left alone) when the session holds no such date.
bool session_date_fields(const launcher::SessionBlock& session, std::array<std::string, 3>& fields);

// Whether the session's printout goes to the screen.
bool prints_to_screen(const launcher::SessionBlock& session);

// The first step of the two order programs (purchase orders, merchandise
// received): the field editor with the order-entry keys (blanks in every
// field type) showing `key_kind`, then the hand-in block (5) and the
// pending list's block (6), asked for in that order by both so that the
// blocks keep their numbers.
void start_order_program(plat::Runtime& rt, const common::SharedContext& ctx, common::Screen& s,
                         std::optional<common::FieldEditor>& editor, int key_kind);

// The item index in block 4, which lies between its own address and block
// 3, as far as the session's index capacity reaches; an empty block when the
// directory holds fewer than four blocks.
common::IndexBlockRef item_index_block(plat::Runtime& rt, const common::SharedContext& ctx,
                                       const launcher::SessionBlock& session);

// Clears the screen and shows the program's heading, the system title over
// `heading` (which ends with the company tag), then "One moment" on the
// message row while the company's files are read.
void show_entry_heading(common::Screen& s, const common::SharedContext& ctx, const std::string& heading);

}  // namespace entry
