#!/usr/bin/env bash
# Programs never touch the host: outside platform/ and app/ the host's file,
# console, clock, environment and process calls are not allowed.
set -u
root=${1:-.}
cd "$root" || exit 2
pattern='\b(fopen|freopen|fprintf|printf|puts|getenv|setenv|system|popen|exit|_exit|abort|time|localtime|gmtime|std::time|std::exit|std::getenv|std::system|std::ifstream|std::ofstream|std::fstream|std::cout|std::cerr|std::filesystem|FILE)\s*[(*:]?'
hits=$(grep -rnE --include='*.cpp' --include='*.h' "$pattern" launcher common shell maintenance entry posting reports exchange 2>/dev/null \
  | grep -vE '^\S+:[0-9]+:\s*//' | grep -vE 'std::(string|size_t)|\.time|_time|time_|runtime' | grep -E '\b(fopen|freopen|fprintf|printf|puts|getenv|setenv|system|popen|exit|_exit|abort|time|localtime|gmtime|ifstream|ofstream|fstream|cout|cerr|filesystem|FILE)\b *\(|std::(ifstream|ofstream|fstream|cout|cerr|filesystem)|\bFILE *\*' )
if [ -n "$hits" ]; then
  echo "Host calls outside platform/ and app/:"
  echo "$hits"
  exit 1
fi
echo "no host calls outside platform/ and app/"
