// The company password and its stored form.
//
// A password is 6 characters: a letter first, then letters, digits or "-".
// "XXXXXX" means the company has no password. Files and the session block
// never hold the password as typed but its stored form: each character is
// replaced by another one chosen by the character and its position. This
// keeps the password out of plain sight in the files; it is no protection
// against anyone who has the files. Never show or log either form.
//
// Stored characters are printable, never a lower-case letter, a blank, a
// double quote, a comma, the line separator 14h, CR, LF or 1Ah, nor any code
// above 96, so the stored form survives every text file it is written to.
// "X" is never a stored character, so a stored "XXXXXX" can never be
// mistaken for the stored form of a real password.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

inline constexpr int password_length = 6;
inline constexpr std::string_view no_password = "XXXXXX";

// Whether `plain` may stand at `position` (1..6) of a password.
bool password_char_allowed(char plain, int position);
// True for 6 allowed characters ("XXXXXX" included).
bool password_valid(std::string_view plain);

// The stored form of one character at `position` (1..6). A character that a
// password may not hold gets a stored character that no allowed character
// maps to, so a comparison with any real stored password fails.
char stored_password_char(char plain, int position);
// The plain character of a stored one; none when it is not the stored form of
// an allowed character at that position.
std::optional<char> plain_password_char(char stored, int position);

// The stored form of a password; none when it is not valid.
std::optional<std::string> stored_password(std::string_view plain);
// The password of a stored form; none when the stored form is damaged.
std::optional<std::string> plain_password(std::string_view stored);
// The stored form of "XXXXXX": the value of a company without password.
std::string stored_no_password();

}  // namespace common
