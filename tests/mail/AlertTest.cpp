/*
 * Tests the alert window and the taskbar geometry. The alert test seeds Alertas.ini in a temporary
 * folder and checks that Inicializar reads it and that titles and texts come out as expected. It
 * then checks that three alerts shown together stack downward without overlapping, close by
 * themselves, and that changed settings are written back. The taskbar test builds panels from a
 * screen and its available area, then checks which side is found and where CenteredOn puts a
 * window.
 */
#include "Alert.h"
#include "TaskBar.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using quillo::CenteredOn;

TEST(Alerts, TitlesSettingsStackingAndClosing) {
    QTemporaryDir dir;
    {
        // Scoped so that this QSettings is destroyed, and so writes the file, before Inicializar
        // reads it.
        QSettings ini(dir.filePath("Alertas.ini"), QSettings::IniFormat);
        ini.setValue("Alerta/Duracao", 400);
        ini.setValue("Alerta/Nome", "Quillo");
    }
    TfrmAlert alerts;
    alerts.Inicializar(dir.path());
    EXPECT_EQ(alerts.duracao(), 400);
    EXPECT_EQ(alerts.nome(), "Quillo");

    TAlertPopup* created = alerts.CreateAlerta(talWarning);
    EXPECT_EQ(created->title(), "Quillo - Alerta vermelho");
    created->start();
    TAlertPopup* shown =
        alerts.showAlert(QString::fromUtf8("Inicialização básica finalizada!"), talWarning);
    EXPECT_EQ(shown->title(), "Quillo");  // showAlert carries the basic title alone
    EXPECT_EQ(shown->text(), QString::fromUtf8("Inicialização básica finalizada!"));
    TAlertPopup* third = alerts.showAlert("mais um", talInformation);
    // Gives the popups time to be placed before their geometries are compared.
    QTest::qWait(50);
    const auto visible = alerts.visibleAlerts();
    ASSERT_EQ(visible.size(), 3u);
    for (size_t i = 0; i < visible.size(); ++i)
        for (size_t j = i + 1; j < visible.size(); ++j)
            EXPECT_FALSE(visible[i]->geometry().intersects(visible[j]->geometry()))
                << i << " " << j;
    EXPECT_GT(shown->geometry().top(), created->geometry().top());  // newer ones lower
    EXPECT_GT(third->geometry().top(), shown->geometry().top());
    // The 3000 ms bound leaves room over the 400 ms duration set above.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alerts.visibleAlerts().empty(); },
                                3000));  // closed after "Duracao"

    alerts.setDuracao(1234);
    alerts.setNome("Outro");
    alerts.writeIni();
    // A fresh reader sees only what writeIni put on disk.
    QSettings ini(dir.filePath("Alertas.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Alerta/Duracao").toDouble(), 1234);
    EXPECT_EQ(ini.value("Alerta/Nome").toString(), "Outro");
}

TEST(TaskBar, SidesAndCentring) {
    const QRect screen(0, 0, 1920, 1080);
    // The available area ends 40 pixels above the screen's bottom, so the panel is at the base and
    // 40 high.
    const TTskBar bottom(screen, QRect(0, 0, 1920, 1040));
    EXPECT_EQ(bottom.Posicao(), tsBase);
    EXPECT_EQ(bottom.Height(), 40);
    const TTskBar top(screen, QRect(0, 30, 1920, 1050));
    EXPECT_EQ(top.Posicao(), tsTopo);
    const TTskBar left(screen, QRect(60, 0, 1860, 1080));
    EXPECT_EQ(left.Posicao(), tsColuna);
    EXPECT_EQ(left.width(), 60);

    // A horizontal panel does not shift a centred window; a vertical one shifts it right by
    // half its thickness.
    EXPECT_EQ(CenteredOn(screen, 400, 300, bottom), QPoint(760, 390));
    // (1920 - 400) / 2 = 760 and (1080 - 300) / 2 = 390; the 60-pixel left panel adds half its
    // width, 30, giving 790.
    EXPECT_EQ(CenteredOn(screen, 400, 300, left), QPoint(790, 390));
    // A monitor left of the primary one: its top counts, the panel does not.
    EXPECT_EQ(CenteredOn(QRect(-1280, 100, 1280, 1024), 400, 300, left),
              QPoint(-1280 + 640 - 200, 512 - 150 + 100));
}
