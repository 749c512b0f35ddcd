// Qt's own texts (message box and dialog buttons) speak Portuguese once the start-up has
// installed Qt's translations.
#include "QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

using quillo::InstallQtTranslations;

TEST(QtTexts, MessageBoxAndFileDialogButtonsArePortugueseAfterStartUp) {
    QTranslator* translator = InstallQtTranslations(qApp);
    ASSERT_NE(translator, nullptr) << "Qt's pt_BR catalogue is not installed";

    QMessageBox box(QMessageBox::Question, "Pergunta", "Continuar?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    struct Case {
        QMessageBox::StandardButton button;
        const char* text;
    };
    for (const Case& c : {Case{QMessageBox::Yes, "&Sim"}, Case{QMessageBox::No, "&Não"},
                          Case{QMessageBox::Cancel, "Cancelar"}})
        EXPECT_EQ(box.button(c.button)->text(), QString::fromUtf8(c.text)) << c.text;

    // Qt's own file dialog (the one used where the desktop offers none).
    QFileDialog dialog(nullptr, "Abrir");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Cancelar");
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), "&Nome do arquivo:");

    QCoreApplication::removeTranslator(translator);
    delete translator;
}
