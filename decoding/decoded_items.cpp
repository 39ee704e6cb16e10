/*
 * Builds the item tree as one flat vector whose items name their children by index, while a stack
 * of open groups decides which group receives the next item.
 */
#include "decoding/decoded_items.h"

#include <utility>

namespace decoding {

void ItemTree::Clear() {
  items_.assign(1, DecodedItem{});
  items_[0].kind = ItemKind::Group;
  open_.assign(1, 0);
  dataBytes.clear();
  userBytes.clear();
}

std::uint32_t ItemTree::Add(DecodedItem item) {
  const auto index = static_cast<std::uint32_t>(items_.size());
  items_.push_back(std::move(item));
  items_[open_.back()].children.push_back(index);
  return index;
}

std::uint32_t ItemTree::Open(DecodedItem group) {
  group.kind = ItemKind::Group;
  const std::uint32_t index = Add(std::move(group));
  open_.push_back(index);
  return index;
}

void ItemTree::Close() {
  if (open_.size() > 1) open_.pop_back();
}

// An index that is not among the open groups closes nothing, and the root is never compared, so it
// stays open.
void ItemTree::CloseThrough(std::uint32_t index) {
  for (std::size_t at = open_.size(); at > 1; --at) {
    if (open_[at - 1] != index) continue;
    open_.resize(at - 1);
    return;
  }
}

}  // namespace decoding
