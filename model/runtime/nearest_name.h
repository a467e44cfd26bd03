// The name a misspelt name was probably meant to be (header only), shared
// by the model compiler ("did you mean 'Supply'?") and the runtime's
// clients that read names from files: the nearest candidate by edit
// distance, when it is near enough to be a slip of the keyboard.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace tesk_names {

// The edit distance of `a` and `b`: insertions, deletions, substitutions
// and swaps of two neighbouring bytes, each counting 1 ("Rian" is 1 from
// "Rain"). A letter that differs only in case counts 1 too. Stops early
// and returns `limit` + 1 once the distance is sure to exceed `limit`.
inline size_t edit_distance(std::string_view a, std::string_view b, size_t limit) {
  size_t n = a.size(), m = b.size();
  if ((n > m ? n - m : m - n) > limit)
    return limit + 1;
  // Three rows of the dynamic programme: the row before last (for swaps),
  // the last and the current one.
  std::vector<size_t> before(m + 1), last(m + 1), cur(m + 1);
  for (size_t j = 0; j <= m; ++j)
    last[j] = j;
  for (size_t i = 1; i <= n; ++i) {
    cur[0] = i;
    size_t row_min = cur[0];
    for (size_t j = 1; j <= m; ++j) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      size_t d = std::min({last[j] + 1, cur[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d = std::min(d, before[j - 2] + 1);
      cur[j] = d;
      row_min = std::min(row_min, d);
    }
    if (row_min > limit)
      return limit + 1;
    before.swap(last);
    last.swap(cur);
  }
  return std::min(last[m], limit + 1);
}

// How far a name of `length` bytes may be from a candidate to be offered:
// about one slip in three letters; a name of one or two letters is too
// short to guess from (any other short name is as near), so it gets only
// a candidate that differs in letter case.
inline size_t nearest_limit(size_t length) { return length <= 2 ? 0 : std::max<size_t>(1, length / 3); }

// Collects candidates for `name` and keeps the nearest: the first of the
// nearest in the order offered, so the answer does not depend on a hash
// table's order when the caller offers names in a fixed order. A name
// equal to `name` is never offered back. A candidate that differs only in
// letter case wins over any other.
class Nearest {
public:
  explicit Nearest(std::string_view name) : name_(name), limit_(nearest_limit(name.size())) {}

  void offer(std::string_view candidate) {
    if (candidate.empty() || candidate == name_)
      return;
    size_t d = same_ignoring_case(candidate) ? 0 : edit_distance(name_, candidate, limit_);
    if (d <= limit_ && (best_.empty() || d < best_distance_)) {
      best_.assign(candidate.data(), candidate.size());
      best_distance_ = d;
    }
  }

  // The nearest candidate, or "" when none is near enough.
  const std::string &best() const { return best_; }

private:
  bool same_ignoring_case(std::string_view c) const {
    return c.size() == name_.size() && strncasecmp(c.data(), name_.data(), c.size()) == 0;
  }

  std::string_view name_;
  size_t limit_;
  std::string best_;
  size_t best_distance_ = 0;
};

// The nearest of `candidates` to `name`, or "".
inline std::string nearest_name(std::string_view name, const std::vector<std::string> &candidates) {
  Nearest n(name);
  for (const std::string &c : candidates)
    n.offer(c);
  return n.best();
}

} // namespace tesk_names
