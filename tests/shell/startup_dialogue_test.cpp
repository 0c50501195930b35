// The start-up program on the headless machine under the real launcher: the
// filling of the system block and the start-up screen, the video-mode
// question, and the drive-configuration dialogue reached from the master
// menu with its refusals and the write-protected program disk.
#include <gtest/gtest.h>

#include "platform/runtime_machine.h"
#include "shell/drive_dialogue.h"
#include "shell/startup_program.h"
#include "shell_session.h"

namespace {

using shell_test::ShellSession;

std::string drive_file(std::string_view ident, std::string_view spare, std::string_view codes) {
  std::string out = std::string(ident) + "\r\n" + std::string(spare) + "\r\n";
  for (char c : codes) out += std::string(" ") + c + " \r\n";
  return out;
}

// ---- the start-up itself: a master menu stand-in notes what it found ----

struct Startup : ShellSession {
  struct Seen {
    std::string screen;
    std::vector<uint8_t> system_block;
    std::vector<uint8_t> area;  // launcher area bytes 0 .. 90
    std::string file_name;
    std::string tail;
    uint8_t run_flag = 0;
  };
  std::optional<Seen> seen;

  class MenuStandIn : public plat::Program {
   public:
    explicit MenuStandIn(Startup& s) : s_(s) {}
    void run(plat::Runtime& rt) override {
      auto a = launcher::LauncherArea::find(plat::machine_of(rt).memory());
      Seen got;
      got.screen = s_.hm->screen();
      for (int n = 0; n < 77; ++n)
        got.system_block.push_back(
            plat::machine_of(rt).memory().byte(a->segment(), uint16_t(a->block_address(1) + n)));
      for (int n = 0; n <= 90; ++n) got.area.push_back(a->byte(n));
      s_.seen = got;
      a->set_run_flag(0);
      rt.end(0);
    }

   private:
    Startup& s_;
  };
  // The start-up program hands over to C99GATE; the stand-in records the
  // screen as the start-up program left it and the system block.
  void boot_with_menu_stand_in() {
    table.add("C99GATE", [this] { return std::make_unique<MenuStandIn>(*this); });
    install();
  }
};

TEST_F(Startup, FillsTheSystemBlockDrawsTheLogoAndHandsOverToTheMasterMenu) {
  boot_with_menu_stand_in();
  hm->machine().set_program_listener([this](const std::string& n) {
    road.push_back(n);
    // A machine type the launcher found, to see it copied.
    if (n == "C00INIT") launcher::LauncherArea::find(hm->memory())->set_machine_type(252);
  });
  put("C:C00SYCNF.ZEB", drive_file("Acme", " 0 ", "10200000000000000000000000"));
  run("");
  ASSERT_TRUE(seen.has_value());
  const std::vector<uint8_t>& b = seen->system_block;
  EXPECT_EQ(b[0], 77);
  EXPECT_EQ(b[1], 2);  // C: fixed
  EXPECT_EQ(b[2], 'C');
  // Colour video mode 3 without a saved screen: 1, 2, 14, 0, 15, 80 columns.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 3, b.begin() + 10),
            (std::vector<uint8_t>{1, 2, 14, 0, 15, 80, 3}));
  EXPECT_EQ(b[10], 'C');
  EXPECT_EQ(b[13], 2);   // two drives
  EXPECT_EQ(b[14], 1);   // A removable
  EXPECT_EQ(b[16], 2);   // C fixed
  EXPECT_EQ(b[41], 24);  // last row
  EXPECT_EQ(b[42], 0);   // no drive set-up asked
  EXPECT_EQ(b[60], 58);
  EXPECT_EQ(b[61], 8);
  EXPECT_EQ(std::string(b.begin() + 62, b.begin() + 70), " RETURN ");
  EXPECT_EQ(b[73], 2);
  EXPECT_EQ(b[74], 0);
  // DOS version, machine type and the function-key lead code come from the
  // launcher area (bytes 62, 63, 59, 65).
  const std::vector<uint8_t>& area = seen->area;
  EXPECT_NE(area[62], 0);
  EXPECT_EQ(b[11], area[62]);
  EXPECT_EQ(b[12], area[63]);
  EXPECT_EQ(area[59], 252);
  EXPECT_EQ(b[40], 252);
  EXPECT_EQ(b[59], area[65]);

