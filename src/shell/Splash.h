// TformSplash, the splash shown while the program starts, and (as the close splash) while it ends.
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

enum TButtonsControl { btcPlaying, btcStoped, btcPaused };

class TformSplash : public QWidget {
    Q_OBJECT
  public:
    explicit TformSplash(QWidget* aParent = nullptr);

    void ShowButtons(bool aShow);
    void ShowProgress(bool aShow);
    void ShowInfo(bool aShow);
    void ShowIcon(bool aShow);
    void ShowWelcome(bool aShow);
    bool ChangeWelcome(const QString& aPath);
    void ChangeIcon(const QString& aPath);
    void AddInfo(const QString& aInfo);
    void IncProgress(int aValue);
    void ChangeWorkInfo(const QString& aInfo);
    void DoPlay(TButtonsControl aBtControl);
    void DoPause();
    // Paints now: the slow steps between repaints block the event loop.
    void Repaint();
    TButtonsControl p_PlayStatus() const { return FButtonsControl; }

    QLabel *SplashlblProject, *SplashlblVersao, *SplashTitulo, *SplashIcone, *SplashWelcome,
        *SplashPlayStatus;
    QProgressBar* SplashProgress;
    QPlainTextEdit* SplashMemo;
    QPushButton *btnPausePlay, *btnStop;

  protected:
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;

  private:
    TButtonsControl FButtonsControl = btcPlaying;
    QPoint FDragFrom;
};

using TformSplashA = TformSplash;
using TfrmSplashClose = TformSplash;
