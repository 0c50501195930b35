// Memory-image files: a table written exactly as it lies in memory, behind a
// seven-byte header (FDh, word 0605h, word 0, word data length), so that a
// program copies it in and out in one pass. The ledger index (.X), the item
// index (.XX), the open purchase order list (.POX) and the backorder list
// (.BO) are kept this way.
#pragma once

#include <cstdint>
#include <source_location>
#include <span>
#include <string_view>
#include <vector>

namespace plat {
class Runtime;
}

namespace common {

namespace image_header {
inline constexpr int mark = 0;         // FDh
inline constexpr int signature = 1;    // word 0605h
inline constexpr int zero_word = 3;    // word 0
inline constexpr int data_length = 5;  // word L
inline constexpr int size = 7;         // the data follows
}  // namespace image_header
inline constexpr uint8_t image_mark = 0xFD;
inline constexpr uint16_t image_signature = 0x0605;
// Images are read back through records of this length.
inline constexpr int image_record_length = 128;

// The error a caller's trap sees when a file is no memory image (its first
// byte is not FDh), and when the image is longer than its target can hold.
inline constexpr int image_error_not_an_image = 54;  // bad file mode
inline constexpr int image_error_too_long = 7;       // out of memory
// A file that ends before its data does: input past end.
inline constexpr int image_error_cut_short = 62;

// The bytes of an image file holding `data` (at most 65535 bytes).
std::vector<uint8_t> encode_memory_image(std::span<const uint8_t> data);

// Creates (or empties) the file and writes the image of `data` on file
// number `file_number`, closing it again. More than 65535 bytes is error 5.
void write_memory_image(plat::Runtime& rt, int file_number, std::string_view name,
                        std::span<const uint8_t> data,
                        std::source_location loc = std::source_location::current());
// The same for `length` bytes of emulated memory from segment:offset.
void write_memory_image(plat::Runtime& rt, int file_number, std::string_view name, uint16_t segment,
                        uint16_t offset, int length,
                        std::source_location loc = std::source_location::current());

// How the data of an image is taken.
enum class ImageLoad {
  whole,        // all L data bytes
  skip_entry_0  // the queue runner's join of a partitioned index: the piece's
                // entry 0 (its first 4 bytes) is left out, L - 4 bytes are taken
};

// Where loaded data goes in emulated memory: `capacity` bytes from
// segment:offset (block 4, for example).
struct MemoryTarget {
  uint16_t segment = 0;
  uint16_t offset = 0;
  int32_t capacity = 0;
};

// Reads the data of an image through 128-byte records on `file_number`
// (closed again on every path) and returns the bytes taken. A missing file
// is error 53 and is not created; a first byte other than FDh, data longer
// than `capacity`, or a file ending before its data are errors (constants
// above). Bytes behind the data are ignored.
std::vector<uint8_t> read_memory_image(plat::Runtime& rt, int file_number, std::string_view name,
                                       int32_t capacity, ImageLoad mode = ImageLoad::whole,
                                       std::source_location loc = std::source_location::current());

// Loads an image into a program table or into emulated memory and returns
// the number of bytes copied, so that a join can place the next piece right
// behind. On any error nothing of the target is changed.
int32_t load_memory_image(plat::Runtime& rt, int file_number, std::string_view name, std::span<uint8_t> table,
                          ImageLoad mode = ImageLoad::whole,
                          std::source_location loc = std::source_location::current());
int32_t load_memory_image(plat::Runtime& rt, int file_number, std::string_view name,
                          const MemoryTarget& target, ImageLoad mode = ImageLoad::whole,
                          std::source_location loc = std::source_location::current());

}  // namespace common
