// The working list against a plain list doing the same edits: positions stay right.
#include "TestSupport.h"
#include "WorkingLines.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

using quillo::inx::WorkingLines;

// Random inserts, seven in ten, and erases of one to three lines run on both the working list and
// a QStringList model, with the handles that insertAt returns kept in model order.
TEST(WorkingLines, PositionsFollowEveryInsertAndErase) {
    WorkingLines lines;
    QStringList model;
    std::vector<const WorkingLines::Line*> handles;  // same order as model
    QRandomGenerator random(42);
    for (int step = 0; step < 4000; ++step) {
        const int op = random.bounded(10);
        // When the model is empty it always inserts, so the erase branch always has a line to
        // start from.
        if (op < 7 || model.isEmpty()) {
            const qsizetype at = random.bounded(int(model.size()) + 1);
            const QString text = QString::number(step);
            handles.insert(handles.begin() + at, lines.insertAt(at, text));
            model.insert(at, text);
        } else {
            const qsizetype at = random.bounded(int(model.size()));
            // The count is cut so that the erase never goes past the end, the same rule
            // QStringList::remove gets.
            const qsizetype count = std::min<qsizetype>(1 + random.bounded(3), model.size() - at);
            lines.eraseAt(at, count);
            model.remove(at, count);
            handles.erase(handles.begin() + at, handles.begin() + at + count);
        }
        // Every 97th step the texts are compared, and each handle is checked both ways, from
        // handle to index with indexOf and from index to handle with at.
        if (step % 97 == 0) {
            ASSERT_EQ(lines.texts(), model) << "step " << step;
            for (size_t i = 0; i < handles.size(); ++i) {
                ASSERT_EQ(lines.indexOf(handles[i]), qsizetype(i));
                ASSERT_EQ(lines.at(qsizetype(i)), handles[i]);
            }
        }
    }
    // Walking forward and back visits every line in order.
    qsizetype i = 0;
    for (auto* l = lines.first(); l; l = WorkingLines::next(l)) ASSERT_EQ(l, handles[size_t(i++)]);
    EXPECT_EQ(i, lines.size());
    if (!handles.empty()) {
        auto* last = lines.at(lines.size() - 1);
        for (qsizetype k = lines.size() - 1; k >= 0; --k, last = WorkingLines::previous(last))
            ASSERT_EQ(last, handles[size_t(k)]);
    }
}

TEST(WorkingLines, InsertBeforeAndAfterALine) {
    WorkingLines lines;
    auto* b = lines.insertAt(0, "b");
    lines.insertBefore(b, "a");
    lines.insertAfter(b, "c");
    lines.insertBefore(nullptr, "end");  // no line: at the end
    EXPECT_EQ(lines.texts(), QStringList({"a", "b", "c", "end"}));
    lines.erase(b);
    EXPECT_EQ(lines.texts(), QStringList({"a", "c", "end"}));
    lines.eraseAt(5);  // beyond the end: nothing
    // A count past the end erases only up to the end, here c and end.
    lines.eraseAt(1, 10);
    EXPECT_EQ(lines.texts(), QStringList({"a"}));
}
