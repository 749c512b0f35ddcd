/*
 * Keeps the lines as a treap whose in-order sequence is the document order. Each node stores its
 * subtree size, so split and merge can cut and join the sequence by position. Parent links let
 * indexOf climb from a line to the root to learn its position. Every insert and erase is a split
 * followed by merges.
 */
#include "WorkingLines.h"

#include <algorithm>
#include <vector>

namespace quillo::inx {

WorkingLines::~WorkingLines() {
    clear();
}

void WorkingLines::clear() {
    destroy(FRoot);
    FRoot = nullptr;
}

// Iterative, so that no shape of the tree can exhaust the stack.
void WorkingLines::destroy(Line* n) {
    std::vector<Line*> stack;
    if (n) stack.push_back(n);
    while (!stack.empty()) {
        Line* c = stack.back();
        stack.pop_back();
        if (c->left) stack.push_back(c->left);
        if (c->right) stack.push_back(c->right);
        delete c;
    }
}

std::uint32_t WorkingLines::nextPriority() {
    // xorshift: priorities only need to look random to keep the tree balanced.
    FSeed ^= FSeed << 13;
    FSeed ^= FSeed >> 17;
    FSeed ^= FSeed << 5;
    return FSeed;
}

void WorkingLines::update(Line* n) {
    // Recomputes the size from the children and re-points their parent links; it must run after
    // every change of a node's children, bottom up, or positions derived from sizes go wrong.
    n->size = 1 + sizeOf(n->left) + sizeOf(n->right);
    if (n->left) n->left->parent = n;
    if (n->right) n->right->parent = n;
}

// The first count lines of n go to left, the rest to right. The depth is logarithmic with
// high probability, so the recursion stays shallow.
void WorkingLines::split(Line* n, qsizetype count, Line*& left, Line*& right) {
    if (!n) {
        left = right = nullptr;
        return;
    }
    if (sizeOf(n->left) < count) {
        // n and its left subtree fall inside the first count lines, so the rest of count is sought
        // on the right: for count 2 and a root with one line on its left, both go left and the
        // right subtree is split at 0.
        split(n->right, count - sizeOf(n->left) - 1, n->right, right);
        left = n;
    } else {
        split(n->left, count, left, n->left);
        right = n;
    }
    update(n);
    // Both results are new roots, so any stale parent links on them are cut.
    if (left) left->parent = nullptr;
    if (right) right->parent = nullptr;
}

WorkingLines::Line* WorkingLines::merge(Line* a, Line* b) {
    if (!a) return b;
    if (!b) return a;
    // Every line of a comes before every line of b; the node with the higher priority becomes the
    // root, which keeps priorities in heap order.
    if (a->priority > b->priority) {
        a->right = merge(a->right, b);
        update(a);
        a->parent = nullptr;
        return a;
    }
    b->left = merge(a, b->left);
    update(b);
    b->parent = nullptr;
    return b;
}

WorkingLines::Line* WorkingLines::insertAt(qsizetype position, const QString& text,
                                           const void* object, TObjType type) {
    // Out-of-range positions are clamped, so -1 inserts first and anything past the end appends.
    position = std::clamp<qsizetype>(position, 0, size());
    auto* line = new Line;
    line->text = text;
    line->object = object;
    line->type = type;
    line->priority = nextPriority();
    Line *l, *r;
    split(FRoot, position, l, r);
    FRoot = merge(merge(l, line), r);
    return line;
}

void WorkingLines::eraseAt(qsizetype position, qsizetype count) {
    // Out-of-range starts and non-positive counts do nothing; a count past the end takes every
    // line from position on, since the second split then leaves r empty.
    if (position < 0 || position >= size() || count <= 0) return;
    Line *l, *mid, *r;
    split(FRoot, position, l, r);
    split(r, count, mid, r);
    destroy(mid);
    FRoot = merge(l, r);
}

qsizetype WorkingLines::indexOf(const Line* line) const {
    // A null line maps to size(), so insertBefore(nullptr) appends and erase(nullptr) erases
    // nothing.
    if (!line) return size();
    qsizetype index = sizeOf(line->left);
    // Each ancestor reached from its right child adds its left subtree plus itself: a line with
    // one line on its left, sitting as the right child of a root with three on its left, is at 1 +
    // 3 + 1 = 5.
    for (const Line* c = line; c->parent; c = c->parent)
        if (c == c->parent->right) index += sizeOf(c->parent->left) + 1;
    return index;
}

WorkingLines::Line* WorkingLines::at(qsizetype position) const {
    Line* n = FRoot;
    while (n) {
        const qsizetype left = sizeOf(n->left);
        if (position < left) {
            n = n->left;
        } else if (position == left) {
            return n;
        } else {
            position -= left + 1;
            n = n->right;
        }
    }
    return nullptr;
}

WorkingLines::Line* WorkingLines::first() const {
    Line* n = FRoot;
    while (n && n->left) n = n->left;
    return n;
}

WorkingLines::Line* WorkingLines::next(const Line* line) {
    if (line->right) {
        Line* n = line->right;
        while (n->left) n = n->left;
        return n;
    }
    // Climbs while coming from a right child; the first parent reached from the left is the
    // successor, or nullptr after the last line.
    const Line* c = line;
    while (c->parent && c == c->parent->right) c = c->parent;
    return c->parent;
}

WorkingLines::Line* WorkingLines::previous(const Line* line) {
    if (line->left) {
        Line* n = line->left;
        while (n->right) n = n->right;
        return n;
    }
    const Line* c = line;
    while (c->parent && c == c->parent->left) c = c->parent;
    return c->parent;
}

QStringList WorkingLines::texts() const {
    QStringList out;
    out.reserve(size());
    for (Line* n = first(); n; n = next(n)) out << n->text;
    return out;
}

}  // namespace quillo::inx
