// When the rest screen comes and goes: shown once the user has been idle longer than the
// activation time (with the "Matrix" kind chosen and active), stopped and hidden when the
// user comes back.
#pragma once

#include "MatrixScreen.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTime>

#include <functional>

// The rest screen's settings, as the application settings screen holds them.
struct TRestSettings {
    QString Descanso = QStringLiteral("Nenhum");  // the kind of rest screen
    bool Ativo = false;
    QTime TempoParaAtivacao{0, 15, 0};
    QTime TempoParaLimpesa{0, 0, 15};
    QTime TempoParaMensagem{0, 5, 0};
    int TransparenciaJanela = 125;

    int ActivationSeconds() const { return QTime(0, 0).secsTo(TempoParaAtivacao); }
    bool Matrix() const { return Descanso == QLatin1String("Matrix"); }
};

class RestScreenWatch : public QObject {
    Q_OBJECT
  public:
    explicit RestScreenWatch(QObject* aParent = nullptr);
    // Stops and releases the rest screen.
    ~RestScreenWatch() override;

    // One look, every second: aIdleMs is the time since the user's last input, aArea the
    // work area of the main window's monitor. Returns true when it has just shown the rest
    // screen.
    bool Tick(qint64 aIdleMs, const TRestSettings& aSettings, const QRect& aArea);
    // Stops and releases the rest screen (the main window minimised or closing).
    void Release();

    // What the rest screen's strip shows under the time.
    void set_p_Atividade(std::function<QString()> aActivity);
    TfrmMatrix* screen() const { return FScreen; }
    bool showing() const;

  private:
    QPointer<TfrmMatrix> FScreen;
    std::function<QString()> FActivity;
    // The idle time seen at the last look while the screen showed; -1 after the screen
    // appeared or its menu closed, when the next look only takes its measure.
    qint64 FLastIdleMs = -1;
};
