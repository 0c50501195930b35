/*
 * Tells the user, before the launcher runs, which drives cannot go on as they should. start_notice
 * looks at the state of each mounted drive and returns finished paragraphs. show_start_notice
 * clears the screen, prints them wrapped, copies them unwrapped to a log stream and then blocks
 * until a key is read. Callers skip that second step when there are no paragraphs, since it would
 * still clear the screen and wait.
 */
#include "app/start_notice.h"

#include <cstring>

#include "platform/errors.h"

namespace app {

namespace {

constexpr uint8_t normal_attribute = 0x07;
// With the left margin of 2 the text ends within 78 columns, which leaves two free on an 80-column
// screen.
constexpr int text_width = 76;
constexpr int left_margin = 2;

// Why a drive cannot be written now, in the user's words.
std::string why_not_written(const plat::Drive& d) {
  // The marks from machine.cfg come before the host's answer, so host_refusal, an errno value, is
  // read only when neither mark is set.
  if (d.faults.not_ready) return "it is marked not-ready in machine.cfg";
  if (d.faults.write_protected) return "it is marked read-only in machine.cfg";
  switch (d.host_refusal) {
    case EROFS:
      return "its folder is on a file system mounted read-only";
    default:
      return "this user may not write its folder (" + std::string(std::strerror(d.host_refusal)) + ")";
  }
}

// What a failure to finish work says of the drive.
std::string why_not_finished(int code) {
  // The code here is a platform error number, not an errno value as in why_not_written.
  switch (code) {
    case plat::err::permission_denied:
      return "a file it must write may not be written by this user, or the drive is read-only";
    case plat::err::disk_full:
      return "the disk is full";
    case plat::err::path_not_found:
      return "a drive of the same work is not there";
    default:
      return plat::error_text(code);
  }
}

// Packs words into lines as long as they fit. A line of 70 characters still takes a word of 5,
// since 70 + 1 + 5 is 76, but a word of 6 starts a new line.
std::vector<std::string> wrapped(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    // A word longer than a line (a folder's path) is cut where it must be.
    while (int(word.size()) > text_width) {
      // The line begun so far goes out first to keep the text in order. A word of 100 characters
      // then fills one line with 76, and its last 24 start the next line, where further words may
      // join them.
      if (!line.empty()) lines.push_back(line);
      lines.push_back(word.substr(0, text_width));
      word.erase(0, text_width);
      line.clear();
    }
    if (!line.empty() && int(line.size() + 1 + word.size()) > text_width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> start_notice(plat::Machine& machine) {
  std::vector<std::string> out;
  plat::Dos& dos = machine.dos();
  for (const char letter : dos.drive_letters()) {
    const plat::Drive& d = *dos.drive(letter);
    const std::string drive = std::string("Drive ") + letter + ": (" + d.folder.string() + ")";
    // This test stands apart from the pair below, so one drive can give up to four paragraphs: two
    // here and two for unfinished work. Of that pair, held_back wins over log_unfinished.
    if (d.log_kept_aside) {
      out.push_back(drive +
                    ": the record of an earlier session's work waiting to be written was found "
                    "damaged (a damaged disk, or a copy of the folder taken while a session ran). "
                    "Nothing of it was written, so no company file was taken back; it is kept aside as " +
                    d.kept_log + ".");
      out.push_back(
          "The last documents of that session may be missing: look at the last entries made before "
          "it ended, and enter again those that are not there.");
    }
    if (d.held_back) {
      out.push_back(drive + " holds unfinished work of an earlier session and cannot be written now: " +
                    why_not_written(d) + ".");
      out.push_back(std::string("The work is kept as it is, and nothing on drive ") + letter +
                    ": is opened until a session can write it. To go on, let this user write the folder "
                    "(or start invctl as the user who owns it, or take the mark off its line in "
                    "machine.cfg), then start invctl again.");
    } else if (d.log_unfinished) {
      out.push_back(drive + " holds unfinished work of an earlier session that could not be written: " +
                    why_not_finished(dos.unfinished_error(letter)) + ".");
      out.push_back(std::string("Nothing on drive ") + letter +
                    ": is opened until it is written. To go on, let this user write the folder and every "
                    "file in it (or free room on the disk), then start invctl again.");
    }
  }
  return out;
}

void show_start_notice(plat::Machine& machine, const std::vector<std::string>& paragraphs,
                       std::ostream& log) {
  plat::Video& video = machine.video();
  const int rows = video.rows();
  const int columns = video.columns();
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < columns; ++col) video.set_cell(row, col, {uint8_t(' '), normal_attribute});
  int row = 1;
  // Cuts the line at the right edge of the screen but does not check the row, so each caller must
  // make sure that row is on the screen.
  const auto put = [&](const std::string& line) {
    for (int col = 0; col < int(line.size()) && left_margin + col < columns; ++col)
      video.set_cell(row, left_margin + col, {uint8_t(line[std::size_t(col)]), normal_attribute});
    ++row;
  };
  for (const std::string& paragraph : paragraphs) {
    // The log gets the whole paragraph before any row is counted, so text that finds no room on
    // the screen can still be read there.
    log << "invctl: " << paragraph << '\n';
    // On 25 rows the text may use rows 1 to 22, counted from 0; row 23 is kept for the prompt, and
    // lines beyond the limit are dropped.
    for (const std::string& line : wrapped(paragraph))
      if (row < rows - 2) put(line);
    if (row < rows - 2) ++row;
  }
  // Flushed before the wait, because the read below can end in ScriptExhausted or last as long as
  // the user likes.
  log.flush();
  row = rows - 2;
  put("Press any key to go on.");
  // The prompt has 23 characters and fills columns 2 to 24, so the cursor stands at column 26, one
  // blank after it.
  video.set_cursor(rows - 2, left_margin + 24);
  (void)machine.keyboard().read();
}

}  // namespace app
