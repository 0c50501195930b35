#include "platform/redo_record.h"

#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace plat {
namespace {

// A record's first eight bytes name its version. Version 1 sums its bytes one
// at a time (FNV-1a); versions 2 to 4 eight at a time. Version 3 adds the
// group a record belongs to across drives and the files moved from another
// name; version 4, written only by a record that holds one, the new files
// placed beside the log. A log left by any of them is replayed.
constexpr char magic_v1[8] = {'I', 'N', 'V', 'G', 'R', 'P', '0', '1'};
constexpr char magic_v2[8] = {'I', 'N', 'V', 'G', 'R', 'P', '0', '2'};
constexpr char magic_v3[8] = {'I', 'N', 'V', 'G', 'R', 'P', '0', '3'};
constexpr char magic_v4[8] = {'I', 'N', 'V', 'G', 'R', 'P', '0', '4'};
constexpr char end_mark[8] = {'I', 'N', 'V', 'G', 'R', 'P', 'O', 'K'};
// A log's header: its magic, its version, where the records applied end,
// and the sum of those (as a record's), a little-endian word each.
constexpr char log_magic[8] = {'I', 'N', 'V', 'L', 'O', 'G', 'H', 'D'};
constexpr uint64_t log_header_version = 1;
constexpr std::size_t log_header_summed = 24;
static_assert(log_header_summed + 8 == redo_log_header_length && redo_log_header_length <= 512);
// No drive holds more than this; a record that claims more is damaged.
constexpr uint64_t max_count = uint64_t{1} << 32;
constexpr uint64_t max_peers = 26;
constexpr uint64_t max_peer_length = 4096;

enum class Kind : uint8_t { absent = 0, fresh = 1, patch = 2, moved = 3, placed = 4 };

Kind kind_of(const HeldFile& f) {
  if (!f.present) return Kind::absent;
  if (!f.placed.empty()) return Kind::placed;
  if (f.fresh) return Kind::fresh;
  return f.source.empty() ? Kind::patch : Kind::moved;
}

uint64_t checksum_v1(std::span<const uint8_t> bytes) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

// The sums of versions 2 to 4, taken over bytes that come in pieces: each
// little-endian word of eight is mixed in (a step that maps different words,
// and different sums before it, to different sums after it, so bytes that
// differ in one word never sum the same), the last short piece padded with
// zeros, and the length last. With several lanes, word i of every 8 * Lanes
// bytes goes into sum i: the sums go on side by side, which the processor
// takes together (a large file placed beside the log is summed that many
// times as fast), and are mixed into one at the end.
template <std::size_t Lanes>
class WordSums {
 public:
  void add(const uint8_t* p, std::size_t n) {
    length_ += n;
    if (fill_ > 0) {
      const std::size_t take = std::min(n, sizeof tail_ - fill_);
      std::memcpy(tail_ + fill_, p, take);
      fill_ += take;
      p += take;
      n -= take;
      if (fill_ < sizeof tail_) return;
      mix_words(tail_);
      fill_ = 0;
    }
    for (; n >= sizeof tail_; p += sizeof tail_, n -= sizeof tail_) mix_words(p);
    std::memcpy(tail_, p, n);
    fill_ = n;
  }
  uint64_t value() const {
    WordSums s = *this;
    if (s.fill_ > 0) {
      std::memset(s.tail_ + s.fill_, 0, sizeof tail_ - s.fill_);
      s.mix_words(s.tail_);
    }
    uint64_t h = s.lanes_[0];
    if constexpr (Lanes > 1) {
      h = first_seed;
      for (const uint64_t lane : s.lanes_) h = mix(h, lane);
    }
    h = mix(h, length_);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
  }

