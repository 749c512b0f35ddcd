/*
 * Decides once a second, from the idle time, whether to show the Matrix rest screen. It creates
 * the screen on first need and applies the settings each time it shows. While the screen shows, a
 * drop in the idle time means input, so the screen is stopped and hidden. QPointer turns null once
 * Release deletes the screen.
 */
#include "RestScreenWatch.h"

#include "MatrixScreen.h"

namespace {
// A time of 00:00:00 would make the timer spin: the screen's default stands.
int Milliseconds(const QTime& aTime, int aDefault) {
    // 00:00:15 gives 15000; 00:00:00 gives 0, so the default is used.
    const int ms = QTime(0, 0).msecsTo(aTime);
    return ms > 0 ? ms : aDefault;
}
}  // namespace

RestScreenWatch::RestScreenWatch(QObject* aParent) : QObject(aParent) {}

RestScreenWatch::~RestScreenWatch() {
    Release();
}

void RestScreenWatch::Release() {
    if (!FScreen) return;
    FScreen->Parar();
    delete FScreen.data();
}

void RestScreenWatch::set_p_Atividade(std::function<QString()> aActivity) {
    FActivity = std::move(aActivity);
    if (FScreen) FScreen->set_p_Atividade(FActivity);
}

bool RestScreenWatch::showing() const {
    return FScreen && FScreen->isVisible();
}

bool RestScreenWatch::Tick(qint64 aIdleMs, const TRestSettings& aSettings, const QRect& aArea) {
    // The whole seconds must exceed the activation time. With 15 minutes, 900999 ms gives 900 and
    // is not yet idle; 901000 is.
    const bool idle = aIdleMs / 1000 > aSettings.ActivationSeconds();
    if (showing()) {
        // Reaching for the popup menu and choosing in it is not the user coming back.
        if (FScreen->menuOpen()) {
            FLastIdleMs = -1;
            return false;
        }
        // The idle count starts again at every input: the user is back.
        const bool back = FLastIdleMs >= 0 && aIdleMs < FLastIdleMs;
        FLastIdleMs = aIdleMs;
        if (back) {
            FScreen->Parar();
            FScreen->hide();
        }
        return false;
    }
    if (!idle) {
        // The screen is stopped even when it has already hidden itself.
        if (FScreen && aSettings.Matrix()) FScreen->Parar();
        return false;
    }
    if (!aSettings.Matrix() || !aSettings.Ativo) return false;
    if (!FScreen) {
        FScreen = new TfrmMatrix();
        FScreen->set_p_Atividade(FActivity);
        connect(FScreen, &TfrmMatrix::menuClosed, this, [this] { FLastIdleMs = -1; });
    }
    FScreen->setGeometry(aArea);
    FScreen->Rodar();
    const int alpha = aSettings.TransparenciaJanela;
    FScreen->set_p_Transparencia(alpha >= 0 && alpha <= 255 ? alpha : 125);
    FScreen->set_p_IntervaloLimpeza(Milliseconds(aSettings.TempoParaLimpesa, 15000));
    FScreen->set_p_IntervaloMensagem(Milliseconds(aSettings.TempoParaMensagem, 5 * 60 * 1000));
    FScreen->show();
    FScreen->raise();
    FScreen->activateWindow();
    // The next look only measures against this value.
    FLastIdleMs = aIdleMs;
    return true;
}