  // Fourteen rows of 34 characters from row 7, column 22, white on blue.
  const auto logo = shell::logo_rows();
  for (int r = 0; r < 14; ++r) {
    ASSERT_EQ(logo[size_t(r)].size(), 34u);
    std::string cells;
    for (int c = 22; c < 56; ++c) {
      cells.push_back(char(hm->video().cell(7 + r, c).ch));
      EXPECT_EQ(hm->video().cell(7 + r, c).attr, 0x1F) << r << " " << c;
    }
    EXPECT_EQ(cells, logo[size_t(r)]) << r;
  }
  EXPECT_EQ(logo[0], std::string(10, char(220)) + "  " + std::string(10, char(220)) + "  " +
                         std::string(9, char(220)) + " ");
  EXPECT_EQ(logo[10], "           Systems, Inc.          ");
  EXPECT_EQ(logo[13], " Start-up Version  C.13  02/13/86 ");
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C99GATE"}));
}

TEST_F(Startup, ProgramDriveMissingFromTheConfigurationIsTakenAsFixed) {
  boot_with_menu_stand_in();
  put("C:C00SYCNF.ZEB", drive_file("Acme", " 0 ", "11000000000000000000000000"));
  run("");
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->system_block[1], 2);
  EXPECT_EQ(seen->system_block[16], 2);  // written into the table
  EXPECT_EQ(seen->system_block[13], 2);  // the count stays the file's
}

TEST_F(Startup, SavedScreenGroupSetsTheModeAndADamagedOneGivesTheDefaults) {
  struct Case {
    std::string file;
    std::vector<uint8_t> expected;  // bytes 3..9
  } cases[] = {
      {" 7 \r\n 3 \r\n 4 \r\n 5 \r\n 1 \r\n 6 \r\n 40 \r\n 2 \r\n 0 \r\n 0 \r\n", {3, 4, 5, 1, 6, 40, 0}},
      {" 7 \r\n 9 \r\n 10 \r\n 11 \r\n 0 \r\n 12 \r\n 80 \r\n 1 \r\n 0 \r\n 0 \r\n",
       {9, 10, 11, 0, 12, 80, 3}},
      {" 7 \r\n 40 \r\n 4 \r\n 5 \r\n 1 \r\n 6 \r\n 40 \r\n 2 \r\n 0 \r\n 0 \r\n", {1, 2, 14, 0, 15, 80, 3}},
      {" 0 \r\n 0 \r\n 0 \r\n", {1, 2, 14, 0, 15, 80, 3}},
  };
  for (const Case& c : cases) {
    seen.reset();
    new_machine();
    boot_with_menu_stand_in();
    put("C:C99CPCNF.ZEB", c.file);
    run("");
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(std::vector<uint8_t>(seen->system_block.begin() + 3, seen->system_block.begin() + 10),
              c.expected)
        << c.file;
    EXPECT_EQ(hm->video().mode(), c.expected[6]);
    EXPECT_FALSE(hm->dos().is_open(1));
  }
}

TEST_F(Startup, AGraphicsModeIsAskedForAgainUntilATextModeIsTyped) {
  boot_with_menu_stand_in();
  hm->machine().set_program_listener([this](const std::string& n) {
    road.push_back(n);
    // The launcher found the machine in graphics mode 4.
    if (n == "C00INIT") launcher::LauncherArea::find(hm->memory())->set_start_video_mode(4);
  });
  run("x<Enter>9<Enter> 7 <Enter>");
  ASSERT_TRUE(seen.has_value());
  ASSERT_TRUE(screen_with("bad ct= 4").has_value());
  EXPECT_TRUE(screen_with("?Redo from start").has_value());
  EXPECT_TRUE(screen_with("bad ct= 9").has_value());
  EXPECT_EQ(seen->system_block[9], 7);
  // Monochrome defaults.
  EXPECT_EQ(std::vector<uint8_t>(seen->system_block.begin() + 3, seen->system_block.begin() + 8),
            (std::vector<uint8_t>{7, 7, 15, 0, 15}));
}

// ---- the dialogue, reached through the master menu's option 2 ----

TEST(DriveDialogueModel, ListAndProposal) {
  std::array<uint8_t, 26> codes{};
  codes[0] = 1;
  codes[1] = 1;
  codes[3] = 2;
  EXPECT_EQ(shell::drive_list(codes, 'D'), (std::vector<shell::DriveSlot>{{'D', 2}, {'B', 1}, {'A', 1}}));
  EXPECT_EQ(shell::drive_list(codes, 'C'), (std::vector<shell::DriveSlot>{{'A', 1}, {'B', 1}, {'D', 2}}));
  struct Case {
    uint8_t machine;
    char program;
    std::string codes;  // A.. as digits
  } cases[] = {{0, 'C', "102"},   {0, 'A', "110"},   {0, 'B', "110"},   {253, 'C', "001"},
               {253, 'A', "100"}, {254, 'A', "102"}, {254, 'D', "102"}, {0, 'E', "10002"}};
  for (const Case& c : cases) {
    const auto p = shell::proposed_drive_codes(c.machine, c.program);
    std::string got;
    for (size_t i = 0; i < c.codes.size(); ++i) got += char('0' + p[i]);
    EXPECT_EQ(got, c.codes) << int(c.machine) << c.program;
  }
}

