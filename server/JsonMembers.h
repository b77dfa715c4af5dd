// The members of the service's JSON objects, and the document type built on
// them (ServiceJson). Members stay in the order they were read or added:
// stored files are written back in that order, and the application's reader
// and the files' own readers rely on it. Each member is also found by its name
// through an index, so that reading, merging and writing a document costs
// time linear in its members. A list searched member by member made a file
// of 100,000 members cost minutes, with every thread that read it held up.
//
// The index holds positions in the member list and hashes names with a key
// drawn when the service starts (memberNameHash): an uploaded file cannot
// choose names that all land in one place of it. Objects of a few members
// are searched in order and keep no index.
//
// Two documents are equal only with the same members in the same order (a
// file written with its members moved is another file), as the ordered
// documents the service used before compared.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace tovarin::server {

// A keyed hash of a member's name; the key is drawn once per process.
std::uint64_t memberNameHash(std::string_view name);

template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class IndexedMembers {
  using Container = std::vector<std::pair<const Key, T>, Allocator>;

 public:
  using key_type = Key;
  using mapped_type = T;
  using value_type = typename Container::value_type;
  using allocator_type = Allocator;
  using size_type = typename Container::size_type;
  using difference_type = typename Container::difference_type;
  using reference = typename Container::reference;
  using const_reference = typename Container::const_reference;
  using pointer = typename Container::pointer;
  using const_pointer = typename Container::const_pointer;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  // Names are compared, never ordered; any text type may look one up.
  using key_compare = std::equal_to<>;

  // Objects up to this many members keep no index.
  static constexpr size_type kSearchedInOrder = 8;

  IndexedMembers() = default;
  explicit IndexedMembers(const Allocator& alloc) : members_(alloc) {}
  template <class It>
  IndexedMembers(It first, It last, const Allocator& alloc = Allocator()) : members_(alloc) {
    insert(first, last);
  }
  IndexedMembers(std::initializer_list<value_type> init, const Allocator& alloc = Allocator())
      : members_(alloc) {
    insert(init.begin(), init.end());
  }

  iterator begin() noexcept { return members_.begin(); }
  iterator end() noexcept { return members_.end(); }
  const_iterator begin() const noexcept { return members_.begin(); }
  const_iterator end() const noexcept { return members_.end(); }
  const_iterator cbegin() const noexcept { return members_.cbegin(); }
  const_iterator cend() const noexcept { return members_.cend(); }

  bool empty() const noexcept { return members_.empty(); }
  size_type size() const noexcept { return members_.size(); }
  size_type max_size() const noexcept { return members_.max_size(); }
  // The document type asks a container that moves its members when it grows
  // for its capacity (to keep its parent links right when those are on).
  size_type capacity() const noexcept { return members_.capacity(); }

  void clear() noexcept {
    members_.clear();
    slots_.clear();
  }

  void swap(IndexedMembers& other) noexcept {
    members_.swap(other.members_);
    slots_.swap(other.slots_);
  }

  template <class K>
  requires std::convertible_to<const K&, std::string_view> iterator find(const K& key) {
    const size_type at = position(key);
    return at == kNone ? end() : begin() + static_cast<difference_type>(at);
  }
  template <class K>
  requires std::convertible_to<const K&, std::string_view> const_iterator find(const K& key)
  const {
    const size_type at = position(key);
    return at == kNone ? end() : begin() + static_cast<difference_type>(at);
  }
  template <class K>
  requires std::convertible_to<const K&, std::string_view> size_type count(const K& key)
  const { return position(key) == kNone ? 0 : 1; }

  template <class K>
  requires std::convertible_to<const K&, std::string_view> T& at(const K& key) {
    const size_type at = position(key);
    if (at == kNone) throw std::out_of_range("key not found");
    return members_[at].second;
  }
  template <class K>
  requires std::convertible_to<const K&, std::string_view>
  const T& at(const K& key) const {
    const size_type at = position(key);
    if (at == kNone) throw std::out_of_range("key not found");
    return members_[at].second;
  }

  template <class K>
  requires std::convertible_to<const K&, std::string_view> T& operator[](K&& key) {
    return emplace(std::forward<K>(key), T{}).first->second;
  }
  template <class K>
  requires std::convertible_to<const K&, std::string_view>
  const T& operator[](const K& key) const { return at(key); }

  // Adds the member at the end unless one of that name is there already
  // (then nothing changes, as for any map).
  template <class K, class... Args>
  requires std::convertible_to<const K&, std::string_view> std::pair<iterator, bool> emplace(
      K&& key, Args&&... value) {
    const size_type at = position(key);
    if (at != kNone) return {begin() + static_cast<difference_type>(at), false};
    members_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                          std::forward_as_tuple(std::forward<Args>(value)...));
    indexLast();
    return {std::prev(end()), true};
  }

  std::pair<iterator, bool> insert(value_type&& member) {
    return emplace(member.first, std::move(member.second));
  }
  std::pair<iterator, bool> insert(const value_type& member) {
    return emplace(member.first, member.second);
  }
  template <class It>
  requires std::input_iterator<It>
  void insert(It first, It last) {
    for (; first != last; ++first) emplace(first->first, first->second);
  }

  template <class K>
  requires std::convertible_to<const K&, std::string_view> size_type erase(const K& key) {
    const size_type at = position(key);
    if (at == kNone) return 0;
    erase(begin() + static_cast<difference_type>(at));
    return 1;
  }
  iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
  // Positions after the erased members move: the index is made again
  // (erasing costs time linear in the members, as erasing from a list does).
  iterator erase(iterator first, iterator last) {
    const difference_type offset = first - begin();
    const difference_type gone = last - first;
    if (gone == 0) return first;
    // Names are const: the members after the gap are made again in place.
    for (auto it = first; it + gone != end(); ++it) {
      it->~value_type();
      new (&*it) value_type(std::move(*(it + gone)));
    }
    members_.resize(members_.size() - static_cast<size_type>(gone));
    reindex();
    return begin() + offset;
  }

  friend bool operator==(const IndexedMembers& a, const IndexedMembers& b) {
    return a.members_ == b.members_;
  }
  friend auto operator<=>(const IndexedMembers& a, const IndexedMembers& b) {
    return a.members_ <=> b.members_;
  }

 private:
  static constexpr size_type kNone = static_cast<size_type>(-1);
  // A slot holds a member's position + 1; 0 is empty.
  using Slot = std::uint32_t;

  size_type position(std::string_view key) const {
    if (slots_.empty()) {
      for (size_type i = 0; i < members_.size(); ++i)
        if (members_[i].first == key) return i;
      return kNone;
    }
    const size_type mask = slots_.size() - 1;
    for (size_type at = memberNameHash(key) & mask;; at = (at + 1) & mask) {
      const Slot slot = slots_[at];
      if (slot == 0) return kNone;
      if (members_[slot - 1].first == key) return slot - 1;
    }
  }

  void place(size_type index) {
    const size_type mask = slots_.size() - 1;
    size_type at = memberNameHash(members_[index].first) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = static_cast<Slot>(index + 1);
  }

  // The index with room for the members at half its slots or less, or none
  // for a small object.
  void reindex() {
    slots_.clear();
    if (members_.size() <= kSearchedInOrder) return;
    size_type slots = 16;
    while (slots < 2 * members_.size()) slots *= 2;
    slots_.assign(slots, 0);
    for (size_type i = 0; i < members_.size(); ++i) place(i);
  }

  void indexLast() {
    if (members_.size() <= kSearchedInOrder) return;
    if (2 * members_.size() > slots_.size()) {
      reindex();
    } else {
      place(members_.size() - 1);
    }
  }

  Container members_;
  std::vector<Slot> slots_;
};

// The documents the service reads from files and writes back.
using ServiceJson = nlohmann::basic_json<IndexedMembers>;

}  // namespace tovarin::server
