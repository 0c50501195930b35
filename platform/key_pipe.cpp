#include "platform/key_pipe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

PipeKeySource::~PipeKeySource() {
  if (fd_ >= 0) ::close(fd_);
}

bool PipeKeySource::read_some(bool block) {
  if (ended_) return false;
  pollfd p{fd_, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&p, 1, block ? -1 : 0);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return false;
  char buffer[4096];
  ssize_t n = 0;
  do {
    n = ::read(fd_, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    // The writer has closed the pipe (or it cannot be read): the last line
    // needs no line end.
    ended_ = true;
    for (const Key& k : parse_key_script(partial_)) keys_.push_back(k);
    partial_.clear();
    return true;
  }
  partial_.append(buffer, size_t(n));
  const size_t last_line_end = partial_.rfind('\n');
  if (last_line_end == std::string::npos) return true;
  // A line is read the same alone as within the whole script: a name or a
  // comment never reaches over a line end.
  for (const Key& k : parse_key_script(std::string_view(partial_).substr(0, last_line_end + 1)))
    keys_.push_back(k);
  partial_.erase(0, last_line_end + 1);
  return true;
}

void PipeKeySource::take_what_has_come() {
  // A half line waits for the rest.
  while (keys_.empty() && read_some(false)) {
  }
}

std::optional<Key> PipeKeySource::next() {
  if (keys_.empty()) return std::nullopt;
  const Key k = keys_.front();
  keys_.pop_front();
  return k;
}

std::optional<Key> PipeKeySource::wait() {
  while (keys_.empty() && !ended_) read_some(true);
  return next();
}

std::optional<Key> PipeKeySource::poll() {
  take_what_has_come();
  return next();
}

bool PipeKeySource::ready() {
  take_what_has_come();
  return !keys_.empty();
}

}  // namespace plat
