/*
 * Records the shutdown's steps: every Line goes into the caller's list, and only when a splash was
 * asked for is it also shown, with progress and work text; otherwise Progress and Work do nothing.
 */
#include "CloseProgress.h"

#include "Splash.h"

#include <QPlainTextEdit>

TCloseProgress::TCloseProgress(bool aShow, QStringList& aLines) : FLines(aLines) {
    // Emptied even when no splash is shown.
    FLines.clear();
    if (!aShow) return;
    FSplash = new TfrmSplashClose();
    FSplash->ShowProgress(true);
    FSplash->ShowInfo(true);
    FSplash->ShowIcon(true);
    FSplash->ShowWelcome(false);
    FSplash->SplashMemo->clear();
    FSplash->IncProgress(10);
    FSplash->show();
    FSplash->Repaint();
}

TCloseProgress::~TCloseProgress() {
    delete FSplash;
}

void TCloseProgress::Line(const QString& aLine) {
    FLines << aLine;
    if (!FSplash) return;
    FSplash->AddInfo(aLine);
    FSplash->Repaint();
}

void TCloseProgress::Progress(int aValue) {
    if (FSplash) FSplash->IncProgress(aValue);
}

void TCloseProgress::Work(const QString& aInfo) {
    if (FSplash) FSplash->ChangeWorkInfo(aInfo);
}
