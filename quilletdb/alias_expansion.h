#pragma once
// What the aliases of a document stand for. Each alias is read as a copy of the node it names,
// so a few of them can make a small document enormous: the compiler measures them first.
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>

namespace quilletdb {

struct AliasProblem {
  int line = 0;          // 1-based line of the alias
  std::string message;
};

// The bytes of values a node stands for: each value's text and one byte more, so that lists,
// mappings and empty values count too. False, with the alias where it happens, when the
// document's aliases written out would add more than mostAdded such bytes, or an alias stands
// for a node that holds it. Reads the first document, as loading does; a document the parser
// cannot read throws what loading throws.
bool AliasesWithin(const std::string& document, std::uint64_t mostAdded, AliasProblem& problem);

// A document read in place, without the copy a string stream makes.
class DocumentStream : private std::streambuf, public std::istream {
 public:
  explicit DocumentStream(const std::string& document);
};

}  // namespace quilletdb
