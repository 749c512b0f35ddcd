// The indexed document's working list of text lines, in which a line can carry the element or
// point it stands for; a line's position is found from the line itself in logarithmic time, so
// elements keep their place however many lines are inserted or deleted before them.
#pragma once

#include "IndexedTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace quillo::inx {

// An order-statistics tree (a treap keyed by position, with parent links): inserting or
// erasing a line and finding a line's position take O(log n) expected time.
class WorkingLines {
  public:
    struct Line {
        QString text;
        const void* object = nullptr;  // the element or point this line carries, if any
        TObjType type = oNone;

      private:
        friend class WorkingLines;
        Line* left = nullptr;
        Line* right = nullptr;
        Line* parent = nullptr;
        std::uint32_t priority = 0;
        qsizetype size = 1;
    };

    WorkingLines() = default;
    ~WorkingLines();
    WorkingLines(const WorkingLines&) = delete;
    WorkingLines& operator=(const WorkingLines&) = delete;

    qsizetype size() const { return FRoot ? FRoot->size : 0; }
    bool isEmpty() const { return FRoot == nullptr; }
    void clear();

    // Inserts a line so that it ends up at position (0 to size()); returns it.
    Line* insertAt(qsizetype position, const QString& text, const void* object = nullptr,
                   TObjType type = oNone);
    Line* insertBefore(const Line* at, const QString& text, const void* object = nullptr,
                       TObjType type = oNone) {
        return insertAt(indexOf(at), text, object, type);
    }
    Line* insertAfter(const Line* at, const QString& text, const void* object = nullptr,
                      TObjType type = oNone) {
        return insertAt(indexOf(at) + 1, text, object, type);
    }
    // Erases count lines from position on (clamped to the list).
    void eraseAt(qsizetype position, qsizetype count = 1);
    void erase(const Line* line) { eraseAt(indexOf(line)); }

    qsizetype indexOf(const Line* line) const;
    Line* at(qsizetype position) const;
    // The line after / before line, or nullptr.
    static Line* next(const Line* line);
    static Line* previous(const Line* line);
    Line* first() const;

    QStringList texts() const;

  private:
    static qsizetype sizeOf(const Line* n) { return n ? n->size : 0; }
    static void update(Line* n);
    static void split(Line* n, qsizetype count, Line*& left, Line*& right);
    static Line* merge(Line* a, Line* b);
    static void destroy(Line* n);
    std::uint32_t nextPriority();

    Line* FRoot = nullptr;
    std::uint32_t FSeed = 0x9E3779B9u;
};

}  // namespace quillo::inx
