// TfrmMatrix, the Matrix rest screen: a borderless, translucent black window over the work
// area on which green characters fall, with a strip at the bottom showing the time and the
// program's last activity. Any key or mouse movement on it means the user is back.
#pragma once

#include "MatrixRain.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;

class TfrmMatrix : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmMatrix(QWidget* aParent = nullptr);
    ~TfrmMatrix() override;

    // How often the picture is cleared and started again from the top, and how often the
    // strip shows the time and the last activity (milliseconds).
    void set_p_IntervaloLimpeza(int aMs);
    void set_p_IntervaloMensagem(int aMs);
    // The window's opacity, 0 to 255.
    void set_p_Transparencia(int aAlpha);
    // What the strip shows under the time.
    void set_p_Atividade(std::function<QString()> aActivity) { FActivity = std::move(aActivity); }

    TThreadOperation Operation() const { return FRain.Operation; }
    // Running: columns start when the screen shows.
    void Rodar();
    // Stopped: the columns end and the timers stop; used before hiding it.
    void Parar();

    // The popup menu's commands ("&Pausar"/"&Rodar", "Limpar e &Reiniciar do ponto onde
    // parou", "Limpar e Reiniciar do &Topo").
    void PausarRodar();
    void LimparPonto();
    void LimparTopo();
    // The restart and message timers' work.
    void RestartTick();
    void MessageTick();

    // The popup is open: input on it is not the user coming back.
    bool menuOpen() const { return FMenuOpen; }

    const MatrixRain& rain() const { return FRain; }
    // The font the characters use: "Matrix Code Font" when installed, else a monospace one.
    static QFont MatrixFont();

    QLabel* lblMensagem;
    QMenu* popMatrix;
    QAction *actPausar, *actLimparPonto, *actLimparTopo;
    QTimer tmrTick, tmrRestart, tmrMensagem;

  Q_SIGNALS:
    // A key or a mouse movement on the screen; it has stopped and hidden itself.
    void userReturned();
    // The popup menu closed (the user chose, or dismissed it).
    void menuClosed();

  protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void hideEvent(QHideEvent* aEvent) override;
    void keyPressEvent(QKeyEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;
    void contextMenuEvent(QContextMenuEvent* aEvent) override;
    // P, R and T in the open popup.
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

  private:
    void Tick();
    void UserBack();

    MatrixRain FRain;
    std::function<QString()> FActivity;
    QPoint FPointerAtShow;
    bool FPointerKnown = false;
    bool FMenuOpen = false;
};
