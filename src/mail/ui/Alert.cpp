/*
 * Shows desktop pop-ups and keeps their settings in an INI file. TfrmAlert reads the display time
 * and header from "Alertas.ini" once Inicializar has given it a folder, and builds each
 * TAlertPopup with those values. It tracks every pop-up through a QPointer, so one that closes and
 * deletes itself drops out of the stack. restack lays the visible pop-ups out from the
 * bottom-right corner of the primary screen upward, and it runs again whenever a pop-up is created
 * or destroyed.
 */
#include "Alert.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

TAlertPopup::TAlertPopup(const QString& aTitle, TAlertTypes aKind, int aDurationMs)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FDuration(aDurationMs) {
    // Closing deletes the pop-up; that nulls its QPointer in TfrmAlert's stack and emits
    // destroyed, which triggers a restack.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    FTitle = new QLabel(aTitle);
    QFont bold = FTitle->font();
    bold.setBold(true);
    FTitle->setFont(bold);
    FText = new QLabel;
    FText->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTitle);
    layout->addWidget(FText);
    // Indexed by the TAlertTypes value, so the colours follow the enum's order.
    static const char* const colours[] = {"#2d6a9f", "#b3261e", "#5d7f2a", "#3d5a80"};
    setStyleSheet(
        QStringLiteral(
            "TAlertPopup { background: %1; border-radius: 6px; } QLabel { color: white; }")
            .arg(QLatin1StringView(colours[aKind])));
    setFixedWidth(320);
}

void TAlertPopup::start() {
    adjustSize();
    show();
    // The pop-up closes itself after FDuration milliseconds, and with WA_DeleteOnClose that also
    // deletes it.
    QTimer::singleShot(FDuration, this, &QWidget::close);
}

TfrmAlert::TfrmAlert(QObject* aParent) : QObject(aParent) {}
TfrmAlert::~TfrmAlert() = default;

void TfrmAlert::Inicializar(const QString& aPath) {
    // Set before ReadIni so that it actually reads; until then ReadIni and writeIni do nothing and
    // the header's defaults stay.
    FInitiated = true;
    FIni = std::make_unique<QSettings>(
        (aPath.endsWith(u'/') ? aPath : aPath + u'/') + QStringLiteral("Alertas.ini"),
        QSettings::IniFormat);
    ReadIni();
}

void TfrmAlert::ReadIni() {
    if (!FInitiated) return;
    // The duration is kept as a double and is truncated to whole milliseconds when a pop-up is
    // built.
    FDuracao = FIni->value(QStringLiteral("Alerta/Duracao"), 9400).toDouble();
    FNome = FIni->value(QStringLiteral("Alerta/Nome"), QStringLiteral("Digite seu nome aqui"))
                .toString();
}

void TfrmAlert::writeIni() {
    if (!FInitiated) return;
    FIni->setValue(QStringLiteral("Alerta/Duracao"), FDuracao);
    FIni->setValue(QStringLiteral("Alerta/Nome"), FNome);
    FIni->sync();
}

TAlertPopup* TfrmAlert::CreateAlerta(TAlertTypes aTipo) {
    static const char* const suffixes[] = {" - Alerta Basico", " - Alerta vermelho",
                                           " - Alerta auxiliar", " - Alerta informativo"};
    auto* popup = new TAlertPopup(FNome + QLatin1StringView(suffixes[aTipo]), aTipo, int(FDuracao));
    FStack.emplace_back(popup);
    // Queued on a zero timer so the layout runs after the deletion has finished and the QPointer
    // has gone null.
    connect(popup, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, &TfrmAlert::restack); });
    QTimer::singleShot(0, this, &TfrmAlert::restack);
    return popup;
}

TAlertPopup* TfrmAlert::showAlert(const QString& aMess, TAlertTypes aTipo) {
    TAlertPopup* popup = CreateAlerta(aTipo);
    popup->setText(aMess);
    popup->setTitle(FNome);
    popup->start();
    restack();
    return popup;
}

std::vector<TAlertPopup*> TfrmAlert::visibleAlerts() const {
    std::vector<TAlertPopup*> out;
    for (const auto& p : FStack)
        if (p && p->isVisible()) out.push_back(p);
    return out;
}

void TfrmAlert::restack() {
    // Newest at the bottom-right corner, older ones above it, each in its own place.
    std::erase_if(FStack, [](const QPointer<TAlertPopup>& p) { return p.isNull(); });
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // Example: with the available area's bottom at 1039, bottom starts at 1031 and a newest pop-up
    // 80 high goes at y 951. Bottom then becomes 945, so the next older one ends 6 pixels above
    // it.
    int bottom = area.bottom() - 8;
    for (auto it = FStack.rbegin(); it != FStack.rend(); ++it) {
        TAlertPopup* p = *it;
        // Hidden pop-ups keep no place, so the visible ones close the gap.
        if (!p->isVisible()) continue;
        p->move(area.right() - 8 - p->width(), bottom - p->height());
        bottom -= p->height() + 6;
    }
}

void TfrmAlert::closeAll() {
    for (const auto& p : FStack)
        if (p) p->close();
    FStack.clear();
}
