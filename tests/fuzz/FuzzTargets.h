#pragma once

// The readers under fuzzing, one entry each. An entry reads one input the way its reader reads a
// file, then uses what was read as the program would next (walks a complex, writes a mesh back,
// scans a store). A refusal (a thrown message, a false result) is a normal end; anything else that
// escapes, crashes, hangs or trips a sanitizer is a finding. The fuzzers and the replay of the
// committed corpora in the normal build call the same entries.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vlt::fuzz {

struct Target {
  std::string name;
  std::function<void(const std::uint8_t* data, std::size_t size)> feed;
};

// Every target, in a fixed order; the names are those of the corpus folders.
const std::vector<Target>& targets();
const Target* findTarget(const std::string& name);

// The bytes a target's entry puts before its input: a file version's header, which its seeds leave
// out so that the fuzzer spends its time on that version's body.
std::string inputHead(const std::string& target);

// Seeds of the attribute target: per key and value type, two entries as a mesh file stores them,
// behind the byte that picks the type.
std::vector<std::string> attributeSeeds();

}