TEST_F(ShellSession, WithoutDriveConfigurationTheMenuProposesTheDialogueWhichWritesTheFile) {
  install();
  remove("C:C00SYCNF.ZEB");
  run("<Enter><Enter>");
  const auto menu = screen_with("Master Menu");
  ASSERT_TRUE(menu.has_value());
  EXPECT_NE(menu->find("Enter option number  2"), std::string::npos) << *menu;
  ASSERT_FALSE(screens.size() < 2);
  const std::string& dialogue = screens[1];
  EXPECT_NE(dialogue.find(" Drive  Configuration"), std::string::npos) << dialogue;
  EXPECT_NE(dialogue.find("Number of Drives:  2"), std::string::npos) << dialogue;
  EXPECT_NE(dialogue.find("Drive  C    Fixed"), std::string::npos) << dialogue;
  EXPECT_NE(dialogue.find("Drive  A    Removable"), std::string::npos) << dialogue;
  EXPECT_NE(dialogue.find("Drive Configuration OK? (Y/N) Y"), std::string::npos) << dialogue;
  EXPECT_EQ(file("C:C00SYCNF.ZEB"), drive_file("ZEB  Systems, Inc.", " 0 ", "10200000000000000000000000"));
  // Back in the master menu, the one system on a fixed disk starts at once.
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C99GATE", "C00INIT", "C99GATE", "C03QRN"}));
  ASSERT_TRUE(module_start.has_value());
  EXPECT_EQ(module_start->shared_memory_size, 38400);
}

TEST_F(ShellSession, DialogueRefusals) {
  install();
  put("C:C00SYCNF.ZEB", drive_file("Acme Corp", " 42 ", "00200000000000000000000000"));
  module_returns_to_menu = 1;
  // Option 2; at the confirmation N goes to the type of the last drive; X is
  // refused; backspace to the number of drives: 0 and 13 are refused; 2
  // leads to the letter of drive 2: C (taken), 1 and an empty Enter are
  // refused; d, then an empty type is refused, r; then Y.
  run("2<Enter>"
      "N<Enter>"
      "X<Enter> "
      "<BS>"
      "0<Enter> "
      "13<Enter> "
      "2<Enter>"
      "C<Enter> "
      "1<Enter> "
      "<Enter> "
      "d<Enter>"
      "<Enter> "
      "r<Enter>"
      "Y<Enter>");
  for (const char* message : {" Error: Please Enter 'R' or 'F'", " Error: Invalid Number of Drives",
                              " Error: Cannot Enter Same Drive Twice", " Error: Please Enter a Letter"})
    EXPECT_TRUE(screen_with(message).has_value()) << message;
  EXPECT_TRUE(screen_with("Enter 'R' (Removable) or 'F' (Fixed)").has_value());
  EXPECT_TRUE(screen_with("   Enter Number of Disk(ette) Drives").has_value());
  EXPECT_TRUE(screen_with("   Enter Drive Letter").has_value());
  // The identification line heads the dialogue and, with the spare value,
  // is carried into the new file.
  EXPECT_NE(screen_with(" Drive  Configuration")->find("Acme Corp"), std::string::npos);
  EXPECT_EQ(file("C:C00SYCNF.ZEB"), drive_file("Acme Corp", " 42 ", "00210000000000000000000000"));
  // After the dialogue the one system starts at once again.
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C99GATE", "C03QRN", "C99GATE", "C00INIT", "C99GATE",
                                            "C03QRN"}));
}

TEST_F(ShellSession, WriteProtectedStartupDiskAsksForTheConfirmationAgain) {
  install();
  put("C:C00SYCNF.ZEB", drive_file("Acme", " 0 ", "00200000000000000000000000"));
  module_returns_to_menu = 1;
  hm->dos().drive('C')->faults.write_protected = true;
  hm->machine().keyboard().set_before_wait([this] {
    screens.push_back(hm->screen());
    // The user takes the write protection off while the message shows.
    if (screens.back().find("Write Protected") != std::string::npos)
      hm->dos().drive('C')->faults.write_protected = false;
  });
  run("2<Enter>"
      "Y<Enter>"
      " "
      "Y<Enter>");
  const auto message = screen_with(" Error: Start-up Disk Write Protected");
  ASSERT_TRUE(message.has_value());
  // After the message the confirmation is asked again, and the second Y writes.
  const auto after = std::find(screens.begin(), screens.end(), *message);
  ASSERT_NE(after + 1, screens.end());
  EXPECT_NE((after + 1)->find("Drive Configuration OK? (Y/N) Y"), std::string::npos) << *(after + 1);
  EXPECT_EQ(started("C00INIT"), 2);
  EXPECT_EQ(module_starts, 2);
}

}  // namespace
