// A loan's timeline as a tree: one row per event with its moment, its details beneath, and a
// mail's text or a contact's note folded under its first line (Enter or a double click opens
// it whole).
#pragma once

#include "Timeline.h"

#include <QTreeWidget>

#include <vector>

class TLoanTimelineView : public QTreeWidget {
  public:
    explicit TLoanTimelineView(QWidget* aParent = nullptr);
    void show(const std::vector<quillo::TTimelineEvent>& aEvents);
    // The event of the current row (or of its parent row), -1 for none.
    int currentEvent() const;
    const std::vector<quillo::TTimelineEvent>& events() const { return FEvents; }
    // Opens the current event's whole text in a window (nothing when it has none).
    void openText();

  private:
    std::vector<quillo::TTimelineEvent> FEvents;
};