 private:
  static constexpr uint64_t first_seed = 0x243F6A8885A308D3ull;
  static constexpr std::array<uint64_t, Lanes> seeds() {
    if constexpr (Lanes == 1)
      return {first_seed};
    else
      return {0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull, 0x452821E638D01377ull};
  }
  static uint64_t word(const uint8_t* p) {
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w |= uint64_t(p[i]) << (8 * i);  // one load on a little-endian host
    return w;
  }
  static uint64_t mix(uint64_t h, uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
  }
  void mix_words(const uint8_t* p) {
    for (std::size_t i = 0; i < Lanes; ++i) lanes_[i] = mix(lanes_[i], word(p + 8 * i));
  }
  std::array<uint64_t, Lanes> lanes_ = seeds();
  uint64_t length_ = 0;
  uint8_t tail_[8 * Lanes] = {};
  std::size_t fill_ = 0;
};

// A record's own sum; the sum of a file placed beside the log.
using WordSum = WordSums<1>;
using LaneSum = WordSums<4>;

void put_u64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void put_text(std::vector<uint8_t>& out, const std::string& text) {
  put_u64(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool u64(uint64_t& v) {
    if (bytes_.size() - pos_ < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(bytes_[pos_ + std::size_t(i)]) << (8 * i);
    pos_ += 8;
    return true;
  }
  bool take(std::size_t n, std::span<const uint8_t>& out) {
    if (bytes_.size() - pos_ < n) return false;
    out = bytes_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  bool text(uint64_t longest, std::string& out) {
    uint64_t n = 0;
    std::span<const uint8_t> bytes;
    if (!u64(n) || n == 0 || n > longest || !take(std::size_t(n), bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
  }
  std::size_t pos() const { return pos_; }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// The bytes a held file keeps of a block: up to the file's size.
std::size_t kept_bytes(const HeldFile& f, int64_t n) {
  const int64_t at = n * held_block_size;
  return at >= f.size ? 0 : std::size_t(std::min<int64_t>(held_block_size, f.size - at));
}

// A record names files of its own folder only.
bool plain_name(const std::string& host) {
  return host.find('/') == std::string::npos && host != "." && host != "..";
}

// The last kind of file a record of each version can hold.
Kind last_kind(int version) {
  if (version >= 4) return Kind::placed;
  return version == 3 ? Kind::moved : Kind::patch;
}

bool decode_file(Reader& r, int version, std::map<std::string, HeldFile>& files) {
  std::string host;
  std::span<const uint8_t> kind;
  uint64_t size = 0, blocks = 0;
  if (!r.text(255, host) || !plain_name(host)) return false;
  if (!r.take(1, kind) || kind[0] > uint8_t(last_kind(version)) || !r.u64(size)) return false;
  if (size > uint64_t(1) << 40) return false;
  HeldFile f;
  f.present = kind[0] != uint8_t(Kind::absent);
  f.fresh = kind[0] == uint8_t(Kind::fresh) || kind[0] == uint8_t(Kind::placed);
  f.size = int64_t(size);
  if (kind[0] == uint8_t(Kind::moved) &&
      (!r.text(255, f.source) || !plain_name(f.source) || f.source == host))
    return false;
  if (kind[0] == uint8_t(Kind::placed) &&
      (!r.text(255, f.placed) || !plain_name(f.placed) || f.placed == host || !r.u64(f.placed_sum)))
    return false;
  if (!r.u64(blocks) || (!f.placed.empty() && blocks != 0)) return false;
  for (uint64_t b = 0; b < blocks; ++b) {
    uint64_t n = 0, length = 0;
    std::span<const uint8_t> data;
    if (!r.u64(n) || !r.u64(length) || length > uint64_t(held_block_size) ||
        !r.take(std::size_t(length), data))
      return false;
    if (n > uint64_t(f.size) / uint64_t(held_block_size)) return false;
    f.blocks.put(int64_t(n), data);
  }
  files[host] = std::move(f);
  return true;
}

}  // namespace

uint64_t redo_record_sum(std::span<const uint8_t> bytes) {
  WordSum s;
  s.add(bytes.data(), bytes.size());
  return s.value();
}

bool RedoRecord::moves() const {
  return std::any_of(files.begin(), files.end(), [](const auto& f) { return !f.second.source.empty(); });
}

bool RedoRecord::places() const {
  return std::any_of(files.begin(), files.end(), [](const auto& f) { return !f.second.placed.empty(); });
}

uint64_t placed_bytes_sum(std::span<const uint8_t> bytes) {
  LaneSum sum;
  sum.add(bytes.data(), bytes.size());
  return sum.value();
}

uint64_t held_bytes_sum(const HeldFile& f) {
  LaneSum sum;
  for (const auto& [n, block] : f.blocks) sum.add(block.data(), kept_bytes(f, n));
  return sum.value();
}

// ---- writing ----

RecordPieces::RecordPieces(const RedoRecord& record) {
  std::size_t blocks = 0;  // the blocks the record holds: none of a placed file
  for (const auto& [host, f] : record.files)
    if (f.placed.empty()) blocks += f.blocks.size();
  meta_.reserve(sizeof magic_v3 + 40 + record.files.size() * (8 + 256 + 1 + 16) + blocks * 16 + 16);
  cuts_.reserve(2 * blocks + 2);
  const char* magic = record.places() ? magic_v4 : magic_v3;
  meta_.insert(meta_.end(), magic, magic + sizeof magic_v3);
  put_u64(meta_, record.group);
  put_u64(meta_, uint64_t(record.role));
  put_u64(meta_, record.peers.size());
  for (const std::string& peer : record.peers) put_text(meta_, peer);
  put_u64(meta_, record.files.size());
  for (const auto& [host, f] : record.files) {
    put_text(meta_, host);
    const Kind kind = kind_of(f);
    meta_.push_back(uint8_t(kind));
    put_u64(meta_, uint64_t(f.size));
    if (kind == Kind::moved) put_text(meta_, f.source);
    if (kind == Kind::placed) {
      put_text(meta_, f.placed);
      put_u64(meta_, f.placed_sum);
    }
    std::size_t kept = 0;
    for (const auto& [n, block] : f.blocks)
      if (kept_bytes(f, n) > 0) ++kept;
    const bool holds = f.present && kind != Kind::placed;
    put_u64(meta_, holds ? kept : 0);
    if (!holds) continue;
    for (const auto& [n, block] : f.blocks) {
      const std::size_t count = kept_bytes(f, n);
      if (count == 0) continue;
      put_u64(meta_, uint64_t(n));
      put_u64(meta_, count);
      cut_meta();
      cuts_.push_back(Cut{block.data(), 0, count});
    }
  }
  cut_meta();
  WordSum sum;
  for (const Cut& c : cuts_) sum.add(c.data != nullptr ? c.data : meta_.data() + c.at, c.count);
  put_u64(meta_, sum.value());
  meta_.insert(meta_.end(), std::begin(end_mark), std::end(end_mark));
  cut_meta();
  for (const Cut& c : cuts_) length_ += c.count;
}

void RecordPieces::cut_meta() {
  if (meta_.size() > cut_from_) cuts_.push_back(Cut{nullptr, cut_from_, meta_.size() - cut_from_});
  cut_from_ = meta_.size();
}

std::vector<iovec> RecordPieces::pieces() const {
  std::vector<iovec> out;
  out.reserve(cuts_.size());
  for (const Cut& c : cuts_) {
    const uint8_t* p = c.data != nullptr ? c.data : meta_.data() + c.at;
    out.push_back(iovec{const_cast<uint8_t*>(p), c.count});
  }
  return out;
}

std::size_t redo_record_length(const RedoRecord& record) {
  std::size_t n = redo_record_length(record.files);
  for (const std::string& peer : record.peers) n += 8 + peer.size();
  return n;
}

std::size_t redo_record_length(const std::map<std::string, HeldFile>& files) {
  std::size_t n = sizeof magic_v3 + 4 * 8;  // magic, group, role, peer count, file count
  for (const auto& [host, f] : files) {
    n += 8 + host.size() + 1 + 8 + 8;  // name, kind, size, block count
    if (kind_of(f) == Kind::moved) n += 8 + f.source.size();
    if (kind_of(f) == Kind::placed) {
      n += 8 + f.placed.size() + 8;  // its name beside the log, the sum
      continue;
    }
    if (!f.present) continue;
    for (const auto& [b, block] : f.blocks)
      if (const std::size_t kept = kept_bytes(f, b); kept > 0) n += 16 + kept;
  }
  return n + 8 + sizeof end_mark;  // sum, end mark
}

// ---- a log's header ----

RedoLogHeader encode_redo_log_header(uint64_t applied_end) {
  std::vector<uint8_t> out(std::begin(log_magic), std::end(log_magic));
  put_u64(out, log_header_version);
  put_u64(out, applied_end);
  put_u64(out, redo_record_sum(out));
  RedoLogHeader header{};
  std::copy(out.begin(), out.end(), header.begin());
  return header;
}

LogStart read_redo_log_header(std::span<const uint8_t> bytes, uint64_t& applied_end) {
  const auto begins_with = [&](const char(&magic)[8]) {
    return bytes.size() >= sizeof magic && std::memcmp(bytes.data(), magic, sizeof magic) == 0;
  };
  if (bytes.empty() || begins_with(magic_v1) || begins_with(magic_v2) || begins_with(magic_v3) ||
      begins_with(magic_v4))
    return LogStart::record;
  if (!begins_with(log_magic)) return LogStart::damaged_header;
  Reader r(bytes.subspan(sizeof log_magic));
  uint64_t version = 0, end = 0, sum = 0;
  if (!r.u64(version) || !r.u64(end) || !r.u64(sum) || version != log_header_version ||
      sum != redo_record_sum(bytes.first(log_header_summed)))
    return LogStart::damaged_header;
  applied_end = end;
  return LogStart::header;
}

std::size_t redo_log_records_start(std::span<const uint8_t> bytes) {
  uint64_t applied_end = 0;
  return read_redo_log_header(bytes, applied_end) == LogStart::record ? 0 : redo_log_header_length;
}

// ---- records ----

std::vector<uint8_t> encode_redo_record(const RedoRecord& record) {
  const RecordPieces pieces(record);
  std::vector<uint8_t> out;
  out.reserve(pieces.length());
  for (const iovec& v : pieces.pieces()) {
    const auto* p = static_cast<const uint8_t*>(v.iov_base);
    out.insert(out.end(), p, p + v.iov_len);
  }
  return out;
}

// ---- reading ----

std::optional<RedoRecord> decode_redo_record(std::span<const uint8_t> bytes, std::size_t& used) {
  if (bytes.size() < sizeof magic_v3) return std::nullopt;
  const auto is = [&](const char(&magic)[8]) { return std::memcmp(bytes.data(), magic, sizeof magic) == 0; };
  const int version = is(magic_v4) ? 4 : is(magic_v3) ? 3 : is(magic_v2) ? 2 : is(magic_v1) ? 1 : 0;
  if (version == 0) return std::nullopt;
  const bool v3 = version >= 3;
  const bool v1 = version == 1;
  Reader r(bytes);
  std::span<const uint8_t> skip;
  r.take(sizeof magic_v3, skip);
  RedoRecord record;
  if (v3) {
    uint64_t role = 0, peers = 0;
    if (!r.u64(record.group) || !r.u64(role) || role > uint64_t(RecordRole::commit) || !r.u64(peers) ||
        peers > max_peers)
      return std::nullopt;
    record.role = RecordRole(role);
    if ((record.role == RecordRole::alone) != (record.group == 0)) return std::nullopt;
    for (uint64_t i = 0; i < peers; ++i) {
      std::string peer;
      if (!r.text(max_peer_length, peer)) return std::nullopt;
      record.peers.push_back(std::move(peer));
    }
    if (record.role == RecordRole::part && record.peers.size() != 1) return std::nullopt;
  }
  uint64_t count = 0;
  if (!r.u64(count) || count > max_count) return std::nullopt;
  for (uint64_t i = 0; i < count; ++i)
    if (!decode_file(r, version, record.files)) return std::nullopt;
  const std::size_t body = r.pos();
  uint64_t want = 0;
  std::span<const uint8_t> end;
  if (!r.u64(want) || !r.take(sizeof end_mark, end) ||
      std::memcmp(end.data(), end_mark, sizeof end_mark) != 0)
    return std::nullopt;
  if (want != (v1 ? checksum_v1(bytes.first(body)) : redo_record_sum(bytes.first(body)))) return std::nullopt;
  used = r.pos();
  return record;
}

std::vector<RedoRecord> decode_redo_log_records(std::span<const uint8_t> bytes) {
  std::vector<RedoRecord> out;
  bytes = bytes.subspan(std::min(bytes.size(), redo_log_records_start(bytes)));
  while (!bytes.empty()) {
    std::size_t used = 0;
    auto record = decode_redo_record(bytes, used);
    if (!record) break;
    out.push_back(std::move(*record));
    bytes = bytes.subspan(used);
  }
  return out;
}

std::vector<uint8_t> encode_redo_log(const std::map<std::string, HeldFile>& files) {
  RedoRecord record;
  record.files = files;
  return encode_redo_record(record);
}

std::optional<std::map<std::string, HeldFile>> decode_redo_log(std::span<const uint8_t> bytes) {
  std::size_t used = 0;
  auto record = decode_redo_record(bytes, used);
  if (!record || used != bytes.size()) return std::nullopt;
  return std::move(record->files);
}

std::vector<std::map<std::string, HeldFile>> decode_redo_records(std::span<const uint8_t> bytes) {
  std::vector<std::map<std::string, HeldFile>> out;
  for (RedoRecord& r : decode_redo_log_records(bytes)) out.push_back(std::move(r.files));
  return out;
}

}  // namespace plat
