/*
 * Makes expression nodes in blocks that stay put, so handles hold until the arena is destroyed.
 */
#include "ast.h"

#include <memory>
#include <new>

namespace teskc {

ExprArena::~ExprArena() {
  std::allocator<Expr> alloc;
  for (size_t b = 0; b < blocks_.size(); ++b) {
    // Only the last block can be part full.
    size_t n = b + 1 == blocks_.size() ? used_ : block_nodes;
    std::destroy_n(blocks_[b], n);
    alloc.deallocate(blocks_[b], block_nodes);
  }
}

ExprP ExprArena::make() {
  // True on the first call too.
  if (used_ == block_nodes) {
    blocks_.push_back(std::allocator<Expr>().allocate(block_nodes));
    used_ = 0;
  }
  Expr *e = new (blocks_.back() + used_) Expr();
  ++used_;
  return ExprP(e);
}

} // namespace teskc
