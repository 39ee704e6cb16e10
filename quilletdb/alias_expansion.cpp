/*
 * Measures how much the aliases of a YAML document would add, without building any nodes.
 * AliasesWithin feeds the parser's events to a handler that sums sizes on a stack of open lists
 * and mappings, remembers each finished size by its anchor and charges that size again for an
 * alias to it. The handler ends the parse by throwing Stop, which becomes a false answer with its
 * problem; the parser's own exceptions pass through to the caller.
 */
#include "quilletdb/alias_expansion.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace quilletdb {
namespace {

struct Stop {
  AliasProblem problem;
};

// Sizes are counted up to one past the bound and stay there: past it, only that is known.
class AliasMeasure : public YAML::EventHandler {
 public:
  explicit AliasMeasure(std::uint64_t mostAdded) : most_(mostAdded) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override { Value(1, anchor); }
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, const std::string& value) override {
    Value(1 + static_cast<std::uint64_t>(value.size()), anchor);
  }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    const std::uint64_t size = anchor < sizes_.size() ? sizes_[anchor] : Open;
    if (size == Open) throw Stop{{mark.line + 1, "this alias stands for a list or mapping that holds it"}};
    added_ = Capped(added_ + size);
    if (added_ > most_)
      throw Stop{{mark.line + 1, "the aliases up to here would add more than " + std::to_string(most_) +
                                     " bytes of values to the document, the most they may add"}};
    // The copy counts in the enclosing node too, so aliases of aliases multiply: with a as [x, x]
    // at 1 + 2 + 2 = 5 and b as a list of two aliases to a at 1 + 5 + 5 = 11, one alias to b adds
    // 11.
    AddToParent(size);
  }
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override {
    Begin(anchor);
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override {
    Begin(anchor);
  }
  void OnMapEnd() override { Close(); }

 private:
  static constexpr std::uint64_t Open = std::numeric_limits<std::uint64_t>::max();

  struct Frame {
    YAML::anchor_t anchor;
    std::uint64_t size;
  };

  std::uint64_t Capped(std::uint64_t size) const { return std::min(size, most_ + 1); }

  void Name(YAML::anchor_t anchor, std::uint64_t size) {
    if (anchor == YAML::NullAnchor) return;
    if (anchor >= sizes_.size()) sizes_.resize(anchor + 1, Open);
    sizes_[anchor] = size;
  }
  void AddToParent(std::uint64_t size) {
    if (!open_.empty()) open_.back().size = Capped(open_.back().size + size);
  }
  void Value(std::uint64_t size, YAML::anchor_t anchor) {
    size = Capped(size);
    Name(anchor, size);
    AddToParent(size);
  }
  void Begin(YAML::anchor_t anchor) {
    Name(anchor, Open);   // an alias inside it, to it, would stand for itself
    open_.push_back({anchor, 1});
  }
  // The finished size replaces Open only here, once the children have been added, and it includes
  // the one byte Begin started with.
  void Close() {
    const Frame done = open_.back();
    open_.pop_back();
    Name(done.anchor, done.size);
    AddToParent(done.size);
  }

  std::uint64_t most_;
  std::uint64_t added_ = 0;
  std::vector<std::uint64_t> sizes_;   // by anchor; Open while its node is being read
  std::vector<Frame> open_;
};

}  // namespace

// The stream buffer is the first base, so it exists before istream gets its address. The string
// must outlive the stream, which points into it.
DocumentStream::DocumentStream(const std::string& document) : std::istream(static_cast<std::streambuf*>(this)) {
  char* bytes = const_cast<char*>(document.data());   // only read
  setg(bytes, bytes, bytes + document.size());
}

bool AliasesWithin(const std::string& document, std::uint64_t mostAdded, AliasProblem& problem) {
  DocumentStream stream(document);
  YAML::Parser parser(stream);
  AliasMeasure measure(mostAdded);
  try {
    parser.HandleNextDocument(measure);
  } catch (const Stop& stop) {
    problem = stop.problem;
    return false;
  }
  return true;
}

}  // namespace quilletdb
