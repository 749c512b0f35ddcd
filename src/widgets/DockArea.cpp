/*
 * Implements the work area, which sizes each non-window child to its whole rectangle over a
 * background label, and DockInto, which reparents a screen either there or into an ordinary
 * container's layout.
 */
#include "DockArea.h"

#include <QChildEvent>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QVBoxLayout>

TDockArea::TDockArea(QWidget* aParent) : QWidget(aParent) {
    setObjectName(QStringLiteral("DockPanelWorks"));
    IMGBasicBacgroud = new QLabel(this);
    IMGBasicBacgroud->setObjectName(QStringLiteral("IMGBasicBacgroud"));
    IMGBasicBacgroud->setScaledContents(true);
    // Lowered so the screens docked later stack above the picture.
    IMGBasicBacgroud->lower();
}

bool TDockArea::setBackground(const QString& aFile) {
    QPixmap picture;
    // An empty name or a failed load returns false and keeps whatever picture was set before.
    if (aFile.isEmpty() || !picture.load(aFile)) return false;
    IMGBasicBacgroud->setPixmap(picture);
    return true;
}

void TDockArea::resizeEvent(QResizeEvent* aEvent) {
    QWidget::resizeEvent(aEvent);
    // Each non-window child, the background included, is set to the area's full rectangle.
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) w->setGeometry(rect());
}

void TDockArea::childEvent(QChildEvent* aEvent) {
    QWidget::childEvent(aEvent);
    // A new child is fitted once it is polished, so it fills the area before its first resize.
    if (aEvent->type() == QEvent::ChildPolished)
        if (auto* w = qobject_cast<QWidget*>(aEvent->child()); w && !w->isWindow())
            w->setGeometry(rect());
}

namespace quillo {

void DockInto(QWidget* aScreen, QWidget* aContainer) {
    if (!aContainer) return;
    // Inside a TDockArea no layout is used: the screen is sized now, and resizeEvent keeps it
    // sized.
    if (qobject_cast<TDockArea*>(aContainer)) {
        aScreen->setParent(aContainer);
        aScreen->setGeometry(aContainer->rect());
        return;
    }
    // A zero-margin vertical layout is made only when the container has none; an existing layout
    // is used as it is.
    if (!aContainer->layout()) {
        auto* l = new QVBoxLayout(aContainer);
        l->setContentsMargins(0, 0, 0, 0);
    }
    aScreen->setParent(aContainer);
    aContainer->layout()->addWidget(aScreen);
}

}  // namespace quillo
