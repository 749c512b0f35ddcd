#include "Accessibility.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace quillo {

namespace {

// The children Qt's own interface gives a scroll area (its viewport, the containers of the
// visible scroll bars and a visible corner widget), each asked for within bounds.
class TScrollAreaAccessible : public QAccessibleWidget {
  public:
    explicit TScrollAreaAccessible(QAbstractScrollArea* aArea)
        : QAccessibleWidget(aArea, QAccessible::Client) {}

    int childCount() const override { return int(children().size()); }

    QAccessibleInterface* child(int aIndex) const override {
        const QWidgetList list = children();
        if (aIndex < 0 || aIndex >= list.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(aIndex));
    }

    int indexOfChild(const QAccessibleInterface* aChild) const override {
        if (!aChild || !aChild->object() || !aChild->object()->isWidgetType()) return -1;
        return int(children().indexOf(static_cast<QWidget*>(aChild->object())));
    }

  private:
    QWidgetList children() const {
        QWidgetList list;
        const auto* area = qobject_cast<const QAbstractScrollArea*>(widget());
        if (!area) return list;
        if (QWidget* viewport = area->viewport()) list << viewport;
        for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            if (bar && bar->isVisible() && bar->parentWidget()) list << bar->parentWidget();
        if (QWidget* corner = area->cornerWidget(); corner && corner->isVisible()) list << corner;
        return list;
    }
};

QAccessibleInterface* GuardedInterface(const QString& aClassName, QObject* aObject) {
    // Only where Qt would use its scroll area interface: the classes with one of their own
    // (text edits, item views) are matched by their own names first.
    if (aClassName != QLatin1String("QScrollArea") &&
        aClassName != QLatin1String("QAbstractScrollArea"))
        return nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(aObject);
    return area ? new TScrollAreaAccessible(area) : nullptr;
}

}  // namespace

void InstallAccessibilityGuards() {
    // Installed after the widgets' own factory, so asked before it.
    QAccessible::installFactory(GuardedInterface);
}

}  // namespace quillo
